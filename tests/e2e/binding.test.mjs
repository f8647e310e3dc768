// Bound calls from the page: answers, rejections, argument checks and answers from worker threads.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { sleep, startSession, waitForReady } from './harness.mjs';

// Calls window.pywebview.api[name](...args) in the page; reports how the promise settled.
function callInPage(driver, name, args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const [name, args] = [arguments[0], arguments[1]];
     window.pywebview.api[name](...args).then(
       (value) => done({ resolved: value === undefined ? '<undefined>' : value }),
       (reason) => done({ rejected: reason === undefined ? '<undefined>' : reason }));`,
    name,
    args,
  );
}

test('a bound call round-trips its answer, its error and the argument checks', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    const tricky = 'héllo "quoted" \\ </script> \u2028 ok';
    const cases = [
      { name: 'test_echo', args: [tricky], want: { resolved: tricky } },
      { name: 'test_echo', args: [null], want: { resolved: '' } },
      { name: 'test_fail', args: [], want: { rejected: 'failure on request' } },
      { name: 'test_echo', args: [], want: { rejected: 'function arguments mismatch' } },
      { name: 'test_echo', args: ['a', 'b'], want: { rejected: 'function arguments mismatch' } },
      { name: 'test_fail', args: [1], want: { rejected: 'function arguments mismatch' } },
    ];
    for (const c of cases) {
      assert.deepEqual(await callInPage(driver, c.name, c.args), c.want, `${c.name}(${JSON.stringify(c.args)})`);
    }
    // A number where text is expected: rejected with the JSON reader's message.
    const wrongKind = await callInPage(driver, 'test_echo', [5]);
    assert.match(String(wrongKind.rejected), /type must be string, but is number/);
    // A large answer travels through the page server and arrives whole, text of every kind intact,
    // and is fetched once: nothing waits in the server afterwards.
    const big = (tricky + ' \u0001 ☃ 日本 ').repeat(40000);
    assert.ok(big.length > 1000000);
    assert.deepEqual(await callInPage(driver, 'test_echo', [big]), { resolved: big });
    assert.deepEqual(await callInPage(driver, 'test_echo', [big]), { resolved: big });
  } finally {
    await session.end();
  }
});

test('calls run on worker threads and answer in the order they finish', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    const result = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const api = window.pywebview.api;
      const order = [];
      const track = (label, promise) => promise.then((value) => { order.push(label); return value; });
      Promise.all([
        track('slow', api.test_delayed(1500)),
        track('quick', api.test_delayed(10)),
        track('echo', api.test_echo('x')),
      ]).then((values) => done({ order, values }), (err) => done({ error: String(err) }));`);
    assert.deepEqual(result.values, [{ slept: 1500 }, { slept: 10 }, 'x']);
    // The slow call did not hold up the others (nor the UI thread that delivered them).
    assert.equal(result.order.at(-1), 'slow');
  } finally {
    await session.end();
  }
});

test('an answer for a page that was reloaded does not reach the new page', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    // The page's second call is slow; reload before it answers.
    await driver.executeScript('window.pywebview.api.test_delayed(1500); return true;');
    await driver.navigate().refresh();
    await waitForReady(driver);
    // The new page's second call is pending when the old one's answer comes back: it must get
    // its own answer, not the old page's.
    const answer = await callInPage(driver, 'test_delayed', [3000]);
    assert.deepEqual(answer, { resolved: { slept: 3000 } });
  } finally {
    await session.end();
  }
});

test('a burst of 2,000 calls gets every answer, each its own, on a bounded number of threads', async () => {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForReady(driver);
    const pid = session.programPid();
    assert.ok(pid, 'the program is running');
    const threadCount = () => fs.readdirSync(`/proc/${pid}/task`).length;
    const before = threadCount();
    // Half the calls wait until one moment 8 s ahead, however late they arrive, so a program that
    // gave each call a thread of its own would hold hundreds at once. Every answer must be its own.
    await driver.executeScript(`
      const api = window.pywebview.api;
      const burst = (window.__burst = { answered: 0, wrong: [], failed: [] });
      const until = Date.now() + 8000;
      for (let i = 0; i < 2000; i++) {
        const call = i % 2 ? api.test_echo('call ' + i) : api.test_wait_until(until);
        call.then(
          (value) => {
            const want = i % 2 ? 'call ' + i : { waited: true };
            if (JSON.stringify(value) !== JSON.stringify(want)) burst.wrong.push(i);
            burst.answered++;
          },
          (err) => burst.failed.push(i + ': ' + err),
        );
      }
      return true;`);
    let peak = before;
    let state = { answered: 0, wrong: [], failed: [] };
    const limit = Date.now() + 90000;
    while (Date.now() < limit) {
      peak = Math.max(peak, threadCount());
      state = await driver.executeScript('return window.__burst');
      if (state.answered + state.failed.length >= 2000) break;
      await sleep(20);
    }
    console.log(`threads before ${before}, peak ${peak}; answered ${state.answered}`);
    assert.deepEqual(state.failed, []);
    assert.deepEqual(state.wrong, []);
    assert.equal(state.answered, 2000);
    // A few workers serve every call: the thread count stays near what it was.
    assert.ok(peak - before <= 8, `threads grew from ${before} to ${peak}`);
  } finally {
    await session.end();
  }
});
