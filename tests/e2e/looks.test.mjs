// Looks, about box and donation banner, driven in the real program's web view.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { By } from 'selenium-webdriver';
import { makeAppDir, programName, startSession, waitForReady } from './harness.mjs';

const LOOKS = ['bootstrap5', 'bootstrap5-pure', 'xp', 'vista', 'win7', 'macos', 'vivaldi', 'vivaldi-light'];

// A fresh application folder whose settings file holds `settings` (the language prompt done).
function appDirWith(settings) {
  const dir = makeAppDir();
  fs.writeFileSync(
    path.join(dir, `${programName}.settings.json`),
    JSON.stringify({ display_language: 'en', language_prompt_done: true, ...settings }),
  );
  return dir;
}

function savedSettings(session) {
  return JSON.parse(fs.readFileSync(path.join(session.appDir, `${programName}.settings.json`), 'utf8'));
}

async function withSession(settings, body) {
  const session = await startSession({ appDir: appDirWith(settings) });
  try {
    await waitForReady(session.driver);
    await body(session.driver, session);
  } finally {
    await session.end();
  }
}

// Replaces window.open so that a test sees what the page would open, and nothing leaves the page.
async function recordOpenedWindows(driver) {
  await driver.executeScript(
    'window.__opened = []; window.open = function () { window.__opened.push(Array.from(arguments)); return null; };',
  );
}

async function openAboutBox(driver) {
  await driver.findElement(By.id('btnAbout')).click();
  await driver.wait(
    async () =>
      driver.executeScript(
        "const m = document.getElementById('corvaneAboutModal'); return !!m && m.classList.contains('show') && m.getAttribute('aria-modal') === 'true';",
      ),
    5000,
    'the about box never opened',
  );
}

async function closeAboutBox(driver) {
  await driver.findElement(By.id('corvaneAboutClose')).click();
  await driver.wait(
    async () => driver.executeScript("return !document.getElementById('corvaneAboutModal').classList.contains('show') && !document.querySelector('.modal-backdrop')"),
    5000,
    'the about box never closed',
  );
}

async function uiStrings(driver, language) {
  return JSON.parse(
    await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.pywebview.api.get_ui_strings(arguments[0], "en").then((s) => done(JSON.stringify(s)));',
      language,
    ),
  );
}

test('picking XP dresses the page and every dialog opened afterwards, and the choice is saved', async () => {
  await withSession({}, async (driver, session) => {
    await driver.findElement(By.css('#themeSelector option[value="xp"]')).click();
    await driver.wait(
      async () => (await driver.executeScript('return document.body.dataset.look')) === 'xp',
      5000,
      'the XP look was not applied',
    );
    assert.equal(await driver.executeScript("return document.body.classList.contains('theme-xp')"), true);
    await driver.wait(async () => savedSettings(session).look_and_feel === 'xp', 5000, 'the look was not saved');

    await openAboutBox(driver);
    const about = JSON.parse(
      await driver.executeScript(`
        const m = document.getElementById('corvaneAboutModal');
        const backdrop = document.querySelector('.modal-backdrop');
        return JSON.stringify({
          look: m.dataset.look,
          xpClass: m.classList.contains('theme-xp'),
          secondary: m.classList.contains('app-secondary-surface'),
          fade: m.classList.contains('fade'),
          backdropLook: backdrop && backdrop.dataset.look,
          face: getComputedStyle(m.querySelector('.modal-body')).backgroundColor,
        });`),
    );
    assert.deepEqual(about, {
      look: 'xp',
      xpClass: true,
      secondary: true,
      fade: false,
      backdropLook: 'xp',
      face: 'rgb(236, 233, 216)', // the XP window face reaches the dialog
    });
    await closeAboutBox(driver);

    // Back to another look: the dialogs lose the XP class with the body.
    await driver.findElement(By.css('#themeSelector option[value="win7"]')).click();
    await driver.wait(async () => (await driver.executeScript('return document.body.dataset.look')) === 'win7', 5000);
    const marks = JSON.parse(
      await driver.executeScript(`
        return JSON.stringify([...document.querySelectorAll('.app-secondary-surface')].map((el) => [el.dataset.look, el.classList.contains('theme-xp')]));`),
    );
    assert.ok(marks.length >= 2, JSON.stringify(marks));
    for (const mark of marks) assert.deepEqual(mark, ['win7', false]);
  });
});

test('a saved look the page does not know gives Vivaldi Dark, and the about box speaks the interface language', async () => {
  for (const language of ['de', 'it']) {
    await withSession({ display_language: language, look_and_feel: 'nope' }, async (driver) => {
      assert.equal(await driver.executeScript('return document.body.dataset.look'), 'vivaldi');
      assert.equal(await driver.executeScript("return document.getElementById('themeSelector').value"), 'vivaldi');
      // The page refuses an unknown value by itself too.
      await driver.executeScript("window.CorvaneApp.applyLookAndFeel('nope')");
      assert.equal(await driver.executeScript('return document.body.dataset.look'), 'vivaldi');

      const strings = await uiStrings(driver, language);
      await openAboutBox(driver);
      const shown = JSON.parse(
        await driver.executeScript(`
          const text = (id) => document.getElementById(id).textContent;
          return JSON.stringify({ title: text('corvaneAboutTitle'), name: text('corvaneAboutAppName'),
            version: text('corvaneAboutVersion'), close: text('corvaneAboutClose') });`),
      );
      assert.deepEqual(shown, {
        title: `${strings['about.titlePrefix']} Corvane Meal Planner`,
        name: 'Corvane Meal Planner',
        version: strings['about.version'].replace('{version}', '3.0'),
        close: strings['common.close'],
      });
      assert.notEqual(shown.title, 'About Corvane Meal Planner', language);
      const bannerTitle = await driver.executeScript(
        "return document.querySelector('#corvane-donation-banner .corvane-donation-banner-title').textContent",
      );
      assert.equal(bannerTitle, strings['donation.title']);
    });
  }
});

test('the about box shows the product, opens its links outside the page and has no icon without an icon path', async () => {
  await withSession({}, async (driver) => {
    const startUrl = await driver.getCurrentUrl();
    await recordOpenedWindows(driver);
    await openAboutBox(driver);
    const shown = JSON.parse(
      await driver.executeScript(`
        const el = (id) => document.getElementById(id);
        return JSON.stringify({ name: el('corvaneAboutAppName').textContent, version: el('corvaneAboutVersion').textContent,
          website: el('corvaneAboutWebsite').textContent, iconShown: !el('corvaneAboutAppIconWrap').hidden,
          iconLoaded: el('corvaneAboutAppIcon').naturalWidth > 0, logoLoaded: el('corvaneAboutLogo').naturalWidth > 0 });`),
    );
    assert.deepEqual(shown, {
      name: 'Corvane Meal Planner',
      version: 'Version 3.0',
      website: 'corvane.example',
      iconShown: true, // the program names ./app-icon.svg among its shared paths
      iconLoaded: true,
      logoLoaded: true,
    });

    await driver.findElement(By.id('corvaneAboutWebsite')).click();
    await driver.findElement(By.id('corvaneAboutDonate')).click();
    assert.deepEqual(await driver.executeScript('return window.__opened'), [
      ['https://corvane.example/', '_blank', 'noopener,noreferrer'],
      ['https://donate.corvane.example/meal-planner', '_blank', 'noopener,noreferrer'],
    ]);
    assert.equal(await driver.getCurrentUrl(), startUrl);
    await closeAboutBox(driver);

    // Without an icon among the paths and preferences the icon area is hidden and empty.
    const withoutIcon = JSON.parse(
      await driver.executeScript(`
        window.CorvaneAppUi.configureAboutBox({ app_name: 'Tool', app_version: '9' }, { sharedUiPaths: {} });
        const wrap = document.getElementById('corvaneAboutAppIconWrap');
        return JSON.stringify({ hidden: wrap.hidden, src: document.getElementById('corvaneAboutAppIcon').getAttribute('src'),
          version: document.getElementById('corvaneAboutVersion').textContent, description: document.getElementById('corvaneAboutDescription').hidden });`),
    );
    assert.deepEqual(withoutIcon, { hidden: true, src: null, version: 'Version 9', description: true });
  });
});

test('the banner shows at start, lifts the toasts, and its close button hides it until the next turn', async () => {
  await withSession({}, async (driver) => {
    const state = async () =>
      JSON.parse(
        await driver.executeScript(`
          const b = document.getElementById('corvane-donation-banner');
          const style = getComputedStyle(document.body);
          return JSON.stringify({
            shown: b.classList.contains('is-visible'),
            ariaHidden: b.getAttribute('aria-hidden'),
            height: Math.round(b.getBoundingClientRect().height),
            bannerBottom: Math.round(b.getBoundingClientRect().bottom),
            mainBottom: Math.round(document.getElementById('appMain').getBoundingClientRect().bottom),
            windowHeight: window.innerHeight,
            reserve: style.getPropertyValue('--bottom-banner-height').trim(),
            reserve2: getComputedStyle(document.documentElement).getPropertyValue('--corvane-donation-banner-height').trim(),
            toastLift: Math.round(window.innerHeight - document.getElementById('toastHost').getBoundingClientRect().bottom),
          });`),
      );
    await driver.wait(async () => (await state()).height > 0, 5000, 'the banner never took its height');
    const shown = await state();
    assert.equal(shown.shown, true);
    assert.equal(shown.ariaHidden, 'false');
    assert.equal(shown.reserve, `${shown.height}px`);
    assert.equal(shown.reserve2, `${shown.height}px`);
    // The banner is the last row: the content ends where it begins, and the toasts stand above it.
    assert.equal(shown.bannerBottom, shown.windowHeight);
    assert.equal(shown.mainBottom, shown.windowHeight - shown.height);
    assert.equal(shown.toastLift, 12 + shown.height);

    const links = await driver.findElements(By.css('#corvane-donation-banner .corvane-donation-banner-donate'));
    assert.equal(links.length, 1);
    await recordOpenedWindows(driver);
    await links[0].click();
    assert.deepEqual(await driver.executeScript('return window.__opened'), [
      ['https://donate.corvane.example/meal-planner', '_blank', 'noopener,noreferrer'],
    ]);

    await driver.findElement(By.id('corvane-donation-banner-close')).click();
    const hidden = await state();
    assert.deepEqual(
      { shown: hidden.shown, ariaHidden: hidden.ariaHidden, height: hidden.height, reserve: hidden.reserve, reserve2: hidden.reserve2 },
      { shown: false, ariaHidden: 'true', height: 0, reserve: '0px', reserve2: '0px' },
    );
    assert.equal(hidden.mainBottom, hidden.windowHeight);
    assert.equal(hidden.toastLift, 12);

    // A closed banner comes back at the next turn of the interval.
    await driver.executeScript('window.CorvaneDonationBanner.start({ intervalMs: 400, visibleMs: 60000 })');
    await driver.wait(async () => (await state()).height > 0, 5000, 'start did not show the banner');
    await driver.findElement(By.id('corvane-donation-banner-close')).click();
    assert.equal((await state()).shown, false);
    await driver.wait(async () => (await state()).height > 0, 5000, 'the banner did not come back');

    // Zero or broken times fall back to the defaults instead of flashing the banner on every tick.
    const times = JSON.parse(
      await driver.executeScript(
        "const c = window.CorvaneDonationBanner.configure({ intervalMs: 0, visibleMs: 'soon' }); return JSON.stringify([c.intervalMs, c.visibleMs]);",
      ),
    );
    assert.deepEqual(times, [1800000, 60000]);
  });
});

test('every look is its own, keeps text and selected rows readable and styles the nation warning', async () => {
  await withSession({}, async (driver) => {
    const report = JSON.parse(
      await driver.executeScript(
        `
        const looks = arguments[0];
        const probe = document.createElement('div');
        document.body.appendChild(probe);
        const warning = document.createElement('div');
        warning.className = 'menu-nation-warning';
        warning.textContent = 'x';
        document.body.appendChild(warning);
        const rgb = (css) => css.match(/[\\d.]+/g).slice(0, 3).map(Number);
        const colour = (el, name) => { probe.style.color = 'var(' + name + ')'; el.appendChild(probe); return rgb(getComputedStyle(probe).color); };
        const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
          .reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
        const contrast = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
        const about = document.getElementById('corvaneAboutModal');
        const out = {};
        for (const look of looks) {
          window.CorvaneApp.applyLookAndFeel(look);
          const body = document.body;
          const w = getComputedStyle(warning);
          out[look] = {
            text: contrast(colour(body, '--app-text'), colour(body, '--app-surface')),
            textOnBg: contrast(colour(body, '--app-text'), colour(body, '--app-bg')),
            muted: contrast(colour(body, '--app-muted'), colour(body, '--app-surface')),
            selected: contrast(colour(body, '--app-row-selected-text'), colour(body, '--app-row-selected')),
            signature: [colour(body, '--app-bg'), colour(body, '--app-accent'), colour(body, '--app-row-selected'), getComputedStyle(document.querySelector('.app-navbar')).backgroundImage].join('|'),
            dialogMatches: about.dataset.look === look && colour(about, '--app-surface').join() === colour(body, '--app-surface').join()
              && colour(about, '--app-text').join() === colour(body, '--app-text').join(),
            warning: { text: rgb(w.color), ground: rgb(w.backgroundColor), edge: rgb(w.borderTopColor) },
            fontSize: parseFloat(getComputedStyle(body).fontSize),
          };
        }
        probe.remove();
        warning.remove();
        return JSON.stringify(out);`,
        LOOKS,
      ),
    );
    const isOrange = ([r, g, b]) => r > 200 && g > 100 && g < 200 && b < 80;
    const isLightOrange = ([r, g, b]) => r > 240 && g > 200 && b > 170 && r - b > 30;
    for (const look of LOOKS) {
      const r = report[look];
      assert.ok(r.text >= 7, `${look}: text contrast ${r.text}`);
      assert.ok(r.textOnBg >= 7, `${look}: text on the window ground ${r.textOnBg}`);
      assert.ok(r.muted >= 4.5, `${look}: muted text contrast ${r.muted}`);
      assert.ok(r.selected >= 4.5, `${look}: selected row contrast ${r.selected}`);
      assert.ok(r.dialogMatches, `${look}: the about box does not carry the look`);
      assert.ok(isOrange(r.warning.edge), `${look}: warning edge ${r.warning.edge}`);
      assert.ok(isLightOrange(r.warning.ground), `${look}: warning ground ${r.warning.ground}`);
      assert.ok(Math.max(...r.warning.text) < 90, `${look}: warning text ${r.warning.text}`);
    }
    assert.equal(new Set(LOOKS.map((l) => report[l].signature)).size, LOOKS.length, 'two looks are alike');
    // Pure Bootstrap keeps the normal density although the body is marked compact.
    assert.equal(report['bootstrap5-pure'].fontSize, 16);
    assert.equal(report.bootstrap5.fontSize, 14);
  });
});

test('the shared pieces the page does not load are served and work on their own', async () => {
  await withSession({}, async (driver) => {
    const result = JSON.parse(
      await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const load = (src) => new Promise((resolve, reject) => {
          const s = document.createElement('script');
          s.src = src; s.onload = resolve; s.onerror = () => reject(new Error(src));
          document.head.appendChild(s);
        });
        (async () => {
          const served = {};
          for (const p of ['./themes.css', './xp-theme.css', './lib/ui/themes/themes.css', './lib/ui/web/web-shell.css',
                           './app-icon.svg', './lib/assets/images/logo-bordered-black.svg', './lib/assets/images/logo-bordered-transparent.svg']) {
            const r = await fetch(p);
            served[p] = r.status + ' ' + (r.headers.get('content-type') || '').split(';')[0];
          }
          await load('./lib/ui/themes/theme-selector.js');
          await load('./lib/ui/shell/shell.js');
          await load('./lib/ui/web/web-init.js');
          const T = window.CorvaneTheme;
          const look = T.applyLook('macos');
          const theme = T.applyTheme('not-a-theme');
          const out = {
            served,
            globals: [typeof window.CorvaneTheme, typeof window.CorvaneShell, typeof window.CorvaneWebUi],
            look, theme,
            rootLook: document.documentElement.dataset.look, bodyLook: document.body.dataset.look,
            rootTheme: document.documentElement.dataset.corvaneTheme,
            storedLook: localStorage.getItem('corvane-look'),
            unknownLook: T.applyLook('nope'),
            lookCount: T.lookOptions().length,
          };
          window.CorvaneShell.buildTopbar({ app_name: 'Shell <b>test</b>' }, {});
          out.topbarTitle = document.querySelector('#corvaneShellTopbar .corvane-shell-title').textContent;
          out.topbarBold = document.querySelectorAll('#corvaneShellTopbar b').length;
          document.getElementById('corvaneShellTopbar').remove();
          localStorage.removeItem('corvane-look');
          localStorage.removeItem('corvane-theme');
          return out;
        })().then((o) => done(JSON.stringify(o)), (e) => done(JSON.stringify({ error: String(e) })));`),
    );
    assert.deepEqual(result, {
      served: {
        './themes.css': '200 text/css',
        './xp-theme.css': '200 text/css',
        './lib/ui/themes/themes.css': '200 text/css',
        './lib/ui/web/web-shell.css': '200 text/css',
        './app-icon.svg': '200 image/svg+xml',
        './lib/assets/images/logo-bordered-black.svg': '200 image/svg+xml',
        './lib/assets/images/logo-bordered-transparent.svg': '200 image/svg+xml',
      },
      globals: ['object', 'object', 'object'],
      look: 'macos',
      theme: 'registry-dark',
      rootLook: 'macos',
      bodyLook: 'macos',
      rootTheme: 'registry-dark',
      storedLook: 'macos',
      unknownLook: 'bootstrap5',
      lookCount: 8,
      topbarTitle: 'Shell <b>test</b>',
      topbarBold: 0,
    });
  });
});
