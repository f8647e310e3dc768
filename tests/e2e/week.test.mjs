// The week planner, duplicating a menu and copying a meal, on one program start: the planner shows
// two menus of one day and the undated one, the keyboard moves a menu a day (its file's date
// follows), a duplicate edited leaves the original's file byte for byte, and a meal copied into
// another menu (or moved within its own) lands in the files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { makeAppDir, programName } from './harness.mjs';
import { By, Key, clickSteady, foodXml, isShown, shot, shotDir, startPage, typeInto, uiStrings, waitModal, waitShown } from './page.mjs';

// A menu file: meals as {mtLunch: [[foodId, grams], ...]}.
function menuXml(name, date, meals) {
  const parts = Object.entries(meals).map(([meal, items]) =>
    `  <${meal}>\n` + items.map(([id, q]) => `    <Item>\n      <FoodId>${id}</FoodId>\n      <Quantity>${q}</Quantity>\n    </Item>\n`).join('') + `  </${meal}>\n`);
  return `<Menu>\n  <Name>${name}</Name>\n  <Date>${date}</Date>\n${parts.join('')}</Menu>\n`;
}

const FOODS = {
  'Apple_1.xml': foodXml(1, { EN: 'Apple' }, { Kcal: 52, Proteins: 0.3, TotalCarbs: 14, TotalFat: 0.2, Fibers: 2.4 }),
  'Bread_2.xml': foodXml(2, { EN: 'Bread' }, { Kcal: 265, Proteins: 9, TotalCarbs: 49, TotalFat: 3.2, Fibers: 2.7 }),
};
// A sparse week (2 to 8 March 2026: two menus on the 4th) and a full one (9 to 15 March), and a
// menu whose date is no date.
const MENUS = [
  ['Day A', '02/03/2026', { mtBreakfast: [[1, 150]], mtLunch: [[2, 100]] }],
  ['Day B', '04/03/2026', { mtLunch: [[2, 50]] }],
  ['Day C', '04/03/2026', { mtBreakfast: [[1, 100]] }],
  ['Odd', 'soon', { mtLunch: [[1, 80]] }],
  ...Array.from({ length: 7 }, (_, i) => [`Full ${i + 1}`, `${String(9 + i).padStart(2, '0')}/03/2026`,
    { mtBreakfast: [[1, 100 + 20 * i]], mtLunch: [[2, 150 + 10 * i]], mtDinner: [[2, 80]] }]),
];

function prepare() {
  const dir = makeAppDir();
  fs.writeFileSync(path.join(dir, `${programName}.settings.json`), JSON.stringify({ display_language: 'en', language_prompt_done: true }));
  fs.mkdirSync(path.join(dir, 'Foods'));
  for (const [file, xml] of Object.entries(FOODS)) fs.writeFileSync(path.join(dir, 'Foods', file), xml);
  fs.mkdirSync(path.join(dir, 'Menus'));
  for (const [name, date, meals] of MENUS) fs.writeFileSync(path.join(dir, 'Menus', name.replace(' ', '_') + '.xml'), menuXml(name, date, meals));
  return dir;
}

// The file of the menu named `name` (the program may have written it under a name of its own).
function menuFile(menus, name) {
  for (const f of fs.readdirSync(menus)) {
    if (f.startsWith('.') || !f.endsWith('.xml')) continue; // a save's temporary file
    try {
      if (fs.readFileSync(path.join(menus, f), 'utf8').includes(`<Name>${name}</Name>`)) return path.join(menus, f);
    } catch {
      // replaced meanwhile
    }
  }
  return '';
}
const read = (file) => fs.readFileSync(file, 'utf8');
// The text of the file of the menu `name`, '' while none holds it.
function readMenu(menus, name) {
  const file = menuFile(menus, name);
  return file ? read(file) : '';
}
const dateOf = (file) => /<Date>([^<]*)<\/Date>/.exec(read(file))[1];
// The date in the file of the menu `name` ('' while no file holds it: a save writes the file anew).
function dateOfMenu(menus, name) {
  const file = menuFile(menus, name);
  return file ? dateOf(file) : '';
}

// The names of the cards per day shown, and of the undated ones.
async function plannerState(driver) {
  return JSON.parse(await driver.executeScript(`
    const days = {};
    for (const d of document.querySelectorAll('#weekGrid .week-day'))
      days[d.dataset.day] = Array.from(d.querySelectorAll('.week-card')).map((c) => c.dataset.name);
    const undated = Array.from(document.querySelectorAll('#weekUndatedList .week-card')).map((c) => c.dataset.name);
    return JSON.stringify({ days, undated, summary: document.getElementById('weekSummaryBody').innerText });`));
}

// Clicks the card of `name`, finding it again when the planner redraws meanwhile (the lists reload
// after a save seen on disk).
async function clickCard(driver, name) {
  await driver.wait(async () => {
    try {
      const card = await driver.findElement(By.css(`.week-card[data-name="${name}"]`));
      await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', card);
      await card.click();
      return driver.executeScript('return document.activeElement && document.activeElement.dataset.name === arguments[0]', name);
    } catch (err) {
      if (err.name === 'StaleElementReferenceError') return false;
      throw err;
    }
  }, 5000, `card ${name} never focused`);
}

async function openMenuFromTable(driver, name) {
  await driver.wait(async () => {
    try {
      const cell = await driver.findElement(By.xpath(`//table[@id='menusTable']//td[text()='${name}']`));
      await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', cell);
      await cell.click();
      return driver.executeScript('return window.CorvanePage.state.selectedMenuName === arguments[0]', name);
    } catch (err) {
      if (err.name === 'StaleElementReferenceError') return false;
      throw err;
    }
  }, 5000, `row ${name} never selected`);
}

test('week planner, duplicate and copy meal', async () => {
  const dir = prepare();
  const menus = path.join(dir, 'Menus');
  const session = await startPage({ appDir: dir });
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');

    await driver.findElement(By.id('homeTileWeek')).click();
    await waitShown(driver, 'weekPanel');

    // The sparse week: both menus of the 4th, the undated one listed, averages over the two planned days.
    await driver.executeScript("window.CorvaneWeek.showWeekOf('2026-03-04')");
    let plan = await plannerState(driver);
    assert.deepEqual(plan.days['2026-03-04'], ['Day B', 'Day C']);
    assert.deepEqual(plan.days['2026-03-02'], ['Day A']);
    assert.deepEqual(plan.undated, ['Odd']);
    assert.ok(plan.summary.includes('2'), plan.summary);
    assert.ok(await isShown(driver, 'btnPrintWeek'));
    for (const look of ['vivaldi-light', 'vivaldi']) {
      await driver.executeScript('window.CorvaneApp.applyLookAndFeel(arguments[0])', look);
      await shot(`week-sparse-${look}.png`);
      await driver.executeScript("window.CorvaneWeek.showWeekOf('2026-03-11')");
      await shot(`week-full-${look}.png`);
      await driver.executeScript("window.CorvaneWeek.showWeekOf('2026-03-04')");
    }

    // By keyboard: Alt+Right moves Day A a day at a time, its file following, past the 4th (which
    // has menus) without a question; Undo puts it back where the steps began.
    const altRight = () => driver.actions().keyDown(Key.ALT).sendKeys(Key.ARROW_RIGHT).keyUp(Key.ALT).perform();
    for (const [day, file] of [['2026-03-03', '03/03/2026'], ['2026-03-04', '04/03/2026'], ['2026-03-05', '05/03/2026']]) {
      await clickCard(driver, 'Day A');
      await altRight();
      await driver.wait(() => dateOfMenu(menus, 'Day A') === file, 5000, `Day A never moved to ${day}`);
      await driver.wait(async () => ((await plannerState(driver)).days[day] || []).includes('Day A'), 5000);
      assert.equal(await driver.executeScript("return document.getElementById('confirmModal').classList.contains('show')"), false, day);
    }
    assert.equal(await driver.executeScript("return document.querySelectorAll('#toastHost #weekMoveToast').length"), 1);
    await clickSteady(driver, '#btnWeekMoveUndo');
    await driver.wait(() => dateOfMenu(menus, 'Day A') === '02/03/2026', 5000, 'Undo never put Day A back');
    await driver.wait(async () => ((await plannerState(driver)).days['2026-03-02'] || []).includes('Day A'), 5000);
    await clickCard(driver, 'Day A');
    await altRight();
    await driver.wait(() => dateOfMenu(menus, 'Day A') === '03/03/2026', 5000, 'Day A never moved');
    const dayA = menuFile(menus, 'Day A');
    await driver.wait(async () => ((await plannerState(driver)).days['2026-03-03'] || []).includes('Day A'), 5000);
    // Alt+Shift+Right copies it to the 4th, which has menus already: the question is answered yes.
    await clickCard(driver, 'Day A');
    await driver.actions().keyDown(Key.ALT).keyDown(Key.SHIFT).sendKeys(Key.ARROW_RIGHT).keyUp(Key.SHIFT).keyUp(Key.ALT).perform();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await driver.wait(() => menuFile(menus, 'Day A (2)') !== '', 5000, 'no copy written');
    assert.equal(dateOf(menuFile(menus, 'Day A (2)')), '04/03/2026');
    assert.equal(dateOf(dayA), '03/03/2026');
    await driver.wait(async () => ((await plannerState(driver)).days['2026-03-04'] || []).length === 3, 5000);

    // Duplicate from the menus table: the copy opens undated; editing it leaves the original's bytes.
    const original = read(dayA);
    await driver.findElement(By.id('btnBackHome')).click();
    await driver.findElement(By.id('homeTileMenus')).click();
    await waitShown(driver, 'menusPanel');
    await openMenuFromTable(driver, 'Day A');
    await driver.findElement(By.id('btnDuplicateMenu')).click();
    await waitModal(driver, 'menuModal');
    assert.equal(await driver.findElement(By.id('menuName')).getAttribute('value'), 'Day A (3)');
    assert.equal(await driver.findElement(By.id('menuDate')).getAttribute('value'), '');
    const qty = await driver.findElement(By.css('.meal-pane.active .menu-qty'));
    await qty.click();
    await driver.executeScript('arguments[0].select()', qty);
    await qty.sendKeys('300', Key.TAB);
    await driver.findElement(By.id('btnOkMenu')).click();
    await waitModal(driver, 'menuModal', false);
    const copy = menuFile(menus, 'Day A (3)');
    await driver.wait(() => /<Quantity>300<\/Quantity>/.test(read(copy)), 5000, 'the copy was never saved');
    assert.equal(dateOf(copy), '');
    assert.equal(read(dayA), original, 'the original file is unchanged byte for byte');

    // Copy Day B's lunch into Day C's dinner: Day C's file has it, Day B's is untouched.
    const dayBBefore = readMenu(menus, 'Day B');
    await openMenuFromTable(driver, 'Day B');
    await driver.findElement(By.id('btnEditMenu')).click();
    await waitModal(driver, 'menuModal');
    await driver.findElement(By.id('meal-tab-mtLunch')).click();
    await driver.findElement(By.id('btnCopyMeal')).click();
    await waitModal(driver, 'mealCopyModal');
    await driver.executeScript(`
      const menu = document.getElementById('mealCopyMenu'); menu.value = 'Day C'; menu.dispatchEvent(new Event('change'));
      document.getElementById('mealCopyMeal').value = 'mtDinner';`);
    await driver.findElement(By.id('btnMealCopyOk')).click();
    await waitModal(driver, 'mealCopyModal', false);
    await driver.wait(() => /<mtDinner>\s*<Item>\s*<FoodId>2<\/FoodId>\s*<Quantity>50<\/Quantity>/.test(readMenu(menus, 'Day C')), 5000, 'Day C has no dinner');
    assert.match(readMenu(menus, 'Day C'), /<mtBreakfast>\s*<Item>\s*<FoodId>1<\/FoodId>/, 'what Day C had stays');
    assert.equal(readMenu(menus, 'Day B'), dayBBefore);

    // Move the lunch to this menu's dinner: after OK the file has the dinner and no lunch.
    await driver.findElement(By.id('btnCopyMeal')).click();
    await waitModal(driver, 'mealCopyModal');
    await driver.executeScript(`
      const menu = document.getElementById('mealCopyMenu'); menu.value = ''; menu.dispatchEvent(new Event('change'));
      document.getElementById('mealCopyMeal').value = 'mtDinner';`);
    await driver.findElement(By.id('mealCopyMove')).click();
    assert.equal(await driver.findElement(By.id('btnMealCopyOk')).getText(), s['mealCopy.okMove']);
    await driver.findElement(By.id('btnMealCopyOk')).click();
    await waitModal(driver, 'mealCopyModal', false);
    await driver.findElement(By.id('btnOkMenu')).click();
    await waitModal(driver, 'menuModal', false);
    await driver.wait(() => /<mtDinner>\s*<Item>\s*<FoodId>2<\/FoodId>/.test(readMenu(menus, 'Day B')), 5000, 'Day B has no dinner');
    assert.doesNotMatch(readMenu(menus, 'Day B'), /<mtLunch>\s*<Item>/);

    // The home view's card of a dated recent menu links to the week of its date.
    await driver.findElement(By.id('btnBackHome')).click();
    await waitShown(driver, 'homeView');
    // The home view's lists are drawn again by the refresh that follows the last save.
    await clickSteady(driver, '#homeMenusList [data-action="week"]');
    await waitShown(driver, 'weekPanel');
    assert.equal(await driver.executeScript('return window.CorvaneWeek.currentWeekStart() <= "2026-03-04"'), true);

    // Screenshots of the planner in German and Arabic (the page's direction set as an RTL language has it).
    if (shotDir) {
      for (const [language, dir] of [['de', 'ltr'], ['ar', 'rtl']]) {
        await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
          const P = window.CorvanePage; P.state.displayLanguage = arguments[0]; document.documentElement.dir = arguments[1];
          P.loadUiStrings().then(() => { window.CorvaneWeek.showWeekOf('2026-03-11'); done(); });`, language, dir);
        await shot(`week-full-${language}.png`);
      }
    }
  } finally {
    await session.end();
  }
});
