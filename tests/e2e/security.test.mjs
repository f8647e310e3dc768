// Only the program's own page reaches the bound functions; automation exists only on request.
import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import { test } from 'node:test';
import { By } from 'selenium-webdriver';
import { sleep, startForeignServer, startSession, waitForLog, waitForReady } from './harness.mjs';

const appReadyCount = (session) => session.logLines().filter((line) => line === 'AppReady').length;

test('a cross-origin frame and foreign navigations never load, and nothing opens a window', async () => {
  const foreign = await startForeignServer();
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    const ownUrl = await driver.getCurrentUrl();
    const ownPort = new URL(ownUrl).port;
    const foreignUrl = `http://127.0.0.1:${foreign.port}/`;

    await driver.executeScript(
      `for (const src of arguments[0]) {
         const frame = document.createElement('iframe');
         frame.src = src;
         document.body.appendChild(frame);
       }
       const link = document.createElement('a');
       link.href = arguments[1];
       link.target = '_blank';
       document.body.appendChild(link);
       link.click();
       window.open(arguments[1]);
       return true;`,
      [foreignUrl, `http://localhost:${ownPort}/`, 'data:text/html,<p>x</p>'],
      foreignUrl,
    );
    await driver.executeScript('window.location.href = arguments[0]; return true;', foreignUrl);
    await sleep(1500);

    assert.deepEqual(foreign.hits, [], 'the foreign server was reached');
    assert.equal(await driver.getCurrentUrl(), ownUrl);
    assert.equal((await driver.getAllWindowHandles()).length, 1);
    assert.equal(appReadyCount(session), 1);
    // The page itself still works.
    const echoed = await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.pywebview.api.test_echo("ok").then(done, done);',
    );
    assert.equal(echoed, 'ok');
  } finally {
    await session.end();
    await foreign.close();
  }
});

test('messages without the run token are dropped', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    assert.equal(appReadyCount(session), 1);
    await driver.executeScript(`
      const channel = window.webkit.messageHandlers.corvaneCall;
      channel.postMessage({ name: 'app_ready', seq: 'forged.1', args: '[]' });
      channel.postMessage({ name: 'app_ready', seq: 'forged.2', args: '[]', token: 'guess' });
      channel.postMessage('app_ready');
      return true;`);
    // A real call afterwards proves the channel was open while the forged ones went nowhere.
    await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.pywebview.api.app_ready().then(done, done);',
    );
    assert.equal(appReadyCount(session), 2);
  } finally {
    await session.end();
  }
});

test('without CORVANE_AUTOMATION=1 the program refuses to be driven', async () => {
  await assert.rejects(startSession({ automation: false, startLimitMs: 8000 }), /new session|not|fail/i);
});

// One GET on a fresh connection to the page server; resolves with status, headers and the time taken.
function freshGet(port, urlPath, host = `127.0.0.1:${port}`) {
  const started = Date.now();
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path: urlPath, agent: false, headers: { Host: host } }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, ms: Date.now() - started }));
    });
    req.on('error', reject);
    // Only catches a server that stopped answering (its idle limit used to be 30 s).
    req.setTimeout(15000, () => req.destroy(new Error(`GET ${urlPath}: no answer within 15 s`)));
  });
}

function connect(port) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => resolve(socket));
    socket.on('error', reject);
  });
}

test('the page server stays available while 16 idle and 16 slow connections are open', async () => {
  const session = await startSession();
  const sockets = [];
  const timers = [];
  try {
    const { driver } = session;
    await waitForReady(driver);
    const port = Number(new URL(await driver.getCurrentUrl()).port);
    // Kept-alive connections that made one request and then sit idle.
    for (let i = 0; i < 16; i++) {
      const socket = await connect(port);
      sockets.push(socket);
      socket.on('error', () => {});
      const answered = new Promise((resolve) => socket.once('data', resolve));
      socket.write(`GET /app.js HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
      await answered;
    }
    // Connections that send their request one byte a second.
    for (let i = 0; i < 16; i++) {
      const socket = await connect(port);
      sockets.push(socket);
      socket.on('error', () => {});
      timers.push(setInterval(() => socket.write('G'), 1000));
    }
    await sleep(500);
    // New connections, as the web view opens them, are answered meanwhile, and the page reloads.
    for (let i = 0; i < 3; i++) {
      const answer = await freshGet(port, `/app.js?probe=${i}`);
      console.log(`GET with 32 connections held open: ${answer.status} in ${answer.ms} ms`);
      assert.equal(answer.status, 200);
    }
    await driver.navigate().refresh();
    await waitForReady(driver);
  } finally {
    for (const timer of timers) clearInterval(timer);
    for (const socket of sockets) socket.destroy();
    await session.end();
  }
});

test('the page server answers only its own address and limits the page to its own origin', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    const port = Number(new URL(await driver.getCurrentUrl()).port);

    // A page of another site whose name was pointed at 127.0.0.1 names its own host: refused.
    const rebound = await freshGet(port, '/', `rebound.example:${port}`);
    assert.equal(rebound.status, 421);
    await waitForLog(session, `ui server: refused a request for host "rebound.example:${port}" (only 127.0.0.1:${port} is served)`);
    assert.equal((await freshGet(port, '/', `localhost:${port}`)).status, 421);

    const own = await freshGet(port, '/');
    assert.equal(own.status, 200);
    const policy = own.headers['content-security-policy'] || '';
    assert.match(policy, /^default-src 'self'; script-src 'self';/);
    assert.doesNotMatch(policy, /unsafe-eval/);

    // The page works under its policy: the screens with generated rows, icons and dialogs raise no
    // violation.
    await driver.executeScript(`
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
      return true;`);
    await driver.findElement(By.id('homeTileFoods')).click();
    await driver.wait(async () => (await driver.findElements(By.css('#foodsTable tbody tr'))).length > 0, 5000);
    await driver.findElement(By.id('btnAbout')).click();
    await driver.wait(async () => (await driver.findElements(By.css('.modal.show'))).length > 0, 5000);
    await sleep(300);
    assert.deepEqual(await driver.executeScript('return window.__violations'), []);
  } finally {
    await session.end();
  }
});
