// The page's get_foods (5,000 foods) while another local program keeps idle connections open to the
// page server (each reopened as soon as the server closes it), at 0, 100 and 400 such connections.
// The large answer reaches the page through the page server, so this is what such a program could
// starve. Run by hand under a display:
//   xvfb-run -a node bench/idle_connections.mjs [foods] [rounds] [baseline dist folder]
// With a baseline (another build's dist/ folder), that build is measured first on the same data, then
// this one (dist/, or CORVANE_DIST_DIR). Figures are the median and the slowest of the rounds, in milliseconds; a call without an answer
// within 30 s counts as 30,000 and is marked.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { makeDataFolder } from './data_folder.mjs';
import { distDir, programName, startSession, waitForReady } from '../tests/e2e/harness.mjs';

const FOODS = Number(process.argv[2] || 5000);
const ROUNDS = Number(process.argv[3] || 5);
const BASELINE = process.argv[4] || '';
const CALL_LIMIT_MS = 30000;

// Keeps `count` connections to `port` open, sending nothing; each one closed by the server is
// opened again at once. stop() closes them all.
function holdIdle(port, count) {
  let stopped = false;
  const open = new Set();
  let reopened = 0;
  const connect = () => {
    if (stopped) return;
    const socket = net.connect({ host: '127.0.0.1', port });
    open.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => {
      open.delete(socket);
      if (!stopped) {
        reopened++;
        setTimeout(connect, 0);
      }
    });
  };
  for (let i = 0; i < count; i++) connect();
  return {
    reopened: () => reopened,
    stop() {
      stopped = true;
      for (const s of open) s.destroy();
    },
  };
}

// One get_foods from the page, timed in the page; CALL_LIMIT_MS when no answer came in time.
const CALL_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const limit = arguments[0];
  const started = performance.now();
  const timer = setTimeout(() => done(JSON.stringify({ ms: limit, timedOut: true })), limit);
  window.pywebview.api.get_foods().then(
    (foods) => { clearTimeout(timer); done(JSON.stringify({ ms: performance.now() - started, n: foods.length })); },
    (e) => { clearTimeout(timer); done(JSON.stringify({ ms: performance.now() - started, error: String(e) })); });`;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Measures the build in `dist` (its program and web-view library copied over the data folder's).
async function measure(dist) {
  const appDir = makeDataFolder(FOODS, 0);
  for (const name of [programName, 'libcorvanewebview.so']) fs.copyFileSync(path.join(dist, name), path.join(appDir, name));
  const session = await startSession({ appDir, startLimitMs: 60000 });
  try {
    const { driver } = session;
    await waitForReady(driver, 120000);
    await driver.manage().setTimeouts({ script: CALL_LIMIT_MS + 10000 });
    const port = Number(new URL(await driver.getCurrentUrl()).port);
    console.log(`${dist}: get_foods with ${FOODS} foods, ${ROUNDS} rounds`);
    console.log('idle connections  median ms  slowest ms  answers  reconnects');
    for (const idle of [0, 100, 400]) {
      const holder = holdIdle(port, idle);
      await sleep(1000); // the connections are open (and the first ones have met the server's limits)
      const times = [];
      let answered = 0;
      for (let r = 0; r < ROUNDS; r++) {
        const out = JSON.parse(await driver.executeAsyncScript(CALL_SCRIPT, CALL_LIMIT_MS));
        times.push(out.ms);
        if (!out.timedOut && !out.error && out.n >= FOODS) answered++;
        if (out.timedOut && r >= 1) break; // the rest would time out too
      }
      const reconnects = holder.reopened();
      holder.stop();
      times.sort((a, b) => a - b);
      const median = times[Math.floor(times.length / 2)];
      const slowest = times[times.length - 1];
      const mark = answered < times.length ? ' (some without an answer in 30 s)' : '';
      console.log(
        `${String(idle).padStart(16)}  ${median.toFixed(0).padStart(9)}  ${slowest.toFixed(0).padStart(10)}  ${`${answered}/${times.length}`.padStart(7)}  ${String(reconnects).padStart(10)}${mark}`,
      );
      await sleep(500);
    }
  } finally {
    await session.end();
    fs.rmSync(appDir, { recursive: true, force: true });
  }
}

async function main() {
  if (BASELINE) await measure(path.resolve(BASELINE));
  await measure(distDir);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
