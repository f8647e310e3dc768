// Only the program's own page reaches the bound functions; automation exists only on request.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { sleep, startForeignServer, startSession, waitForReady } from './harness.mjs';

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
