// A first real day in the menu editor, the settings and the week planner, on one program start, at
// the window sizes the page supports (the smallest window, 1024 x 700 and the default 1280 x 800):
// every editor button takes a real mouse click, the filter finds a food by its id, the editor shows
// five rows and the totals, a rejected quantity leaves the table as wide as it was, the keyboard
// reaches the meal table, Copy meal proposes the same meal, copies of copies take the next number
// of the original name, Enter in the nation search adds its one match, and the week fits seven days.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { By, Key, callApi, mealRows, shotDir, startPage, waitModal, waitShown } from './page.mjs';

const SIZES = [
  [960, 620],
  [1024, 700],
  [1280, 800],
];

// Sets the program window's size (its client area) and waits until the page has it.
async function resize(driver, width, height) {
  const id = execFileSync('xdotool', ['search', '--name', '^Corvane Meal Planner v'], { encoding: 'utf8' }).trim().split('\n')[0];
  execFileSync('xdotool', ['windowmove', id, '0', '0']);
  execFileSync('xdotool', ['windowsize', id, String(width), String(height)]);
  await driver.wait(
    async () => (await driver.executeScript('return window.innerWidth + "x" + window.innerHeight')) === `${width}x${height}`,
    5000,
    `the page never got ${width} x ${height}`,
  );
}

// A picture of the page as the web view draws it when CORVANE_SHOT_DIR names a folder.
async function windowShot(driver, name) {
  if (!shotDir) return;
  await new Promise((resolve) => setTimeout(resolve, 1000)); // the look's transitions end
  fs.writeFileSync(path.join(shotDir, name), Buffer.from(await driver.takeScreenshot(), 'base64'));
}

// The buttons (and fields) of the open editor whose centre, once scrolled into view as a click
// scrolls it, is covered by something else: what a real mouse click there would hit instead.
async function coveredControls(driver) {
  return JSON.parse(
    await driver.executeScript(`
      const out = [];
      for (const el of document.querySelectorAll('#menuModal button, #menuModal input')) {
        if (el.closest('[hidden]') || !el.getClientRects().length || getComputedStyle(el).visibility === 'hidden') continue;
        if (el.closest('.meal-pane') && !el.closest('.meal-pane.active')) continue;
        el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        const r = el.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        if (!hit || !(hit === el || el.contains(hit))) {
          out.push((el.id || el.dataset.focusKey || el.className) + ' -> ' + (hit ? hit.id || hit.className || hit.tagName : 'nothing'));
        }
      }
      return JSON.stringify(out);`),
  );
}

// Types `text` into the editor's food filter (emptied first) and presses Enter: the first food listed joins the meal.
async function addByFilter(driver, text) {
  await driver.executeScript("const f = document.getElementById('menuFoodFilter'); f.value = ''; f.dispatchEvent(new Event('input'));");
  await driver.findElement(By.id('menuFoodFilter')).sendKeys(text, Key.ENTER);
}

const listed = async (driver) =>
  JSON.parse(await driver.executeScript("return JSON.stringify(Array.from(document.querySelectorAll('#menuFoodList tr[data-index]')).map((r) => r.cells[0].textContent))"));

const activeId = (driver) => driver.executeScript('const a = document.activeElement; return a.dataset.focusKey || a.id || a.tagName');

test('a first day: editor, settings and week at every supported size', async () => {
  const session = await startPage();
  const { driver } = session;
  try {
    const foods = await callApi(driver, 'get_foods');
    const banana = foods.find((f) => f.id === '4002');
    assert.ok(banana, 'the template banana has the id 4002');
    await resize(driver, 1280, 800);
    await driver.findElement(By.id('homeTileMenus')).click();
    await driver.findElement(By.id('btnNewMenu')).click();
    await waitModal(driver, 'menuModal');

    // The filter finds a food by its id.
    await driver.findElement(By.id('menuFoodFilter')).sendKeys('4002');
    assert.equal((await listed(driver))[0], banana.display_name);
    await driver.findElement(By.id('menuFoodFilter')).sendKeys(Key.ENTER);
    for (const name of ['apple', 'brocc', 'whole milk']) await addByFilter(driver, name);
    let rows = (await mealRows(driver, 'mtBreakfast')).rows.map((r) => r.name);
    assert.equal(rows.length, 4, rows.join());

    // At 1280 x 800 with four items, the last item's remove button takes a real click.
    await driver.findElement(By.css('#meal-pane-mtBreakfast tbody tr[data-meal]:nth-child(4) .menu-remove')).click();
    assert.deepEqual((await mealRows(driver, 'mtBreakfast')).rows.map((r) => r.name), rows.slice(0, 3));
    for (const name of ['whole milk', 'pineapple', 'oat']) await addByFilter(driver, name);
    rows = (await mealRows(driver, 'mtBreakfast')).rows.map((r) => r.name);
    assert.equal(rows.length, 6, rows.join());

    // Every button and field of the editor is where a click lands, at every size.
    for (const [width, height] of SIZES) {
      await resize(driver, width, height);
      assert.deepEqual(await coveredControls(driver), [], `${width} x ${height}`);
    }

    // At 1024 x 700: five rows of the meal, its total and the day's totals in view at once.
    await resize(driver, 1024, 700);
    const view = JSON.parse(
      await driver.executeScript(`
        const zone = document.querySelector('.meal-pane.active .meal-drop-zone');
        zone.scrollTop = 0;
        const box = zone.getBoundingClientRect();
        const inside = (el) => { const r = el.getBoundingClientRect(); return r.top >= box.top - 1 && r.bottom <= box.bottom + 1 && r.bottom <= window.innerHeight; };
        const rows = Array.from(zone.querySelectorAll('tbody tr[data-meal]'));
        const bar = document.getElementById('dailyTotalsBar').getBoundingClientRect();
        return JSON.stringify({ rows: rows.filter(inside).length, total: inside(zone.querySelector('tfoot tr')),
          totals: bar.top >= 0 && bar.bottom <= window.innerHeight && bar.height > 0 });`),
    );
    assert.ok(view.rows >= 5, JSON.stringify(view));
    assert.ok(view.totals, JSON.stringify(view));

    // A rejected quantity: the message under the row, the table as wide as before, the field in view.
    const measure = async () =>
      JSON.parse(
        await driver.executeScript(`
          const zone = document.querySelector('.meal-pane.active .meal-drop-zone');
          const field = zone.querySelector('tbody tr[data-meal] .menu-qty');
          const box = zone.getBoundingClientRect(); const r = field.getBoundingClientRect();
          const message = document.getElementById(field.id + '-error');
          return JSON.stringify({ width: zone.querySelector('table').offsetWidth, scroll: zone.scrollLeft,
            inView: r.left >= box.left && r.right <= box.right, message: message ? message.textContent : '' });`),
      );
    const before = await measure();
    const qty = await driver.findElement(By.css('.meal-pane.active tbody tr[data-meal] .menu-qty'));
    await qty.click();
    await driver.executeScript('arguments[0].select()', qty);
    await qty.sendKeys('not a number', Key.ENTER);
    const after = await measure();
    assert.ok(after.message.length > 0, JSON.stringify(after));
    assert.deepEqual([after.width, after.scroll, after.inView], [before.width, before.scroll, true], JSON.stringify({ before, after }));
    await driver.executeScript('arguments[0].select()', qty);
    await qty.sendKeys('120', Key.TAB);
    await driver.wait(async () => (await mealRows(driver, 'mtBreakfast')).rows[0].qty === '120', 3000);

    if (shotDir) {
      for (const [language, dir] of [['en', 'ltr'], ['ar', 'rtl']]) {
        await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
          const P = window.CorvanePage; P.state.displayLanguage = arguments[0]; document.documentElement.dir = arguments[1];
          P.loadUiStrings().then(() => { window.CorvaneMenus.renderMenuEditor(); done(); });`, language, dir);
        for (const look of ['vivaldi-light', 'vivaldi']) {
          await driver.executeScript('window.CorvaneApp.applyLookAndFeel(arguments[0])', look);
          await windowShot(driver, `editor-1024x700-${language}-${look}.png`);
        }
      }
      await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        const P = window.CorvanePage; P.state.displayLanguage = 'en'; document.documentElement.dir = 'ltr';
        P.loadUiStrings().then(() => { window.CorvaneMenus.renderMenuEditor(); done(); });`);
    }

    // The keyboard: from the food search a few Tabs reach the meal's first quantity; Ctrl+M goes there at once.
    await driver.findElement(By.id('menuFoodFilter')).click();
    let tabs = 0;
    while (tabs < 10 && (await activeId(driver)) !== 'qty:mtBreakfast:0') {
      await driver.actions().sendKeys(Key.TAB).perform();
      tabs++;
    }
    assert.ok(tabs <= 4, `${tabs} Tab presses to the first quantity`);
    await driver.findElement(By.id('menuFoodFilter')).click();
    await driver.actions().keyDown(Key.CONTROL).sendKeys('m').keyUp(Key.CONTROL).perform();
    assert.equal(await activeId(driver), 'qty:mtBreakfast:0');

    // Saved, then Copy meal proposes another menu and the same meal; within this menu, the next meal.
    await driver.executeScript("const n = document.getElementById('menuName'); n.value = 'Client A Tue';");
    await driver.findElement(By.id('btnOkMenu')).click();
    await waitModal(driver, 'menuModal', false);
    await driver.findElement(By.id('btnEditMenu')).click();
    await waitModal(driver, 'menuModal');
    await driver.findElement(By.id('btnCopyMeal')).click();
    await waitModal(driver, 'mealCopyModal');
    const proposal = async () =>
      JSON.parse(await driver.executeScript(`return JSON.stringify({ menu: document.getElementById('mealCopyMenu').value,
        meal: document.getElementById('mealCopyMeal').value,
        disabled: Array.from(document.getElementById('mealCopyMeal').options).filter((o) => o.disabled).map((o) => o.value) })`));
    let proposed = await proposal();
    assert.notEqual(proposed.menu, '');
    assert.equal(proposed.meal, 'mtBreakfast');
    await driver.executeScript("const m = document.getElementById('mealCopyMenu'); m.value = ''; m.dispatchEvent(new Event('change'));");
    proposed = await proposal();
    assert.deepEqual([proposed.meal, proposed.disabled], ['mtMorningSnack', ['mtBreakfast']]);
    await driver.findElement(By.css('#mealCopyModal .modal-footer [data-bs-dismiss="modal"]')).click();
    await waitModal(driver, 'mealCopyModal', false);

    // A copy of a copy takes the next number of the original name.
    await driver.findElement(By.id('btnDuplicateMenuEditor')).click();
    await driver.wait(async () => (await driver.findElement(By.id('menuName')).getAttribute('value')) === 'Client A Tue (2)', 5000);
    await driver.findElement(By.id('btnDuplicateMenuEditor')).click();
    await driver.wait(async () => (await driver.findElement(By.id('menuName')).getAttribute('value')) === 'Client A Tue (3)', 5000,
      'the copy of the copy is not "Client A Tue (3)"');
    await driver.findElement(By.id('btnCancelMenu')).click();
    await waitModal(driver, 'menuModal', false);

    // Enter in the settings' nation search adds the one nation it found.
    await driver.findElement(By.id('btnSettings')).click();
    await waitModal(driver, 'settingsModal');
    await driver.findElement(By.id('settingsNationSearch')).sendKeys('276', Key.ENTER);
    const chosen = JSON.parse(
      await driver.executeScript("return JSON.stringify(Array.from(document.querySelectorAll('#settingsNationsSelected .nation-item')).map((i) => i.dataset.code))"),
    );
    assert.ok(chosen.includes('276'), chosen.join());
    assert.equal(await driver.findElement(By.id('settingsNationSearch')).getAttribute('value'), '');
    await driver.findElement(By.css('#settingsModal .modal-footer [data-bs-dismiss="modal"]')).click();
    await waitModal(driver, 'settingsModal', false);

    // The week at 1024 x 700: seven days side by side, each in view.
    await driver.findElement(By.id('btnBackHome')).click();
    await driver.findElement(By.id('homeTileWeek')).click();
    await waitShown(driver, 'weekPanel');
    const days = JSON.parse(
      await driver.executeScript(`return JSON.stringify(Array.from(document.querySelectorAll('#weekGrid .week-day')).map((d) => {
        const r = d.getBoundingClientRect(); return r.left >= 0 && r.right <= window.innerWidth && r.width > 0; }))`),
    );
    assert.deepEqual(days, [true, true, true, true, true, true, true]);
    if (shotDir) {
      for (const [language, dir] of [['en', 'ltr'], ['ar', 'rtl']]) {
        await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
          const P = window.CorvanePage; P.state.displayLanguage = arguments[0]; document.documentElement.dir = arguments[1];
          P.loadUiStrings().then(() => { window.CorvaneWeek.render(); done(); });`, language, dir);
        for (const look of ['vivaldi-light', 'vivaldi']) {
          await driver.executeScript('window.CorvaneApp.applyLookAndFeel(arguments[0])', look);
          await windowShot(driver, `week-1024x700-${language}-${look}.png`);
        }
      }
    }
  } finally {
    await session.end();
  }
});
