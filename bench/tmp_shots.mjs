// Throwaway: screenshots of the find features (deleted after use).
import fs from 'node:fs';
import path from 'node:path';
import { makeAppDir, programName } from '../tests/e2e/harness.mjs';
import { startPage, By } from '../tests/e2e/page.mjs';
const out = '/tmp/findshots';
async function shot(driver, name) {
  const png = await driver.takeScreenshot();
  fs.writeFileSync(path.join(out, name + '.png'), Buffer.from(png, 'base64'));
}
async function run(lang, look, steps) {
  const dir = makeAppDir();
  fs.writeFileSync(path.join(dir, `${programName}.settings.json`), JSON.stringify({ display_language: lang, language_prompt_done: true, look_and_feel: look, working_nation_codes: ['380', '276', '156'] }));
  const session = await startPage({ appDir: dir });
  try { await steps(session.driver); } finally { await session.end(); }
}
const type = async (driver, id, value) => driver.executeScript(`const f = document.getElementById(arguments[0]); f.value = arguments[1]; f.dispatchEvent(new Event('input'));`, id, value);
await run('de', 'vivaldi-light', async (driver) => {
  await driver.findElement(By.id('homeTileFoods')).click();
  await driver.sleep(500);
  await shot(driver, 'de_sorted');
  await type(driver, 'foodsSearch', 'apf');
  await driver.sleep(300);
  await shot(driver, 'de_search_apf');
  await type(driver, 'foodsSearch', 'pasta');
  await driver.sleep(300);
  await shot(driver, 'de_search_pasta');
  await type(driver, 'foodsSearch', '');
  await driver.findElement(By.css('#foodsTable th[data-sort="kcal"]')).click();
  await driver.findElement(By.css('#foodsTable th[data-sort="kcal"]')).click();
  await driver.sleep(300);
  await shot(driver, 'de_kcal_desc');
});
await run('zh', 'vivaldi', async (driver) => {
  await driver.findElement(By.id('homeTileFoods')).click();
  await driver.sleep(500);
  await shot(driver, 'zh_sorted');
  await type(driver, 'foodsSearch', '奶');
  await driver.sleep(300);
  await shot(driver, 'zh_search');
  await type(driver, 'foodsSearch', 'apple');
  await driver.sleep(300);
  await shot(driver, 'zh_search_apple');
});
await run('en', 'vivaldi', async (driver) => {
  await driver.findElement(By.id('homeTileFoods')).click();
  await driver.sleep(500);
  await driver.executeScript("document.querySelector('#foodsTable tbody td').click()");
  await driver.findElement(By.id('btnEditFood')).click();
  await driver.sleep(800);
  await driver.findElement(By.id('foodNamesToggle')).click();
  await driver.sleep(300);
  await shot(driver, 'en_names_dark');
});
await run('en', 'vivaldi-light', async (driver) => {
  await driver.findElement(By.id('homeTileFoods')).click();
  await driver.sleep(500);
  await type(driver, 'foodsSearch', 'kimchi');
  await driver.sleep(300);
  await shot(driver, 'en_hidden_hint_light');
  await driver.executeScript("document.querySelector('#foodsTable tbody td').click()");
  await type(driver, 'foodsSearch', '');
  await driver.executeScript("document.querySelector('#foodsTable tbody td').click()");
  await driver.findElement(By.id('btnEditFood')).click();
  await driver.sleep(800);
  await driver.findElement(By.id('foodNamesToggle')).click();
  await driver.sleep(300);
  await shot(driver, 'en_names_light');
  await driver.findElement(By.id('btnCancelFood')).click();
  await driver.sleep(500);
  await driver.executeScript("document.getElementById('btnBackHome').click()");
  await driver.findElement(By.id('homeTileMenus')).click();
  await driver.sleep(500);
  await driver.findElement(By.css('#menusTable th[data-sort="date"]')).click();
  await driver.sleep(300);
  await shot(driver, 'en_menus_date_light');
});
