// Throwaway: screenshots for a person to look at.
import fs from 'node:fs';
import { By, Key, foodXml, startPage, waitModal, waitShown } from './page.mjs';

const [lang, look, w, h, tag, which] = process.argv.slice(2);
const out = (name) => `/tmp/rtlshots/${tag}-${name}.png`;
const session = await startPage({ settings: { display_language: lang, look_and_feel: look } });
const { driver } = session;
const shot = async (name) => fs.writeFileSync(out(name), await driver.takeScreenshot(), 'base64');
try {
  try { await driver.manage().window().setRect({ width: Number(w), height: Number(h) }); } catch (e) { console.log('setRect', e.message); }
  await driver.sleep(500);
  console.log(JSON.stringify(await driver.manage().window().getRect()));
  const all = which === 'all';
  if (all) await shot('home');
  if (all) {
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    await shot('foods');
    await driver.executeScript("document.getElementById('foodsTableScroll').scrollTop = 45");
    await shot('foods-scrolled');
    await driver.findElement(By.id('btnBackHome')).click();
    await driver.findElement(By.id('homeTileMenus')).click();
    await waitShown(driver, 'menusPanel');
    await shot('menus');
  } else {
    await driver.findElement(By.id('homeTileMenus')).click();
    await waitShown(driver, 'menusPanel');
  }
  // Edit the first menu (templates) so the meals have items.
  await driver.executeScript("document.querySelector('#menusTable tbody td').click()");
  await driver.findElement(By.id('btnEditMenu')).click();
  await waitModal(driver, 'menuModal');
  await driver.sleep(300);
  await shot('editor');
  if (all) {
    await driver.findElement(By.id('btnCancelMenu')).click();
    await waitModal(driver, 'menuModal', false);
    await driver.findElement(By.id('btnAddFood')).click().catch(() => {});
    await driver.findElement(By.id('btnSettings')).click();
    await waitModal(driver, 'settingsModal');
    await driver.sleep(300);
    await shot('settings');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitModal(driver, 'settingsModal', false);
    await driver.actions().sendKeys(Key.F1).perform();
    await waitModal(driver, 'shortcutsModal');
    await driver.sleep(300);
    await shot('shortcuts');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitModal(driver, 'shortcutsModal', false);
    await driver.findElement(By.id('btnAbout')).click();
    await waitModal(driver, 'corvaneAboutModal');
    await driver.sleep(300);
    await shot('about');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitModal(driver, 'corvaneAboutModal', false);
    await driver.findElement(By.id('homeTileFoods')).click();
    await waitShown(driver, 'foodsPanel');
    await driver.executeScript("document.querySelector('#foodsTable tbody td').click()");
    await driver.findElement(By.id('btnEditFood')).click();
    await waitModal(driver, 'foodModal');
    await driver.sleep(300);
    await shot('food-editor');
  }
} finally {
  await session.end();
}
