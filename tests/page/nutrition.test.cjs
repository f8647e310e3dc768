// The nutrition rules (ui/js/nutrition.js): energy split, plausibility of a food, daily targets;
// and the rules run over every template food.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const N = require('../../ui/js/nutrition.js');

const round = (v) => Math.round(v * 1000) / 1000;

test('energy split: four shares, as whole percentages adding up to 100, the same table as the text export', () => {
  // The table the native tests read as well (src/export/energy_split_test.cc).
  const file = path.join(__dirname, '../data/energy_split/cases.txt');
  const cases = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.trim() && !l.startsWith('#')).map((l) => l.split(' | '));
  assert.ok(cases.length >= 8);
  for (const [name, p, c, f, fib, want] of cases) {
    const split = N.energySplit({ proteins: Number(p), carbs: Number(c), fats: Number(f), fibers: Number(fib) });
    if (want === 'none') {
      assert.equal(split, null, name);
      continue;
    }
    const percents = N.splitPercents(split);
    assert.deepEqual(N.SPLIT_PARTS.map((k) => percents[k]), want.split(' ').map(Number), name);
    assert.ok(Math.abs(N.SPLIT_PARTS.reduce((sum, k) => sum + split[k], 0) - 1) < 1e-9, name);
    assert.ok(Number.isFinite(split.kcal), name);
  }
  // The whole: 4 kcal/g protein and carbohydrate less fibre, 9 fat, 2 fibre.
  assert.equal(round(N.energySplit({ proteins: 0.3, carbs: 13.8, fats: 0.2, fibers: 2.4 }).kcal), 53.4);
});

test('energy split as text: every part named, in the language, with Latin digits', () => {
  const t = (id, f) => f;
  const day = { proteins: 72, carbs: 250, fats: 70, fibers: 30 };
  assert.equal(N.formatSplitLine(day, t, 'en'), 'Energy split: protein 16%, carbohydrate 47%, fat 34%, fibre 3%');
  assert.equal(N.formatSplitShort(day, t, 'de'), 'P 16\u00a0% · C 47\u00a0% · F 34\u00a0% · Fib 3\u00a0%');
  // Arabic shows the same digits as the rest of the page, never "٢٧٪" beside "1,072.7".
  assert.doesNotMatch(N.formatSplitShort(day, t, 'ar') + N.formatNumber(1072.7, 'ar', 1), /[\u0660-\u0669\u06f0-\u06f9]/);
  assert.equal(N.formatSplitLine({}, t, 'en'), '');
  assert.equal(N.formatSplitShort({ fats: Number.MAX_VALUE }, t, 'en'), 'P 0% · C 0% · F 100% · Fib 0%');
});

test('plausibility rules, each at its boundary', () => {
  // An apple with consistent values: computed 53.4 kcal.
  const apple = { kcal: 52, proteins: 0.3, total_carbs: 13.8, sugars: 10.4, fibers: 2.4, total_fat: 0.2, saturated_fat: 0, salt: 0 };
  const with_ = (change) => Object.assign({}, apple, change);
  const cases = [
    ['consistent apple', apple, []],
    ['520 kcal typed for 52', with_({ kcal: 520 }), ['energy']],
    // Energy: more than 20 kcal and more than 15 % of the computed energy.
    ['20 kcal over a small food is fine', { kcal: 110, total_fat: 10 }, []],
    ['20.5 kcal over a small food', { kcal: 110.5, total_fat: 10 }, ['energy']],
    ['15 % over a large food is fine', { kcal: 460, total_fat: 400 / 9 }, []],
    ['15.5 % over a large food', { kcal: 462, total_fat: 400 / 9 }, ['energy']],
    ['energy below the computed', { kcal: 330, total_fat: 400 / 9 }, ['energy']],
    ['sugars equal to carbohydrate', with_({ sugars: 13.8 }), []],
    ['sugars above carbohydrate', with_({ sugars: 13.9 }), ['sugars']],
    ['fibre equal to carbohydrate', { kcal: 20, total_carbs: 10, fibers: 10 }, []],
    ['fibre above carbohydrate', { kcal: 20, total_carbs: 10, fibers: 10.1 }, ['fibers']],
    ['saturated equal to fat', with_({ saturated_fat: 0.2 }), []],
    ['saturated above fat', with_({ saturated_fat: 0.3 }), ['satFat']],
    ['macros exactly 100 g', { kcal: 400, proteins: 50, total_carbs: 50 }, []],
    ['macros above 100 g', { kcal: 404, proteins: 50, total_carbs: 51 }, ['macros']],
    ['salt exactly 100 g', { salt: 100 }, []],
    ['salt above 100 g', { salt: 100.1 }, ['salt']],
    ['a negative value', with_({ salt: -0.1 }), ['negative']],
    ['several at once, in order', with_({ kcal: 900, sugars: 20, saturated_fat: 1 }), ['energy', 'sugars', 'satFat']],
  ];
  for (const [name, food, rules] of cases) {
    assert.deepEqual(N.plausibilityIssues(food).map((i) => i.rule), rules, name);
  }
  const t = (id, fallback) => fallback;
  assert.deepEqual(N.issueReasons(with_({ kcal: 520 }), t, 'de'), ['Stated energy 520 kcal differs from the computed 53 kcal']);
  assert.equal(N.needsCheck(with_({ kcal: 520 })), true);
  assert.equal(N.needsCheck(with_({ kcal: 520, validated: true })), false);
  assert.equal(N.needsCheck(apple), false);
});

test('targets: defaults, checks and reading stored values', () => {
  const d = N.defaultTargets();
  assert.deepEqual(
    N.TARGET_FIELDS.map((f) => [f.key, d[f.key].value, d[f.key].unit]),
    [['kcal', 2000, 'kcal'], ['proteins', 50, 'g'], ['carbs', 260, 'g'], ['fats', 70, 'g'], ['fibers', 25, 'g'],
      ['sugars', 90, 'g'], ['sat_fat', 20, 'g'], ['salt', 6, 'g']],
  );
  assert.equal(N.checkTargets(d), null);
  const with_ = (change) => Object.assign(N.defaultTargets(), change);
  const cases = [
    ['zero', with_({ salt: { value: 0, unit: 'g' } }), { field: 'salt', problem: 'positive' }],
    ['negative', with_({ fibers: { value: -1, unit: 'g' } }), { field: 'fibers', problem: 'positive' }],
    ['not a number', with_({ sugars: { value: NaN, unit: 'g' } }), { field: 'sugars', problem: 'number' }],
    ['text', with_({ sugars: { value: '90', unit: 'g' } }), { field: 'sugars', problem: 'number' }],
    ['kcal at 20000', with_({ kcal: { value: 20000, unit: 'kcal' } }), null],
    ['kcal above 20000', with_({ kcal: { value: 20001, unit: 'kcal' } }), { field: 'kcal', problem: 'tooLarge' }],
    ['share of fibre is no choice', with_({ fibers: { value: 10, unit: 'pct' } }), { field: 'fibers', problem: 'number' }],
    ['share above 100 %', with_({ fats: { value: 101, unit: 'pct' } }), { field: 'fats', problem: 'shareTooLarge' }],
    ['shares adding to 100 %', with_({ proteins: { value: 20, unit: 'pct' }, carbs: { value: 50, unit: 'pct' }, fats: { value: 30, unit: 'pct' } }), null],
    ['shares above 100 %', with_({ proteins: { value: 20, unit: 'pct' }, carbs: { value: 51, unit: 'pct' }, fats: { value: 30, unit: 'pct' } }), { field: 'shares', problem: 'sharesSum' }],
  ];
  for (const [name, targets, problem] of cases) assert.deepEqual(N.checkTargets(targets), problem, name);

  const read = N.readTargets({ kcal: { value: 1800, unit: 'kcal' }, salt: { value: -3, unit: 'g' }, fats: { value: 30, unit: 'pct' } });
  assert.deepEqual([read.kcal.value, read.salt.value, read.fats], [1800, 6, { value: 30, unit: 'pct' }]);
  assert.deepEqual(N.readTargets('nonsense'), d);
  const tooMuch = N.readTargets({ proteins: { value: 60, unit: 'pct' }, fats: { value: 60, unit: 'pct' } });
  assert.deepEqual([tooMuch.proteins, tooMuch.fats], [d.proteins, d.fats]);
});

test('target rows: a direction per target, and only a missed direction is marked', () => {
  const d = N.defaultTargets();
  assert.deepEqual(N.TARGET_FIELDS.map((f) => [f.key, f.kind]), [['kcal', 'about'], ['proteins', 'min'], ['carbs', 'about'],
    ['fats', 'max'], ['fibers', 'min'], ['sugars', 'max'], ['sat_fat', 'max'], ['salt', 'max']]);
  const cases = [
    // name, key, total, flag, reached; against the defaults (energy 2000 kcal ± 10 %, protein at least 50 g, ...)
    ['protein above its minimum is no fault', 'proteins', 72.3, '', true],
    ['protein exactly at its minimum', 'proteins', 50, '', true],
    ['protein below its minimum', 'proteins', 49.9, 'under', false],
    ['fibre below its minimum', 'fibers', 20, 'under', false],
    ['salt under its maximum', 'salt', 5, '', false],
    ['salt exactly at its maximum', 'salt', 6, '', false],
    ['salt above its maximum', 'salt', 6.1, 'over', false],
    ['saturated fat above its maximum', 'satFat', 21, 'over', false],
    ['fat above its maximum', 'fats', 71, 'over', false],
    ['energy 10 % over is within the range', 'kcal', 2200, '', false],
    ['energy more than 10 % over', 'kcal', 2201, 'over', false],
    ['energy 10 % under is within the range', 'kcal', 1800, '', false],
    ['energy more than 10 % under', 'kcal', 1799, 'under', false],
    ['carbohydrate near its target', 'carbs', 240, '', false],
    ['carbohydrate far below its target', 'carbs', 200, 'under', false],
  ];
  const keyOf = { satFat: 'sat_fat' };
  for (const [name, total, value, flag, reached] of cases) {
    const totals = { kcal: 2000, proteins: 50, carbs: 260, fats: 70, fibers: 25, sugars: 90, satFat: 20, salt: 6, [total]: value };
    const row = N.targetRows(totals, d).find((r) => r.key === (keyOf[total] || total));
    assert.deepEqual([row.flag, row.reached], [flag, reached], name);
  }
  // The issue's day: 72.3 g protein against 50 g is 22.3 g beyond the minimum, and not marked.
  const protein = N.targetRows({ proteins: 72.3 }, d).find((r) => r.key === 'proteins');
  assert.equal(round(-protein.remaining), 22.3);
  // A share target compares the share of energy: fat at most 30 % of energy.
  const targets = Object.assign(N.defaultTargets(), { fats: { value: 30, unit: 'pct' } });
  const totals = { kcal: 2200, proteins: 50, carbs: 250, fats: 80, fibers: 20, sugars: 95, satFat: 20, salt: 5 };
  const fats = N.targetRows(totals, targets).find((r) => r.key === 'fats');
  assert.equal(fats.unit, 'pct');
  assert.equal(round(fats.actual), round((720 / (200 + 4 * 230 + 720 + 40)) * 100));
  assert.equal(fats.flag, 'over');
  const huge = N.targetRows({ kcal: Number.MAX_VALUE, salt: Infinity }, N.defaultTargets());
  for (const r of huge) assert.ok([r.actual, r.remaining, r.fill].every(Number.isFinite), r.key);
  // Shown short, never as NaN, Infinity or three hundred digits.
  for (const shown of [N.formatNumber(Number.MAX_VALUE, 'en', 0), N.formatShare(N.energyOfTarget(Number.MAX_VALUE, N.defaultTargets()), 'en'), N.formatNumber(NaN, 'en')]) {
    assert.ok(shown.length < 12 && !/NaN|Infinity|∞/.test(shown), shown);
  }
  assert.equal(N.energyOfTarget(1500, N.defaultTargets()), 0.75);
  assert.equal(N.formatShare(N.energyOfTarget(1500, N.defaultTargets()), 'de'), '75\u00a0%');
});

// The template foods as the food files hold them.
function templateFoods() {
  const dir = path.join(__dirname, '../../data/templates/Foods');
  const tags = { Kcal: 'kcal', TotalFat: 'total_fat', SaturatedFat: 'saturated_fat', Proteins: 'proteins', TotalCarbs: 'total_carbs', Sugars: 'sugars', Fibers: 'fibers', Salt: 'salt' };
  return fs.readdirSync(dir).filter((n) => n.endsWith('.xml')).map((name) => {
    const xml = fs.readFileSync(path.join(dir, name), 'utf8');
    const food = { file: name };
    for (const [tag, key] of Object.entries(tags)) food[key] = Number((new RegExp('<' + tag + '>([^<]*)</' + tag + '>').exec(xml) || [])[1]);
    food.validated = /<Validated>\s*true\s*<\/Validated>/i.test(xml);
    return food;
  });
}

test('template foods: only the three alcoholic drinks break a rule, and no template food is marked', () => {
  const foods = templateFoods();
  assert.ok(foods.length > 100);
  for (const f of foods) for (const k of ['kcal', 'proteins', 'total_carbs', 'total_fat']) assert.ok(Number.isFinite(f[k]), f.file + ' ' + k);
  const flagged = foods.filter((f) => N.plausibilityIssues(f).length).map((f) => f.file).sort();
  assert.deepEqual(flagged, ['Beer_11009.xml', 'Red_wine_11010.xml', 'White_wine_11011.xml']);
  assert.deepEqual(foods.filter(N.needsCheck).map((f) => f.file), []);
});
