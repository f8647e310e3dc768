// The import of a food table and the CSV export, end to end: the native file dialogs answered through
// the X server, the import dialog's preview, mapping and dry-run counts, the import, its Undo.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { By, fill, foodRows, foodXml, startPage, text, toasts, uiStrings, waitModal, waitShown, waitToast } from './page.mjs';
import { execFileSync } from 'node:child_process';
import { sleep } from './harness.mjs';
import { keys, waitForDialog } from './save_dialog.mjs';

const fixture = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'data', 'import', 'foods.csv');

// Picks a value of a select as a user does, which fires its change event.
async function choose(driver, id, value) {
  await driver.executeScript(
    `const s = document.getElementById(arguments[0]); s.value = arguments[1];
     s.dispatchEvent(new Event('change', { bubbles: true }));`,
    id,
    value,
  );
}

// Answers the open dialog with `file`: the location field (Ctrl+L) takes the path; Return is pressed
// again while the chooser is still loading the folder and lets the first one pass.
async function openFile(file) {
  const dialog = await waitForDialog(15000, 'Import foods');
  await keys(dialog, { key: 'ctrl+l' }, { type: file });
  for (let i = 0; i < 10; i++) {
    try {
      await keys(dialog, { key: 'Return' });
      await sleep(700);
      execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Import foods$'], { stdio: 'ignore' });
    } catch {
      return; // the dialog is gone
    }
  }
  throw new Error('the open dialog took no file');
}

async function waitText(driver, id, want, ms = 5000) {
  let seen = '';
  await driver
    .wait(async () => (seen = await text(driver, id)) === want, ms)
    .catch(() => assert.fail(`#${id} shows ${JSON.stringify(seen)}, not ${JSON.stringify(want)}`));
}

test('import dialog: preview, guessed mapping, dry run that follows the mapping, import, undo; CSV export', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-import-'));
  const table = path.join(work, 'foods.csv');
  fs.copyFileSync(fixture, table);
  const session = await startPage({ foods: { 'Apple_1.xml': foodXml('1', { EN: 'Apple' }, { Kcal: 50 }) } });
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');

    await driver.findElement(By.id('btnImportFoods')).click();
    await openFile(table);
    await waitModal(driver, 'importModal', true, 15000).catch(async (e) => {
      throw new Error(e.message + ' toasts: ' + JSON.stringify(await toasts(driver)));
    });
    assert.equal(await text(driver, 'importFileName'), 'foods.csv');
    const rows = await driver.executeScript(
      `return Array.from(document.querySelectorAll('#importPreviewTable tbody tr')).map((r) => r.cells[0].textContent)`,
    );
    assert.deepEqual(rows, ['Apple', 'Wholemeal bread', 'Broken', 'Oat flakes']);
    // The columns as the headings name them, energy in kJ and sodium in mg.
    const mapped = JSON.parse(
      await driver.executeScript(
        `const v = (id) => document.getElementById(id).value;
         return JSON.stringify([v('importMap-name_en'), v('importMap-brand'), v('importMap-kcal'), v('importUnit-kcal'),
                                v('importMap-salt'), v('importUnit-salt'), v('importMap-sugars')]);`,
      ),
    );
    assert.deepEqual(mapped, ['0', '1', '2', 'kJ', '6', 'sodium-mg', '-1']);
    const dry = (added, updated, skipped) =>
      fill(s['import.dryRun'], { added, updated, skipped }) + ' ' + fill(s['import.traces'], { count: 1 });
    // "Apple" is a row of its own: the user's Apple is never overwritten, the row adds a food.
    await waitText(driver, 'importSummary', dry(3, 0, 1));
    assert.equal(await text(driver, 'importSkipped'), fill(s['import.skippedLine'], { line: 4, reason: 'kcal: "lots" is not a number' }));

    // Read as kcal, the bread and the oats are out of range: the counts follow the change.
    await choose(driver, 'importUnit-kcal', 'kcal');
    await waitText(driver, 'importSummary', dry(1, 0, 3));
    await choose(driver, 'importUnit-kcal', 'kJ');
    await waitText(driver, 'importSummary', dry(3, 0, 1));

    await driver.findElement(By.id('btnImportRun')).click();
    await waitModal(driver, 'importModal', false, 15000);
    await waitToast(driver, fill(s['import.done'], { added: 3, updated: 0, skipped: 1 }), 'success', 15000);
    const names = async () => (await foodRows(driver)).map((r) => r.name).sort();
    assert.deepEqual(await names(), ['Apple', 'Apple', 'Oat flakes', 'Wholemeal bread']);
    const apple = await driver.executeScript(`return window.CorvanePage.state.foods.find((f) => f.id === '1').kcal`);
    assert.equal(apple, 50);

    // Undo sends the added foods to the trash; the user's Apple stays as it was.
    await driver.findElement(By.id('btnUndoImport')).click();
    await waitToast(driver, fill(s['import.undoneAll'], { restored: 0, trashed: 3 }), 'success', 10000);
    assert.deepEqual(await names(), ['Apple']);
    assert.equal(await driver.executeScript(`return window.CorvanePage.state.foods[0].kcal`), 50);

    // Export CSV > All foods writes the catalogue where the user chose.
    await driver.findElement(By.id('btnExportFoods')).click();
    await driver.findElement(By.id('btnExportFoodsAll')).click();
    const out = path.join(work, 'out.csv');
    await keys(await waitForDialog(15000, 'Export foods'), { key: 'ctrl+a' }, { type: out }, { key: 'Return' });
    await waitToast(driver, fill(s['export.done'], { count: 1 }), 'success', 10000);
    const csv = fs.readFileSync(out, 'utf8');
    assert.ok(csv.startsWith('\ufeff"id","name_it","name_en"'), csv.slice(0, 40));
    assert.match(csv, /\r\n"1","","Apple",/);
  } finally {
    await session.end();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
