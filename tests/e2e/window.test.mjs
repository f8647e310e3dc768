// The native windows: the splash before the page, the main window's placement across runs, and the
// fatal report when the web view cannot be made. Checked on the X server itself (pixels, geometry).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { makeAppDir, programName, sleep } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const tools = path.join(process.env.CORVANE_BUILD_DIR || path.join(root, 'build'), 'tools');
const mainTitle = 'Corvane Meal Planner v';
const splashTop = '#0b1f73'; // the gradient's top colour, RGB (11, 31, 115)
// Screenshots land here for a person to look at.
const shotDir = path.join(os.tmpdir(), 'corvane-e2e-shots');

function logLines(appDir) {
  const file = path.join(appDir, `${programName}.startup.log`);
  if (!fs.existsSync(file)) return [];
  return fs
    .readFileSync(file, 'utf8')
    .split('\n')
    .filter((line) => line.length > 0)
    .map((line) => line.replace(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} /, ''));
}

async function waitForLine(appDir, want, limitMs = 20000) {
  const until = Date.now() + limitMs;
  while (Date.now() < until) {
    const line = logLines(appDir).find((l) => (typeof want === 'string' ? l === want : want.test(l)));
    if (line !== undefined) return line;
    await sleep(50);
  }
  throw new Error(`log never showed ${want}:\n${logLines(appDir).join('\n')}`);
}

// Starts the program in `appDir` without automation; `env` overrides the environment, `args` are
// its arguments.
function startProgram(appDir, env = {}, args = []) {
  const merged = { ...process.env, GSETTINGS_BACKEND: 'memory', ...env };
  delete merged.CORVANE_AUTOMATION;
  for (const [key, value] of Object.entries(env)) if (value === undefined) delete merged[key];
  const child = spawn(path.join(appDir, programName), args, { env: merged, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  child.stdout.resume();
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited, stderr: () => stderr };
}

// Ends a program we started if it is still running, by its own id.
async function stopProgram(run) {
  if (run.child.exitCode !== null || run.child.signalCode !== null) return;
  run.child.kill('SIGTERM');
  const done = await Promise.race([run.exited, sleep(5000).then(() => null)]);
  if (done === null) run.child.kill('SIGKILL');
}

async function exitWithin(run, ms) {
  const result = await Promise.race([run.exited, sleep(ms).then(() => null)]);
  assert.ok(result !== null, `the program did not end within ${ms} ms`);
  return result;
}

function pixels(points) {
  const args = points.map(([x, y]) => `${Math.round(x)},${Math.round(y)}`);
  return execFileSync(path.join(tools, 'corvane_x_screenshot'), ['--pixels', ...args], { encoding: 'utf8' })
    .trim()
    .split('\n');
}

function screenshot(name) {
  fs.mkdirSync(shotDir, { recursive: true });
  const file = path.join(shotDir, name);
  execFileSync(path.join(tools, 'corvane_x_screenshot'), [file]);
  return file;
}

// The outer position and size X reports for the window whose title begins with `title`.
function windowGeometry(title) {
  const ids = execFileSync('xdotool', ['search', '--name', `^${title}`], { encoding: 'utf8' }).trim().split('\n');
  const out = execFileSync('xdotool', ['getwindowgeometry', '--shell', ids[0]], { encoding: 'utf8' });
  const value = (key) => Number(new RegExp(`^${key}=(-?\\d+)$`, 'm').exec(out)[1]);
  return { id: ids[0], x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

function closeWindow(title) {
  execFileSync(path.join(tools, 'corvane_x_close'), [title]);
}

function parsePlacement(line) {
  const m = /^placement x=(-?\d+) y=(-?\d+) w=(\d+) h=(\d+) \(work (-?\d+),(-?\d+) (\d+)x(\d+)\)$/.exec(line);
  assert.ok(m, line);
  const n = m.slice(1).map(Number);
  return { x: n[0], y: n[1], width: n[2], height: n[3], work: { x: n[4], y: n[5], width: n[6], height: n[7] } };
}

function writeGeometry(appDir, geometry) {
  fs.writeFileSync(
    path.join(appDir, `${programName}.settings.json`),
    JSON.stringify({ window_geometry: geometry }, null, 2) + '\n',
  );
}

function savedGeometry(appDir) {
  const file = path.join(appDir, `${programName}.settings.json`);
  return JSON.parse(fs.readFileSync(file, 'utf8')).window_geometry;
}

test('the splash screen shows first and the main window replaces it at the reveal', async () => {
  const appDir = makeAppDir();
  const run = startProgram(appDir);
  try {
    const placed = parsePlacement(await waitForLine(appDir, /^placement /));
    await waitForLine(appDir, 'splash shown');
    const { x, y, width, height } = placed;
    const blockTop = Math.max(0, Math.floor((height - (144 + 22 + 58)) / 2));
    const [top, card, textBand] = pixels([
      [x + width / 2, y + 2],
      [x + width / 2 + 60, y + blockTop + 20],
      [x + 10, y + blockTop + 144 + 22 + 29],
    ]);
    const splashShot = screenshot('splash.png');
    assert.equal(top, splashTop, `splash top edge (see ${splashShot})`);
    assert.ok(parseInt(card.slice(1, 3), 16) > 200, `the logo's white card, got ${card}`);
    assert.ok(parseInt(textBand.slice(1, 3), 16) < 40, `the gradient beside the loading line, got ${textBand}`);

    await waitForLine(appDir, 'revealUI done');
    await sleep(300);
    const [afterTop] = pixels([[x + width / 2, y + 2]]);
    const pageShot = screenshot('revealed.png');
    assert.notEqual(afterTop, splashTop, `the page covers the splash's place after the reveal (see ${pageShot})`);
    const main = windowGeometry(mainTitle);
    assert.deepEqual([main.x, main.y, main.width, main.height], [x, y, width, height]);

    closeWindow(mainTitle);
    assert.deepEqual(await exitWithin(run, 10000), { code: 0, signal: null });
    const lines = logLines(appDir);
    assert.ok(lines.indexOf('host WM_CLOSE') > lines.indexOf('revealUI done'), lines.join('\n'));
    assert.equal(lines.at(-1), 'main exit');
  } finally {
    await stopProgram(run);
    fs.rmSync(appDir, { recursive: true, force: true });
  }
});

test('the window reopens at the place and size it was closed', async () => {
  const appDir = makeAppDir();
  try {
    const first = startProgram(appDir);
    try {
      await waitForLine(appDir, 'revealUI done');
      const main = windowGeometry(mainTitle);
      execFileSync('xdotool', ['windowmove', main.id, '40', '30', 'windowsize', main.id, '1000', '700']);
      await sleep(500);
      closeWindow(mainTitle);
      assert.equal((await exitWithin(first, 10000)).code, 0);
    } finally {
      await stopProgram(first);
    }
    assert.deepEqual(savedGeometry(appDir), { x: 40, y: 30, width: 1000, height: 700 });

    fs.rmSync(path.join(appDir, `${programName}.startup.log`));
    const second = startProgram(appDir);
    try {
      const placed = parsePlacement(await waitForLine(appDir, /^placement /));
      assert.deepEqual([placed.x, placed.y, placed.width, placed.height], [40, 30, 1000, 700]);
      await waitForLine(appDir, 'revealUI done');
      const main = windowGeometry(mainTitle);
      assert.deepEqual([main.x, main.y, main.width, main.height], [40, 30, 1000, 700]);
    } finally {
      await stopProgram(second);
    }
  } finally {
    fs.rmSync(appDir, { recursive: true, force: true });
  }
});

test('a window saved minimised or with no size comes back default-sized and centred', async () => {
  for (const geometry of [
    { x: -32000, y: -32000, width: 0, height: 0 },
    { x: 100, y: 100, width: 0, height: 0 },
  ]) {
    const appDir = makeAppDir();
    writeGeometry(appDir, geometry);
    const run = startProgram(appDir);
    try {
      const placed = parsePlacement(await waitForLine(appDir, /^placement /));
      const { work } = placed;
      // The default 1280 x 800, bounded by the work area less its margins (oversized: the default again).
      const maxW = Math.max(960, work.width - 32);
      const maxH = Math.max(620, work.height - 48);
      const oversized = 1280 > Math.trunc(work.width * 0.92) || 800 > Math.trunc(work.height * 0.92);
      const width = oversized ? Math.min(maxW, 1280) : Math.min(Math.max(1280, 960), maxW);
      const height = oversized ? Math.min(maxH, 800) : Math.min(Math.max(800, 620), maxH);
      const centred = [work.x + Math.trunc((work.width - width) / 2), work.y + Math.trunc((work.height - height) / 2)];
      if (geometry.x === -32000) {
        assert.deepEqual([placed.x, placed.y, placed.width, placed.height], [...centred, width, height]);
      } else {
        assert.deepEqual([placed.width, placed.height], [width, height], JSON.stringify(geometry));
      }
      await waitForLine(appDir, 'revealUI done');
      const main = windowGeometry(mainTitle);
      assert.deepEqual([main.x, main.y, main.width, main.height], [placed.x, placed.y, placed.width, placed.height]);
    } finally {
      await stopProgram(run);
      fs.rmSync(appDir, { recursive: true, force: true });
    }
  }
});

test('without our web-view library the program ends with status 1 and offers the install page', async () => {
  const appDir = makeAppDir();
  fs.rmSync(path.join(appDir, 'libcorvanewebview.so'));
  try {
    // Without a display the report goes to standard error.
    const headless = startProgram(appDir, { DISPLAY: undefined, WAYLAND_DISPLAY: undefined });
    assert.equal((await exitWithin(headless, 20000)).code, 1);
    const error = logLines(appDir).find((line) => line.startsWith('execute error: '));
    assert.match(error ?? '', /webview: failed to load native library: .*libcorvanewebview\.so/);
    assert.match(
      headless.stderr(),
      /Unable to start Corvane Meal Planner:\n\n.*failed to load native library[^]*\n\nOpen the WebKitGTK install page now\?/,
    );

    // With a display the report is a dialog; closing it ends the program, still with status 1.
    const shown = startProgram(appDir);
    try {
      const until = Date.now() + 20000;
      let dialog = null;
      while (!dialog && Date.now() < until) {
        try {
          dialog = windowGeometry('Corvane Meal Planner$');
        } catch {
          await sleep(100);
        }
      }
      assert.ok(dialog, 'the fatal report dialog appeared');
      await sleep(300);
      screenshot('fatal-report.png');
      closeWindow('Corvane Meal Planner');
      assert.equal((await exitWithin(shown, 10000)).code, 1);
    } finally {
      await stopProgram(shown);
    }
  } finally {
    fs.rmSync(appDir, { recursive: true, force: true });
  }
});

test('a command that fails under a display reports on standard error and never waits on a dialog', async () => {
  const appDir = makeAppDir();
  // A damaged template archive: preparing the data folder fails.
  fs.writeFileSync(path.join(appDir, 'FoodTemplates.7z'), 'not an archive');
  try {
    const run = startProgram(appDir, {}, ['prepare-data']);
    try {
      assert.equal((await exitWithin(run, 20000)).code, 1);
      assert.match(run.stderr(), /^Error: .*FoodTemplates\.7z/m);
      assert.ok(!fs.existsSync(path.join(appDir, 'Foods')), 'no half-prepared folder');
    } finally {
      await stopProgram(run);
    }
  } finally {
    fs.rmSync(appDir, { recursive: true, force: true });
  }
});
