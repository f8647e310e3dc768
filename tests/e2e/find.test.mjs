// Finding things: the search boxes and sortable headers of the foods and menus views, the foods
// hidden by the working nations, the ranked filter of the menu editor, the eleven names in the
// food editor and where a food is used.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { makeAppDir, programName, waitForReady } from './harness.mjs';
import {
  By,
  Key,
  fill,
  foodXml,
  isShown,
  modalOpen,
  pressKey,
  readSettings,
  startPage,
  text,
  uiStrings,
  waitModal,
  waitShown,
} from './page.mjs';

// A small catalogue: names that sort wrongly character by character, an accented name, a food
// matched only through its Portuguese name, and one of a nation that is not a working nation.
const FOODS = {
  'apple.xml': foodXml('apple', { EN: 'Apple', DE: 'Apfel', IT: 'Mela' }, { Kcal: 52 }),
  'pineapple.xml': foodXml('pineapple', { EN: 'Pineapple' }, { Kcal: 50 }),
  'creme.xml': foodXml('creme', { EN: 'Crème fraîche' }, { Kcal: 292 }),
  'f849.xml': foodXml('f849', { EN: 'Food 849' }, { Kcal: 10 }),
  'f8489.xml': foodXml('f8489', { EN: 'Food 8489' }, { Kcal: 11 }),
  'peanut.xml': foodXml('peanut', { EN: 'Peanut butter', PT: 'Pasta de amendoim' }, { Kcal: 588 }),
  'pasta.xml': foodXml('pasta', { EN: 'Pasta' }, { Kcal: 371 }),
  'kimchi.xml': foodXml('kimchi', { EN: 'Kimchi' }, { Kcal: 15 }).replace('</Food>', '  <Nations><NationCode>410</NationCode></Nations>\n</Food>'),
};
const SORTED = ['Apple', 'Crème fraîche', 'Food 849', 'Food 8489', 'Pasta', 'Peanut butter', 'Pineapple'];

// A menu file with one lunch of the given foods, and the menu's own copies of foods (food files'
// elements), as a saved menu keeps them.
function menuXml(name, date, foodIds, copies = []) {
  const items = foodIds.map((id) => `    <Item>\n      <FoodId>${id}</FoodId>\n      <Quantity>100</Quantity>\n    </Item>\n`).join('');
  const foods = copies.map((xml) => xml.replace(/^<\?xml[^>]*>\n/, '')).join('');
  return `<Menu>\n  <Name>${name}</Name>\n  <Date>${date}</Date>\n  <mtLunch>\n${items}  </mtLunch>\n  <Foods>\n${foods}  </Foods>\n</Menu>\n`;
}

async function startFindPage() {
  const dir = makeAppDir();
  fs.writeFileSync(path.join(dir, `${programName}.settings.json`), JSON.stringify({ display_language: 'en', language_prompt_done: true, working_nation_codes: ['380'] }));
  fs.mkdirSync(path.join(dir, 'Foods'));
  for (const [name, xml] of Object.entries(FOODS)) fs.writeFileSync(path.join(dir, 'Foods', name), xml);
  fs.mkdirSync(path.join(dir, 'Menus'));
  // Menu 1 keeps a copy of a food deleted since and an older copy of Pasta.
  const copies = [foodXml('gone', { EN: 'Quince jam' }, { Kcal: 250 }), foodXml('pasta', { EN: 'Pasta' }, { Kcal: 350 })];
  const menus = [['Menu 10', '01/03/2024', ['apple']], ['Menu 2', '15/01/2024', ['apple', 'pasta']], ['Menu 1', '01/02/2024', ['apple', 'gone', 'pasta'], copies]];
  for (const [name, date, ids, own] of menus) fs.writeFileSync(path.join(dir, 'Menus', name.replace(' ', '_') + '.xml'), menuXml(name, date, ids, own));
  const session = await startPage({ appDir: dir });
  return { session, dir };
}

// The rows of a table as the user reads them: the first cell's text without the match note, and
// the note.
async function rows(driver, table) {
  return JSON.parse(
    await driver.executeScript(
      `return JSON.stringify(Array.from(document.querySelectorAll('#' + arguments[0] + ' tbody tr[data-index]')).map((r) => {
         const note = r.cells[0].querySelector('.name-note');
         return { name: Array.from(r.cells[0].childNodes).filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim(),
                  note: note ? note.textContent : '' };
       }));`,
      table,
    ),
  );
}

const names = async (driver, table) => (await rows(driver, table)).map((r) => r.name);

async function focusHeader(driver, table, column) {
  await driver.executeScript(`document.querySelector('#' + arguments[0] + ' th[data-sort="' + arguments[1] + '"]').focus()`, table, column);
}

async function ariaSort(driver, table, column) {
  return driver.executeScript(`return document.querySelector('#' + arguments[0] + ' th[data-sort="' + arguments[1] + '"]').getAttribute('aria-sort')`, table, column);
}

async function activeId(driver) {
  return driver.executeScript('return document.activeElement && document.activeElement.id');
}

test('foods and menus views: search from the keyboard, sortable headers kept between runs, foods hidden by the nations', async () => {
  const { session, dir } = await startFindPage();
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    const de = await uiStrings(driver, 'de');
    // The settings dialog previewed in German lists the available nations in German order.
    await driver.findElement(By.id('btnSettings')).click();
    await waitModal(driver, 'settingsModal');
    await driver.findElement(By.css('#settingsDisplayLanguage option[value="de"]')).click();
    await driver.wait(async () => (await text(driver, 'settingsModalTitle')) === de['settings.title'], 5000, 'no German preview');
    const readNations = async () =>
      JSON.parse(
        await driver.executeScript(
          `const names = Array.from(document.querySelectorAll('#settingsNationsAvailable .nation-item')).map((e) => e.textContent.replace(/ \\([^)]*\\)$/, ''));
           return JSON.stringify({ names, german: names.slice().sort(new Intl.Collator('de').compare) });`,
        ),
      );
    // The lists follow the previewed language after its title does.
    await driver
      .wait(async () => { const n = await readNations(); return n.names.join() === n.german.join(); }, 5000)
      .catch(() => {});
    const nations = await readNations();
    assert.ok(nations.names.includes('Saudi-Arabien') && nations.names.length > 100, nations.names.slice(0, 5).join());
    assert.deepEqual(nations.names, nations.german);
    await driver.findElement(By.css('#settingsModal .modal-footer [data-bs-dismiss="modal"]')).click();
    await waitModal(driver, 'settingsModal', false);

    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    // By shown name, numbers inside names in numeric order; Kimchi's nation is not a working one.
    assert.deepEqual(await names(driver, 'foodsTable'), SORTED);
    assert.equal(await ariaSort(driver, 'foodsTable', 'name'), 'ascending');

    // Ctrl+F, then accents and case do not matter; Escape clears.
    await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
    assert.equal(await activeId(driver), 'foodsSearch');
    await pressKey(driver, 'CREME');
    await driver.wait(async () => (await names(driver, 'foodsTable')).join() === 'Crème fraîche', 5000, 'the accent-free search never matched');
    await pressKey(driver, Key.ESCAPE);
    assert.equal(await driver.findElement(By.id('foodsSearch')).getAttribute('value'), '');
    assert.deepEqual(await names(driver, 'foodsTable'), SORTED);
    assert.equal(await isShown(driver, 'foodsPanel'), true, 'Escape in the search clears it and stays in the view');

    // Shown-name matches first; a match through another language's name shows that name.
    await pressKey(driver, 'pasta');
    await driver.wait(async () => (await rows(driver, 'foodsTable')).length === 2, 5000, 'no two pasta rows');
    assert.deepEqual(await rows(driver, 'foodsTable'), [
      { name: 'Pasta', note: '' },
      { name: 'Peanut butter', note: 'Pasta de amendoim' },
    ]);

    // A search that the working nations empty says so, and shows them on request.
    await driver.executeScript("const f = document.getElementById('foodsSearch'); f.select();");
    await pressKey(driver, 'kimchi');
    await waitShown(driver, 'foodsHiddenHint');
    assert.deepEqual(await names(driver, 'foodsTable'), []);
    assert.ok((await text(driver, 'foodsHiddenHint')).startsWith(s['find.hiddenOne']));
    await driver.findElement(By.css('#foodsHiddenHint button')).click();
    await driver.wait(async () => (await names(driver, 'foodsTable')).join() === 'Kimchi', 5000, 'Kimchi never shown');
    assert.equal(await isShown(driver, 'foodsHiddenHint'), false);
    assert.deepEqual(readSettings(dir).working_nation_codes, ['380'], 'the settings stay as they were');
    await pressKey(driver, Key.ESCAPE);
    assert.deepEqual(await names(driver, 'foodsTable'), SORTED);

    // Enter on a focused header sorts by it, again turns it around.
    await focusHeader(driver, 'foodsTable', 'kcal');
    await pressKey(driver, Key.ENTER);
    assert.deepEqual(await names(driver, 'foodsTable'), ['Food 849', 'Food 8489', 'Pineapple', 'Apple', 'Crème fraîche', 'Pasta', 'Peanut butter']);
    assert.equal(await ariaSort(driver, 'foodsTable', 'kcal'), 'ascending');
    assert.equal(await ariaSort(driver, 'foodsTable', 'name'), null);
    await pressKey(driver, ' ');
    assert.equal(await ariaSort(driver, 'foodsTable', 'kcal'), 'descending');
    assert.equal((await names(driver, 'foodsTable'))[0], 'Peanut butter');

    // The menus view: by name in numeric order, then by date with a click; search by name and date.
    await pressKey(driver, Key.ESCAPE);
    await driver.findElement(By.id('homeTileMenus')).click();
    await waitShown(driver, 'menusPanel');
    assert.deepEqual(await names(driver, 'menusTable'), ['Menu 1', 'Menu 2', 'Menu 10']);
    await driver.findElement(By.css('#menusTable th[data-sort="date"]')).click();
    assert.deepEqual(await names(driver, 'menusTable'), ['Menu 2', 'Menu 1', 'Menu 10']);
    await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
    assert.equal(await activeId(driver), 'menusSearch');
    await pressKey(driver, '2024-03');
    await driver.wait(async () => (await names(driver, 'menusTable')).join() === 'Menu 10', 5000, 'no menu by date');
    await pressKey(driver, Key.ESCAPE);
    await pressKey(driver, 'zzz');
    await driver.wait(async () => (await text(driver, 'menusTable')).includes(fill(s['find.noMenus'], { query: 'zzz' })), 5000, 'no empty-search row');
    await pressKey(driver, Key.ESCAPE);

    // Both choices hold after the page loads again.
    await driver.navigate().refresh();
    await waitForReady(driver);
    await driver.findElement(By.id('homeTileMenus')).click();
    await waitShown(driver, 'menusPanel');
    assert.deepEqual(await names(driver, 'menusTable'), ['Menu 2', 'Menu 1', 'Menu 10']);
    assert.equal(await ariaSort(driver, 'menusTable', 'date'), 'ascending');
    await pressKey(driver, Key.ESCAPE);
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    assert.equal(await ariaSort(driver, 'foodsTable', 'kcal'), 'descending');
  } finally {
    await session.end();
  }
});

test('the eleven names, where a food is used, the delete question and the ranked menu editor filter', async () => {
  const { session, dir } = await startFindPage();
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    await pressKey(driver, Key.ARROW_DOWN); // Apple
    await pressKey(driver, Key.ENTER);
    await waitModal(driver, 'foodModal');
    // Used in three menus, each named.
    const usage = await text(driver, 'foodUsage');
    assert.ok(usage.startsWith(fill(s['food.usage.many'], { count: 3, names: '' })), usage);
    assert.deepEqual(usage.split(': ')[1].split(', ').sort(), ['Menu 1', 'Menu 10', 'Menu 2']);

    // Closed at first; opened from the keyboard; each name in its language's direction.
    assert.equal(await isShown(driver, 'foodNamesSection'), false);
    assert.equal(await driver.findElement(By.id('foodNamesToggle')).getAttribute('aria-expanded'), 'false');
    await driver.executeScript("document.getElementById('foodNamesToggle').focus()");
    await pressKey(driver, Key.ENTER);
    await waitShown(driver, 'foodNamesSection');
    assert.equal(await driver.executeScript("return document.querySelectorAll('#foodNamesSection input').length"), 11);
    assert.equal(await driver.findElement(By.id('foodName_ar')).getAttribute('dir'), 'rtl');
    assert.equal(await driver.findElement(By.id('foodName_de')).getAttribute('value'), 'Apfel');
    assert.equal(await driver.executeScript("return document.querySelector('label[for=foodName_de]').textContent"), 'German');

    // A German name typed from the English interface is saved through the food's own save.
    const de = await driver.findElement(By.id('foodName_de'));
    await de.click();
    await driver.executeScript("document.getElementById('foodName_de').select()");
    await de.sendKeys('Roter Apfel');
    await driver.findElement(By.id('btnOkFood')).click();
    await waitModal(driver, 'foodModal', false);
    await driver.wait(() => fs.readdirSync(path.join(dir, 'Foods')).some((f) => fs.readFileSync(path.join(dir, 'Foods', f), 'utf8').includes('<Name.DE>Roter Apfel</Name.DE>')), 5000, 'the German name never reached the file');
    const saved = fs.readdirSync(path.join(dir, 'Foods')).map((f) => fs.readFileSync(path.join(dir, 'Foods', f), 'utf8')).find((x) => x.includes('Roter Apfel'));
    assert.match(saved, /<Name\.EN>Apple<\/Name\.EN>/);
    assert.match(saved, /<Name\.IT>Mela<\/Name\.IT>/);

    // The delete question says where the food is used; No keeps it.
    await driver.executeScript("document.querySelector('#foodsTable tbody').focus()");
    await pressKey(driver, Key.DELETE);
    await waitModal(driver, 'confirmModal');
    const question = await text(driver, 'confirmModalMessage');
    assert.ok(question.startsWith(fill(s['confirm.deleteFoodNamed'], { name: 'Apple' })), question);
    assert.ok(question.includes(fill(s['food.usage.many'], { count: 3, names: '' }).trim()), question);
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'confirmModal', false);
    await pressKey(driver, Key.ESCAPE);

    // The menu editor: an item whose food left the catalogue carries a mark; "pasta" lists Pasta
    // first and Enter adds it.
    await driver.findElement(By.id('homeTileMenus')).click();
    await waitShown(driver, 'menusPanel');
    await pressKey(driver, Key.ARROW_DOWN); // Menu 1
    await pressKey(driver, Key.ENTER);
    await waitModal(driver, 'menuModal');
    await driver.executeScript("const t = document.querySelector('#mealTabs [data-meal=mtLunch]'); if (t) t.click();");
    const marks = JSON.parse(
      await driver.executeScript(
        "return JSON.stringify(Array.from(document.querySelectorAll('.meal-pane.active tbody tr')).map((r) => { const m = r.querySelector('.menu-item-mark'); return m ? m.title : ''; }))",
      ),
    );
    assert.deepEqual(marks, ['', s['menu.item.notInCatalogue'], s['menu.item.catalogueChanged']]);
    assert.ok(await modalOpen(driver, 'menuModal'));
    await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
    await pressKey(driver, 'pasta');
    await driver.wait(async () => (await rows(driver, 'menuFoodTable')).length === 2, 5000, 'no two pasta rows in the editor');
    assert.deepEqual(await rows(driver, 'menuFoodTable'), [
      { name: 'Pasta', note: '' },
      { name: 'Peanut butter', note: 'Pasta de amendoim' },
    ]);
    const before = await driver.executeScript("return document.querySelectorAll('.meal-pane.active tbody tr').length");
    await pressKey(driver, Key.ENTER);
    await driver.wait(async () => (await driver.executeScript("return document.querySelectorAll('.meal-pane.active tbody tr').length")) === before + 1, 5000, 'Enter added nothing');
    const last = await driver.executeScript("const r = document.querySelectorAll('.meal-pane.active tbody tr'); return r[r.length - 1].cells[0].textContent");
    assert.equal(last.trim(), 'Pasta');
  } finally {
    await session.end();
  }
});
