// Starts an installed program through WebKitWebDriver, as a first-time user would, and checks that
// its page comes up: the first-run language prompt, then the home view counting the sample foods
// and menus, the settings saved into the user's data folder, and a window whose class is the one
// the launcher entry names. Needs a display (run it under xvfb-run).
//
//   node installed_page.mjs --binary PATH --data-dir DIR --wm-class CLASS --foods N --menus N
//                           [--screenshot FILE]
//
// --foods and --menus are the numbers of food and menu files that prepare-data left in DIR.
//
// --screenshot also saves a picture of the home view (the one the AppStream metainfo shows).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { By } from 'selenium-webdriver';
import { startSession, waitForReady } from '../e2e/harness.mjs';

const { values: opts } = parseArgs({
  options: {
    binary: { type: 'string' },
    'data-dir': { type: 'string' },
    'wm-class': { type: 'string' },
    foods: { type: 'string' },
    menus: { type: 'string' },
    screenshot: { type: 'string' },
  },
});
for (const name of ['binary', 'data-dir', 'wm-class', 'foods', 'menus']) {
  if (!opts[name]) throw new Error(`--${name} is required`);
}

const shown = (driver, id) =>
  driver.executeScript(`return document.getElementById('${id}').classList.contains('show')`);

const session = await startSession({ binary: opts.binary });
try {
  const { driver } = session;
  await driver.wait(() => shown(driver, 'languagePromptModal'), 30000, 'the first-run language prompt never showed');
  await driver.findElement(By.css('#languagePromptSelect option[value="en"]')).click();
  await driver.findElement(By.id('btnLanguagePromptContinue')).click();
  await waitForReady(driver);
  await driver.wait(async () => !(await shown(driver, 'languagePromptModal')), 5000, 'the prompt stayed open');

  assert.equal(await driver.executeScript("return getComputedStyle(document.getElementById('homeView')).display !== 'none'"), true);
  // The tiles count what the data folder holds ("172 foods · ...", "5 menus · ..."): every menu, and
  // the foods of the working nations (and those without nations), so some of the food files.
  const counted = {};
  for (const [what, id] of [['foods', 'homeFoodsMeta'], ['menus', 'homeMenusMeta']]) {
    counted[what] = await driver.findElement(By.id(id)).getText();
    counted[`${what}Number`] = Number(counted[what].match(/^\d+/)?.[0]);
  }
  assert.equal(counted.menusNumber, Number(opts.menus), `the menus tile says ${JSON.stringify(counted.menus)}`);
  assert.ok(
    counted.foodsNumber > 0 && counted.foodsNumber <= Number(opts.foods),
    `the foods tile says ${JSON.stringify(counted.foods)} of ${opts.foods} food files`,
  );

  const settingsFile = path.join(opts['data-dir'], 'CorvaneMealPlanner.settings.json');
  const settings = JSON.parse(fs.readFileSync(settingsFile, 'utf8'));
  assert.equal(settings.language_prompt_done, true);
  assert.equal(settings.display_language, 'en');

  const title = await driver.getTitle();
  const windows = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Corvane Meal Planner v'], {
    encoding: 'utf8',
  })
    .trim()
    .split('\n');
  assert.equal(windows.length, 1, `visible main windows: ${windows.join(', ')} (page title ${title})`);
  // Desktops match StartupWMClass against the instance name, or the class without regard to case.
  const wmClass = execFileSync('xprop', ['-id', windows[0], 'WM_CLASS'], { encoding: 'utf8' }).trim();
  const [, instance, windowClass] = wmClass.match(/^WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"$/) || [];
  assert.equal(instance, opts['wm-class'], wmClass);
  assert.equal(windowClass?.toLowerCase(), opts['wm-class'].toLowerCase(), wmClass);

  if (opts.screenshot) {
    // The page lays out its fonts and pictures after ready; give it a moment before the picture.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    fs.writeFileSync(opts.screenshot, Buffer.from(await driver.takeScreenshot(), 'base64'));
  }
  console.log(`page ready: "${counted.foods}", "${counted.menus}", window class ${wmClass}`);
} finally {
  await session.end();
}
