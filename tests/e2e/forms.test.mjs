// Typed numbers as a German user meets them: bad values marked on their field (and not saved),
// the decimal comma read and shown, grams rounded to whole grams with a note; plural forms in Russian.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { By, Key, callApi, calls, countCalls, dragFood, fill, foodXml, startPage, text, typeInto, uiStrings, waitModal, waitToast } from './page.mjs';

const shotDir = path.join(os.tmpdir(), 'corvane-e2e-shots');

async function screenshot(driver, name) {
  fs.mkdirSync(shotDir, { recursive: true });
  fs.writeFileSync(path.join(shotDir, name), Buffer.from(await driver.takeScreenshot(), 'base64'));
}

// What a field shows as its mark: aria-invalid, the message under it (through aria-describedby)
// and whether it has the focus.
async function fieldMark(driver, id) {
  return JSON.parse(
    await driver.executeScript(
      `const el = document.getElementById(arguments[0]);
       // The message is the field's last description (a field with help text has that first).
       const msg = document.getElementById((el.getAttribute('aria-describedby') || '').split(' ').pop());
       return JSON.stringify({ invalid: el.getAttribute('aria-invalid'), message: msg ? msg.textContent : null,
                               focused: document.activeElement === el });`,
      id,
    ),
  );
}

const label = (driver, id) => driver.executeScript(`return document.querySelector('label[for="' + arguments[0] + '"]').textContent.trim()`, id);

for (const look of ['vivaldi-light', 'vivaldi']) {
  test(`German (${look}): bad numbers are marked on their field and not saved; the decimal comma is read and shown`, async () => {
    const session = await startPage({
      settings: { display_language: 'de', look_and_feel: look },
      foods: { 'Apple_1.xml': foodXml('1', { EN: 'Apple', DE: 'Apfel' }, { Kcal: 52, Salt: 0.016 }) },
    });
    const { driver } = session;
    try {
      const s = await uiStrings(driver, 'de');
      await driver.findElement(By.id('homeTileFoods')).click();
      await driver.findElement(By.id('btnAddFood')).click();
      await waitModal(driver, 'foodModal');
      await typeInto(driver, 'foodName', 'Birne');
      await countCalls(driver, 'save_food');

      // Each bad value: the field is marked with a message naming it and its range, it has the
      // focus, and nothing is saved.
      const kcalRange = { min: '0', max: '1.000', unit: s['validate.unit.kcalPer100g'] };
      const massRange = { min: '0', max: '100', unit: s['validate.unit.gPer100g'] };
      const cases = [
        ['foodKcal', 'abc', kcalRange],
        ['foodKcal', '1001', kcalRange],
        ['foodProteins', '1e9', massRange],
        ['foodSalt', '-1', massRange],
        ['foodDefaultQuantity', '0', { min: '0', max: '5.000', unit: s['validate.unit.g'] }, 'validate.rangeAbove'],
        ['foodRefusePct', '96', { min: '0', max: '95', unit: s['validate.unit.percent'] }],
      ];
      for (const [id, typed, range, messageId = 'validate.range'] of cases) {
        await typeInto(driver, id, typed);
        await driver.findElement(By.id('btnOkFood')).click();
        const mark = await fieldMark(driver, id);
        const want = fill(s[messageId], { field: await label(driver, id), ...range });
        assert.deepEqual(mark, { invalid: 'true', message: want, focused: true }, `${id} ${typed}`);
        if (id === 'foodProteins' && look === 'vivaldi-light') await screenshot(driver, 'forms-validation-de-light.png');
        if (id === 'foodProteins' && look === 'vivaldi') await screenshot(driver, 'forms-validation-de-dark.png');
        assert.ok(await driver.findElement(By.id('foodModal')).isDisplayed());
        // Corrected, the mark goes as the user types.
        await typeInto(driver, id, id === 'foodDefaultQuantity' ? '100' : '0');
        assert.equal((await fieldMark(driver, id)).invalid, null, `${id} corrected`);
      }
      assert.equal(await calls(driver, 'save_food'), 0);
      if (look === 'vivaldi') return;

      // The decimal comma: "12,5" kcal and "3,5" g protein are saved as 12.5 and 3.5 and shown as
      // German numbers; a default quantity of "80,4" g becomes 80 g with a note.
      await typeInto(driver, 'foodKcal', '12,5');
      await typeInto(driver, 'foodProteins', '3,5');
      await typeInto(driver, 'foodDefaultQuantity', '80,4');
      await driver.findElement(By.id('btnOkFood')).click();
      await waitToast(driver, fill(s['validate.rounded'], { field: await label(driver, 'foodDefaultQuantity'), typed: '80,4', value: '80' }), 'info');
      await waitModal(driver, 'foodModal', false);
      const pear = (await callApi(driver, 'get_foods')).find((f) => f.name_de === 'Birne');
      assert.deepEqual([pear.kcal, pear.proteins, pear.default_quantity], [12.5, 3.5, 80]);
      const cells = JSON.parse(
        await driver.executeScript(
          `return JSON.stringify(Array.from(document.querySelectorAll('#foodsTable tbody tr'))
             .map((r) => Array.from(r.querySelectorAll('td.num')).map((c) => c.textContent)))`,
        ),
      );
      assert.ok(cells.some((row) => row[0] === '12,5'), JSON.stringify(cells));
      // Salt of 0.016 g is not shown as zero.
      assert.ok(cells.some((row) => row.includes('0,016')), JSON.stringify(cells));

      // The menu editor's grams: "12,5" is cut to 12 g with a note; 99.999, "abc" and 0 are marked
      // and the OK button saves nothing until the field is right.
      await driver.findElement(By.id('btnBackHome')).click();
      await driver.findElement(By.id('homeTileMenus')).click();
      await driver.findElement(By.id('btnNewMenu')).click();
      await waitModal(driver, 'menuModal');
      await dragFood(driver, 'Apfel');
      const qty = async (value) => {
        const field = await driver.findElement(By.css('#meal-pane-mtBreakfast tbody tr:nth-child(1) input'));
        await field.click();
        await driver.executeScript('arguments[0].select()', field);
        await field.sendKeys(value, Key.TAB);
        return driver.findElement(By.css('#meal-pane-mtBreakfast tbody tr:nth-child(1) input'));
      };
      const grams = () => driver.executeScript('return window.CorvanePage.state.menuDraft.meals.mtBreakfast[0].quantity');
      await qty('12,5');
      await driver.wait(async () => (await grams()) === 12, 3000);
      await countCalls(driver, 'save_menu');
      for (const bad of ['99999', 'abc', '0', '1e3']) {
        const field = await qty(bad);
        assert.equal(await field.getAttribute('aria-invalid'), 'true', bad);
        assert.equal(await grams(), 12, bad);
        await driver.findElement(By.id('btnOkMenu')).click();
        assert.equal(await driver.executeScript('return document.activeElement.classList.contains("menu-qty")'), true, bad);
        assert.equal(await calls(driver, 'save_menu'), 0, bad);
      }
      await qty('250');
      await driver.findElement(By.id('btnOkMenu')).click();
      await waitModal(driver, 'menuModal', false);
      const saved = await callApi(driver, 'get_menu', s['menu.defaultName']);
      assert.equal(saved.meals.mtBreakfast[0].quantity, 250);
      // The menus table shows its date in the German form.
      const dates = await driver.executeScript(`return Array.from(document.querySelectorAll('#menusTable tbody tr')).map((r) => r.cells[1].textContent)`);
      assert.ok(dates.length && dates.filter((d) => d).every((d) => /^\d{2}\.\d{2}\.\d{4}$/.test(d)), dates.join());
    } finally {
      await session.end();
    }
  });
}

test('Russian: plural forms follow the count (1 страна, 2 страны, 5 стран) on the home view and in the string table', async () => {
  const session = await startPage({ settings: { display_language: 'ru', working_nation_codes: ['380', '392'] } });
  const { driver } = session;
  try {
    await driver.wait(async () => (await text(driver, 'homeSetupMeta')).includes('2 страны'), 5000);
    const forms = JSON.parse(
      await driver.executeScript(
        `const P = window.CorvanePage;
         return JSON.stringify([1, 2, 5, 21, 11].map((count) => P.tFormat('home.nationsCount', { count }))
           .concat([[1, 1], [3, 5], [5, 22]].map(([meals, items]) => P.tFormat('home.mealsItems', { meals, items }))));`,
      ),
    );
    assert.deepEqual(forms, [
      '1 страна',
      '2 страны',
      '5 стран',
      '21 страна',
      '11 стран',
      '1 приём пищи · 1 позиция',
      '3 приёма пищи · 5 позиций',
      '5 приёмов пищи · 22 позиции',
    ]);
  } finally {
    await session.end();
  }
});
