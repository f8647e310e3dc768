// The first-run language prompt and the settings dialog, driven as a user does.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { makeAppDir, startSession, waitForLog, waitForReady } from './harness.mjs';
import { By, Key, callApi, dragOnto, foodRows, readSettings, startPage, text, uiStrings, waitModal, waitToast } from './page.mjs';

async function listCodes(driver, id) {
  return JSON.parse(
    await driver.executeScript(
      `return JSON.stringify(Array.from(document.querySelectorAll('#' + arguments[0] + ' .nation-item')).map((i) => i.dataset.code));`,
      id,
    ),
  );
}

async function item(driver, list, code) {
  return driver.findElement(By.css(`#${list} .nation-item[data-code="${code}"]`));
}

test('first run: the prompt lists every language, Continue with German turns the page German, and it never comes back', async () => {
  const appDir = makeAppDir();
  let session = await startSession({ appDir, keepAppDir: true });
  try {
    let { driver } = session;
    await driver.wait(
      () => driver.executeScript("return document.getElementById('languagePromptModal').classList.contains('show')"),
      20000,
      'the language prompt never showed',
    );
    // The window is revealed with the prompt (the page the user must see), by the page's app_ready,
    // well before the 12-second timer; the page's lists wait for the answer.
    await waitForLog(session, 'revealUI done', 8000);
    const log = session.logLines();
    assert.ok(log.indexOf('AppReady') >= 0 && log.indexOf('AppReady') < log.indexOf('revealUI begin'), log.join('\n'));
    // (The timer still logs "reveal timeout" 12 s after the start, finding the reveal done.)
    const timeout = log.indexOf('reveal timeout');
    assert.ok(timeout < 0 || timeout > log.indexOf('revealUI done'), log.join('\n'));
    assert.equal(await driver.executeScript("return document.getElementById('languagePromptModal').classList.contains('show')"), true);
    assert.equal(await driver.executeScript('return document.body.dataset.ready || ""'), '');
    const lines = await callApi(driver, 'get_language_prompt_lines');
    const shown = JSON.parse(
      await driver.executeScript(
        `return JSON.stringify(Array.from(document.querySelectorAll('#languagePromptMultilingual li'))
           .map((li) => ({ lang: li.lang, text: li.querySelector('.language-prompt-text').textContent })));`,
      ),
    );
    assert.deepEqual(shown, lines.map((l) => ({ lang: l.code, text: l.text })));
    // Escape does not dismiss it.
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.equal(await driver.executeScript("return document.getElementById('languagePromptModal').classList.contains('show')"), true);

    const de = await uiStrings(driver, 'de');
    await driver.findElement(By.css('#languagePromptSelect option[value="de"]')).click();
    await driver.wait(async () => (await text(driver, 'btnLanguagePromptContinue')) === de['languagePrompt.continue'], 5000);
    await driver.findElement(By.id('btnLanguagePromptContinue')).click();
    await waitReadyAfterPrompt(driver);
    assert.equal(await text(driver, 'homeTitle'), de['home.title']);
    assert.equal(await driver.executeScript('return document.documentElement.lang'), 'de');
    // The keyboard lands on the home view, not on the page body.
    await driver.wait(() => driver.executeScript("return document.activeElement.id === 'homeTileFoods'"), 3000, 'focus after the prompt');
    const stored = readSettings(appDir);
    assert.equal(stored.display_language, 'de');
    assert.equal(stored.language_prompt_done, true);

    await session.end();
    session = await startSession({ appDir, keepAppDir: true });
    driver = session.driver;
    await waitForReady(driver);
    assert.equal(await driver.executeScript("return document.getElementById('languagePromptModal').classList.contains('show')"), false);
    assert.equal(await text(driver, 'homeTitle'), de['home.title']);
  } finally {
    await session.end();
    fs.rmSync(appDir, { recursive: true, force: true });
  }
});

async function waitReadyAfterPrompt(driver) {
  await waitForReady(driver);
  await waitModal(driver, 'languagePromptModal', false);
}

test('settings: search, add all of a search, multi-select drag, refusing no nation, language preview undone by cancel, saved language renames foods', async () => {
  const session = await startPage();
  const { driver } = session;
  try {
    const en = await uiStrings(driver, 'en');
    const de = await uiStrings(driver, 'de');
    const nations = await callApi(driver, 'get_nations');
    await driver.findElement(By.id('btnSettings')).click();
    await waitModal(driver, 'settingsModal');
    assert.deepEqual(await listCodes(driver, 'settingsNationsSelected'), ['380']);

    // A search for "38" lists the nations whose code or name holds those digits.
    await driver.findElement(By.id('settingsNationSearch')).sendKeys('38');
    const found = await listCodes(driver, 'settingsNationsAvailable');
    assert.ok(found.length > 0);
    assert.ok(found.every((c) => c.includes('38')), JSON.stringify(found));
    assert.ok(!found.includes('380'), 'a chosen nation is not offered again');
    // >> adds only what the search shows.
    await driver.findElement(By.id('btnNationAddAll')).click();
    const chosen = await listCodes(driver, 'settingsNationsSelected');
    assert.deepEqual([...chosen].sort(), ['380', ...found].sort());

    // Three items chosen with Ctrl+click; dragging one of them moves all three back.
    const three = chosen.slice(0, 3);
    for (const code of three) {
      await driver.actions().keyDown(Key.CONTROL).click(await item(driver, 'settingsNationsSelected', code)).keyUp(Key.CONTROL).perform();
    }
    await dragOnto(driver, `#settingsNationsSelected .nation-item[data-code="${three[1]}"]`, '#settingsNationsAvailable');
    assert.deepEqual(await listCodes(driver, 'settingsNationsSelected'), chosen.filter((c) => !three.includes(c)));

    // With no nation left, saving is refused on the page.
    await driver.findElement(By.id('btnNationRemoveAll')).click();
    assert.deepEqual(await listCodes(driver, 'settingsNationsSelected'), []);
    await driver.findElement(By.id('btnSaveSettings')).click();
    await waitToast(driver, en['toast.selectNation'], 'error');
    assert.equal(await driver.executeScript("return document.getElementById('settingsModal').classList.contains('show')"), true);

    // Choosing German previews the dialog in German; cancel puts English back everywhere.
    await driver.findElement(By.css('#settingsDisplayLanguage option[value="de"]')).click();
    await driver.wait(async () => (await text(driver, 'settingsModalTitle')) === de['settings.title'], 5000, 'no German preview');
    assert.equal(await text(driver, 'homeTitle'), en['home.title'], 'the page behind keeps its language');
    await driver.findElement(By.css('#settingsModal .modal-footer [data-bs-dismiss="modal"]')).click();
    await waitModal(driver, 'settingsModal', false);
    await driver.wait(async () => (await text(driver, 'settingsModalTitle')) === en['settings.title'], 5000, 'the preview stayed');
    assert.equal(readSettings(session.appDir).display_language, 'en');

    // Saved in German with Italy and Japan: food names and the catalogue follow.
    await driver.findElement(By.id('homeTileSetup')).click();
    await waitModal(driver, 'settingsModal');
    await driver.findElement(By.id('settingsNationSearch')).sendKeys('392');
    await driver.actions().doubleClick(await item(driver, 'settingsNationsAvailable', '392')).perform();
    await driver.findElement(By.css('#settingsDisplayLanguage option[value="de"]')).click();
    await driver.wait(async () => (await text(driver, 'settingsModalTitle')) === de['settings.title'], 5000, 'no German preview again');
    await driver.findElement(By.id('btnSaveSettings')).click();
    await waitToast(driver, de['toast.settingsSaved'], 'success');
    await waitModal(driver, 'settingsModal', false);
    const stored = readSettings(session.appDir);
    assert.equal(stored.display_language, 'de');
    assert.deepEqual([...stored.working_nation_codes].sort(), ['380', '392']);
    await driver.findElement(By.id('homeTileFoods')).click();
    const names = (await foodRows(driver)).map((r) => r.name);
    assert.ok(names.includes('Apfel'), 'German food names');
    assert.ok(names.includes('Natto'), 'a Japanese food is listed now');
    assert.equal(await text(driver, 'workspaceTitle'), de['foods.title']);
  } finally {
    await session.end();
  }
});

test('settings with 5,000 nations: the lists draw what is in view, and keys, moves and save reach every nation', async () => {
  const appDir = makeAppDir();
  const nations = [{ code: '380', alpha2: 'IT', name: 'Italy' }];
  for (let i = 0; i < 4999; i++) nations.push({ code: String(1000 + i), alpha2: '', name: `Nation ${String(i).padStart(4, '0')}` });
  fs.writeFileSync(`${appDir}/Nations.json`, JSON.stringify(nations));
  fs.writeFileSync(
    `${appDir}/CorvaneMealPlanner.settings.json`,
    JSON.stringify({ display_language: 'en', language_prompt_done: true, working_nation_codes: ['380'] }),
  );
  const run = await startPage({ appDir });
  const { driver } = run;
  try {
    await driver.findElement(By.id('btnSettings')).click();
    await waitModal(driver, 'settingsModal');
    const drawn = await listCodes(driver, 'settingsNationsAvailable');
    assert.ok(drawn.length > 5 && drawn.length < 200, `drawn ${drawn.length} of 4999`);
    assert.equal(drawn[0], '1000');

    // End reaches the last nation (drawn and named as the active item); Enter moves it across.
    const list = await driver.findElement(By.id('settingsNationsAvailable'));
    await list.click();
    await list.sendKeys(Key.END);
    assert.equal(await list.getAttribute('aria-activedescendant'), 'settingsNationsAvailable_5998');
    await list.sendKeys(Key.ENTER);
    assert.deepEqual(await listCodes(driver, 'settingsNationsSelected'), ['380', '5998']);

    // A search narrows the whole catalogue, not only what was drawn; >> then takes all of it.
    await driver.findElement(By.id('settingsNationSearch')).sendKeys('Nation 49');
    assert.equal((await listCodes(driver, 'settingsNationsAvailable')).length, 98); // 4900..4997: 4998 is chosen
    await driver.findElement(By.id('settingsNationSearch')).sendKeys(Key.BACK_SPACE.repeat('Nation 49'.length));
    assert.ok((await listCodes(driver, 'settingsNationsAvailable')).length > 0);
    await driver.findElement(By.id('btnNationAddAll')).click();
    assert.deepEqual(await listCodes(driver, 'settingsNationsAvailable'), []);
    assert.ok((await listCodes(driver, 'settingsNationsSelected')).length < 200, 'the chosen list is drawn windowed too');
    await driver.findElement(By.id('btnSaveSettings')).click();
    await waitModal(driver, 'settingsModal', false);
    assert.equal(readSettings(appDir).working_nation_codes.length, 5000);
  } finally {
    await run.end();
  }
});
