// export_menu end to end: the save dialog is answered through the X server as a user would.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { startSession, waitForReady } from './harness.mjs';
import { keys, waitForDialog } from './save_dialog.mjs';

// Starts export_menu in the page; the answer lands in window.__exportAnswer.
async function startExport(driver, name) {
  await driver.executeScript(
    `window.__exportAnswer = undefined;
     window.pywebview.api.export_menu(arguments[0]).then(
       (r) => { window.__exportAnswer = r; },
       (e) => { window.__exportAnswer = 'REJECTED: ' + e; });`,
    name,
  );
}

async function exportAnswer(driver, limitMs = 15000) {
  let answer;
  await driver.wait(
    async () => (answer = await driver.executeScript('return window.__exportAnswer')) !== undefined && answer !== null,
    limitMs,
    'export_menu never answered',
  );
  return answer;
}

test('export_menu writes the text table where the user chose, and a cancel writes nothing', async () => {
  const session = await startSession();
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-export-'));
  const cwdBefore = fs.readlinkSync(`/proc/${process.pid}/cwd`);
  try {
    const { driver } = session;
    await waitForReady(driver);
    const saved = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.pywebview.api.save_menu({ name: 'Week: Mon/Tue', date: '2026-12-15', meals: {}, foods: [] }, '', true)
         .then(done, (e) => done('REJECTED: ' + e));`,
    );
    assert.equal(saved, 'Week: Mon/Tue');

    // The dialog proposes "Week_ Mon_Tue_menu.txt"; the user puts the folder in front of it.
    await startExport(driver, 'Week: Mon/Tue');
    const dialog = await waitForDialog();
    await keys(dialog, { key: 'Home' }, { type: `${outDir}/` }, { key: 'Return' });
    const expected = path.join(outDir, 'Week_ Mon_Tue_menu.txt');
    assert.equal(await exportAnswer(driver), `OK:${expected}`);
    const text = fs.readFileSync(expected, 'utf8');
    assert.match(text, /^\|Meal +\|Food +\|Quantity +\| +Kcal\|/m);
    assert.match(text, /^\|Total +\|/m);
    assert.equal((fs.statSync(expected).mode & 0o777).toString(8), '644');

    // Cancelling answers "CANCELLED" and writes nothing.
    await startExport(driver, 'Week: Mon/Tue');
    const again = await waitForDialog();
    await keys(again, { key: 'Escape' });
    assert.equal(await exportAnswer(driver), 'CANCELLED');
    assert.deepEqual(fs.readdirSync(outDir), ['Week_ Mon_Tue_menu.txt']);

    // A 90-character Chinese name (270 bytes): the proposed name is cut to fit a file name, and the
    // write beside it still fits its temporary file (it used to fail with "File name too long").
    const long = '菜单'.repeat(45);
    const savedLong = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.pywebview.api.save_menu({ name: arguments[0], date: '2026-12-15', meals: {}, foods: [] }, '', true)
         .then(done, (e) => done('REJECTED: ' + e));`,
      long,
    );
    assert.equal(savedLong, long);
    await startExport(driver, long);
    const longDialog = await waitForDialog();
    await keys(longDialog, { key: 'Home' }, { type: `${outDir}/` }, { key: 'Return' });
    const answer = await exportAnswer(driver);
    assert.ok(answer.startsWith(`OK:${outDir}/`), answer);
    const written = answer.slice(`OK:${outDir}/`.length);
    assert.ok(written.startsWith('菜单菜单') && written.endsWith('.txt'), written);
    assert.ok(Buffer.byteLength(written) <= 255 && Buffer.byteLength(written) > 240, written);
    assert.deepEqual(fs.readdirSync(outDir).sort(), ['Week_ Mon_Tue_menu.txt', written].sort());

    // The program's working folder did not follow the dialog.
    const programs = fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p));
    const program = programs.find((p) => {
      try {
        return fs.readlinkSync(`/proc/${p}/exe`) === path.join(session.appDir, 'CorvaneMealPlanner');
      } catch {
        return false;
      }
    });
    if (program) assert.notEqual(fs.readlinkSync(`/proc/${program}/cwd`), outDir);
    assert.equal(fs.readlinkSync(`/proc/${process.pid}/cwd`), cwdBefore);
  } finally {
    await session.end();
    fs.rmSync(outDir, { recursive: true, force: true });
  }
});
