// Nutrition at a glance as a user meets it: daily targets set in the settings dialog (a bad value
// refused), a day composed in the menu editor and read in its panel, the menus table and the copied
// totals; a food saved with a typing error marked in the foods table and found by the filter.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  By,
  dragFood,
  fill,
  foodXml,
  pasteClipboard,
  readSettings,
  startPage,
  typeInto,
  uiStrings,
  waitModal,
  waitToast,
} from './page.mjs';

// Four foods whose day is easy to reckon: 20 g fat (180 kcal), 90 g carbohydrate (360 kcal), 40 g
// protein (160 kcal), and 20 g of bran (53 kcal: 3 g protein, 4 g carbohydrate and 8 g fibre beside
// 1 g fat): 753 kcal, split 23 % / 50 % / 25 % / 2 % fibre.
const FOODS = {
  'Oil_1.xml': foodXml('1', { EN: 'Oil' }, { Kcal: 900, TotalFat: 100, SaturatedFat: 15, DefaultQuantity: 20 }),
  'Sugar_2.xml': foodXml('2', { EN: 'Sugar' }, { Kcal: 400, TotalCarbs: 100, Sugars: 100, DefaultQuantity: 90 }),
  'Whey_3.xml': foodXml('3', { EN: 'Whey' }, { Kcal: 320, Proteins: 80, DefaultQuantity: 50 }),
  'Bran_4.xml': foodXml('4', { EN: 'Bran' }, { Kcal: 265, Proteins: 15, TotalCarbs: 60, Fibers: 40, TotalFat: 5, DefaultQuantity: 20 }),
};

// The whole percentages in a shown split text ("P 23% · C 50% · ...").
const percents = (text) => [...text.matchAll(/(\d+)\s?%/g)].map((m) => Number(m[1]));

// Picks a unit in a target's unit list (an option of a closed list cannot be clicked through the driver).
async function pickUnit(driver, key, unit) {
  await driver.executeScript(
    `const list = document.getElementById('target_' + arguments[0] + '_unit');
     list.value = arguments[1]; list.dispatchEvent(new Event('change', { bubbles: true }));`,
    key,
    unit,
  );
}

// Types a target as a user does, the field first scrolled to the middle of the dialog's body.
async function typeTarget(driver, key, value) {
  await driver.executeScript("document.getElementById('target_' + arguments[0]).scrollIntoView({ block: 'center' })", key);
  await typeInto(driver, `target_${key}`, value);
}

// The editor panel's rows: key -> {actual, target, status, flagged}.
async function panelRows(driver) {
  return JSON.parse(
    await driver.executeScript(
      `return JSON.stringify(Object.fromEntries(Array.from(document.querySelectorAll('#dailyTargetsPanel tr[data-target]')).map((r) =>
         [r.dataset.target, { actual: r.querySelector('.target-actual').textContent, target: r.querySelector('.target-goal').textContent,
           status: r.querySelector('.target-status').textContent, flagged: r.classList.contains('is-flagged') }])));`,
    ),
  );
}

test('targets set in the settings dialog: a bad value refused, then the panel, the menus table and the copied totals follow them', async () => {
  const session = await startPage({ foods: FOODS });
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    await driver.findElement(By.id('btnSettings')).click();
    await waitModal(driver, 'settingsModal');
    assert.equal(await driver.findElement(By.id('target_kcal')).getAttribute('value'), '2000');
    // Each target names its direction beside its label.
    const kinds = await driver.executeScript(
      "return ['kcal', 'proteins', 'fats'].map((k) => document.querySelector('label[for=\"target_' + k + '\"] .targets-kind').textContent)");
    assert.deepEqual(kinds, [s['targets.about'], s['targets.atLeast'], s['targets.atMost']]);

    // An absurd energy target is refused with the reason; nothing reaches the file.
    await typeTarget(driver, 'kcal', '25000');
    await driver.findElement(By.id('btnSaveSettings')).click();
    const tooLarge = fill(s['targets.error.tooLarge'], { name: s['nutrition.kcal'], max: '20,000 kcal' });
    await driver.wait(async () => (await driver.executeScript("return document.getElementById('settingsTargetsError').textContent")) === tooLarge, 3000);
    assert.equal(await driver.findElement(By.id('target_kcal')).getAttribute('aria-invalid'), 'true');
    assert.equal(readSettings(session.appDir).daily_targets, undefined);
    // Shares above 100 % together are refused too.
    await typeTarget(driver, 'kcal', '1800');
    for (const [key, value] of [['proteins', '40'], ['fats', '70']]) {
      await pickUnit(driver, key, 'pct');
      await typeTarget(driver, key, value);
    }
    await driver.findElement(By.id('btnSaveSettings')).click();
    await driver.wait(async () => (await driver.executeScript("return document.getElementById('settingsTargetsError').textContent")) === s['targets.error.sharesSum'], 3000);
    assert.equal(readSettings(session.appDir).daily_targets, undefined);

    // Fat as 30 % of energy, protein back in grams (at least 30 g): saved.
    await typeTarget(driver, 'fats', '30');
    await pickUnit(driver, 'proteins', 'g');
    await typeTarget(driver, 'proteins', '30');
    await driver.findElement(By.id('btnSaveSettings')).click();
    await waitModal(driver, 'settingsModal', false);
    const stored = readSettings(session.appDir).daily_targets;
    assert.deepEqual([stored.kcal, stored.fats, stored.proteins], [{ value: 1800, unit: 'kcal' }, { value: 30, unit: 'pct' }, { value: 30, unit: 'g' }]);

    // A day composed in the editor.
    await driver.findElement(By.id('homeTileMenus')).click();
    await driver.findElement(By.id('btnNewMenu')).click();
    await waitModal(driver, 'menuModal');
    const noEnergy = await driver.executeScript("return document.querySelector('#dailyTargetsPanel [data-split=\"day\"]').textContent");
    assert.ok(noEnergy.includes(s['nutrition.noEnergy']), noEnergy);
    for (const name of ['Oil', 'Sugar', 'Whey', 'Bran']) await dragFood(driver, name);
    // Fibre is a share of its own, so the shares shown add up to 100 %.
    const mealSplit = await driver.executeScript("return document.querySelector('.meal-pane.active [data-split=\"meal\"]').textContent");
    assert.ok(mealSplit.includes(`${s['nutrition.fats']} 25%`) && mealSplit.includes(`${s['nutrition.fibers']} 2%`), mealSplit);
    const daySplit = await driver.executeScript("return document.querySelector('#dailyTargetsPanel [data-split=\"day\"] .energy-split-values').textContent");
    assert.deepEqual(percents(daySplit), [23, 50, 25, 2]);

    // Each target read in its direction: protein above its minimum and fat under its maximum are no
    // fault; energy far under its range, fibre under its minimum are marked.
    const rows = await panelRows(driver);
    assert.deepEqual(rows.proteins, { actual: '43.0 g', target: '≥ 30 g', status: fill(s['targets.reached'], { value: '13.0 g' }), flagged: false });
    assert.deepEqual(rows.fats, { actual: '25%', target: '≤ 30%', status: fill(s['targets.remaining'], { value: '5%' }), flagged: false });
    assert.deepEqual(rows.sugars, { actual: '90.0 g', target: '≤ 90 g', status: fill(s['targets.remaining'], { value: '0.0 g' }), flagged: false });
    assert.deepEqual(rows.kcal, { actual: '753 kcal', target: '≈ 1,800 kcal',
      status: `${fill(s['targets.remaining'], { value: '1,047 kcal' })} ${s['targets.flag.belowRange']}`, flagged: true });
    assert.equal(rows.fibers.flagged, true);
    assert.equal(rows.fibers.status, `${fill(s['targets.remaining'], { value: '17.0 g' })} ${s['targets.flag.under']}`);
    const bold = await driver.executeScript(
      "return getComputedStyle(document.querySelector('#dailyTargetsPanel tr[data-target=\"proteins\"] .target-status-text')).fontWeight");
    assert.equal(Number(bold), 400);

    // Copy totals: the totals line, then the split line.
    await driver.findElement(By.id('btnCopyDailyTotals')).click();
    await waitToast(driver, s['toast.dailyTotalsCopied'], 'success');
    const copied = (await pasteClipboard(driver)).split('\n');
    assert.equal(copied.length, 2);
    assert.equal(copied[1], fill(s['nutrition.splitLine'], { proteins: '23%', carbs: '50%', fats: '25%', fibers: '2%' }));

    // Saved: the menus table shows the split and the day's energy against the 1800 kcal target.
    await typeInto(driver, 'menuName', 'Reckoned day');
    await driver.findElement(By.id('btnOkMenu')).click();
    await waitModal(driver, 'menuModal', false);
    const cells = async () => driver.executeScript(
      `const row = Array.from(document.querySelectorAll('#menusTable tbody tr')).find((r) => r.cells[0].textContent === 'Reckoned day');
       return row ? [row.querySelector('.menu-split').textContent, row.querySelector('.menu-of-target').textContent] : null;`,
    );
    await driver.wait(async () => (await cells()) !== null, 5000);
    assert.deepEqual(await cells(), [fill(s['nutrition.splitShort'], { proteins: '23%', carbs: '50%', fats: '25%', fibers: '2%' }), '42%']);
    assert.equal(percents((await cells())[0]).reduce((a, b) => a + b, 0), 100);
  } finally {
    await session.end();
  }
});

test('an apple saved with 520 kcal is marked with its reason and listed by the filter; validated, the mark goes', async () => {
  const apple = { Kcal: 52, Proteins: 0.3, TotalCarbs: 13.8, Sugars: 10.4, Fibers: 2.4, TotalFat: 0.2, DefaultQuantity: 150 };
  const session = await startPage({
    foods: {
      'Apple_1.xml': foodXml('1', { EN: 'Apple' }, apple),
      'Pear_2.xml': foodXml('2', { EN: 'Pear' }, { ...apple, Kcal: 57 }),
    },
  });
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    const reason = fill(s['check.energy'], { stated: '520', computed: '53' });
    const names = async () => JSON.parse(await driver.executeScript(
      "return JSON.stringify(Array.from(document.querySelectorAll('#foodsTable tbody tr[data-index]')).map((r) => r.cells[0].textContent.trim()))",
    ));
    const mark = async () => driver.executeScript(
      "const m = document.querySelector('#foodsTable tbody tr[data-index] .food-check-mark'); return m ? m.getAttribute('aria-label') : null;",
    );
    await driver.findElement(By.id('homeTileFoods')).click();
    await driver.wait(async () => (await names()).length === 2, 10000, 'the foods view never listed the two foods');
    assert.equal(await mark(), null, 'consistent foods carry no mark');

    const editApple = async () => {
      const cell = await driver.executeScript(
        "return Array.from(document.querySelectorAll('#foodsTable tbody tr[data-index]')).find((r) => r.cells[0].textContent.trim() === 'Apple').cells[0]",
      );
      await cell.click();
      await driver.findElement(By.id('btnEditFood')).click();
      await waitModal(driver, 'foodModal');
    };
    await editApple();
    assert.equal(await driver.findElement(By.id('foodCheckWarning')).isDisplayed(), false);
    // The warning follows the typing; it does not stop the save.
    await typeInto(driver, 'foodKcal', '520');
    await driver.wait(async () => (await driver.executeScript("return document.getElementById('foodCheckWarning').textContent")).includes(reason), 10000, 'the editor never warned of the energy');
    await driver.findElement(By.id('btnOkFood')).click();
    await waitToast(driver, s['toast.foodSaved'], 'success');
    await driver.wait(async () => (await mark()) === fill(s['check.markLabel'], { reasons: reason }), 10000, 'the saved apple was never marked');

    await driver.findElement(By.id('foodsCheckFilter')).click();
    await driver.wait(async () => (await names()).length === 1, 10000, 'the filter never narrowed the list');
    assert.deepEqual(await names(), ['Apple']);

    // A person checks it: validated, it leaves the list; its editor still tells why, as information.
    await editApple();
    await driver.findElement(By.id('foodValidated')).click();
    await driver.wait(async () => driver.executeScript("return document.getElementById('foodCheckWarning').classList.contains('is-info')"), 10000, 'the validated food\'s reasons never turned to information');
    await driver.findElement(By.id('btnOkFood')).click();
    await waitToast(driver, s['toast.foodSaved'], 'success');
    await driver.wait(async () => (await names()).length === 0, 10000, 'the validated apple stayed in the filtered list');
    await driver.findElement(By.id('foodsCheckFilter')).click();
    await driver.wait(async () => (await names()).length === 2, 10000, 'clearing the filter never listed both foods again');
    assert.deepEqual((await names()).sort(), ['Apple', 'Pear']);
    assert.equal(await mark(), null);
  } finally {
    await session.end();
  }
});
