// Time of one keystroke in the foods view's search (and of one click on a sortable header) with
// 10,000 foods and 1,000 menus, through the real program (dist/) in its web view. Run by hand under
// a display:
//   xvfb-run -a node bench/find_keystroke.mjs [foods] [menus]      (default: 10000 1000)
// CORVANE_DIST_DIR=/other/dist times another build. Measured in the page with performance.now()
// around the search alone (match, rank, order) where the keystroke runs it, and around the whole
// update a keystroke causes (the input event, the search, drawing the rows in view and their layout); the figures are the median and the 95th
// percentile over the keystrokes of a few typed words, in ms. The same for the menu editor's food
// filter in a new menu.
import { makeDataFolder } from './data_folder.mjs';
import { startPage } from '../tests/e2e/page.mjs';
import { waitForReady } from '../tests/e2e/harness.mjs';

const foods = Number(process.argv[2] || 10000);
const menus = Number(process.argv[3] || 1000);
// Words typed a letter at a time (each then erased a letter at a time), as a user searches.
const WORDS = ['apple', 'mandel', 'pasta 12', 'crème', 'rice', '牛奶', 'zzz'];

function percentile(values, p) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// Types the words into a search field and answers the times per keystroke: `logic` the search alone
// (match, rank, order) as the keystroke runs it, `keys` the whole update as the user waits for it
// (the input event, the search, the rows drawn, their layout).
const TYPE_WORDS = `
  const [fieldId, words] = arguments;
  const field = document.getElementById(fieldId);
  const find = window.CorvaneListFind;
  // The search is timed where the keystroke runs it, as it runs there (after the keystrokes before).
  const name = fieldId === 'foodsSearch' ? 'listFoods' : 'listEditorFoods';
  const searchFn = find[name];
  const keys = [];
  const logic = [];
  find[name] = (...args) => {
    const s0 = performance.now();
    try {
      return searchFn(...args);
    } finally {
      logic.push(performance.now() - s0);
    }
  };
  const type = (value) => {
    field.value = value;
    const t0 = performance.now();
    field.dispatchEvent(new Event('input'));
    void document.body.offsetHeight;
    keys.push(performance.now() - t0);
  };
  try {
    for (const word of words) {
      for (let i = 1; i <= word.length; i++) type(word.slice(0, i));
      for (let i = word.length - 1; i >= 0; i--) type(word.slice(0, i));
    }
  } finally {
    find[name] = searchFn;
  }
  return JSON.stringify({ keys, logic });`;

function line(what, { keys, logic }) {
  return (
    `${what}: search alone median ${percentile(logic, 50).toFixed(1)} ms, p95 ${percentile(logic, 95).toFixed(1)} ms; ` +
    `whole keystroke (with the rows' layout) median ${percentile(keys, 50).toFixed(1)} ms, ` +
    `p95 ${percentile(keys, 95).toFixed(1)} ms, max ${Math.max(...keys).toFixed(1)} ms (${keys.length} keystrokes)`
  );
}

const dir = makeDataFolder(foods, menus);
const session = await startPage({ appDir: dir });
const { driver } = session;
try {
  await driver.manage().setTimeouts({ script: 10 * 60 * 1000 });
  await waitForReady(driver, 120000);
  await driver.executeScript("document.getElementById('homeTileFoods').click()");
  // A user looks at the view before typing; the names are prepared for the search meanwhile.
  await driver.sleep(3000);
  const foodsView = JSON.parse(await driver.executeScript(TYPE_WORDS, 'foodsSearch', WORDS));
  const sorts = JSON.parse(
    await driver.executeScript(
      `const sorts = [];
       for (const column of ['kcal', 'kcal', 'brand', 'name', 'name']) {
         const th = document.querySelector('#foodsTable th[data-sort="' + column + '"]');
         const t0 = performance.now();
         th.click();
         void document.body.offsetHeight;
         sorts.push(performance.now() - t0);
       }
       return JSON.stringify(sorts);`,
    ),
  );
  // The menu editor's food filter, in a new menu.
  await driver.executeScript("document.getElementById('foodsSearch').value = ''; window.CorvanePage.showWorkspaceView('menus')");
  await driver.executeScript("document.getElementById('btnNewMenu').click()");
  await driver.wait(() => driver.executeScript("return document.getElementById('menuModal').classList.contains('show')"), 10000);
  await driver.sleep(2000);
  const editor = JSON.parse(
    await driver.executeScript(TYPE_WORDS, 'menuFoodFilter', WORDS),
  );
  if (process.env.CORVANE_BENCH_VERBOSE) console.log(foodsView.keys.map((k) => k.toFixed(0)).join(' '));
  console.log(`${foods} foods, ${menus} menus`);
  console.log('  ' + line('foods view search', foodsView));
  console.log('  ' + line("menu editor's food filter", editor));
  console.log(`  foods view header click (sort again): median ${percentile(sorts, 50).toFixed(1)} ms, max ${Math.max(...sorts).toFixed(1)} ms`);
} finally {
  await session.end();
}
