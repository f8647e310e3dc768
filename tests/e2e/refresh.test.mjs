// The page's lists refreshed by changes equal a full reload: after each operation or hand edit in a
// table, the page's lists and what its views show after a refresh by changes are compared with the
// same after the page forgot its versions and took the whole lists. And the start: the window shows
// the home view's figures before the lists arrive, and a view opened meanwhile says it is loading.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { makeAppDir, programName, startSession, waitForLog, waitForReady } from './harness.mjs';
import { By, fill, foodXml, startPage, uiStrings } from './page.mjs';

// Runs `script` (an async function body with P, state, Api and args) in the page; answers its result.
async function inPage(driver, script, args = null) {
  const json = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const P = window.CorvanePage, state = P.state, Api = window.CorvaneApi, args = arguments[0];
     (async () => { ${script} })().then((r) => done(JSON.stringify(r === undefined ? null : r)), (e) => done(JSON.stringify({ error: String(e) })));`,
    args,
  );
  return JSON.parse(json);
}

// The page's state after a refresh by changes (which redraws only the rows that changed, as after
// a look at the disk) and after a full reload.
const COMPARE = `
  const view = () => JSON.stringify({
    foods: state.foods,
    menus: state.menus,
    shown: ['foodsTable', 'menusTable', 'homeView'].map((id) => document.getElementById(id).textContent),
  });
  const before = window.CorvaneRefresh.stats.byChanges;
  await P.refreshData({ changedOnly: true });
  const byChanges = view();
  const usedChanges = window.CorvaneRefresh.stats.byChanges > before;
  // The energy column as the foods table shows it after the refresh by changes.
  const column = [...document.querySelectorAll('#foodsTable thead th')].findIndex((th) => th.dataset.sort === 'kcal');
  const energies = [...document.querySelectorAll('#foodsTable tbody tr[data-index]')].map((row) => row.cells[column].textContent);
  window.CorvaneRefresh.forget();
  await P.refreshData();
  return { byChanges, whole: view(), usedChanges, energies };
`;

const menu = (name, lines) => ({
  name,
  date: '2024-06-30',
  meals: { mtBreakfast: lines.map(([id, grams]) => ({ food_id: id, quantity: grams })) },
  foods: [],
});

test('a refresh by changes leaves the page as a full reload does', async () => {
  const session = await startPage({
    foods: {
      'Apple_1.xml': foodXml(1, { EN: 'Apple' }, { Kcal: 52 }),
      'Bread_2.xml': foodXml(2, { EN: 'Bread' }, { Kcal: 250 }),
      'Cheese_3.xml': foodXml(3, { EN: 'Cheese' }, { Kcal: 400 }),
    },
  });
  const { driver, appDir } = session;
  const foods = path.join(appDir, 'Foods');
  const call = (name, ...args) => inPage(driver, 'return Api.call(args[0], ...args[1]);', [name, args]);
  try {
    assert.equal(await call('save_menu', menu('Monday', [['1', 150], ['2', 80]]), '', true), 'Monday');
    assert.equal(await call('save_menu', menu('Tuesday', [['3', 30]]), '', true), 'Tuesday');
    // The foods listed by energy: an edit of it moves a row, another edit leaves it where it stands.
    await inPage(driver, "document.querySelector('#foodsTable th[data-sort=\"kcal\"]').click();");
    const steps = [
      ['a food added', () => call('save_food', { name_en: 'Dates', kcal: 280 }, '')],
      ['a food edited, so it moves', () => call('save_food', { id: '1', name_en: 'Apple', kcal: 500 }, '1')],
      ['a food edited where it stands', () => call('save_food', { id: '1', name_en: 'Apple', kcal: 501 }, '1')],
      ['a food renamed', () => call('save_food', { id: '3', name_en: 'Aged cheese', kcal: 410 }, '3')],
      ['a food deleted', () => call('delete_food', '2')],
      ['a menu added', () => call('save_menu', menu('Wednesday', [['1', 10]]), '', true)],
      ["a menu's grams changed", () => call('save_menu', menu('Wednesday', [['1', 20]]), 'Wednesday', false)],
      ['a menu renamed', () => call('save_menu', menu('Mon', [['1', 200]]), 'Monday', false)],
      ['a menu realigned', () => call('realign_menu_foods', 'Mon')],
      ['a menu deleted', () => call('delete_menu', 'Tuesday')],
      ['a file added by hand', () => fs.writeFileSync(path.join(foods, 'Figs_77.xml'), foodXml(77, { EN: 'Figs' }, { Kcal: 74 }))],
      ['a file changed by hand', () => fs.writeFileSync(path.join(foods, 'Figs_77.xml'), foodXml(77, { EN: 'Figs' }, { Kcal: 249.5 }))],
      ['a file removed by hand', () => fs.rmSync(path.join(foods, 'Figs_77.xml'))],
      ['nothing changed', () => {}],
    ];
    for (const [what, act] of steps) {
      await act();
      const seen = await inPage(driver, COMPARE);
      assert.ok(!seen.error, `${what}: ${seen.error}`);
      assert.ok(seen.usedChanges, `${what}: the refresh took the whole lists`);
      assert.deepEqual(JSON.parse(seen.byChanges), JSON.parse(seen.whole), what);
      const energies = seen.energies.map((text) => Number(text.replace(',', '.')));
      assert.deepEqual(energies, [...energies].sort((a, b) => a - b), `${what}: the foods by energy`);
    }
    // The page's versions unknown (as after the page was loaded again): the whole lists come.
    const seen = await inPage(driver, `window.CorvaneRefresh.forget(); ${COMPARE}`);
    assert.equal(seen.usedChanges, false);
    assert.deepEqual(JSON.parse(seen.byChanges), JSON.parse(seen.whole));
  } finally {
    await session.end();
  }
});

test('the window shows the home figures before the lists arrive; a list view says it is loading', async () => {
  const dir = makeAppDir();
  fs.writeFileSync(path.join(dir, `${programName}.settings.json`), JSON.stringify({ display_language: 'en', language_prompt_done: true }));
  fs.mkdirSync(path.join(dir, 'Foods'));
  fs.writeFileSync(path.join(dir, 'Foods', 'Apple_1.xml'), foodXml(1, { EN: 'Apple' }, { Validated: 'true' }));
  fs.writeFileSync(path.join(dir, 'Foods', 'Bread_2.xml'), foodXml(2, { EN: 'Bread' }));
  const session = await startSession({ appDir: dir, env: { CORVANE_TEST_HOLD_LISTS: '1' } });
  const { driver } = session;
  const homeText = () => driver.executeScript("return document.getElementById('homeFoodsMeta').textContent");
  try {
    // The native side holds the lists back until the test releases them.
    await waitForLog(session, 'revealUI done', 30000);
    const held = await homeText();
    await driver.findElement(By.id('homeTileFoods')).click();
    const loading = JSON.parse(await driver.executeScript(
      `const body = document.getElementById('foodsTable').tBodies[0];
       return JSON.stringify({ rows: body.querySelectorAll('tr[data-index]').length, loading: body.querySelectorAll('tr.list-loading').length, text: body.textContent });`));
    const strings = await uiStrings(driver, 'en');
    assert.deepEqual([loading.rows, loading.loading], [0, 1], JSON.stringify(loading));
    assert.match(loading.text, new RegExp(strings['list.loading']));

    await driver.executeAsyncScript('const done = arguments[arguments.length - 1]; window.pywebview.api.test_release_lists().then(done, done);');
    await waitForReady(driver, 30000);
    const count = await driver.executeScript('return window.CorvanePage.state.foods.length');
    assert.equal(count, 2);
    await driver.wait(async () => (await driver.findElements(By.css('#foodsTable tbody tr[data-index]'))).length > 0, 5000, 'no rows after the lists arrived');
    assert.equal((await driver.findElements(By.css('#foodsTable tbody tr.list-loading'))).length, 0);
    // The figures shown before the lists came are the figures after.
    await driver.executeScript("window.CorvanePage.showHomeView()");
    assert.equal(await homeText(), held);
    const validated = await driver.executeScript('return window.CorvanePage.state.foods.filter((f) => f.validated === true).length');
    assert.equal(held, fill(strings['home.foodsStat'], { count, validated }));
    const lines = session.logLines();
    assert.ok(lines.indexOf('home summary') < lines.indexOf('AppReady'), lines.join('\n'));
    assert.ok(lines.indexOf('AppReady') < lines.indexOf('lists loaded'), lines.join('\n'));
  } finally {
    await session.end();
  }
});
