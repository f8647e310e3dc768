// Catalogue operations through the real program and its web view, at the template size and at
// 10,000 foods with 1,000 menus, side by side with their floors measured in the same run:
// listing and stat-ing the two folders, reading every file whole, and the page's JSON.parse of
// each answer. Run by hand under a display (it takes a few minutes):
//   xvfb-run -a node bench/webview_bench.mjs [foods menus]      (CORVANE_DIST_DIR=/other/dist: another build)
//   xvfb-run -a node bench/webview_bench.mjs memory [rounds]   (resident memory over rounds of
//                                                              every operation, at 10,000 foods)
// Figures are medians of several rounds, in milliseconds; peak memory is the program's VmHWM.
import fs from 'node:fs';
import path from 'node:path';
import { makeDataFolder } from './data_folder.mjs';
import { programName, startSession, waitForReady } from '../tests/e2e/harness.mjs';
import { By, Key, pressKey, typeInto, waitModal } from '../tests/e2e/page.mjs';

const ROUNDS = 5;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeFloors(dir) {
  const listStat = [];
  const read = [];
  for (let r = 0; r < ROUNDS; r++) {
    let t = process.hrtime.bigint();
    for (const sub of ['Foods', 'Menus']) {
      for (const name of fs.readdirSync(path.join(dir, sub))) fs.statSync(path.join(dir, sub, name));
    }
    listStat.push(Number(process.hrtime.bigint() - t) / 1e6);
    t = process.hrtime.bigint();
    for (const sub of ['Foods', 'Menus']) {
      for (const name of fs.readdirSync(path.join(dir, sub))) fs.readFileSync(path.join(dir, sub, name));
    }
    read.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  return { listStat: median(listStat), read: median(read) };
}

function programPid(appDir) {
  const exe = path.join(appDir, programName);
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) === exe) return Number(entry);
    } catch {
      // Not ours, or gone.
    }
  }
  return 0;
}

function peakRssMiB(pid) {
  try {
    const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) / 1024 : NaN;
  } catch {
    return NaN;
  }
}

// Runs in the page: every operation timed over ROUNDS rounds, and the page's parse of each answer.
const PAGE_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const rounds = arguments[0];
  const api = window.pywebview.api;
  const med = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  async function timed(fn) {
    const xs = [];
    let last;
    for (let i = 0; i < rounds; i++) { const a = performance.now(); last = await fn(); xs.push(performance.now() - a); }
    return [med(xs), last];
  }
  (async () => {
    const out = {};
    const [foodsMs, foods] = await timed(() => api.get_foods());
    const [menusMs, menus] = await timed(() => api.get_menus());
    out.get_foods = foodsMs;
    out.get_menus = menusMs;
    const foodsJson = JSON.stringify(foods);
    const menusJson = JSON.stringify(menus);
    out.foodsMiB = foodsJson.length / 1048576;
    out.menusMiB = menusJson.length / 1048576;
    out.parse_foods = (await timed(async () => JSON.parse(foodsJson)))[0];
    out.parse_menus = (await timed(async () => JSON.parse(menusJson)))[0];
    const food = Object.assign({}, foods[Math.floor(foods.length / 2)]);
    delete food.file_hash;  // each save overwrites: no conflict with the previous round
    let kcal = 1;
    out.save_food = (await timed(() => { food.kcal = kcal++; return api.save_food(food, food.id); }))[0];
    out.save_refresh = (await timed(async () => {
      food.kcal = kcal++;
      await api.save_food(food, food.id);
      await api.get_foods();
      await api.get_menus();
    }))[0];
    out.get_menu = (await timed(() => api.get_menu(menus[0].name)))[0];
    // The page's own refresh after a save (the calls it makes and the redraw), as it runs today.
    out.save_page_refresh = (await timed(async () => {
      food.kcal = kcal++;
      await api.save_food(food, food.id);
      await window.CorvanePage.refreshData();
    }))[0];
    done(JSON.stringify(out));
  })().catch((e) => done(JSON.stringify({ error: String(e) })));`;

// Counts the native calls in flight (window.__inflight), for the edit's "no call in flight", and
// defines __untilEdited(modalId, shown, done): it presses nothing itself, but from the call on waits
// until the editor modalId is closed, shown() holds and no call is in flight, then answers the
// milliseconds once the page has laid out what it drew (-1 after a minute). It polls with timers, not
// animation frames: under Xvfb WebKitGTK draws a frame only every 200-300 ms when idle, which would
// round every figure up to that (printed as "idle frame interval").
const INFLIGHT_SCRIPT = `
  const api = window.pywebview.api;
  window.__untilEdited = (modalId, shown, done) => {
    const modal = document.getElementById(modalId);
    const started = performance.now();
    const check = () => {
      if (!modal.classList.contains('show') && shown() && window.__inflight === 0) {
        void document.body.offsetHeight;
        done(performance.now() - started);
      } else if (performance.now() - started > 60000) done(-1);
      else setTimeout(check, 1);
    };
    setTimeout(check, 1);
  };
  window.__inflight = 0;
  for (const name of Object.keys(api)) {
    const f = api[name];
    if (typeof f !== 'function' || f.__counted) continue;
    const counted = (...args) => {
      window.__inflight++;
      return Promise.resolve(f.apply(api, args)).finally(() => window.__inflight--);
    };
    counted.__counted = true;
    api[name] = counted;
  }`;

// Presses OK in the open food editor and answers the milliseconds until the editor is closed, the
// selected row shows \`kcal\` and no native call is in flight.
const EDIT_OK_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const want = window.CorvaneText.fmtNum(arguments[0], 1);
  window.__untilEdited('foodModal', () => {
    const row = document.querySelector('#foodsTable tbody tr.selected');
    return !!row && Array.from(row.cells).some((c) => c.textContent === want);
  }, done);
  document.getElementById('btnOkFood').click();`;

// The native part of the same edit, timed in the page: save_food and one get_foods.
const NATIVE_EDIT_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const api = window.pywebview.api;
  const rounds = arguments[0];
  const med = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  (async () => {
    const foods = window.CorvanePage.state.foods;
    const food = Object.assign({}, foods[foods.length - 1]);
    delete food.file_hash;  // each save overwrites
    const xs = [];
    for (let i = 0; i < rounds; i++) {
      const a = performance.now();
      food.kcal = 900 + i;
      const id = await api.save_food(food, food.id);
      await api.get_foods();
      xs.push(performance.now() - a);
      if (String(id).startsWith('ERROR')) throw new Error(id);
    }
    done(JSON.stringify(med(xs)));
  })().catch((e) => done(JSON.stringify(String(e))));`;

// Clicks the first drawn row of a table, found again when the table redrew meanwhile.
async function clickFirstRow(driver, table) {
  await driver.wait(async () => {
    try {
      const found = await driver.findElements(By.css(`#${table} tbody tr[data-index] td`));
      if (!found.length) return false;
      await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", found[0]);
      await found[0].click();
      return true;
    } catch (err) {
      if (err.name === 'StaleElementReferenceError') return false;
      throw err;
    }
  }, 10000, `no row to click in ${table}`);
}

// Edits one food as a user does, ROUNDS times: the foods view, End, Enter, a new kcal, OK.
async function measureEdit(driver) {
  await driver.executeScript(INFLIGHT_SCRIPT);
  await driver.findElement(By.id('homeTileFoods')).click();
  const times = [];
  for (let r = 0; r < ROUNDS; r++) {
    const kcal = 500 + r;
    await clickFirstRow(driver, 'foodsTable');
    await pressKey(driver, Key.END);
    await pressKey(driver, Key.ENTER);
    await waitModal(driver, 'foodModal');
    await typeInto(driver, 'foodKcal', String(kcal));
    const ms = await driver.executeAsyncScript(EDIT_OK_SCRIPT, kcal);
    if (ms < 0) throw new Error('the edit never showed');
    times.push(ms);
    await waitModal(driver, 'foodModal', false);
  }
  const native = JSON.parse(await driver.executeAsyncScript(NATIVE_EDIT_SCRIPT, ROUNDS));
  if (typeof native !== 'number') throw new Error(native);
  return { edit: median(times), native };
}

// Presses OK in the open menu editor and answers the milliseconds until the editor is closed, a menu
// row is selected and no native call is in flight.
const MENU_OK_SCRIPT = `
  const done = arguments[arguments.length - 1];
  window.__untilEdited('menuModal', () => !!document.querySelector('#menusTable tbody tr.selected'), done);
  document.getElementById('btnOkMenu').click();`;

// Edits one menu as a user does, ROUNDS times: the menus view, a row, Enter, new grams for the first
// item of the shown meal, OK.
async function measureMenuEdit(driver) {
  await driver.executeScript("window.CorvanePage.showWorkspaceView('menus')");
  const times = [];
  for (let r = 0; r < ROUNDS; r++) {
    await clickFirstRow(driver, 'menusTable');
    await pressKey(driver, Key.ENTER);
    await waitModal(driver, 'menuModal');
    const qty = await driver.wait(async () => {
      for (const field of await driver.findElements(By.css('#menuModal .menu-qty'))) if (await field.isDisplayed()) return field;
      return null;
    }, 10000, 'no quantity in the shown meal');
    await qty.click();
    await driver.executeScript('arguments[0].select()', qty);
    await qty.sendKeys(String(100 + r), Key.TAB);
    const ms = await driver.executeAsyncScript(MENU_OK_SCRIPT);
    if (ms < 0) throw new Error('the menu edit never finished');
    times.push(ms);
    await waitModal(driver, 'menuModal', false);
  }
  return median(times);
}

async function measure(foods, menus) {
  const dir = makeDataFolder(foods, menus);
  const floors = timeFloors(dir);
  const started = Date.now();
  const session = await startSession({ appDir: dir });
  try {
    await waitForReady(session.driver, 120000);
    const startMs = Date.now() - started;
    await session.driver.manage().setTimeouts({ script: 600000 });
    const page = JSON.parse(await session.driver.executeAsyncScript(PAGE_SCRIPT, ROUNDS));
    if (page.error) throw new Error(page.error);
    const edit = await measureEdit(session.driver);
    edit.menu = await measureMenuEdit(session.driver);
    edit.frame = await session.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const a = performance.now();
      let n = 0;
      const next = () => (++n === 5 ? done((performance.now() - a) / 5) : requestAnimationFrame(next));
      requestAnimationFrame(next);`);
    return { foods, menus, floors, startMs, page, edit, peakMiB: peakRssMiB(programPid(dir)) };
  } finally {
    await session.end();
  }
}

function rssMiB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(m[1]) / 1024;
}

// Every operation that reads or writes the catalogue and the menus, once per round, on a menu and
// a food of their own; the program's resident memory after chosen rounds.
const ROUND_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const api = window.pywebview.api;
  (async () => {
    const foods = await api.get_foods();
    const menus = await api.get_menus();
    const food = Object.assign({}, foods[0], { id: '' , name_en: 'Bench food' });
    food.id = await api.save_food(food, '');
    await api.save_food(Object.assign({}, food, { kcal: 7 }), food.id);
    const menu = await api.get_menu(menus[0].name);
    menu.name = 'Bench menu';
    await api.save_menu(menu, '', true);
    await api.realign_menu_foods('Bench menu');
    await api.get_menus();
    await api.delete_menu('Bench menu');
    await api.delete_food(food.id);
    await api.get_foods();
    await api.get_ui_strings('en', '');
    done('ok');
  })().catch((e) => done(String(e)));`;

async function measureMemory(rounds) {
  const dir = makeDataFolder(10000, 1000);
  const session = await startSession({ appDir: dir });
  try {
    await waitForReady(session.driver, 120000);
    await session.driver.manage().setTimeouts({ script: 600000 });
    const pid = programPid(dir);
    // Small answers travel through the web view itself: 2,000 of them (the string table, about
    // 20 KB each) should leave the resident memory where it was.
    const beforeCalls = rssMiB(pid);
    await session.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      (async () => { for (let i = 0; i < 2000; i++) await window.pywebview.api.get_ui_strings('en', ''); })().then(done, done);`);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    console.log(`resident memory around 2000 calls answered through the web view: ${f(beforeCalls)} -> ${f(rssMiB(pid))} MiB`);
    const marks = new Set([1, 2, 5, 10, 25, 50, 75, 100, rounds]);
    console.log(`resident memory over ${rounds} rounds of every operation, 10000 foods, 1000 menus (MiB)`);
    for (let round = 1; round <= rounds; round++) {
      const result = await session.driver.executeAsyncScript(ROUND_SCRIPT);
      if (result !== 'ok') throw new Error(result);
      if (!marks.has(round)) continue;
      const busy = rssMiB(pid);
      // As a user leaves it: a second with nothing to do (freed memory goes back then).
      await new Promise((resolve) => setTimeout(resolve, 1000));
      console.log(`  after round ${String(round).padStart(4)}   RSS ${f(busy).padStart(7)}   a second later ${f(rssMiB(pid)).padStart(7)}   peak ${f(peakRssMiB(pid)).padStart(7)}`);
    }
  } finally {
    await session.end();
  }
}

const f = (n) => (Number.isFinite(n) ? n.toFixed(1) : '-');
if (process.argv[2] === 'memory') {
  await measureMemory(Number(process.argv[3] || 100));
  process.exit(0);
}
const sizes = process.argv.length > 3 ? [[Number(process.argv[2]), Number(process.argv[3])]] : [[177, 5], [10000, 1000]];
const edits = [];
for (const [foods, menus] of sizes) {
  const r = await measure(foods, menus);
  edits.push(r);
  const p = r.page;
  const floorFoods = r.floors.listStat + p.parse_foods;
  const floorMenus = r.floors.listStat + p.parse_menus;
  const floorRefresh = 2 * r.floors.listStat + p.parse_foods + p.parse_menus;
  console.log(`\n${foods} foods, ${menus} menus (answers: get_foods ${f(p.foodsMiB)} MiB, get_menus ${f(p.menusMiB)} MiB)`);
  console.log(`  floors: list+stat ${f(r.floors.listStat)}  read all files ${f(r.floors.read)}  page parse foods ${f(p.parse_foods)}  menus ${f(p.parse_menus)}`);
  console.log('  operation            ms     / floor');
  console.log(`  get_foods      ${f(p.get_foods).padStart(10)}  ${f(p.get_foods / floorFoods).padStart(8)}`);
  console.log(`  get_menus      ${f(p.get_menus).padStart(10)}  ${f(p.get_menus / floorMenus).padStart(8)}`);
  console.log(`  get_menu       ${f(p.get_menu).padStart(10)}`);
  console.log(`  save_food      ${f(p.save_food).padStart(10)}`);
  console.log(`  save+refresh   ${f(p.save_refresh).padStart(10)}  ${f(p.save_refresh / floorRefresh).padStart(8)}`);
  console.log(`  save+page refresh ${f(p.save_page_refresh).padStart(7)}   (the page's refreshData with its redraw)`);
  console.log(`  user edit      ${f(r.edit.edit).padStart(10)}  ${f(r.edit.edit / r.edit.native).padStart(8)} x its native part (save_food+get_foods ${f(r.edit.native)})`);
  console.log(`  menu edit      ${f(r.edit.menu).padStart(10)}   (menus view, Enter, new grams, OK)`);
  console.log(`  idle frame interval ${f(r.edit.frame).padStart(5)}   (requestAnimationFrame, for comparison)`);
  console.log(`  start to ready ${f(r.startMs).padStart(10)}   (WebDriver session included)`);
  console.log(`  peak RSS MiB   ${f(r.peakMiB).padStart(10)}`);
}
if (edits.length === 2) {
  console.log(`\nuser edit at ${edits[1].foods} foods / ${edits[0].foods} foods: ${f(edits[1].edit.edit / edits[0].edit.edit)}x`);
  console.log(`menu edit at ${edits[1].foods} foods / ${edits[0].foods} foods: ${f(edits[1].edit.menu / edits[0].edit.menu)}x`);
}
