// The keyboard as a user meets it: the shortcut sheet, the shortcuts that open, edit and save, and
// where the focus goes after each dialog closes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { By, Key, foodCell, foodRows, foodXml, startPage, typeInto, uiStrings, waitModal, waitShown } from './page.mjs';

// The focused element as "id", or "<table id> tbody" for a table's body.
async function focused(driver) {
  return driver.executeScript(`const a = document.activeElement;
    if (!a || a === document.body) return 'body';
    if (a.tagName === 'TBODY') return a.closest('table').id + ' tbody';
    return a.id || a.tagName;`);
}

async function ctrl(driver, key) {
  await driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
}

async function press(driver, key) {
  await driver.actions().sendKeys(key).perform();
}

async function waitFocus(driver, id, what) {
  let seen = '';
  try {
    await driver.wait(async () => (seen = await focused(driver)) === id, 3000);
  } catch {
    throw new Error(`${what}: focus on ${seen}, not ${id}`);
  }
}

test('shortcut sheet, Ctrl+N/F2/Ctrl+S/Delete, Enter in the menu name, and the focus after every dialog', async () => {
  const session = await startPage({
    foods: {
      'F1.xml': foodXml('F1', { EN: 'Apple' }),
      'F2.xml': foodXml('F2', { EN: 'Bread' }),
    },
  });
  const { driver } = session;
  try {
    const en = await uiStrings(driver, 'en');

    // F1 from the Foods tile opens the sheet: every shortcut with its translated text; Escape
    // closes it and the tile has the keyboard again.
    await driver.executeScript("document.getElementById('homeTileFoods').focus()");
    await press(driver, Key.F1);
    await waitModal(driver, 'shortcutsModal');
    const sheet = JSON.parse(
      await driver.executeScript(`return JSON.stringify({
        title: document.getElementById('shortcutsModalTitle').textContent,
        rows: Array.from(document.querySelectorAll('#shortcutsTable tbody tr')).map((r) => [r.cells[0].textContent, r.cells[1].textContent]),
        ids: window.CorvaneShortcuts.SHORTCUTS.map((s) => s.text[0]) })`),
    );
    assert.equal(sheet.title, en['shortcuts.title']);
    assert.deepEqual(sheet.rows.map((r) => r[1]), sheet.ids.map((id) => en[id]));
    for (const keys of ['Ctrl+N', 'Ctrl+S', 'F2', 'Delete', 'Ctrl+F', 'Ctrl+Q', 'F1 Ctrl+?']) {
      assert.ok(sheet.rows.some((r) => r[0] === keys), `the sheet lists ${keys}: ${JSON.stringify(sheet.rows)}`);
    }
    await press(driver, Key.ESCAPE);
    await waitModal(driver, 'shortcutsModal', false);
    await waitFocus(driver, 'homeTileFoods', 'after the shortcut sheet');

    // Settings and About, opened from their buttons and closed with Escape, give the keyboard back.
    for (const [button, dialog] of [['btnSettings', 'settingsModal'], ['btnAbout', 'corvaneAboutModal']]) {
      await driver.findElement(By.id(button)).click();
      await waitModal(driver, dialog);
      await press(driver, Key.ESCAPE);
      await waitModal(driver, dialog, false);
      await waitFocus(driver, button, `after ${dialog}`);
    }

    // Escape from the foods workspace goes home onto the tile that opened it.
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    await waitFocus(driver, 'foodsTable tbody', 'in the foods view');
    // A focused list with nothing selected shows where the keyboard is.
    assert.equal(await driver.executeScript("return getComputedStyle(document.getElementById('foodsTableScroll')).outlineStyle"), 'solid');
    await press(driver, Key.ESCAPE);
    await waitShown(driver, 'homeView');
    await waitFocus(driver, 'homeTileFoods', 'after Escape back home');

    // Foods view: Ctrl+N opens a new food; Escape leaves it and the table has the keyboard.
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    await ctrl(driver, 'n');
    await waitModal(driver, 'foodModal');
    assert.equal(await driver.findElement(By.id('foodName')).getAttribute('value'), '');
    await press(driver, Key.ESCAPE);
    await waitModal(driver, 'foodModal', false);
    await waitFocus(driver, 'foodsTable tbody', 'after the food editor');

    // F2 edits the selected food; Ctrl+S saves the open editor.
    await (await foodCell(driver, 'Bread')).click();
    await press(driver, Key.F2);
    await waitModal(driver, 'foodModal');
    assert.equal(await driver.findElement(By.id('foodName')).getAttribute('value'), 'Bread');
    await typeInto(driver, 'foodName', 'Rye bread');
    await ctrl(driver, 's');
    await waitModal(driver, 'foodModal', false);
    await driver.wait(async () => (await foodRows(driver)).some((r) => r.name === 'Rye bread'), 5000, 'Ctrl+S did not save the food');

    // Delete from a toolbar button (not the table) asks about the selected food; Cancel keeps it
    // and the keyboard goes back to the button.
    await driver.executeScript("document.getElementById('btnEditFood').focus()");
    await press(driver, Key.DELETE);
    await waitModal(driver, 'confirmModal');
    await press(driver, Key.ESCAPE);
    await waitModal(driver, 'confirmModal', false);
    await waitFocus(driver, 'btnEditFood', 'after the delete question');
    assert.equal((await foodRows(driver)).length, 2);

    // Menus view: Ctrl+N opens a new menu. Escape with a changed name asks; the focused Cancel
    // looks like the default button and shows its ring; cancelling returns to the name field,
    // where Enter saves as in the food editor.
    await press(driver, Key.ESCAPE);
    await driver.findElement(By.id('homeTileMenus')).click();
    await waitShown(driver, 'menusPanel');
    await ctrl(driver, 'n');
    await waitModal(driver, 'menuModal');
    await driver.executeScript("document.getElementById('menuEditorSplitbar').focus()");
    assert.equal(await driver.executeScript("return getComputedStyle(document.getElementById('menuEditorSplitbar')).outlineStyle"), 'solid');
    await typeInto(driver, 'menuName', 'Quiet day');
    await driver.findElement(By.id('menuName')).click();
    await press(driver, Key.ESCAPE);
    await waitModal(driver, 'confirmModal');
    await waitFocus(driver, 'btnConfirmCancel', 'in the discard question');
    const cancel = JSON.parse(
      await driver.executeScript(`const b = document.getElementById('btnConfirmCancel');
        return JSON.stringify({ primary: b.classList.contains('btn-primary'), ring: getComputedStyle(b).boxShadow,
          okPrimary: document.getElementById('btnConfirmOk').classList.contains('btn-danger') })`),
    );
    assert.equal(cancel.primary, true);
    assert.equal(cancel.okPrimary, false);
    assert.notEqual(cancel.ring, 'none');
    await press(driver, Key.ENTER);
    await waitModal(driver, 'confirmModal', false);
    await waitFocus(driver, 'menuName', 'after cancelling the discard question');
    await press(driver, Key.ENTER);
    await waitModal(driver, 'menuModal', false);
    await driver.wait(
      () => driver.executeScript("return Array.from(document.querySelectorAll('#menusTable td.name')).some((c) => c.textContent === 'Quiet day')"),
      5000,
      'Enter in the menu name did not save the menu',
    );
  } finally {
    await session.end();
  }
});
