// Time to open the settings dialog (and to search and move every nation in it) with a Nations.json
// of many entries, through the real program (dist/) in its web view. Run by hand under a display:
//   xvfb-run -a node bench/settings_dialog.mjs [entries ...]      (default: 1000 10000 100000)
// CORVANE_DIST_DIR=/other/dist times another build. Each figure is one run, in ms, measured in the
// page from the click on the Settings button to the dialog's "shown" event (both lists drawn).
import fs from 'node:fs';
import path from 'node:path';
import { makeAppDir, programName } from '../tests/e2e/harness.mjs';
import { startPage } from '../tests/e2e/page.mjs';

const sizes = process.argv.slice(2).map(Number);
const LIMIT_MS = 15 * 60 * 1000;

function nationsJson(count) {
  const list = [{ code: '380', alpha2: 'IT', name: 'Italy' }];
  for (let i = 0; i < count - 1; i++) list.push({ code: String(1000 + i), alpha2: '', name: `Nation ${i}` });
  return JSON.stringify(list);
}

// Runs `action` in the page and answers the ms until the settings dialog's `event` fires.
async function timed(driver, action, event) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const modal = document.getElementById('settingsModal');
     const t0 = performance.now();
     modal.addEventListener(${JSON.stringify(event)}, () => done(performance.now() - t0), { once: true });
     (${action})();`,
  );
}

// Answers the ms a synchronous step in the page takes, with the count of each list afterwards.
async function step(driver, body) {
  return JSON.parse(
    await driver.executeScript(
      `const t0 = performance.now();
       ${body}
       const ms = performance.now() - t0;
       const count = (id) => document.getElementById(id).querySelectorAll('.nation-item').length;
       return JSON.stringify({ ms, drawn: [count('settingsNationsAvailable'), count('settingsNationsSelected')] });`,
    ),
  );
}

for (const size of sizes.length ? sizes : [1000, 10000, 100000]) {
  const appDir = makeAppDir();
  fs.writeFileSync(path.join(appDir, 'Nations.json'), nationsJson(size));
  fs.writeFileSync(
    path.join(appDir, `${programName}.settings.json`),
    JSON.stringify({ display_language: 'en', language_prompt_done: true, working_nation_codes: ['380'] }),
  );
  const session = await startPage({ appDir });
  const { driver } = session;
  try {
    await driver.manage().setTimeouts({ script: LIMIT_MS });
    const open = await timed(driver, "() => document.getElementById('btnSettings').click()", 'shown.bs.modal');
    const search = await step(
      driver,
      `const s = document.getElementById('settingsNationSearch'); s.value = '99'; s.dispatchEvent(new Event('input'));`,
    );
    const clear = await step(
      driver,
      `const s = document.getElementById('settingsNationSearch'); s.value = ''; s.dispatchEvent(new Event('input'));`,
    );
    const addAll = await step(driver, `document.getElementById('btnNationAddAll').click();`);
    const removeAll = await step(driver, `document.getElementById('btnNationRemoveAll').click();`);
    console.log(
      `${size} nations: open ${open.toFixed(0)} ms; search "99" ${search.ms.toFixed(0)} ms; ` +
        `clear search ${clear.ms.toFixed(0)} ms; add all ${addAll.ms.toFixed(0)} ms ` +
        `(items drawn ${addAll.drawn.join('/')}); remove all ${removeAll.ms.toFixed(0)} ms`,
    );
  } finally {
    await session.end();
  }
}
