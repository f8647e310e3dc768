// End-to-end harness: runs the real program in its real web view through WebKitWebDriver.
// Every session gets its own copy of the application folder; every process we start is ended by
// its own id when the session ends.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder } from 'selenium-webdriver';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const distDir = process.env.CORVANE_DIST_DIR || path.join(root, 'dist');
export const programName = 'CorvaneMealPlanner';
const sessionStartLimitMs = 30000;

// Files of a used application folder that a fresh copy must not inherit.
const leftOvers = new Set([
  'Foods',
  'Menus',
  'Nations.json',
  `${programName}.settings.json`,
  `${programName}.startup.log`,
  `${programName}.lock`,
]);

export function makeAppDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-e2e-'));
  for (const name of fs.readdirSync(distDir)) {
    if (leftOvers.has(name)) continue;
    fs.cpSync(path.join(distDir, name), path.join(dir, name), { recursive: true });
  }
  return dir;
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function withTimeout(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

async function waitForDriver(port, child) {
  for (let i = 0; i < 100; i++) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended with status ${child.exitCode}`);
    const up = await new Promise((resolve) => {
      const req = http.get({ host: '127.0.0.1', port, path: '/status', timeout: 500 }, (res) => {
        res.resume();
        resolve(res.statusCode === 200);
      });
      req.on('error', () => resolve(false));
      req.on('timeout', () => req.destroy());
    });
    if (up) return;
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

// Ids of the live processes whose parent is `pid` (the program the driver launched).
function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) found.push(Number(entry));
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// A process may end between the look and the signal; that is the end we wanted.
function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch (err) {
    if (err.code !== 'ESRCH') throw err;
  }
}

async function endProcess(pid) {
  if (!isAlive(pid)) return;
  signal(pid, 'SIGTERM');
  for (let i = 0; i < 50 && isAlive(pid); i++) await sleep(100);
  if (isAlive(pid)) signal(pid, 'SIGKILL');
}

// The web view's disk cache goes to a folder of this test process's own, so that a cache another
// build left on the machine never serves its scripts to the build under test.
let cacheHome = '';
function testCacheHome() {
  if (!cacheHome) {
    cacheHome = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-e2e-cache-'));
    process.on('exit', () => fs.rmSync(cacheHome, { recursive: true, force: true }));
  }
  return cacheHome;
}

// Starts the program through WebKitWebDriver. Options: args (program arguments), automation
// (false leaves CORVANE_AUTOMATION unset), startLimitMs, appDir (a prepared application folder),
// firstRun (a fresh folder without the settings file that marks the language as chosen), binary
// (a program that stays where it is, such as an installed one: no application folder is made).
// env: variables added to the environment of the driver and the program.
export async function startSession(options = {}) {
  const appDir = options.appDir || (options.binary ? null : makeAppDir());
  // A fresh folder starts past the first-run language prompt unless the test is about a first run.
  if (!options.appDir && !options.binary && !options.firstRun) {
    fs.writeFileSync(path.join(appDir, `${programName}.settings.json`), JSON.stringify({ language_prompt_done: true }));
  }
  const binary = options.binary || path.join(appDir, programName);
  const port = await freePort();
  const env = { ...process.env, XDG_CACHE_HOME: testCacheHome(), ...(options.env || {}) };
  delete env.CORVANE_AUTOMATION;
  if (options.automation !== false) env.CORVANE_AUTOMATION = '1';
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverErrors = '';
  driverProcess.stderr.on('data', (chunk) => (driverErrors += chunk));

  const session = {
    appDir,
    driver: null,
    driverProcess,
    driverErrors: () => driverErrors,
    logPath: appDir ? path.join(appDir, `${programName}.startup.log`) : null,
    // The id of the program the driver started (undefined once it has ended).
    programPid: () => childrenOf(driverProcess.pid)[0],
    // The start-up log's messages (timestamps removed).
    logLines() {
      if (!this.logPath || !fs.existsSync(this.logPath)) return [];
      return fs
        .readFileSync(this.logPath, 'utf8')
        .split('\n')
        .filter((line) => line.length > 0)
        .map((line) => line.replace(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} /, ''));
    },
    async end() {
      const programs = childrenOf(driverProcess.pid);
      if (this.driver) {
        try {
          await withTimeout(this.driver.quit(), 10000, 'quit');
        } catch {
          // The program may already be gone.
        }
      }
      for (const pid of programs) await endProcess(pid);
      await endProcess(driverProcess.pid);
      if (appDir && !options.keepAppDir) fs.rmSync(appDir, { recursive: true, force: true });
    },
  };

  try {
    await waitForDriver(port, driverProcess);
    const capabilities = {
      browserName: programName,
      'webkitgtk:browserOptions': { binary, args: options.args || [] },
    };
    session.driver = await withTimeout(
      new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build(),
      options.startLimitMs || sessionStartLimitMs,
      'new session',
    );
  } catch (err) {
    await session.end();
    throw err;
  }
  return session;
}

// Waits until the page has called app_ready and seen its answer.
export async function waitForReady(driver, limitMs = 20000) {
  await driver.wait(
    async () => (await driver.executeScript('return document.body && document.body.dataset.ready')) === 'true',
    limitMs,
    'page never became ready',
  );
}

// Waits for the program's log to contain `message`.
export async function waitForLog(session, message, limitMs = 10000) {
  const until = Date.now() + limitMs;
  while (Date.now() < until) {
    if (session.logLines().includes(message)) return;
    await sleep(100);
  }
  throw new Error(`log never showed ${JSON.stringify(message)}:\n${session.logLines().join('\n')}`);
}

// A loopback server of another origin that counts the requests it gets.
export async function startForeignServer() {
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(
      '<!DOCTYPE html><script>try { window.webkit.messageHandlers.corvaneCall.postMessage(' +
        '{ name: "app_ready", seq: "x.1", args: "[]", token: "" }); } catch (e) {}</script>',
    );
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    hits,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export { sleep };
