// Nothing a user does loses work: closing the window (its close button, sent as a window manager
// sends WM_DELETE_WINDOW, or Ctrl+Q) with unsaved edits asks first, and a delete goes to the
// desktop's trash with Undo.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import {
  By,
  Key,
  callApi,
  fill,
  foodCell,
  foodRows,
  foodXml,
  startPage,
  toasts,
  typeInto,
  uiStrings,
  waitModal,
  waitToast,
} from './page.mjs';
import { sleep } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const tools = path.join(process.env.CORVANE_BUILD_DIR || path.join(root, 'build'), 'tools');
const mainTitle = 'Corvane Meal Planner v';
const shotDir = path.join(os.tmpdir(), 'corvane-e2e-shots');

// The close button: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, as a window manager sends it.
function closeWindow() {
  execFileSync(path.join(tools, 'corvane_x_close'), [mainTitle]);
}

// A picture of the page for a person to look at (the driver's: the X server's copy can lag behind).
async function screenshot(driver, name) {
  fs.mkdirSync(shotDir, { recursive: true });
  fs.writeFileSync(path.join(shotDir, name), Buffer.from(await driver.takeScreenshot(), 'base64'));
}

// Waits until the program the session started has ended (true) or `ms` passed (false).
async function programEnded(session, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (session.programPid() === undefined) return true;
    await sleep(50);
  }
  return false;
}

// Clicks a button that ends the program: the click's own answer may be lost with the program.
async function clickClosing(driver, id) {
  const button = await driver.findElement(By.id(id));
  await button.click().catch(() => {});
}

// Every file of a folder with its bytes.
function contents(dir) {
  return Object.fromEntries(fs.readdirSync(dir).sort().map((f) => [f, fs.readFileSync(path.join(dir, f), 'latin1')]));
}

const apple = foodXml('100', { EN: 'Apple' }, { Kcal: 52 });
const pomme = foodXml('100', { EN: 'Apple', FR: 'Pomme' }, { Kcal: 52 }); // the same food in a second file
const pear = foodXml('200', { EN: 'Pear' }, { Kcal: 57 });

async function openFoodEditorOn(driver, name, newName) {
  // The list may be drawn again meanwhile (the disk watch reloads it after an Undo): find the cell anew.
  await driver.wait(
    async () => {
      try {
        await (await foodCell(driver, name)).click();
        return true;
      } catch (err) {
        if (err.name === 'StaleElementReferenceError') return false;
        throw err;
      }
    },
    5000,
    `no row ${name} to click`,
  );
  await driver.findElement(By.id('btnEditFood')).click();
  await waitModal(driver, 'foodModal');
  await typeInto(driver, 'foodName', newName);
}

for (const look of ['vivaldi-light', 'vivaldi']) {
  test(`close with a dirty food editor (${look}): cancel keeps it, discard closes without writing`, async () => {
    const session = await startPage({ settings: { look_and_feel: look }, foods: { 'Apple_100.xml': apple, 'Pear_200.xml': pear } });
    const { driver } = session;
    const foodsDir = path.join(session.appDir, 'Foods');
    try {
      const s = await uiStrings(driver, 'en');
      await driver.findElement(By.id('homeTileFoods')).click();
      const before = contents(foodsDir);
      // The delete's toast with Undo, in this look.
      await (await foodCell(driver, 'Pear')).click();
      await driver.findElement(By.id('btnDeleteFood')).click();
      await waitModal(driver, 'confirmModal');
      await driver.findElement(By.id('btnConfirmOk')).click();
      await waitToast(driver, s['toast.foodDeleted'], 'success');
      await waitModal(driver, 'confirmModal', false);
      await screenshot(driver, `undo-toast-${look}.png`);
      await driver.findElement(By.css('#toastHost .app-toast-undo .app-toast-action')).click();
      await waitToast(driver, s['toast.foodRestored'], 'success');
      assert.deepEqual(contents(foodsDir), before);

      await openFoodEditorOn(driver, 'Apple', 'Apple pie');

      closeWindow();
      await waitModal(driver, 'closeGuardModal');
      assert.equal(await driver.executeScript("return document.getElementById('closeGuardMessage').textContent"), s['closeGuard.saveFood']);
      assert.equal(await driver.executeScript("return document.getElementById('foodModal').classList.contains('show')"), true, 'the editor stays shown');
      await sleep(300);
      await screenshot(driver, `close-question-${look}.png`);
      await driver.findElement(By.id('btnCloseGuardCancel')).click();
      await waitModal(driver, 'closeGuardModal', false);
      assert.equal(await programEnded(session, 5000), false, 'cancel keeps the program running past the time limit');
      assert.equal(await driver.findElement(By.id('foodName')).getAttribute('value'), 'Apple pie', 'the edit is still there');

      closeWindow();
      await waitModal(driver, 'closeGuardModal');
      await clickClosing(driver, 'btnCloseGuardDiscard');
      assert.equal(await programEnded(session, 10000), true, 'discard closes the program');
      assert.deepEqual(contents(foodsDir), before);
      assert.ok(session.logLines().includes('close: the page agreed'));
    } finally {
      await session.end();
    }
  });
}

test('Ctrl+Q with a dirty food editor: save writes the edit, then the program ends; a page that never answers is closed after the time limit', async () => {
  let session = await startPage({ foods: { 'Apple_100.xml': apple } });
  try {
    const { driver } = session;
    await driver.findElement(By.id('homeTileFoods')).click();
    await openFoodEditorOn(driver, 'Apple', 'Green apple');
    await driver.actions().keyDown(Key.CONTROL).sendKeys('q').keyUp(Key.CONTROL).perform();
    await waitModal(driver, 'closeGuardModal');
    await clickClosing(driver, 'btnCloseGuardSave');
    assert.equal(await programEnded(session, 10000), true, 'save closes the program');
    assert.deepEqual(fs.readdirSync(path.join(session.appDir, 'Foods')), ['Green_apple_100.xml']);
  } finally {
    await session.end();
  }

  // A page that cannot answer (its guard gone, its answers lost): the window closes as before, logged.
  session = await startPage({ foods: { 'Apple_100.xml': apple } });
  try {
    const { driver } = session;
    await driver.findElement(By.id('homeTileFoods')).click();
    await openFoodEditorOn(driver, 'Apple', 'Lost edit');
    await driver.executeScript('window.CorvaneCloseGuard = undefined; window.pywebview.api.answer_close = () => Promise.resolve("OK");');
    closeWindow();
    assert.equal(await programEnded(session, 15000), true, 'no answer still closes');
    assert.ok(session.logLines().some((l) => /^close: the page did not answer within \d+ s; closing without asking$/.test(l)), session.logLines().join('\n'));
  } finally {
    await session.end();
  }
});

test('delete and undo restore the files byte for byte: a food in two files, a menu; no trash asks again, naming it permanent', async () => {
  const session = await startPage({
    settings: { look_and_feel: 'vivaldi-light' },
    foods: { 'Apple_100.xml': apple, 'Pomme_100.xml': pomme, 'Pear_200.xml': pear },
  });
  const { driver } = session;
  const foodsDir = path.join(session.appDir, 'Foods');
  const menusDir = path.join(session.appDir, 'Menus');
  const trashFiles = path.join(session.appDir, 'xdg-data', 'Trash', 'files');
  try {
    const s = await uiStrings(driver, 'en');
    assert.equal(await callApi(driver, 'save_menu', { name: 'Long day', date: '2026-12-16', meals: { mtLunch: [{ food_id: '200', quantity: 150 }] }, foods: [] }, '', true), 'Long day');
    const foods = contents(foodsDir);
    const menus = contents(menusDir);

    // The food: both of its files go to the trash; Undo brings both back as they were.
    await driver.findElement(By.id('homeTileFoods')).click();
    await driver.wait(
      () =>
        driver.executeScript(
          "const row = Array.from(document.querySelectorAll('#foodsTable tbody tr')).find((r) => r.cells[0] && r.cells[0].textContent.trim() === 'Apple'); if (!row || !row.getClientRects().length) return false; row.cells[0].click(); return !document.getElementById('btnDeleteFood').disabled;",
        ),
      5000,
      'the food row never showed',
    );
    await driver.findElement(By.id('btnDeleteFood')).click();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await waitToast(driver, s['toast.foodDeleted'], 'success');
    assert.equal((await toasts(driver)).find((t) => t.text === s['toast.foodDeleted']).action, s['toast.undo']);
    assert.deepEqual(fs.readdirSync(foodsDir), ['Pear_200.xml']);
    assert.deepEqual(fs.readdirSync(trashFiles).sort(), ['Apple_100.xml', 'Pomme_100.xml']);
    assert.deepEqual((await foodRows(driver)).map((r) => r.name), ['Pear']);
    await waitModal(driver, 'confirmModal', false);
    await driver.findElement(By.css('#toastHost .app-toast-undo .app-toast-action')).click();
    await waitToast(driver, s['toast.foodRestored'], 'success');
    assert.deepEqual(contents(foodsDir), foods);
    assert.deepEqual(fs.readdirSync(trashFiles), []);
    const rows = await foodRows(driver);
    assert.deepEqual(rows.map((r) => [r.name, r.selected]), [['Apple', true], ['Pear', false]]);

    // The menu, the same way.
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.findElement(By.id('homeTileMenus')).click();
    // Found and clicked in one step once the view shows it: a refresh may redraw the table between
    // two driver calls.
    await driver.wait(
      () =>
        driver.executeScript(
          "const row = Array.from(document.querySelectorAll('#menusTable tbody tr')).find((r) => r.cells[0] && r.cells[0].textContent === 'Long day'); if (!row || !row.getClientRects().length) return false; row.cells[0].click(); return !document.getElementById('btnDeleteMenu').disabled;",
        ),
      5000,
      'the menu row never showed',
    );
    await driver.findElement(By.id('btnDeleteMenu')).click();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await waitToast(driver, s['toast.menuDeleted'], 'success');
    const longDay = Object.keys(menus).filter((f) => f.startsWith('Long_day_'));
    assert.equal(longDay.length, 1);
    assert.deepEqual(fs.readdirSync(menusDir).sort(), Object.keys(menus).filter((f) => f !== longDay[0]).sort());
    await driver.findElement(By.css('#toastHost .app-toast-undo .app-toast-action')).click();
    await waitToast(driver, s['toast.menuRestored'], 'success');
    assert.deepEqual(contents(menusDir), menus);

    // No trash on this file system: a second question names the delete permanent; "no" keeps the menu.
    await driver.executeScript("window.pywebview.api.trash_menu = () => Promise.resolve('ERROR:trash_unavailable');");
    await driver.findElement(By.id('btnDeleteMenu')).click();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await driver.wait(
      async () => (await driver.executeScript("return document.getElementById('confirmModalMessage').textContent")) === fill(s['confirm.deletePermanently'], { name: 'Long day' }),
      5000,
      'no second question',
    );
    await waitModal(driver, 'confirmModal');
    assert.equal(await driver.executeScript("return document.getElementById('btnConfirmOk').textContent"), s['confirm.deletePermanentlyOk']);
    await driver.findElement(By.id('btnConfirmCancel')).click();
    await waitModal(driver, 'confirmModal', false);
    assert.deepEqual(contents(menusDir), menus);
    await driver.findElement(By.id('btnDeleteMenu')).click();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await driver.wait(
      async () => (await driver.executeScript("return document.getElementById('btnConfirmOk').textContent")) === s['confirm.deletePermanentlyOk'],
      5000,
    );
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await waitToast(driver, s['toast.menuDeleted'], 'success');
    assert.deepEqual(fs.readdirSync(menusDir).sort(), Object.keys(menus).filter((f) => f !== longDay[0]).sort());
    assert.deepEqual(fs.readdirSync(trashFiles), [], 'a permanent delete leaves nothing in the trash');
  } finally {
    await session.end();
  }
});
