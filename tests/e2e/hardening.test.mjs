// What another local program or a user's setting must not break, seen from outside the running
// program in one session: idle connections to the page server, the user's umask, a sync tool
// replacing the lock file, menu dates out of range, an undo whose id was taken meanwhile, a print
// target that is a FIFO or a link, and the Foods folder moved away.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { programName, withTimeout } from './harness.mjs';
import { By, callApi, foodXml, startPage, toasts, uiStrings, waitModal, waitToast } from './page.mjs';

const menuXml = (name, date) => `<?xml version="1.0" encoding="utf-8"?>\n<Menu>\n  <Name>${name}</Name>\n  <Date>${date}</Date>\n</Menu>\n`;
const modeOf = (p) => fs.statSync(p).mode & 0o7777;

// Keeps `count` connections to `port` open without a request, each opened again when closed.
function holdIdle(port, count) {
  let stopped = false;
  const open = new Set();
  const connect = () => {
    if (stopped) return;
    const socket = net.connect({ host: '127.0.0.1', port });
    open.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => {
      open.delete(socket);
      setTimeout(connect, 0);
    });
  };
  for (let i = 0; i < count; i++) connect();
  return () => {
    stopped = true;
    for (const s of open) s.destroy();
  };
}

test('hostile neighbours and settings: the page stays served, files stay private, data stays whole', async () => {
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-hardening-'));
  const pdf = path.join(outDir, 'out.pdf');
  const today = new Date();
  const todayIso = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
  // The program inherits the umask: under 077 whatever it makes is the user's alone.
  const umask = process.umask(0o077);
  let session;
  try {
    session = await startPage({
      menus: {
        'Ancient.xml': menuXml('Ancient', '0050-06-15'),
        'Far.xml': menuXml('Far future', '9999-12-31'),
        'Now.xml': menuXml('Now', todayIso),
      },
      env: { CORVANE_PRINT_TO: pdf },
    });
  } finally {
    process.umask(umask);
  }
  const { driver } = session;
  const appDir = session.appDir;
  const foodsDir = path.join(appDir, 'Foods');
  try {
    const s = await uiStrings(driver, 'en');
    await driver.executeScript(
      "window.__errors = []; window.addEventListener('error', (e) => window.__errors.push(String(e.message))); window.addEventListener('unhandledrejection', (e) => window.__errors.push(String(e.reason)));",
    );

    // Idle connections, 400 of them reopened as the server closes them: the page's get_foods (its
    // large answer comes through the page server) still answers. The script limit catches a hang.
    const port = Number(new URL(await driver.getCurrentUrl()).port);
    const release = holdIdle(port, 400);
    try {
      await new Promise((resolve) => setTimeout(resolve, 500));
      await driver.manage().setTimeouts({ script: 30000 });
      const answered = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         Promise.all([window.pywebview.api.get_foods(), fetch('/', { cache: 'no-store' })])
           .then(([foods, page]) => done(foods.length + ' ' + page.status), (e) => done(String(e)));`,
      );
      const [count, status] = answered.split(' ').map(Number);
      assert.ok(count > 100 && status === 200, `answered ${answered}`);
    } finally {
      release();
    }

    // The umask: the seeded Foods folder and its files, and a new food's file, are the user's alone;
    // a file the user gave other permissions keeps them at its next save.
    assert.equal(modeOf(foodsDir), 0o700);
    const seeded = fs.readdirSync(foodsDir).filter((n) => n.endsWith('.xml'));
    assert.ok(seeded.length > 100);
    assert.equal(modeOf(path.join(foodsDir, seeded[0])), 0o600);
    const id = await callApi(driver, 'save_food', { name_en: 'Aaa hardening', kcal: 10 }, '');
    const file = () => fs.readdirSync(foodsDir).find((n) => n.endsWith(`_${id}.xml`));
    assert.equal(modeOf(path.join(foodsDir, file())), 0o600);
    fs.chmodSync(path.join(foodsDir, file()), 0o640);
    assert.equal(await callApi(driver, 'save_food', { id, name_en: 'Aaa hardening', kcal: 11 }, id), id);
    assert.equal(modeOf(path.join(foodsDir, file())), 0o640);

    // A sync tool renames a new lock file over the held one: a second instance is still refused.
    const lock = path.join(appDir, `${programName}.lock`);
    fs.writeFileSync(path.join(appDir, '.lock.synced'), '');
    fs.renameSync(path.join(appDir, '.lock.synced'), lock);
    const csv = path.join(outDir, 'foods.csv');
    fs.writeFileSync(csv, 'name,kcal\nIntruder,1\n');
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.CORVANE_AUTOMATION;
    const second = spawn(path.join(appDir, programName), ['import-foods', csv], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    second.stderr.on('data', (chunk) => (stderr += chunk));
    const code = await withTimeout(new Promise((resolve) => second.on('exit', resolve)), 20000, 'import-foods');
    assert.equal(code, 1);
    assert.match(stderr, /in use by another running instance/);
    assert.ok(!fs.readdirSync(foodsDir).some((n) => n.startsWith('Intruder')));

    // Menu dates: out of range on save is refused; stored ones are listed under "No date", and the
    // planner shows this week without an error.
    assert.equal(await callApi(driver, 'save_menu', { name: 'Typo', date: '0050-06-15', meals: {}, foods: [] }, '', true), 'ERROR:invalid_date');
    await driver.findElement(By.id('homeTileWeek')).click();
    await driver.wait(async () => !(await driver.executeScript("return document.getElementById('weekPanel').hidden")), 5000);
    const undated = await driver.executeScript("return document.getElementById('weekUndatedList').innerText");
    assert.ok(undated.includes('Ancient') && undated.includes('Far future'), undated);
    const grid = await driver.executeScript("return document.getElementById('weekGrid').innerText");
    assert.ok(grid.includes('Now') && !grid.includes('Ancient'), grid);
    await driver.executeScript("window.CorvaneWeek.showWeekOf('9999-12-31'); window.CorvaneWeek.showWeekOf('0050-06-15');");
    await driver.findElement(By.id('btnWeekNext')).click();
    await driver.findElement(By.id('btnWeekToday')).click();
    assert.ok((await driver.executeScript("return document.getElementById('weekRange').textContent")).includes(String(today.getFullYear())));
    assert.deepEqual(await driver.executeScript('return window.__errors'), []);

    // Undo of a delete whose id another program wrote meanwhile: a copy with a new id, and the toast says so.
    await driver.findElement(By.id('btnBackHome')).click();
    await driver.findElement(By.id('homeTileFoods')).click();
    await driver.wait(
      () =>
        driver.executeScript(
          "const row = Array.from(document.querySelectorAll('#foodsTable tbody tr')).find((r) => r.cells[0] && r.cells[0].textContent.trim() === 'Aaa hardening'); if (!row || !row.getClientRects().length) return false; row.cells[0].click(); return !document.getElementById('btnDeleteFood').disabled;",
        ),
      5000,
      'the food row never showed',
    );
    await driver.findElement(By.id('btnDeleteFood')).click();
    await waitModal(driver, 'confirmModal');
    await driver.findElement(By.id('btnConfirmOk')).click();
    await waitToast(driver, s['toast.foodDeleted'], 'success');
    fs.writeFileSync(path.join(foodsDir, `Theirs_${id}.xml`), foodXml(id, { EN: 'Theirs' }));
    await waitModal(driver, 'confirmModal', false);
    await driver.findElement(By.css('#toastHost .app-toast-undo .app-toast-action')).click();
    await waitToast(driver, s['toast.foodRestoredAsCopy'], 'info');
    const foods = await callApi(driver, 'get_foods');
    const theirs = foods.find((f) => f.id === id);
    const copy = foods.find((f) => f.name_en === 'Aaa hardening');
    assert.equal(theirs.name_en, 'Theirs');
    assert.ok(copy && copy.id !== id, JSON.stringify(copy));

    // The print hook: a FIFO or a link as the target is refused at once; the window goes on.
    execFileSync('mkfifo', [pdf]);
    const fifo = await callApi(driver, 'print_page');
    assert.match(fifo, /^ERROR:.*FIFO/);
    fs.rmSync(pdf);
    const precious = path.join(outDir, 'precious.txt');
    fs.writeFileSync(precious, 'keep me');
    fs.symlinkSync(precious, pdf);
    assert.match(await callApi(driver, 'print_page'), /^ERROR:.*symbolic link/);
    assert.equal(fs.readFileSync(precious, 'utf8'), 'keep me');

    // The Foods folder moved away while the program runs: reported, and never made again (nor
    // seeded); moved back, the user's foods are there.
    const count = foods.length;
    // The notice as the user sees it: its text while it takes room on the page, else null.
    const notice = () =>
      driver.executeScript("const n = document.getElementById('folderGoneNotice'); return n.offsetHeight ? n.textContent : null;");
    assert.equal(await notice(), null, 'a notice with every folder in place');
    const refreshes = await driver.executeScript('return window.CorvaneDiskWatch.refreshes');
    fs.renameSync(foodsDir, path.join(appDir, 'Foods.away'));
    // The disk watch sees it and the page reloads (its lists come back empty); the log names the folder.
    await driver.wait(async () => (await driver.executeScript('return window.CorvaneDiskWatch.refreshes')) > refreshes, 10000);
    assert.ok(session.logLines().some((l) => l.startsWith('data folder: ') && l.includes(foodsDir)), session.logLines().join('\n'));
    // The page says so where the user sees it: a notice naming the folder and what to do.
    await driver.wait(async () => (await notice()) !== null, 10000);
    const said = await notice();
    assert.ok(said.includes(foodsDir) && /move it back/i.test(said) && /restart/i.test(said), said);
    const refused = await callApi(driver, 'save_food', { name_en: 'Lost', kcal: 1 }, '');
    assert.match(refused, /^ERROR:.*Foods is gone/);
    assert.equal(await callApi(driver, 'get_foods'), null);
    assert.ok(!fs.existsSync(foodsDir), 'Foods was made again');
    fs.renameSync(path.join(appDir, 'Foods.away'), foodsDir);
    assert.equal((await callApi(driver, 'get_foods')).length, count);
    // Back in place, the disk watch reloads the lists and the notice goes by itself.
    await driver.wait(async () => (await notice()) === null, 10000);
    assert.equal(await driver.executeScript('return window.CorvanePage.state.foods.length'), count);
    assert.ok(!(await toasts(driver)).some((t) => t.text.includes('Lost')));
  } finally {
    await session.end();
    fs.rmSync(outDir, { recursive: true, force: true });
  }
});
