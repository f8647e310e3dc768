// Helpers for the page tests: start the program on a prepared data folder, and look at the page
// as a user does (what is shown, which dialog is open, which toasts stand).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { By, Key } from 'selenium-webdriver';
import { createRequire } from 'node:module';
import { makeAppDir, programName, startSession, waitForReady } from './harness.mjs';

const Numbers = createRequire(import.meta.url)('../../ui/js/numbers.js');

export { By, Key };

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const shotDir = process.env.CORVANE_SHOT_DIR || '';

// A screenshot of the whole screen when CORVANE_SHOT_DIR names a folder (for looking at, not compared).
export async function shot(name) {
  if (!shotDir) return;
  await new Promise((resolve) => setTimeout(resolve, 500)); // the X server shows the frame a moment later
  execFileSync(path.join(root, 'build', 'tools', 'corvane_x_screenshot'), [path.join(shotDir, name)]);
}

// Starts the program with a settings file (the first-run language prompt done unless said) and,
// when given, food and menu files written into Foods and Menus folders of its own (then no
// templates are seeded there); `env` adds variables to the program's environment.
export async function startPage({ settings = {}, foods = null, menus = null, appDir = null, env = {} } = {}) {
  const dir = appDir || makeAppDir();
  if (!appDir) {
    const stored = { display_language: 'en', language_prompt_done: true, ...settings };
    fs.writeFileSync(path.join(dir, `${programName}.settings.json`), JSON.stringify(stored));
    for (const [folder, files] of [['Foods', foods], ['Menus', menus]]) {
      if (!files) continue;
      fs.mkdirSync(path.join(dir, folder));
      for (const [name, xml] of Object.entries(files)) fs.writeFileSync(path.join(dir, folder, name), xml);
    }
  }
  // Deletes go to a trash of the session's own (the desktop's trash lives in XDG_DATA_HOME).
  const session = await startSession({ appDir: dir, keepAppDir: true, env: { XDG_DATA_HOME: path.join(dir, 'xdg-data'), ...env } });
  const end = session.end.bind(session);
  session.end = async ({ keep = false } = {}) => {
    await end();
    if (!keep) fs.rmSync(dir, { recursive: true, force: true });
  };
  await waitForReady(session.driver);
  return session;
}

// A food file with the given names (Name.EN, Name.DE, ...) and values.
export function foodXml(id, names, values = {}) {
  const lines = ['<?xml version="1.0" encoding="utf-8"?>', '<Food>', `  <Id>${id}</Id>`];
  for (const [lang, name] of Object.entries(names)) lines.push(`  <Name.${lang}>${name}</Name.${lang}>`);
  for (const [tag, value] of Object.entries({ Kcal: 100, DefaultQuantity: 100, ...values })) {
    lines.push(`  <${tag}>${value}</${tag}>`);
  }
  lines.push('</Food>', '');
  return lines.join('\n');
}

// The string table the page shows, in the given language.
export async function uiStrings(driver, language) {
  const json = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.pywebview.api.get_ui_strings(arguments[0], 'en').then((s) => done(JSON.stringify(s)), (e) => done('{}'));`,
    language,
  );
  return JSON.parse(json);
}

// A string table text with its placeholders filled as the page does; a text with plural blocks
// ("{count, plural, one {...} other {...}}") through the page's own rules, in `locale`.
export function fill(template, values, locale = 'en') {
  if (/\{\s*\w+\s*,\s*plural\s*,/.test(template)) return Numbers.formatMessage(template, values, locale);
  return Object.entries(values).reduce((s, [k, v]) => s.split(`{${k}}`).join(String(v)), template);
}

export async function isShown(driver, id) {
  return driver.executeScript(
    `const el = document.getElementById(arguments[0]);
     if (!el || el.closest('[hidden]')) return false;
     const r = el.getBoundingClientRect();
     return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';`,
    id,
  );
}

export async function waitShown(driver, id, shown = true, ms = 5000) {
  await driver.wait(async () => (await isShown(driver, id)) === shown, ms, `${id} ${shown ? 'never shown' : 'still shown'}`);
}

// A dialog is open once Bootstrap marks it shown and modal.
export async function modalOpen(driver, id) {
  return driver.executeScript(
    `const el = document.getElementById(arguments[0]);
     return el.classList.contains('show') && el.getAttribute('aria-modal') === 'true';`,
    id,
  );
}

// Double-clicks the cell of `table` whose text is `cellText` and waits for dialog `modalId`. The page
// may redraw the table between finding the cell and the second click (a refresh after a change on
// disk); then the double click is tried again on the redrawn row, up to three times.
export async function doubleClickOpens(driver, table, cellText, modalId) {
  for (let attempt = 1; ; attempt++) {
    try {
      const cell = await driver.findElement(By.xpath(`//table[@id='${table}']//td[normalize-space()='${cellText}']`));
      await driver.actions().doubleClick(cell).perform();
      await waitModal(driver, modalId, true, 2000);
      return;
    } catch (err) {
      if (attempt === 3) throw err;
    }
  }
}

// Clicks the element `css` finds, finding it again when the page redrew it between the find and the
// click (a list the disk watch's refresh draws again, say).
export async function clickSteady(driver, css, ms = 5000) {
  await driver.wait(async () => {
    try {
      await driver.findElement(By.css(css)).click();
      return true;
    } catch (err) {
      if (err.name === 'StaleElementReferenceError') return false;
      throw err;
    }
  }, ms, `${css} never took the click`);
}

export async function waitModal(driver, id, open = true, ms = 5000) {
  try {
    await driver.wait(async () => (await modalOpen(driver, id)) === open, ms);
  } catch {
    const seen = await driver.executeScript(
      `return JSON.stringify({ shown: Array.from(document.querySelectorAll('.modal.show')).map((m) => m.id),
         focus: document.activeElement && (document.activeElement.id || document.activeElement.tagName) });`,
    );
    throw new Error(`${id} ${open ? 'never opened' : 'never closed'}: ${seen}`);
  }
}

export async function toasts(driver) {
  return JSON.parse(
    await driver.executeScript(
      `return JSON.stringify(Array.from(document.querySelectorAll('#toastHost .app-toast'))
         .map((t) => ({ text: (t.querySelector('.app-toast-text') || t).textContent,
                        kind: t.className.replace(/.*app-toast-/, ''),
                        action: t.querySelector('.app-toast-action') ? t.querySelector('.app-toast-action').textContent : '' })));`,
    ),
  );
}

export async function waitToast(driver, text, kind, ms = 5000) {
  let seen = [];
  try {
    await driver.wait(async () => {
      seen = await toasts(driver);
      return seen.some((t) => t.text === text && (!kind || t.kind === kind));
    }, ms);
  } catch {
    throw new Error(`no ${kind || ''} toast ${JSON.stringify(text)}; shown: ${JSON.stringify(seen)}`);
  }
}

export async function text(driver, id) {
  return driver.executeScript('return document.getElementById(arguments[0]).textContent', id);
}

// Replaces a field's text as a user does: click, select all, type, Tab.
export async function typeInto(driver, id, value) {
  const field = await driver.findElement(By.id(id));
  await field.click();
  await driver.executeScript('document.getElementById(arguments[0]).select()', id);
  await field.sendKeys(value === '' ? Key.BACK_SPACE : value, Key.TAB);
}

export async function pressKey(driver, key) {
  await driver.actions().sendKeys(key).perform();
}

// The names shown in the foods table, in order.
export async function foodRows(driver) {
  return JSON.parse(
    await driver.executeScript(
      `return JSON.stringify(Array.from(document.querySelectorAll('#foodsTable tbody tr[data-index]'))
         .map((r) => ({ name: r.cells[0].textContent, nations: r.cells[2].textContent, selected: r.classList.contains('selected') })));`,
    ),
  );
}

// The first cell of the foods-table row that shows `name`.
export async function foodCell(driver, name) {
  const cell = await driver.executeScript(
    `const row = Array.from(document.querySelectorAll('#foodsTable tbody tr[data-index]')).find((r) => r.cells[0].textContent === arguments[0]);
     return row ? row.cells[0] : null;`,
    name,
  );
  if (!cell) throw new Error(`no row ${JSON.stringify(name)}`);
  return cell;
}

export async function callApi(driver, name, ...args) {
  const json = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.pywebview.api[arguments[0]](...arguments[1]).then((r) => done(JSON.stringify(r)), (e) => done(JSON.stringify('REJECTED ' + e)));`,
    name,
    args,
  );
  return JSON.parse(json);
}

export function readSettings(appDir) {
  return JSON.parse(fs.readFileSync(path.join(appDir, `${programName}.settings.json`), 'utf8'));
}

// Drags `from` onto `to` (elements, or CSS selectors) by dispatching the page's own drag events
// with one DataTransfer, as the engine does for a real drag: WebDriver pointer actions make none.
export async function dragOnto(driver, from, to) {
  const ok = await driver.executeScript(
    `const pick = (x) => (typeof x === 'string' ? document.querySelector(x) : x);
     const [from, to] = [pick(arguments[0]), pick(arguments[1])];
     if (!from || !to) return false;
     const dataTransfer = new DataTransfer();
     const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer }));
     fire(from, 'dragstart');
     fire(to, 'dragenter');
     fire(to, 'dragover');
     fire(to, 'drop');
     fire(from, 'dragend');
     return true;`,
    from,
    to,
  );
  if (!ok) throw new Error(`cannot drag ${from} onto ${to}`);
}

// Drags the food-list row that shows `name` onto the shown meal pane (or onto another target given
// by a CSS selector).
export async function dragFood(driver, name, target = '.meal-pane.active .meal-drop-zone') {
  const row = await driver.executeScript(
    "return Array.from(document.querySelectorAll('#menuFoodList tr')).find((r) => r.cells[0].textContent === arguments[0]) || null;",
    name,
  );
  if (!row) throw new Error(`no food row ${JSON.stringify(name)}`);
  await dragOnto(driver, row, target);
}

// The item rows of a meal pane: name, quantity and the eight value cells.
export async function mealRows(driver, meal) {
  return JSON.parse(
    await driver.executeScript(
      `const pane = document.getElementById('meal-pane-' + arguments[0]);
       const rows = Array.from(pane.querySelectorAll('tbody tr[data-meal]')).map((r) => ({
         name: r.cells[0].textContent, qty: r.querySelector('input').value,
         values: Array.from(r.cells).slice(2, 10).map((c) => c.textContent) }));
       const foot = pane.querySelector('tfoot tr');
       return JSON.stringify({ rows, total: foot ? Array.from(foot.cells).slice(2, 10).map((c) => c.textContent) : null });`,
      meal,
    ),
  );
}

// Counts the calls the page makes to a native operation from now on (window.__calls[name]).
export async function countCalls(driver, name) {
  await driver.executeScript(
    `const api = window.pywebview.api; const name = arguments[0];
     window.__calls = window.__calls || {}; window.__calls[name] = 0;
     if (!api['__orig_' + name]) { api['__orig_' + name] = api[name];
       api[name] = (...args) => { window.__calls[name] += 1; return api['__orig_' + name](...args); }; }`,
    name,
  );
}

export async function calls(driver, name) {
  return driver.executeScript('return (window.__calls || {})[arguments[0]] || 0', name);
}

// What the system clipboard holds, pasted with Ctrl+V into a scratch text area of the page.
export async function pasteClipboard(driver) {
  await driver.executeScript(
    `const area = document.createElement('textarea'); area.id = '__paste';
     area.style.position = 'fixed'; area.style.top = '0'; area.style.left = '0'; area.style.zIndex = 99999;
     (document.querySelector('.modal.show .modal-content') || document.body).appendChild(area); area.focus();`,
  );
  await driver.actions().keyDown(Key.CONTROL).sendKeys('v').keyUp(Key.CONTROL).perform();
  return driver.executeScript(
    `const area = document.getElementById('__paste'); const value = area.value; area.remove(); return value;`,
  );
}
