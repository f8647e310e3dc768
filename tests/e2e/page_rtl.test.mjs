// Arabic reads right to left: the document's direction, Bootstrap's mirrored style sheet, and every
// view laid out from the right; another language turns it back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { By, Key, foodXml, startPage, waitModal, waitShown } from './page.mjs';

// The page's direction and, for each pair of elements, whether the first stands right of the second.
async function layout(driver, pairs) {
  return JSON.parse(
    await driver.executeScript(
      `const box = (sel) => document.querySelector(sel).getBoundingClientRect();
       return JSON.stringify({
         dir: document.documentElement.dir, lang: document.documentElement.lang,
         rtlSheet: document.getElementById('bootstrapCss').sheet !== null && document.getElementById('bootstrapCss').href.endsWith('bootstrap.rtl.min.css'),
         rightOf: arguments[0].map(([a, b]) => box(a).left > box(b).left) });`,
      pairs,
    ),
  );
}

const views = {
  home: [['#homeTileFoods', '#homeTileMenus'], ['.home-panel-menus', '.home-panel-foods'], ['#navbarLogoLink', '#themeSelector']],
  foods: [['#foodsTable th:nth-child(1)', '#foodsTable th:nth-child(4)'], ['#btnBackHome', '#workspaceTitle'], ['#foodsSearch', '#btnAddFood']],
  menus: [['#menusTable th:nth-child(1)', '#menusTable th:nth-child(3)'], ['#menusSearch', '#btnNewMenu']],
  menuEditor: [['.menu-food-column', '.menu-meals-column'], ['#meal-tab-mtBreakfast', '#meal-tab-mtLunch'], ['#btnRealignMenuFoods', '#btnOkMenu']],
  settings: [['#settingsModalTitle', '#settingsModal .btn-close'], ['#settingsNationsAvailable', '#settingsNationsSelected']],
  shortcuts: [['#shortcutsTable th:nth-child(1)', '#shortcutsTable th:nth-child(2)']],
};

test('Arabic: every view mirrored with the RTL style sheet; English turns it back', async () => {
  const session = await startPage({
    settings: { display_language: 'ar' },
    foods: { 'F1.xml': foodXml('F1', { EN: 'Apple', AR: 'تفاح' }) },
  });
  const { driver } = session;
  const check = async (view) => {
    const seen = await layout(driver, views[view]);
    assert.deepEqual(seen, { dir: 'rtl', lang: 'ar', rtlSheet: true, rightOf: views[view].map(() => true) }, view);
  };
  try {
    await check('home');
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    await check('foods');
    await driver.findElement(By.id('btnBackHome')).click();
    await driver.findElement(By.id('homeTileMenus')).click();
    await waitShown(driver, 'menusPanel');
    await check('menus');
    await driver.findElement(By.id('btnNewMenu')).click();
    await waitModal(driver, 'menuModal');
    await check('menuEditor');
    // The split bar's arrows follow the mirrored order: Left widens the food list on the right.
    const listWidth = () => driver.executeScript("return document.querySelector('.menu-food-column').getBoundingClientRect().width");
    const before = await listWidth();
    await driver.executeScript("document.getElementById('menuEditorSplitbar').focus()");
    await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
    assert.ok((await listWidth()) > before, 'Left did not widen the food list');
    await driver.findElement(By.id('btnCancelMenu')).click();
    await waitModal(driver, 'menuModal', false);
    await driver.actions().sendKeys(Key.F1).perform();
    await waitModal(driver, 'shortcutsModal');
    await check('shortcuts');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitModal(driver, 'shortcutsModal', false);
    await driver.findElement(By.id('btnSettings')).click();
    await waitModal(driver, 'settingsModal');
    await check('settings');

    // Saving English as the language turns the page left to right with the plain style sheet.
    await driver.executeScript(
      "const s = document.getElementById('settingsDisplayLanguage'); s.value = 'en'; s.dispatchEvent(new Event('change'));",
    );
    await driver.findElement(By.id('btnSaveSettings')).click();
    await waitModal(driver, 'settingsModal', false);
    await driver.wait(() => driver.executeScript('return document.documentElement.dir === "ltr"'), 5000, 'the page stayed right to left');
    const back = await layout(driver, [['#menusTable th:nth-child(3)', '#menusTable th:nth-child(1)']]);
    assert.deepEqual(back, { dir: 'ltr', lang: 'en', rtlSheet: false, rightOf: [true] });
  } finally {
    await session.end();
  }
});
