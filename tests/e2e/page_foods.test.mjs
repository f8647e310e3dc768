// The page as a user meets it: the home dashboard, the foods catalogue and the food editor.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import {
  By,
  Key,
  callApi,
  clickSteady,
  fill,
  foodCell,
  foodRows,
  foodXml,
  isShown,
  modalOpen,
  pressKey,
  readSettings,
  startPage,
  text,
  typeInto,
  uiStrings,
  waitModal,
  waitShown,
  waitToast,
} from './page.mjs';

const templateFoods = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'data', 'templates', 'Foods');

// The template foods as the default working nation (Italy, 380) shows them: the universal ones.
function templateCatalogue() {
  const files = fs.readdirSync(templateFoods).map((f) => fs.readFileSync(path.join(templateFoods, f), 'utf8'));
  const english = (xml) => /<Name\.EN>([^<]*)<\/Name\.EN>/.exec(xml)[1].replace(/&amp;/g, '&').replace(/&apos;/g, "'");
  const universal = files.filter((x) => !x.includes('<NationCode>'));
  return {
    shown: universal.length,
    validated: universal.filter((x) => x.includes('<Validated>True</Validated>')).length,
    hidden: files.filter((x) => x.includes('<NationCode>') && !x.includes('<NationCode>380<')).map(english),
  };
}

test('first start: home statistics, the foods workspace filtered by working nation, Escape back home', async () => {
  const session = await startPage();
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    const catalogue = templateCatalogue();
    assert.ok(catalogue.hidden.length > 0);
    assert.equal(await isShown(driver, 'homeView'), true);
    assert.equal(await isShown(driver, 'workspaceView'), false);
    // The figures come from the start's summary and again from the whole lists once they arrive.
    const foodsStat = fill(s['home.foodsStat'], { count: catalogue.shown, validated: catalogue.validated });
    await driver.wait(async () => (await text(driver, 'homeFoodsMeta')) === foodsStat, 5000, 'the foods figures never read right').catch(() => {});
    assert.equal(await text(driver, 'homeFoodsMeta'), foodsStat);
    assert.equal(await text(driver, 'homeMenusMeta'), fill(s['home.menusStat'], { count: 5, last: s['home.last.none'] }));
    assert.equal(
      await text(driver, 'homeSetupMeta'),
      fill(s['home.setupStat'], { language: 'English', nations: fill(s['home.nationsCount'], { count: 1 }) }),
    );
    assert.equal(await text(driver, 'homeMenusList'), s['home.recentMenus.empty']);

    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    assert.equal(await isShown(driver, 'homeView'), false);
    assert.equal(await isShown(driver, 'menusPanel'), false);
    assert.equal(await text(driver, 'workspaceTitle'), s['foods.title']);
    const rows = await foodRows(driver);
    assert.equal(rows.length, catalogue.shown);
    const names = rows.map((r) => r.name);
    for (const name of catalogue.hidden) assert.ok(!names.includes(name), `${name} is outside the working nations`);
    assert.ok(rows.every((r) => r.nations === '—'));
    assert.equal(await driver.findElement(By.id('btnEditFood')).isEnabled(), false);

    // The keyboard alone: arrows select, Enter edits, Escape closes an unchanged editor, Delete
    // asks and Escape answers no.
    await pressKey(driver, Key.ARROW_DOWN);
    await pressKey(driver, Key.ARROW_DOWN);
    assert.equal((await foodRows(driver)).findIndex((r) => r.selected), 1);
    await pressKey(driver, Key.ENTER);
    await waitModal(driver, 'foodModal');
    assert.equal(await driver.findElement(By.id('foodName')).getAttribute('value'), rows[1].name);
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'foodModal', false);
    await driver.switchTo().activeElement().sendKeys(Key.DELETE);
    await waitModal(driver, 'confirmModal');
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'confirmModal', false);
    assert.equal((await foodRows(driver)).length, catalogue.shown);
    assert.equal(await isShown(driver, 'workspaceView'), true);

    await pressKey(driver, Key.ESCAPE);
    await waitShown(driver, 'homeView');
    assert.equal(await isShown(driver, 'workspaceView'), false);
    await pressKey(driver, Key.ESCAPE);
    assert.equal(await isShown(driver, 'homeView'), true);
  } finally {
    await session.end();
  }
});

test('adding a food: typed values, toast, selection, recent foods, and the recent list after a restart', async () => {
  let session = await startPage();
  let { driver } = session;
  const appDir = session.appDir;
  try {
    const s = await uiStrings(driver, 'en');
    await driver.findElement(By.id('homeTileFoods')).click();
    await driver.findElement(By.id('btnAddFood')).click();
    await waitModal(driver, 'foodModal');
    assert.equal(await text(driver, 'foodModalTitle'), s['food.modal.addTitle']);
    // The name field has the focus when the editor opens.
    await driver.switchTo().activeElement().sendKeys('Oat porridge بالحليب');
    await typeInto(driver, 'foodBrand', 'Corvane Test');
    await typeInto(driver, 'foodKcal', '123.4');
    await typeInto(driver, 'foodProteins', '');
    await typeInto(driver, 'foodDefaultQuantity', '150.7');
    await driver.findElement(By.id('foodVegan')).click();
    await driver.findElement(By.id('btnOkFood')).click();

    await waitToast(driver, s['toast.foodSaved'], 'success');
    await waitModal(driver, 'foodModal', false);
    // The table is refreshed after the editor has closed.
    let rows = [];
    await driver.wait(async () => {
      rows = await foodRows(driver);
      return rows.some((r) => r.name === 'Oat porridge بالحليب' && r.selected);
    }, 5000, 'the new food is never listed and selected');
    assert.equal(rows.filter((r) => r.selected).length, 1);

    const foods = await callApi(driver, 'get_foods');
    const saved = foods.find((f) => f.name_en === 'Oat porridge بالحليب');
    assert.ok(saved, 'saved under the English name');
    assert.equal(saved.kcal, 123.4);
    assert.equal(saved.proteins, 0);
    assert.equal(saved.default_quantity, 150);
    assert.equal(saved.vegan, true);
    assert.equal(saved.brand, 'Corvane Test');

    await driver.findElement(By.id('btnBackHome')).click();
    await waitShown(driver, 'homeView');
    // The energy is isolated (FSI ... PDI) with a no-break space before its unit.
    assert.equal(await text(driver, 'homeFoodsList'), 'Oat porridge بالحليب' + '\u2068123\u00a0kcal\u2069');
    await driver.wait(() => (readSettings(appDir).recent_food_ids || [])[0] === saved.id, 5000, 'recent foods never saved');

    await session.end({ keep: true });
    session = await startPage({ appDir });
    driver = session.driver;
    // The energy is isolated (FSI ... PDI) with a no-break space before its unit.
    assert.equal(await text(driver, 'homeFoodsList'), 'Oat porridge بالحليب' + '\u2068123\u00a0kcal\u2069');
    // A recent food opens in the editor from home.
    await clickSteady(driver, '#homeFoodsList .home-food-row');  // the lists that follow the start may draw it again
    await waitModal(driver, 'foodModal');
    assert.equal(await driver.findElement(By.id('foodName')).getAttribute('value'), 'Oat porridge بالحليب');
    assert.equal(await isShown(driver, 'foodsPanel'), true);
  } finally {
    await session.end();
  }
});

test('in German: an English-only name is kept as the German name; cancel asks, the close button does not; delete confirms', async () => {
  const session = await startPage({
    settings: { display_language: 'de' },
    foods: {
      'Porridge_900001.xml': foodXml(900001, { EN: 'Porridge' }, { Kcal: 370 }),
      'Tofu_900002.xml': foodXml(900002, { EN: 'Tofu', DE: 'Tofu' }),
    },
  });
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'de');
    await driver.findElement(By.id('homeTileFoods')).click();
    await driver.actions().doubleClick(await foodCell(driver, 'Porridge')).perform();
    await waitModal(driver, 'foodModal');
    assert.equal(await text(driver, 'foodModalTitle'), s['food.modal.editTitle']);
    assert.equal(await driver.findElement(By.id('foodName')).getAttribute('value'), 'Porridge');

    // OK without a change closes without saving anything.
    await driver.findElement(By.id('btnOkFood')).click();
    await waitModal(driver, 'foodModal', false);
    assert.equal((await callApi(driver, 'get_foods')).find((f) => f.id === '900001').name_de, '');

    await driver.findElement(By.id('btnEditFood')).click();
    await waitModal(driver, 'foodModal');
    await typeInto(driver, 'foodKcal', '380');
    await driver.findElement(By.id('btnOkFood')).click();
    await waitToast(driver, s['toast.foodSaved'], 'success');
    const edited = (await callApi(driver, 'get_foods')).find((f) => f.id === '900001');
    assert.equal(edited.name_de, 'Porridge');
    assert.equal(edited.name_en, 'Porridge');
    assert.equal(edited.kcal, 380);

    // Cancel after a change asks; "no" keeps the editor and what was typed.
    await driver.findElement(By.id('btnEditFood')).click();
    await waitModal(driver, 'foodModal');
    await typeInto(driver, 'foodBrand', 'Hafer');
    await driver.findElement(By.id('btnCancelFood')).click();
    await waitModal(driver, 'confirmModal');
    assert.equal(await text(driver, 'confirmModalMessage'), s['confirm.discardFood']);
    assert.equal(await text(driver, 'btnConfirmOk'), s['confirm.discardFoodOk']);
    await driver.findElement(By.id('btnConfirmCancel')).click();
    await waitModal(driver, 'confirmModal', false);
    assert.equal(await modalOpen(driver, 'foodModal'), true);
    assert.equal(await driver.findElement(By.id('foodBrand')).getAttribute('value'), 'Hafer');
    // Escape asks too; the header's close button closes at once.
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'confirmModal');
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'confirmModal', false);
    assert.equal(await modalOpen(driver, 'foodModal'), true);
    await driver.findElement(By.css('#foodModal .btn-close')).click();
    await waitModal(driver, 'foodModal', false);
    assert.equal(await modalOpen(driver, 'confirmModal'), false);
    assert.equal((await callApi(driver, 'get_foods')).find((f) => f.id === '900001').brand, '');

    // A food without a name is refused with the translated message; the editor stays open.
    await driver.findElement(By.id('btnAddFood')).click();
    await waitModal(driver, 'foodModal');
    await typeInto(driver, 'foodKcal', '10');
    await driver.findElement(By.id('btnOkFood')).click();
    await waitToast(driver, s['error.name_required'], 'error');
    assert.equal(await modalOpen(driver, 'foodModal'), true);
    // Values beyond the limits are refused with their translated message too.
    await typeInto(driver, 'foodName', 'Negativ');
    await typeInto(driver, 'foodKcal', '-5');
    await driver.findElement(By.id('btnOkFood')).click();
    assert.equal(await driver.findElement(By.id('foodKcal')).getAttribute('aria-invalid'), 'true');
    await typeInto(driver, 'foodKcal', '5');
    await typeInto(driver, 'foodName', 'x'.repeat(201));
    await driver.findElement(By.id('btnOkFood')).click();
    await waitToast(driver, fill(s['error.name_too_long'], { max: '200' }), 'error');
    assert.equal(await modalOpen(driver, 'foodModal'), true);
    await driver.findElement(By.css('#foodModal .btn-close')).click();
    await waitModal(driver, 'foodModal', false);

    // Delete asks with the food's name; "no" keeps it, "yes" removes it.
    await (await foodCell(driver, 'Porridge')).click();
    await driver.findElement(By.id('btnDeleteFood')).click();
    await waitModal(driver, 'confirmModal');
    assert.equal(await text(driver, 'confirmModalMessage'), fill(s['confirm.deleteFoodNamed'], { name: 'Porridge' }));
    await driver.findElement(By.id('btnConfirmCancel')).click();
    await waitModal(driver, 'confirmModal', false);
    assert.equal((await foodRows(driver)).length, 2);
    await driver.findElement(By.id('btnDeleteFood')).click();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await waitToast(driver, s['toast.foodDeleted'], 'success');
    assert.deepEqual((await foodRows(driver)).map((r) => r.name), ['Tofu']);
    assert.equal(await driver.findElement(By.id('btnDeleteFood')).isEnabled(), false);
    assert.deepEqual(fs.readdirSync(path.join(session.appDir, 'Foods')).filter((f) => f.includes('900001')), []);
  } finally {
    await session.end();
  }
});

test('a long catalogue draws only the rows in view, and scrolling and the keyboard reach every food and menu', async () => {
  const foods = {};
  for (let i = 1; i <= 1500; i++) {
    const n = String(i).padStart(4, '0');
    foods[`Food_${n}_${900000 + i}.xml`] = foodXml(900000 + i, { EN: `Food ${n}` }, { Kcal: i });
  }
  const menus = {};
  for (let i = 1; i <= 450; i++) {
    const n = String(i).padStart(4, '0');
    menus[`Menu_${n}.xml`] = `<?xml version="1.0" encoding="utf-8"?>\n<Menu>\n  <Name>Menu ${n}</Name>\n  <Date></Date>\n</Menu>\n`;
  }
  const session = await startPage({ foods, menus });
  const { driver } = session;
  try {
    await driver.findElement(By.id('homeTileFoods')).click();
    const drawn = async () => (await foodRows(driver)).map((r) => r.name);
    let names = await drawn();
    assert.ok(names.length > 10 && names.length < 200, `${names.length} rows drawn`);
    assert.equal(names[0], 'Food 0001');

    // End selects the last food and shows it; Enter opens it.
    await pressKey(driver, Key.END);
    await driver.wait(async () => (await foodRows(driver)).some((r) => r.name === 'Food 1500' && r.selected), 3000, 'the last food never showed');
    await pressKey(driver, Key.ENTER);
    await waitModal(driver, 'foodModal');
    assert.equal(await driver.findElement(By.id('foodName')).getAttribute('value'), 'Food 1500');
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'foodModal', false);

    // Scrolled to the middle, the rows there are drawn and a double click opens the one clicked.
    await driver.executeScript(
      "const s = document.getElementById('foodsTableScroll'); s.scrollTop = (s.scrollHeight - s.clientHeight) / 2;",
    );
    await driver.wait(async () => (await drawn()).includes('Food 0750'), 3000, 'the middle rows never drew');
    names = await drawn();
    assert.ok(!names.includes('Food 0001') && !names.includes('Food 1500'));
    await driver.actions().doubleClick(await foodCell(driver, 'Food 0750')).perform();
    await waitModal(driver, 'foodModal');
    assert.equal(await driver.findElement(By.id('foodName')).getAttribute('value'), 'Food 0750');
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'foodModal', false);

    // The menus view draws its rows in view too; End reaches the last menu and Enter opens it.
    await pressKey(driver, Key.ESCAPE);
    await waitShown(driver, 'homeView');
    await driver.findElement(By.id('homeTileMenus')).click();
    const menuNames = () => driver.executeScript(
      "return Array.from(document.querySelectorAll('#menusTable tbody tr[data-index]')).map((r) => [r.cells[0].textContent, r.classList.contains('selected')])",
    );
    await driver.wait(async () => (await menuNames()).length > 0, 3000, 'no menu rows drawn');
    const shownMenus = await menuNames();
    assert.ok(shownMenus.length > 10 && shownMenus.length < 200, `${shownMenus.length} menu rows drawn`);
    assert.equal(shownMenus[0][0], 'Menu 0001');
    await driver.executeScript("document.querySelector('#menusTable tbody').focus()");
    await pressKey(driver, Key.END);
    await driver.wait(async () => (await menuNames()).some(([name, selected]) => name === 'Menu 0450' && selected), 3000, 'the last menu never showed');
    await pressKey(driver, Key.ENTER);
    await waitModal(driver, 'menuModal');
    assert.equal(await driver.findElement(By.id('menuName')).getAttribute('value'), 'Menu 0450');
  } finally {
    await session.end();
  }
});
