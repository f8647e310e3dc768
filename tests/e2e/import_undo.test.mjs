// Undo that stays, end to end: a caret-separated, ~-quoted table without a header line imported
// through the dialog, its toast gone and the program started again, and "Undo last import" in the
// foods view still undoes it; several foods selected with the mouse and the keyboard go to the trash
// in one call with one Undo for the lot. One data folder; the program starts twice (the restart is
// the point of the first case).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';
import { By, Key, calls, countCalls, fill, foodRows, foodXml, startPage, text, toasts, typeInto, uiStrings, waitModal, waitShown, waitToast } from './page.mjs';
import { sleep } from './harness.mjs';
import { keys, waitForDialog } from './save_dialog.mjs';

// Three rows as the USDA abbreviated file writes them: code, name, energy (kcal), fat, carbohydrate;
// CRLF line ends.
const TABLE = ['~01001~^~BUTTER,WITH SALT~^717^81.11^0.06', '~01009~^~CHEESE,CHEDDAR~^403^33.14^1.28', '~11090~^~BROCCOLI,RAW~^34^0.37^6.64', ''].join('\r\n');
const FRUIT = ['Apple', 'Fig', 'Kiwi', 'Pear', 'Plum'];
// The foods after the import's undo: the imported cheese was edited since, so it stays.
const ALL = ['Apple', 'Cheese, cheddar', 'Fig', 'Kiwi', 'Pear', 'Plum'];

let session = null;
let driver = null;
let s = {};
let work = '';

async function start(appDir) {
  session = await startPage(
    appDir ? { appDir } : { foods: Object.fromEntries(FRUIT.map((name, i) => [`${name}_${i + 1}.xml`, foodXml(String(i + 1), { EN: name })])) },
  );
  driver = session.driver;
  s = await uiStrings(driver, 'en');
  await driver.findElement(By.id('homeTileFoods')).click();
  await waitShown(driver, 'foodsPanel');
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-import-undo-'));
  await start(null);
});

after(async () => {
  if (session) await session.end();
  fs.rmSync(work, { recursive: true, force: true });
});

// Picks a value of a select (or ticks a box) as a user does, which fires its change event.
async function choose(id, value) {
  await driver.executeScript(
    `const el = document.getElementById(arguments[0]);
     if (el.type === 'checkbox') el.checked = arguments[1]; else el.value = arguments[1];
     el.dispatchEvent(new Event('change', { bubbles: true }));`,
    id,
    value,
  );
}

// Answers the open dialog with `file` (see import.test.mjs).
async function openFile(file) {
  const dialog = await waitForDialog(15000, 'Import foods');
  await keys(dialog, { key: 'ctrl+l' }, { type: file });
  for (let i = 0; i < 10; i++) {
    try {
      await keys(dialog, { key: 'Return' });
      await sleep(700);
      execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Import foods$'], { stdio: 'ignore' });
    } catch {
      return;
    }
  }
  throw new Error('the open dialog took no file');
}

async function waitText(id, want, ms = 5000) {
  let seen = '';
  await driver
    .wait(async () => (seen = await text(driver, id)) === want, ms)
    .catch(() => assert.fail(`#${id} shows ${JSON.stringify(seen)}, not ${JSON.stringify(want)}`));
}

const names = async () => (await foodRows(driver)).map((r) => r.name);
const selected = async () => (await foodRows(driver)).filter((r) => r.selected).map((r) => r.name);

async function cell(name) {
  const found = await driver.executeScript(
    `const row = Array.from(document.querySelectorAll('#foodsTable tbody tr[data-index]')).find((r) => r.cells[0].textContent === arguments[0]);
     if (row) row.cells[0].scrollIntoView({ block: 'center' });
     return row ? row.cells[0] : null;`,
    name,
  );
  assert.ok(found, `no row ${name}`);
  return found;
}

async function clickWith(modifier, name) {
  const target = await cell(name);
  if (!modifier) return target.click();
  await driver.actions().keyDown(modifier).click(target).keyUp(modifier).perform();
}

test('a header-less ~-quoted caret table imports through the dialog, and "Undo last import" undoes it after a restart', async () => {
  const file = path.join(work, 'abbrev.txt');
  fs.writeFileSync(file, TABLE);
  await driver.findElement(By.id('btnImportFoods')).click();
  await openFile(file);
  await waitModal(driver, 'importModal', true, 15000);

  // The reader's settings as the native side detected them from the first lines.
  const reader = JSON.parse(
    await driver.executeScript(
      `const v = (id) => document.getElementById(id); return JSON.stringify([v('importDelimiter').value, v('importQuote').value, v('importHeader').checked]);`,
    ),
  );
  assert.deepEqual(reader, ['^', '~', false]);
  const firstRow = await driver.executeScript(`return Array.from(document.querySelector('#importPreviewTable tbody tr').cells).map((c) => c.textContent)`);
  assert.deepEqual(firstRow, ['01001', 'BUTTER,WITH SALT', '717', '81.11', '0.06']);

  // Columns by number; the code as the food's code in the source, names in capitals made readable.
  for (const [field, column] of [['name_en', 1], ['source_code', 0], ['kcal', 2], ['total_fat', 3], ['total_carbs', 4]]) await choose(`importMap-${field}`, String(column));
  await choose('importUnit-kcal', 'kcal');
  await choose('importSentenceCase', true);
  const source = await driver.findElement(By.id('importSource'));
  await source.sendKeys('Test SR', Key.TAB);
  await waitText('importSummary', fill(s['import.dryRun'], { added: 3, updated: 0, skipped: 0 }));

  await driver.findElement(By.id('btnImportRun')).click();
  await waitModal(driver, 'importModal', false, 15000);
  await waitToast(driver, fill(s['import.done'], { added: 3, updated: 0, skipped: 0 }), 'success', 15000);
  assert.deepEqual(await names(), ['Apple', 'Broccoli, raw', 'Butter, with salt', 'Cheese, cheddar', 'Fig', 'Kiwi', 'Pear', 'Plum']);
  const sourceCell = await driver.executeScript(
    `const row = Array.from(document.querySelectorAll('#foodsTable tbody tr[data-index]')).find((r) => r.cells[0].textContent === 'Cheese, cheddar');
     const col = Array.from(document.querySelectorAll('#foodsTable thead th')).findIndex((th) => th.dataset.sort === 'source');
     return [row.cells[col].textContent, row.cells[col].title];`,
  );
  assert.deepEqual(sourceCell, ['Test SR', '01009']);

  // The editor shows where the food came from; a refuse share is 0 to 95 %, empty = not measured.
  await driver.actions().doubleClick(await cell('Cheese, cheddar')).perform();
  await waitModal(driver, 'foodModal');
  const shown = JSON.parse(await driver.executeScript(`const v = (id) => document.getElementById(id).value; return JSON.stringify([v('foodSource'), v('foodSourceCode'), v('foodRefusePct')]);`));
  assert.deepEqual(shown, ['Test SR', '01009', '']);
  await driver.executeScript(`document.getElementById('foodRefusePct').scrollIntoView({ block: 'center' })`);
  await typeInto(driver, 'foodRefusePct', '120');
  await driver.findElement(By.id('btnOkFood')).click();
  assert.equal(await driver.executeScript(`return document.getElementById('foodRefusePct').getAttribute('aria-invalid')`), 'true');
  await typeInto(driver, 'foodRefusePct', '12');
  await driver.findElement(By.id('btnOkFood')).click();
  await waitModal(driver, 'foodModal', false);
  await waitToast(driver, s['toast.foodSaved'], 'success');
  const cheese = await driver.executeScript(`return window.CorvanePage.state.foods.find((f) => f.source_code === '01009').refuse_pct`);
  assert.equal(cheese, 12);

  // The toast goes (as after its time), and so does the program.
  await driver.executeScript(`document.getElementById('importToast').remove()`);
  const appDir = session.appDir;
  await session.end({ keep: true });
  session = null;
  await start(appDir);

  await driver.wait(async () => (await driver.findElement(By.id('foodsLastImport')).isDisplayed()), 5000, 'no "Undo last import" after the restart');
  assert.match(await text(driver, 'foodsLastImportText'), /abbrev\.txt/);
  await driver.findElement(By.id('btnUndoLastImport')).click();
  await waitModal(driver, 'confirmModal');
  await driver.findElement(By.id('btnConfirmOk')).click();
  // The cheese was edited after the import: it stays, and the answer says so.
  await waitText(
    'foodsImportResultText',
    fill(s['import.undoneAll'], { restored: 0, trashed: 2 }) + ' ' + fill(s['import.undoLeft'], { count: 1, names: 'Cheese, cheddar' }),
    10000,
  );
  assert.deepEqual(await names(), ALL);
  await driver.wait(async () => !(await driver.findElement(By.id('foodsLastImport')).isDisplayed()), 5000, 'the undone import is still offered');
  assert.equal(fs.readdirSync(path.join(appDir, 'xdg-data', 'Trash', 'files')).length, 2, 'the added foods are in the trash');
});

test('foods selected with Shift and Ctrl clicks go to the trash in one call, with one toast and one Undo', async () => {
  await waitModal(driver, 'confirmModal', false);
  const result = await driver.findElement(By.id('btnFoodsImportResultClose'));
  if (await result.isDisplayed()) await result.click();
  await countCalls(driver, 'trash_foods');
  await countCalls(driver, 'trash_food');

  // Apple, then Shift to Kiwi (Apple, Cheese, Fig, Kiwi), Ctrl adds Plum, Ctrl takes Fig out again.
  await clickWith(null, 'Apple');
  await clickWith(Key.SHIFT, 'Kiwi');
  assert.deepEqual(await selected(), ['Apple', 'Cheese, cheddar', 'Fig', 'Kiwi']);
  await clickWith(Key.CONTROL, 'Plum');
  await clickWith(Key.CONTROL, 'Fig');
  const chosen = ['Apple', 'Cheese, cheddar', 'Kiwi', 'Plum'];
  assert.deepEqual(await selected(), chosen);
  assert.equal(await driver.findElement(By.id('btnEditFood')).isEnabled(), false, 'Edit opens one food');

  await driver.findElement(By.id('btnDeleteFood')).click();
  await waitModal(driver, 'confirmModal');
  assert.equal(await text(driver, 'confirmModalMessage'), fill(s['confirm.deleteFoods'], { count: 4 }));
  await driver.findElement(By.id('btnConfirmOk')).click();
  await waitToast(driver, fill(s['toast.foodsDeleted'], { count: 4 }), 'success');
  assert.equal((await toasts(driver)).filter((t) => t.action === s['toast.undo']).length, 1);
  assert.deepEqual([await calls(driver, 'trash_foods'), await calls(driver, 'trash_food')], [1, 0]);
  assert.deepEqual(await names(), ['Fig', 'Pear']);

  await waitModal(driver, 'confirmModal', false);
  await driver.findElement(By.css('#toastHost .app-toast-undo .app-toast-action')).click();
  await waitToast(driver, fill(s['toast.foodsRestored'], { count: 4 }), 'success');
  assert.deepEqual(await names(), ALL);
  assert.deepEqual(await selected(), chosen);

  // The keyboard: Ctrl+A takes every food, Shift+arrows stretch from where the selection started.
  await clickWith(null, 'Fig');
  await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN).keyUp(Key.SHIFT).perform();
  assert.deepEqual(await selected(), ['Fig', 'Kiwi', 'Pear']);
  await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ARROW_UP, Key.ARROW_UP, Key.ARROW_UP).keyUp(Key.SHIFT).perform();
  assert.deepEqual(await selected(), ['Cheese, cheddar', 'Fig']);
  await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).perform();
  assert.deepEqual(await selected(), ALL);
  await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
  assert.equal((await selected()).length, 1, 'a plain arrow selects one food again');
});
