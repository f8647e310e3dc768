// The data folders the web-view benchmarks run on: the template files cloned with new ids and
// names up to the size asked for, beside a copy of the built program (dist/).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppDir, programName } from '../tests/e2e/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const templates = path.join(root, 'data', 'templates');

// A data folder with `foods` foods and `menus` menus, cloned from the template files with new ids
// and names, so sizes and shapes are those of real files.
export function makeDataFolder(foods, menus) {
  const dir = makeAppDir();
  fs.writeFileSync(path.join(dir, `${programName}.settings.json`), JSON.stringify({ display_language: 'en', language_prompt_done: true }));
  const foodDir = path.join(dir, 'Foods');
  const menuDir = path.join(dir, 'Menus');
  fs.mkdirSync(foodDir);
  fs.mkdirSync(menuDir);
  const foodFiles = fs.readdirSync(path.join(templates, 'Foods')).map((f) => fs.readFileSync(path.join(templates, 'Foods', f), 'utf8'));
  for (let i = 0; i < foods; i++) {
    const base = foodFiles[i % foodFiles.length];
    const id = i < foodFiles.length ? /<Id>([^<]*)<\/Id>/.exec(base)[1] : String(100000 + i);
    const xml = base.replace(/<Id>[^<]*<\/Id>/, `<Id>${id}</Id>`).replace(/<Name\.EN>([^<]*)<\/Name\.EN>/, (m, n) => `<Name.EN>${n}${i < foodFiles.length ? '' : ' ' + i}</Name.EN>`);
    fs.writeFileSync(path.join(foodDir, `Food_${id}.xml`), xml);
  }
  const menuFiles = fs.readdirSync(path.join(templates, 'Menus')).map((f) => fs.readFileSync(path.join(templates, 'Menus', f), 'utf8'));
  for (let i = 0; i < menus; i++) {
    const xml = menuFiles[i % menuFiles.length].replace(/<Name>[^<]*<\/Name>/, `<Name>Menu ${String(i).padStart(5, '0')}</Name>`);
    fs.writeFileSync(path.join(menuDir, `Menu_${String(i).padStart(5, '0')}.xml`), xml);
  }
  return dir;
}
