// Printing a day and a week: CORVANE_PRINT_TO sends every print to one PDF file without the dialog;
// pdftotext reads it back and pdftoppm shows whether the paper is white in a dark look.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { By, callApi, foodXml, startPage, uiStrings, waitModal } from './page.mjs';

// Waits for the print to have written the file and the page to have removed its print section.
async function waitPrinted(driver, pdf) {
  await driver.wait(
    async () =>
      fs.existsSync(pdf) && fs.statSync(pdf).size > 0 && !(await driver.executeScript("return !!document.getElementById('corvanePrintArea')")),
    20000,
    'the print never wrote its PDF',
  );
}

// The text in reading order, each run of white space as one blank (narrow columns wrap names), and
// ligatures as their letters ("ﬁ" of "fibre").
const pdfText = (pdf) => execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).normalize('NFKC').replace(/\s+/g, ' ');
const pdfPages = (pdf) => Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);

// The share of near-white pixels of the first page, in grey at a low resolution.
function whiteShare(pdf) {
  const base = pdf.replace(/\.pdf$/, '');
  execFileSync('pdftoppm', ['-gray', '-r', '20', '-singlefile', pdf, base]);
  const data = fs.readFileSync(base + '.pgm');
  // P5 header: magic, width, height, maximum, each followed by one white-space byte.
  let at = 0;
  for (let fields = 0; fields < 4; fields++) {
    while (/\s/.test(String.fromCharCode(data[at]))) at++;
    while (!/\s/.test(String.fromCharCode(data[at]))) at++;
  }
  const pixels = data.subarray(at + 1);
  return pixels.filter((v) => v > 200).length / pixels.length;
}

// Calls window.CorvanePrint.<name>(...args) in the page and answers its result.
async function printCall(driver, name, ...args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.CorvanePrint[arguments[0]](...arguments[1]).then(done, (e) => done('REJECTED ' + e));`,
    name,
    args,
  );
}

test('a day and a week print to PDF: names, foods, totals and split on white paper in a dark look', async () => {
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-print-'));
  const pdf = path.join(outDir, 'printed.pdf');
  const session = await startPage({
    // A dark look: the paper must still be black on white.
    settings: { look_and_feel: 'vivaldi' },
    foods: {
      // A trace of salt: too small for its column's step.
      'Apple_1.xml': foodXml(1, { EN: 'Apple', DE: 'Apfel' }, { Kcal: 80, TotalCarbs: 20, Salt: 0.0003 }),
      'Bread_2.xml': foodXml(2, { EN: 'Rye bread', DE: 'Roggenbrot' }, { Kcal: 240, Proteins: 10, TotalCarbs: 50 }),
    },
    env: { CORVANE_PRINT_TO: pdf },
  });
  const { driver } = session;
  try {
    const s = await uiStrings(driver, 'en');
    const monday = { name: 'Client Monday', date: '2026-12-14', meals: { mtBreakfast: [{ food_id: '1', quantity: 150 }], mtLunch: [{ food_id: '2', quantity: 80 }] }, foods: [] };
    const wednesday = { name: 'Client Wednesday', date: '2026-12-16', meals: { mtLunch: [{ food_id: '2', quantity: 100 }] }, foods: [] };
    const nextWeek = { name: 'Next Monday', date: '2026-12-21', meals: { mtLunch: [{ food_id: '1', quantity: 100 }] }, foods: [] };
    for (const menu of [monday, wednesday, nextWeek]) assert.equal(await callApi(driver, 'save_menu', menu, '', true), menu.name);
    await driver.executeAsyncScript('window.CorvanePage.refreshData().then(arguments[arguments.length - 1])');

    // A day from the menus view: select the row, Print….
    await driver.findElement(By.id('homeTileMenus')).click();
    // Found and clicked in one step: a refresh may redraw the table between two driver calls.
    await driver.wait(
      () =>
        driver.executeScript(
          "const td = [...document.querySelectorAll('#menusTable td')].find((c) => c.textContent.trim() === 'Client Monday'); if (td) td.click(); return !!td;",
        ),
      5000,
      'the menu row never showed',
    );
    await driver.findElement(By.id('btnPrintMenu')).click();
    await waitPrinted(driver, pdf);
    const day = pdfText(pdf);
    for (const expected of ['Client Monday', 'Apple', 'Rye bread', s['print.dayTotal'], s['print.mealTotal']]) assert.ok(day.includes(expected), `${expected} missing in:\n${day}`);
    // 120 + 192 kcal; 8 g protein and 70 g carbohydrate: 32 and 280 kcal.
    assert.match(day, new RegExp(`${s['print.dayTotal']}[\\s\\S]*\\b312\\b`));
    assert.ok(day.includes('Energy split: protein 10%, carbohydrate 90%, fat 0%, fibre 0%'), day);
    // One number of decimals per column: the apple's 0.00045 g of salt is "< 0.01", never "0.00045".
    assert.ok(day.includes('< 0.01') && !day.includes('0.00045'), day);
    // The day against the targets, each in its direction: 312 kcal is far under 2,000 kcal ± 10 %.
    assert.ok(day.includes(s['print.dayAgainstTargets']) && day.includes('≈ 2,000 kcal') && day.includes(s['targets.flag.belowRange']), day);
    // Nothing of the screen comes along: no navigation, no buttons.
    assert.ok(!day.includes(s['menus.export']) && !day.includes(s['print.button']), day);
    // Near-white at 20 dpi: a dark page would be near 0; the day's tables and targets take their ink.
    const white = whiteShare(pdf);
    assert.ok(white > 0.8, `the paper is not white in a dark look (${white})`);

    // The editor prints what it shows, unsaved name included.
    fs.rmSync(pdf);
    await driver.findElement(By.id('btnEditMenu')).click();
    await waitModal(driver, 'menuModal');
    await driver.executeScript("document.getElementById('menuName').value = 'Client Monday, changed'");
    await driver.findElement(By.id('btnPrintMenuEditor')).click();
    await waitPrinted(driver, pdf);
    assert.ok(pdfText(pdf).includes('Client Monday, changed'));

    // The week from its Monday, one day per page: both dated menus, not the next week's.
    fs.rmSync(pdf);
    assert.equal(await printCall(driver, 'printWeek', '2026-12-14', 'pages'), true);
    await waitPrinted(driver, pdf);
    const pages = pdfText(pdf);
    assert.ok(pages.includes('Client Monday') && pages.includes('Client Wednesday') && !pages.includes('Next Monday'), pages);
    // Each day on its own page; the week's daily averages against the targets follow the last day.
    assert.equal(pdfPages(pdf), 2);
    assert.ok(pages.includes('The week against the targets: daily averages over 2 days with a menu'), pages);

    // The compact table: the week on one page.
    fs.rmSync(pdf);
    assert.equal(await printCall(driver, 'printWeek', '2026-12-14', 'table'), true);
    await waitPrinted(driver, pdf);
    const table = pdfText(pdf);
    assert.ok(table.includes('Client Monday') && table.includes('Client Wednesday') && table.includes(s['print.noMenu']), table);
    assert.equal(pdfPages(pdf), 1);
    // The week's daily averages against the targets: (312 + 240) kcal over 2 days.
    assert.ok(table.includes(s['print.col.average']) && table.includes('276 kcal'), table);
  } finally {
    await session.end();
    fs.rmSync(outDir, { recursive: true, force: true });
  }
});
