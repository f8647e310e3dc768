// The nutrition rules (ui/js/nutrition.js): energy split, plausibility of a food, daily targets;
// and the rules run over every template food.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const N = require('../../ui/js/nutrition.js');

const round = (v) => Math.round(v * 1000) / 1000;

test('energy split: shares of the energy computed from protein, carbohydrate, fat and fibre', () => {
  const cases = [
    // name, totals, [protein, carbs, fat] shares or null, kcal
    ['zero energy', { proteins: 0, carbs: 0, fats: 0, fibers: 0 }, null, 0],
    ['no totals at all', undefined, null, 0],
    ['negative and NaN values count as nothing', { proteins: -5, carbs: NaN, fats: -1 }, null, 0],
    ['fibre only: energy from fibre alone', { carbs: 10, fibers: 10 }, [0, 0, 0], 20],
    ['apple', { proteins: 0.3, carbs: 13.8, fats: 0.2, fibers: 2.4 }, [0.022, 0.854, 0.034], 53.4],
    ['equal energies', { proteins: 9, carbs: 9, fats: 4 }, [1 / 3, 1 / 3, 1 / 3], 108],
    ['fibre above carbohydrate: no negative carbohydrate energy', { proteins: 10, carbs: 1, fibers: 5 }, [0.8, 0, 0], 50],
  ];
  for (const [name, totals, shares, kcal] of cases) {
    const split = N.energySplit(totals);
    if (shares === null) {
      assert.equal(split, null, name);
      continue;
    }
    assert.deepEqual([split.proteins, split.carbs, split.fats].map(round), shares.map(round), name);
    assert.equal(round(split.kcal), kcal, name);
  }
});

test('energy split of totals near the largest number stays finite', () => {
  const big = Number.MAX_VALUE;
  const split = N.energySplit({ proteins: big, carbs: big, fats: big, fibers: 0 });
  assert.deepEqual([split.proteins, split.carbs, split.fats].map(round), [0.235, 0.235, 0.529]);
  assert.ok(Number.isFinite(split.kcal));
  assert.equal(N.formatSplitLine({ proteins: big, fats: big }, (id, f) => f, 'en'), 'Energy split: protein 31%, carbohydrate 0%, fat 69%');
  assert.equal(N.formatSplitLine({}, (id, f) => f, 'en'), '');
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

test('target rows: remaining, over, and marks only for limits', () => {
  const targets = Object.assign(N.defaultTargets(), { fats: { value: 30, unit: 'pct' } });
  const totals = { kcal: 2200, proteins: 50, carbs: 250, fats: 80, fibers: 20, sugars: 95, satFat: 20, salt: 5 };
  const rows = Object.fromEntries(N.targetRows(totals, targets).map((r) => [r.key, r]));
  assert.deepEqual([rows.kcal.remaining, rows.kcal.flag], [-200, '']);
  assert.deepEqual([rows.fibers.remaining, rows.fibers.flag], [5, 'under']);
  assert.deepEqual([rows.sugars.remaining, rows.sugars.flag], [-5, 'over']);
  assert.deepEqual([rows.sat_fat.flag, rows.salt.flag], ['', '']);
  assert.equal(rows.fats.unit, 'pct');
  assert.equal(round(rows.fats.actual), round((720 / (200 + 4 * 230 + 720 + 40)) * 100));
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
