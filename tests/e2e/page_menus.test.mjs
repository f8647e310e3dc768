// Composing menus in the menu editor as a user does: dragging and sending foods to meals, live
// totals, saving, realigning, exporting, copying, the nation warning, the filter and the split bar.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import {
  By,
  Key,
  callApi,
  calls,
  countCalls,
  doubleClickOpens,
  dragFood,
  dragOnto,
  fill,
  mealRows,
  pasteClipboard,
  pressKey,
  startPage,
  text,
  typeInto,
  uiStrings,
  waitModal,
  waitToast,
} from './page.mjs';
import { keys, waitForDialog } from './save_dialog.mjs';
import { makeAppDir, programName } from './harness.mjs';

const one = (n) => n.toFixed(1);

// The eight values of `grams` of a food, in the editor's column order.
function itemValues(food, grams) {
  const f = grams / 100;
  return ['kcal', 'total_fat', 'saturated_fat', 'proteins', 'total_carbs', 'sugars', 'fibers', 'salt'].map((k) => one((food[k] || 0) * f));
}

// The same values as the meal table shows them: each column with its own decimals (kcal none, salt
// two, the rest one), a value too small for the column as "< 0.1".
const DIGITS = [0, 1, 1, 1, 1, 1, 1, 2];
const shown = (values) => values.map((v, i) => (v > 0 && v < 0.5 * 10 ** -DIGITS[i] ? `< ${(10 ** -DIGITS[i]).toFixed(DIGITS[i])}` : v.toFixed(DIGITS[i])));
const rawValues = (food, grams) =>
  ['kcal', 'total_fat', 'saturated_fat', 'proteins', 'total_carbs', 'sugars', 'fibers', 'salt'].map((k) => ((food[k] || 0) * grams) / 100);

// Types a quantity into item `row` (1-based) of a meal, then Tab, as a user does.
async function setQty(driver, meal, row, value) {
  const field = await driver.findElement(By.css(`#meal-pane-${meal} tbody tr:nth-child(${row}) input`));
  await field.click();
  await driver.executeScript('arguments[0].select()', field);
  await field.sendKeys(value, Key.TAB);
}

async function openWorkspaceMenus(driver) {
  await driver.findElement(By.id('homeTileMenus')).click();
}

async function menusTableRows(driver) {
  return JSON.parse(
    await driver.executeScript(
      `return JSON.stringify(Array.from(document.querySelectorAll('#menusTable tbody tr'))
         .map((r) => ({ name: r.cells[0].textContent, selected: r.classList.contains('selected') })));`,
    ),
  );
}

test('a new menu: foods dragged and sent with the keyboard, live totals, saved under a unique name, OK without changes calls nothing', async () => {
  const session = await startPage();
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    const foods = await callApi(driver, 'get_foods');
    const food = (name) => foods.find((f) => f.display_name === name);
    await openWorkspaceMenus(driver);
    await driver.findElement(By.id('btnNewMenu')).click();
    await waitModal(driver, 'menuModal');
    assert.equal(await text(driver, 'menuModalTitle'), s['menu.modal.newTitle']);
    assert.equal(await driver.findElement(By.id('menuName')).getAttribute('value'), s['menu.defaultName']);

    await dragFood(driver, 'Apple');
    await dragFood(driver, 'Banana');
    // Lunch by keyboard: Ctrl+PageDown twice from breakfast, then the filter, a search and Enter.
    await driver.findElement(By.id('menuFoodFilter')).click();
    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.PAGE_DOWN, Key.PAGE_DOWN).keyUp(Key.CONTROL).perform();
    assert.equal(await driver.findElement(By.css('#mealTabs .nav-link.active')).getAttribute('data-meal'), 'mtLunch');
    await driver.findElement(By.id('menuFoodFilter')).sendKeys('brocc', Key.ARROW_DOWN, Key.ENTER);

    const lunch = await mealRows(driver, 'mtLunch');
    assert.deepEqual(lunch.rows.map((r) => [r.name, r.qty]), [['Broccoli', String(food('Broccoli').default_quantity)]]);
    let breakfast = await mealRows(driver, 'mtBreakfast');
    assert.deepEqual(breakfast.rows.map((r) => r.name), ['Apple', 'Banana']);

    // A quantity typed into the apple's field changes its row, the meal total and the daily totals.
    await driver.findElement(By.id('meal-tab-mtBreakfast')).click();
    await setQty(driver, 'mtBreakfast', 1, '250');
    await driver.wait(async () => (await mealRows(driver, 'mtBreakfast')).rows[0].qty === '250', 3000);
    breakfast = await mealRows(driver, 'mtBreakfast');
    assert.deepEqual(breakfast.rows[0].values, shown(rawValues(food('Apple'), 250)));
    const bananaGrams = food('Banana').default_quantity;
    const sum = rawValues(food('Apple'), 250).map((v, i) => v + rawValues(food('Banana'), bananaGrams)[i]);
    assert.deepEqual(breakfast.total, shown(sum));
    // Zero and negative numbers are marked on the field and leave the item's grams as they were.
    for (const bad of ['0', '-5']) {
      await setQty(driver, 'mtBreakfast', 1, bad);
      const field = await driver.findElement(By.css('#meal-pane-mtBreakfast tbody tr:nth-child(1) input'));
      assert.equal(await field.getAttribute('aria-invalid'), 'true', bad);
      assert.equal(await driver.executeScript('return window.CorvanePage.state.menuDraft.meals.mtBreakfast[0].quantity'), 250, bad);
    }
    await setQty(driver, 'mtBreakfast', 1, '250');
    const kcal = 2.5 * food('Apple').kcal + (bananaGrams / 100) * food('Banana').kcal + (food('Broccoli').default_quantity / 100) * food('Broccoli').kcal;
    // The numbers on screen are isolated (FSI ... PDI) for right-to-left text.
    assert.match((await text(driver, 'dailyTotalsBar')).replace(/[\u2068\u2069]/g, ''), new RegExp(`^Daily Totals - Kcal: ${one(kcal).replace('.', '\\.')},`));

    // Typed the name of a template menu: asked first; "Keep both" saves under the first free name,
    // which the toast names and the table selects.
    await typeInto(driver, 'menuName', 'Light day');
    await driver.findElement(By.id('btnOkMenu')).click();
    await waitModal(driver, 'confirmModal');
    assert.equal(await text(driver, 'confirmModalMessage'), fill(s['confirm.takenMenu'], { name: 'Light day' }));
    assert.equal(await text(driver, 'btnConfirmOther'), s['confirm.keepBothMenus']);
    await driver.findElement(By.id('btnConfirmOther')).click();
    await waitToast(driver, fill(s['toast.menuSavedAs'], { name: 'Light day_1' }), 'success');
    await waitModal(driver, 'menuModal', false);
    await driver.wait(async () => (await menusTableRows(driver)).some((r) => r.name === 'Light day_1' && r.selected), 5000);
    const saved = await callApi(driver, 'get_menu', 'Light day_1');
    assert.deepEqual(saved.meals.mtBreakfast.map((i) => i.quantity), [250, bananaGrams]);
    assert.deepEqual(saved.foods.map((f) => f.id).sort(), [food('Apple').id, food('Banana').id, food('Broccoli').id].sort());

    // Reopened and closed with OK unchanged: no save at all. The menu is first on home now.
    await countCalls(driver, 'save_menu');
    await driver.findElement(By.id('btnEditMenu')).click();
    await waitModal(driver, 'menuModal');
    await driver.findElement(By.id('btnOkMenu')).click();
    await waitModal(driver, 'menuModal', false);
    assert.equal(await calls(driver, 'save_menu'), 0);
    await driver.findElement(By.id('btnBackHome')).click();
    assert.equal(await driver.executeScript("return document.querySelector('#homeMenusList .home-menu-name').textContent"), 'Light day_1');
  } finally {
    await session.end();
  }
});

test('realign after a catalogue change, the nation warning, the filter, the stored split width, and cancel asking', async () => {
  const session = await startPage();
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    const foods = await callApi(driver, 'get_foods');
    const apple = foods.find((f) => f.display_name === 'Apple');
    const all = await callApi(driver, 'get_foods');
    const natto = all.find((f) => f.name_en === 'Natto');
    assert.ok(natto && natto.nation_codes.length, 'a template food outside Italy');
    const saved = await callApi(
      driver,
      'save_menu',
      { name: 'Tokyo', date: '2026-03-02', meals: { mtBreakfast: [{ food_id: apple.id, quantity: 100 }, { food_id: natto.id, quantity: 50 }] }, foods: [] },
      '',
      true,
    );
    assert.equal(saved, 'Tokyo');
    // The catalogue's apple changes after the menu took its copy.
    assert.equal(await callApi(driver, 'save_food', { ...apple, kcal: 60, brand: 'Zebrafarm' }, apple.id), apple.id);
    await driver.executeScript('return window.CorvanePage.refreshData()');
    await driver.executeScript('window.localStorage.setItem("CorvaneMealPlanner.menuEditorFoodsWidthPx", "5000")');

    await openWorkspaceMenus(driver);
    await doubleClickOpens(driver, 'menusTable', 'Tokyo', 'menuModal');

    // The stored width is held to 62 % of the working area.
    const widths = JSON.parse(
      await driver.executeScript(
        `const layout = document.getElementById('menuEditorLayout');
         return JSON.stringify({ layout: layout.getBoundingClientRect().width,
           column: document.querySelector('.menu-food-column').getBoundingClientRect().width });`,
      ),
    );
    assert.equal(Math.round(widths.column), Math.floor(widths.layout * 0.62));

    assert.equal(await text(driver, 'menuNationWarning'), fill(s['menu.warning.single'], { foods: '"Natto"' }));
    let rows = await mealRows(driver, 'mtBreakfast');
    assert.equal(rows.rows[0].values[0], apple.kcal.toFixed(0));
    await driver.findElement(By.id('btnRealignMenuFoods')).click();
    await waitToast(driver, fill(s['toast.menuRealigned'], { count: 1 }), 'success');
    rows = await mealRows(driver, 'mtBreakfast');
    assert.equal(rows.rows[0].values[0], '60');
    await driver.findElement(By.id('btnRealignMenuFoods')).click();
    await waitToast(driver, s['toast.menuAlreadyAligned'], 'info');

    // Items move: Alt+Down reorders within the meal; an item row dragged onto a meal's tab moves
    // to the end of that meal.
    const names = async (meal) => (await mealRows(driver, meal)).rows.map((r) => r.name.replace(/^! /, ''));
    await driver.findElement(By.css('#meal-pane-mtBreakfast tbody tr:first-child input')).click();
    await driver.actions().keyDown(Key.ALT).sendKeys(Key.ARROW_DOWN).keyUp(Key.ALT).perform();
    assert.deepEqual(await names('mtBreakfast'), ['Natto', 'Apple']);
    await dragOnto(driver, '#meal-pane-mtBreakfast tbody tr', '#meal-tab-mtDinner');
    assert.deepEqual(await names('mtBreakfast'), ['Apple']);
    assert.deepEqual(await names('mtDinner'), ['Natto']);

    // The filter searches names, not brands; blank lists everything shown; no match says so.
    const listed = async () =>
      JSON.parse(await driver.executeScript("return JSON.stringify(Array.from(document.querySelectorAll('#menuFoodList tr')).map((r) => r.cells[0].textContent))"));
    const everything = (await listed()).length;
    await driver.findElement(By.id('menuFoodFilter')).sendKeys('APPLE');
    assert.deepEqual(await listed(), ['Apple', 'Apple juice', 'Pineapple']);
    await typeInto(driver, 'menuFoodFilter', '   ');
    assert.equal((await listed()).length, everything);
    await typeInto(driver, 'menuFoodFilter', ' zebrafarm ');
    assert.deepEqual(await listed(), [fill(s['menu.foodFilter.noMatch'], { query: 'zebrafarm' })]);

    // Escape clears the filter first; the next Escape asks about the unsaved realignment.
    await driver.findElement(By.id('menuFoodFilter')).click();
    await pressKey(driver, Key.ESCAPE);
    assert.equal(await driver.findElement(By.id('menuFoodFilter')).getAttribute('value'), '');
    assert.equal(await text(driver, 'confirmModalMessage'), '');
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'confirmModal');
    assert.equal(await text(driver, 'confirmModalMessage'), s['confirm.discardMenu']);
    await driver.findElement(By.id('btnConfirmCancel')).click();
    await waitModal(driver, 'confirmModal', false);
    // The header's close button asks too; yes closes without saving.
    await driver.findElement(By.css('#menuModal .btn-close')).click();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await waitModal(driver, 'menuModal', false);
    const stored = await callApi(driver, 'get_menu', 'Tokyo');
    assert.equal(stored.foods.find((f) => f.id === apple.id).kcal, apple.kcal);
  } finally {
    await session.end();
  }
});

test('copy menu puts the whole text on the clipboard; export from the editor saves and writes through the save dialog', async () => {
  const session = await startPage();
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-menu-export-'));
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    const milk = (await callApi(driver, 'get_foods')).find((f) => f.display_name === 'Whole milk');
    await openWorkspaceMenus(driver);
    await driver.findElement(By.id('btnNewMenu')).click();
    await waitModal(driver, 'menuModal');
    await typeInto(driver, 'menuName', 'Monday');
    await driver.executeScript("const d = document.getElementById('menuDate'); d.value = '2026-03-02'; d.dispatchEvent(new Event('change'));");
    await dragFood(driver, 'Whole milk');
    await setQty(driver, 'mtBreakfast', 1, '200');
    await driver.wait(async () => (await mealRows(driver, 'mtBreakfast')).rows[0].qty === '200', 3000);

    await driver.findElement(By.id('btnCopyMenuAll')).click();
    await waitToast(driver, s['toast.menuCopied'], 'success');
    const v = itemValues(milk, 200);
    const item = fill('  ' + s['export.mealItem'], {
      name: 'Whole milk', qty: 200, kcal: v[0], fat: v[1], satFat: v[2], proteins: v[3], carbs: v[4], sugars: v[5], fibers: v[6], salt: v[7],
    });
    const daily = fill(s['totals.daily'], { kcal: v[0], fats: v[1], satFat: v[2], proteins: v[3], carbs: v[4], sugars: v[5], fibers: v[6], salt: v[7] });
    const expected = ['Monday', fill(s['menu.exportDate'], { date: '2026-03-02' }), '', s['meal.breakfast'], item, '', daily].join('\n');
    assert.equal(await pasteClipboard(driver), expected);

    // Export saves the new menu first, then asks where to write; the editor stays open, clean.
    await driver.findElement(By.id('btnExportMenuEditor')).click();
    const dialog = await waitForDialog();
    await keys(dialog, { key: 'Home' }, { type: `${outDir}/` }, { key: 'Return' });
    const file = path.join(outDir, 'Monday_menu.txt');
    await waitToast(driver, fill(s['toast.menuExportedTo'], { path: file }), 'success', 15000);
    assert.match(fs.readFileSync(file, 'utf8'), /Whole milk/);
    assert.equal((await callApi(driver, 'get_menu', 'Monday')).meals.mtBreakfast[0].quantity, 200);
    assert.equal(await driver.executeScript("return document.getElementById('menuModal').classList.contains('show')"), true);
    assert.equal(await driver.executeScript('return window.CorvaneMenus.isMenuEditorDirty()'), false);
    assert.equal(await text(driver, 'menuModalTitle'), s['menu.modal.newTitle']);
  } finally {
    await session.end();
    fs.rmSync(outDir, { recursive: true, force: true });
  }
});

test('a menu file whose name is not UTF-8 and holds no name is listed with U+FFFD, beside the others', async () => {
  const dir = makeAppDir();
  fs.writeFileSync(path.join(dir, `${programName}.settings.json`), JSON.stringify({ display_language: 'en', language_prompt_done: true }));
  const menus = path.join(dir, 'Menus');
  fs.mkdirSync(menus);
  const templates = path.join(import.meta.dirname, '..', '..', 'data', 'templates', 'Menus');
  const template = fs.readFileSync(path.join(templates, fs.readdirSync(templates)[0]), 'utf8');
  fs.writeFileSync(path.join(menus, 'Good.xml'), template.replace(/<Name>[^<]*<\/Name>/, '<Name>Good</Name>'));
  // "Bad", the bytes FF FE (never UTF-8), ".xml"; the content has no <Name>, so the file name names it.
  const badName = Buffer.concat([Buffer.from(`${menus}/Bad`), Buffer.from([0xff, 0xfe]), Buffer.from('.xml')]);
  fs.writeFileSync(badName, template.replace(/<Name>[^<]*<\/Name>/, ''));
  const session = await startPage({ appDir: dir });
  const { driver } = session;
  try {
    await openWorkspaceMenus(driver);
    await driver.wait(async () => (await menusTableRows(driver)).length === 2, 5000);
    const names = (await menusTableRows(driver)).map((r) => r.name).sort();
    assert.equal(names[1], 'Good');
    assert.match(names[0], /^Bad\uFFFD+$/);
  } finally {
    await session.end();
  }
});

test('a rename onto the name of another menu asks first: cancel keeps the editor open, replace swaps the menus', async () => {
  const session = await startPage();
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    const before = (await callApi(driver, 'get_menus')).map((m) => m.name);
    assert.ok(before.length >= 2, 'the template menus');
    const [renamed, other] = before;
    const twin = other.toUpperCase();

    await openWorkspaceMenus(driver);
    await doubleClickOpens(driver, 'menusTable', renamed, 'menuModal');
    await typeInto(driver, 'menuName', twin);
    await driver.findElement(By.id('btnOkMenu')).click();
    await waitModal(driver, 'confirmModal');
    assert.equal(await text(driver, 'confirmModalTitle'), fill(s['error.menu_name_taken'], { name: other }));
    assert.equal(await text(driver, 'confirmModalMessage'), fill(s['confirm.takenMenu'], { name: other }));

    // Cancel: back in the open editor at the name, the draft as typed, both menus untouched.
    await driver.findElement(By.id('btnConfirmCancel')).click();
    await waitModal(driver, 'confirmModal', false);
    assert.ok(await driver.findElement(By.id('menuModal')).isDisplayed());
    await driver.wait(async () => (await driver.executeScript('return document.activeElement.id')) === 'menuName', 3000);
    assert.equal(await driver.findElement(By.id('menuName')).getAttribute('value'), twin);
    assert.deepEqual((await callApi(driver, 'get_menus')).map((m) => m.name), before);

    // Replace: the other menu goes, the edited one takes the name.
    await driver.findElement(By.id('btnOkMenu')).click();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await waitModal(driver, 'menuModal', false);
    const after = (await callApi(driver, 'get_menus')).map((m) => m.name);
    assert.ok(after.includes(twin), after.join());
    assert.ok(!after.includes(renamed) && !after.includes(other), after.join());
    assert.equal(after.length, before.length - 1);
  } finally {
    await session.end();
  }
});
