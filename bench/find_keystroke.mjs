// Time of one keystroke in the foods view's search (and of one click on a sortable header) with
// 10,000 foods and 1,000 menus, through the real program (dist/) in its web view. Run by hand under
// a display:
//   xvfb-run -a node bench/find_keystroke.mjs [foods] [menus]      (default: 10000 1000)
// CORVANE_DIST_DIR=/other/dist times another build. Measured in the page with performance.now()
// around the search alone (match, rank, order) and around the whole update a keystroke causes (the
// input event, drawing the rows in view and their layout); the figures are the median and the 95th
// percentile over the keystrokes of a few typed words, in ms.
import { makeDataFolder } from './data_folder.mjs';
import { startPage } from '../tests/e2e/page.mjs';

const foods = Number(process.argv[2] || 10000);
const menus = Number(process.argv[3] || 1000);
// Words typed a letter at a time (each then erased a letter at a time), as a user searches.
const WORDS = ['apple', 'mandel', 'pasta 12', 'crème', 'rice', '牛奶', 'zzz'];

function percentile(values, p) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const dir = makeDataFolder(foods, menus);
const session = await startPage({ appDir: dir });
const { driver } = session;
try {
  await driver.manage().setTimeouts({ script: 10 * 60 * 1000 });
  await driver.executeScript("document.getElementById('homeTileFoods').click()");
  // A user looks at the view before typing; the names are prepared for the search meanwhile.
  await driver.sleep(3000);
  const result = JSON.parse(
    await driver.executeScript(
      `const field = document.getElementById('foodsSearch');
       const keys = [];
       const logic = [];
       const type = (value) => {
         field.value = value;
         // The search alone: match, rank and order the foods.
         const s0 = performance.now();
         window.CorvaneListFind.listFoods();
         logic.push(performance.now() - s0);
         // The whole update as the user waits for it: the input event, then the layout of the rows.
         const t0 = performance.now();
         field.dispatchEvent(new Event('input'));
         void document.body.offsetHeight;
         keys.push(performance.now() - t0);
       };
       for (const word of arguments[0]) {
         for (let i = 1; i <= word.length; i++) type(word.slice(0, i));
         for (let i = word.length - 1; i >= 0; i--) type(word.slice(0, i));
       }
       const sorts = [];
       for (const column of ['kcal', 'kcal', 'brand', 'name', 'name']) {
         const th = document.querySelector('#foodsTable th[data-sort="' + column + '"]');
         const t0 = performance.now();
         th.click();
         void document.body.offsetHeight;
         sorts.push(performance.now() - t0);
       }
       const rows = document.querySelectorAll('#foodsTable tbody tr[data-index]').length;
       return JSON.stringify({ keys, logic, sorts, rows });`,
      WORDS,
    ),
  );
  const { keys, logic, sorts } = result;
  if (process.env.CORVANE_BENCH_VERBOSE) console.log(keys.map((k) => k.toFixed(0)).join(' '));
  console.log(
    `${foods} foods, ${menus} menus: search alone median ${percentile(logic, 50).toFixed(1)} ms, p95 ${percentile(logic, 95).toFixed(1)} ms; ` +
      `whole keystroke (with the rows' layout) median ${percentile(keys, 50).toFixed(1)} ms, ` +
      `p95 ${percentile(keys, 95).toFixed(1)} ms, max ${Math.max(...keys).toFixed(1)} ms (${keys.length} keystrokes); ` +
      `header click (sort again) median ${percentile(sorts, 50).toFixed(1)} ms, max ${Math.max(...sorts).toFixed(1)} ms; ` +
      `rows drawn ${result.rows}`,
  );
} finally {
  await session.end();
}
