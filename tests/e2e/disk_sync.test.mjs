// Changes on disk while the program runs: another program's files appear in the page without a
// click, a save over a file changed since the editor opened it asks (and each answer does what it
// says), and a storm of renames reloads the page only a few times.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { By, Key, fill, foodCell, foodRows, foodXml, isShown, pressKey, shot, startPage, typeInto, uiStrings, waitModal, waitShown, waitToast } from './page.mjs';

// Writes a file the way a sync tool or an editor does: a temporary file renamed over the target.
function writeLikeAnotherProgram(file, content) {
  const tmp = path.join(os.tmpdir(), `corvane-other-${process.pid}-${path.basename(file)}`);
  fs.writeFileSync(tmp, content);
  fs.copyFileSync(tmp, file + '.incoming');
  fs.renameSync(file + '.incoming', file);
  fs.rmSync(tmp);
}

const kcalOf = (file) => Number(/<Kcal>([^<]*)<\/Kcal>/.exec(fs.readFileSync(file, 'utf8'))[1]);

async function refreshes(driver) {
  return driver.executeScript('return window.CorvaneDiskWatch.refreshes');
}

async function openApple(driver) {
  // The table redraws when the lists reload (the watch may be reloading them): find the row again.
  await driver.wait(async () => {
    try {
      await (await foodCell(driver, 'Apple')).click();
      return true;
    } catch (err) {
      if (err.name === 'StaleElementReferenceError') return false;
      throw err;
    }
  }, 5000);
  await pressKey(driver, Key.ENTER);
  await waitModal(driver, 'foodModal');
}

// Edits Apple's kcal, lets another program rewrite (or delete) its file, presses OK and answers
// the conflict dialog with `choice` (the id of its button).
async function conflictRound(driver, foods, { mine, theirs, choice, screenshot }) {
  const apple = path.join(foods, 'Apple_1.xml');
  await openApple(driver);
  await typeInto(driver, 'foodKcal', String(mine));
  if (theirs === null) fs.rmSync(apple);
  else writeLikeAnotherProgram(apple, foodXml(1, { EN: 'Apple' }, { Kcal: theirs }));
  // The open editor learns of it without a click.
  await waitShown(driver, 'foodDiskBar');
  if (screenshot) await shot(`${screenshot}-bar.png`);
  await driver.findElement(By.id('btnOkFood')).click();
  await waitModal(driver, 'conflictModal');
  const rows = JSON.parse(await driver.executeScript(
    `return JSON.stringify(Array.from(document.querySelectorAll('#conflictTable tbody tr')).map((r) => r.innerText))`));
  if (theirs !== null) assert.ok(rows.some((r) => r.includes(String(theirs)) && r.includes(String(mine))), JSON.stringify(rows));
  if (screenshot) await shot(`${screenshot}-dialog.png`);
  // From here on the only change on disk is the program's own save: it reloads, but says nothing.
  const before = await refreshes(driver);
  await driver.executeScript(
    `window.__toasts = []; const show = window.CorvanePage.toast;
     window.CorvanePage.toast = (m, ...rest) => { window.__toasts.push(String(m)); return show(m, ...rest); };`,
  );
  await driver.findElement(By.id(choice)).click();
  await waitModal(driver, 'conflictModal', false);
  if (choice === 'conflictMine') {
    await driver.wait(async () => (await refreshes(driver)) > before, 5000, 'the own save was never seen on disk');
    const said = await driver.executeScript('return window.__toasts.join(" | ")');
    assert.ok(!said.includes('changed on disk'), said);
  }
}

test('files changed on disk: the page follows, a conflicting save asks, a rename storm reloads a few times', async () => {
  const session = await startPage({ foods: { 'Apple_1.xml': foodXml(1, { EN: 'Apple' }, { Kcal: 52 }) } });
  const { driver, appDir } = session;
  const foods = path.join(appDir, 'Foods');
  const apple = path.join(foods, 'Apple_1.xml');
  try {
    const s = await uiStrings(driver, 'en');
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');

    // A file written by another program appears, with a toast, and no click.
    writeLikeAnotherProgram(path.join(foods, 'Pear_2.xml'), foodXml(2, { EN: 'Pear' }));
    await driver.wait(async () => (await foodRows(driver)).some((r) => r.name === 'Pear'), 5000, 'Pear never listed');
    await waitToast(driver, fill(s['disk.foodsChanged'], { n: 1 }), 'info');

    await driver.executeScript("window.CorvaneApp.applyLookAndFeel('vivaldi-light')");
    // Take theirs: the editor shows the disk's version and nothing is written.
    await conflictRound(driver, foods, { mine: 111, theirs: 300, choice: 'conflictTheirs', screenshot: 'light' });
    assert.equal(await driver.findElement(By.id('foodKcal')).getAttribute('value'), '300');
    assert.equal(await isShown(driver, 'foodDiskBar'), false);
    assert.equal(kcalOf(apple), 300);
    await pressKey(driver, Key.ESCAPE);
    await waitModal(driver, 'foodModal', false);

    // Keep mine: the editor's value replaces the disk's.
    await conflictRound(driver, foods, { mine: 222, theirs: 400, choice: 'conflictMine' });
    await waitModal(driver, 'foodModal', false);
    assert.equal(kcalOf(apple), 222);

    // Save mine as a copy: the disk's file stays, a new food holds the editor's values.
    await driver.executeScript("window.CorvaneApp.applyLookAndFeel('vivaldi')");
    await conflictRound(driver, foods, { mine: 333, theirs: 500, choice: 'conflictCopy', screenshot: 'dark' });
    await waitModal(driver, 'foodModal', false);
    assert.equal(kcalOf(apple), 500);
    const copy = fs.readdirSync(foods).find((f) => f.startsWith('Apple') && f !== 'Apple_1.xml');
    assert.ok(copy, fs.readdirSync(foods).join(', '));
    assert.equal(kcalOf(path.join(foods, copy)), 333);

    // Deleted meanwhile: keeping mine saves it again.
    await conflictRound(driver, foods, { mine: 444, theirs: null, choice: 'conflictMine' });
    await waitModal(driver, 'foodModal', false);
    assert.equal(kcalOf(apple), 444);

    // 1,000 files renamed into the folder as fast as possible: a few reloads, not a thousand.
    const staging = path.join(appDir, 'Incoming');
    fs.mkdirSync(staging);
    for (let i = 0; i < 1000; i++) fs.writeFileSync(path.join(staging, `Bulk${i}_${1000 + i}.xml`), foodXml(1000 + i, { EN: `Bulk ${i}` }));
    const before = await refreshes(driver);
    for (let i = 0; i < 1000; i++) fs.renameSync(path.join(staging, `Bulk${i}_${1000 + i}.xml`), path.join(foods, `Bulk${i}_${1000 + i}.xml`));
    await driver.wait(async () => (await driver.executeScript('return window.CorvanePage.state.foods.length')) === 1003, 10000, 'the storm never arrived');
    await waitToast(driver, fill(s['disk.foodsChanged'], { n: 1000 }), 'info').catch(() => {});
    // The page answers at once during and after the storm.
    assert.equal(await driver.executeScript('return 1 + 1'), 2);
    const storm = (await refreshes(driver)) - before;
    assert.ok(storm >= 1 && storm <= 3, `${storm} reloads for 1,000 renames`);

    // The folder replaced (as sync tools do) keeps being watched.
    fs.renameSync(foods, foods + '.old');
    fs.mkdirSync(foods);
    writeLikeAnotherProgram(path.join(foods, 'Kiwi_7.xml'), foodXml(7, { EN: 'Kiwi' }));
    await driver.wait(
      async () => driver.executeScript("return window.CorvanePage.state.foods.some((f) => f.display_name === 'Kiwi')"),
      8000,
      'Kiwi never listed',
    );
  } finally {
    await session.end();
  }
});
