// Throwaway: which numbers or tabs are cut, per look and window size, in one language.
import { By, startPage, waitModal, waitShown } from './page.mjs';

const lang = process.argv[2];
const looks = ['bootstrap5', 'bootstrap5-pure', 'xp', 'vista', 'win7', 'macos', 'vivaldi', 'vivaldi-light'];
const sizes = [[1024, 700], [1280, 800], [1920, 1080]];
const session = await startPage({ settings: { display_language: lang } });
const { driver } = session;
const CUT = `
  const out = [];
  const scrollBox = (el) => el.closest('.table-scroll, .menu-food-list-wrap, .meal-drop-zone, .meal-tabs');
  const visible = (el) => { const r = el.getBoundingClientRect(); return r.width > 0 && r.height > 0 && !el.closest('[hidden]') && getComputedStyle(el).display !== 'none'; };
  for (const el of document.querySelectorAll(arguments[0])) {
    if (!visible(el)) continue;
    const r = el.getBoundingClientRect();
    const box = scrollBox(el);
    const b = box ? box.getBoundingClientRect() : { left: 0, right: innerWidth };
    const inner = el.scrollWidth > el.clientWidth + 1;
    const outside = r.right > b.right + 1 || r.left < b.left - 1 || r.right > innerWidth;
    if (inner || outside) out.push((el.id || el.closest('table, .meal-tabs').id || el.closest('table').className.split(' ').pop()) + ':' + el.textContent.trim().slice(0, 12) + (inner ? '[inner]' : '[outside]'));
  }
  return out.slice(0, 6).concat(out.length > 6 ? ['+' + (out.length - 6)] : []);`;
try {
  await driver.findElement(By.id('homeTileMenus')).click();
  await waitShown(driver, 'menusPanel');
  await driver.executeScript("document.querySelector('#menusTable tbody td').click()");
  await driver.findElement(By.id('btnEditMenu')).click();
  await waitModal(driver, 'menuModal');
  for (const [w, h] of sizes) {
    await driver.manage().window().setRect({ width: w, height: h });
    for (const look of looks) {
      await driver.executeScript("const s = document.getElementById('themeSelector'); window.CorvaneApp.applyLookAndFeel(arguments[0]);", look);
      await driver.sleep(150);
      const size = await driver.executeScript('return innerWidth + "x" + innerHeight');
      const cut = await driver.executeScript(CUT, '#menuFoodTable td.num, #menuFoodTable th.num, .meal-pane.active td.num, .meal-pane.active th.num, #mealTabs .nav-link');
      console.log(lang, w + 'x' + h, '(' + size + ')', look, cut.length ? JSON.stringify(cut) : 'ok');
    }
  }
} finally {
  await session.end();
}
