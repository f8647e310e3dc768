// The program starts, shows its page from the loopback server, reveals on app_ready and ends cleanly.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { programName, startSession, waitForLog, waitForReady, withTimeout } from './harness.mjs';

const startupLines = [
  'runGUI debug=false',
  'bridge ready',
  /^placement x=-?\d+ y=-?\d+ w=\d+ h=\d+ \(work -?\d+,-?\d+ \d+x\d+\)$/,
  'splash shown',
  /^ui server http:\/\/127\.0\.0\.1:\d+\/index\.html$/,
  /^data dirs ready appDir=/,
  /^host window created hwnd=(true|false)$/,
  /^creating webview /,
  'webview created',
  'api bound',
  'navigated, entering Run()',
  'home summary',
  'AppReady',
  'revealUI begin',
  'revealUI done',
];

function assertInOrder(lines, expected) {
  let at = 0;
  for (const want of expected) {
    const found = lines.findIndex((line, i) => i >= at && (typeof want === 'string' ? line === want : want.test(line)));
    assert.ok(found >= 0, `missing ${want} after line ${at} in:\n${lines.join('\n')}`);
    at = found + 1;
  }
}

test('the page loads from the loopback server and app_ready reveals it', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    await waitForLog(session, 'revealUI done');

    // /index.html was redirected to the root; the page shows what is bound.
    assert.match(await driver.getCurrentUrl(), /^http:\/\/127\.0\.0\.1:\d+\/$/);
    assert.equal(await driver.getTitle(), 'Corvane Meal Planner');
    const names = await driver.executeScript('return Object.keys(window.pywebview.api)');
    assert.ok(names.includes('app_ready'), names.join(','));
    assert.equal(await driver.executeScript("return typeof window.pywebview.api.app_ready"), 'function');
    // Bootstrap's style sheet and script came from the served tree.
    const blue = await driver.executeScript(
      "return getComputedStyle(document.documentElement).getPropertyValue('--bs-blue').trim()",
    );
    assert.equal(blue, '#0d6efd');
    assert.equal(await driver.executeScript('return typeof window.bootstrap'), 'object');

    assertInOrder(session.logLines(), startupLines);
    // The whole lists are asked for once the home view is shown, not before the reveal.
    assertInOrder(session.logLines(), ['AppReady', 'lists loaded']);
    const reveals = session.logLines().filter((line) => line === 'revealUI begin');
    assert.equal(reveals.length, 1);
  } finally {
    await session.end();
  }
});

test('app_ready called again, and the 12-second timer, still reveal only once', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    const answer = await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.pywebview.api.app_ready().then(done, (e) => done({ rejected: e }));',
    );
    assert.deepEqual(answer, { ok: true });
    // The reveal timer is not cancelled by app_ready: it fires later and finds the reveal done.
    await waitForLog(session, 'reveal timeout', 20000);
    const lines = session.logLines();
    assert.equal(lines.filter((l) => l === 'AppReady').length, 2);
    assert.equal(lines.filter((l) => l === 'revealUI begin').length, 1);
    assert.ok(lines.indexOf('revealUI done') < lines.indexOf('reveal timeout'), lines.join('\n'));
  } finally {
    await session.end();
  }
});

test('closing the window ends the program through its clean-ups', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    await driver.close();
    await waitForLog(session, 'main exit');
    const lines = session.logLines();
    assertInOrder(lines, ['navigated, entering Run()', 'Run() returned', 'main exit']);
    assert.ok(!lines.some((l) => l.startsWith('execute error')), lines.join('\n'));
    assert.equal(lines.at(-1), 'main exit');
  } finally {
    await session.end();
  }
});

// Every file and folder under `dir` with its size and modification time, the start-up log left out.
function snapshot(dir) {
  const out = {};
  for (const name of fs.readdirSync(dir, { recursive: true })) {
    if (name === `${programName}.startup.log`) continue;
    const stat = fs.statSync(path.join(dir, name));
    out[name] = `${stat.isDirectory() ? 'dir' : stat.size} ${stat.mtimeMs}`;
  }
  return out;
}

test('a second instance on the same data folder says the program is running and touches nothing', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    const before = snapshot(session.appDir);
    // Without a display the message goes to standard error (with one, it is a dialog).
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    delete env.CORVANE_AUTOMATION;
    const second = spawn(path.join(session.appDir, programName), [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    second.stderr.on('data', (chunk) => (stderr += chunk));
    const code = await withTimeout(new Promise((resolve) => second.on('exit', resolve)), 20000, 'second instance');
    assert.equal(code, 1);
    assert.match(
      stderr,
      new RegExp(`Corvane Meal Planner is already running: the data folder ${session.appDir} is in use by another running instance`),
    );
    assert.deepEqual(snapshot(session.appDir), before);
    // The first instance goes on as before.
    const echoed = await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.pywebview.api.test_echo("still here").then(done, done);',
    );
    assert.equal(echoed, 'still here');
  } finally {
    await session.end();
  }
});
