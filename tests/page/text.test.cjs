// The page's pure rules (ui/js/text.js): formatting, error translation, menu totals and texts,
// the food form's number rules and the recent lists.
const test = require('node:test');
const assert = require('node:assert/strict');
const T = require('../../ui/js/text.js');

// A lookup over a small English table, as the page's t(id, fallback) behaves.
const EN = {
  'error.menu_not_found': 'Menu not found: {name}',
  'error.select_at_least_one_nation': 'Select at least one nation',
  'error.generic': '{detail}',
  'meal.breakfast': 'Breakfast',
  'meal.lunch': 'Lunch',
  // The locale loader trims texts: the item lines arrive without their leading blanks.
  'export.mealItem': '{name} - {qty}g - Kcal: {kcal}, Prot: {proteins}g, Carbs: {carbs}g, Fat: {fat}g, Sat.Fat: {satFat}g, Sugars: {sugars}g, Fiber: {fibers}g, Salt: {salt}g',
  'export.mealItemNoFood': '{name} - {qty}g',
};
const t = (id, fallback) => (id in EN ? EN[id] : fallback || id);

test('translateApiError turns error results into messages', () => {
  const cases = [
    ['ERROR:menu_not_found:{"name":"Monday"}', 'Menu not found: Monday'],
    ['ERROR:select_at_least_one_nation', 'Select at least one nation'],
    ['ERROR:unknown_key', 'unknown_key'],
    ['ERROR:unknown_key:{"a":"b"}', 'unknown_key'],
    ['ERROR:generic:{"detail":"disk full: \\"x\\""}', 'disk full: "x"'],
    ['ERROR:menu_not_found:not json', 'Menu not found: {name}'],
    ['ERROR:generic:not json', 'not json'],
    ['  ERROR:x', '  ERROR:x'],
    ['OK', 'OK'],
  ];
  for (const [input, expected] of cases) assert.equal(T.translateApiError(input, t), expected, input);
  assert.deepEqual(T.translateApiError(['a'], t), ['a']);
});

test('fmtNum and placeholders', () => {
  const cases = [
    [[12.345, 1], '12.3'],
    [[0, 2], '0.00'],
    [[0], '0.0'],
    [['12', 1], '0'],
    [[NaN, 1], '0'],
    [[undefined, 1], '0'],
    [[-0.04, 1], '-0.04'],
    [[0.016, 1], '0.016'],
    [[1234.5, 0], '1,235'],
  ];
  for (const [[value, digits], expected] of cases) assert.equal(T.fmtNum(value, digits), expected, String(value));
  assert.equal(T.fillPlaceholders('{a} and {b} and {a}', { a: 1, c: 2 }), '1 and {b} and 1');
  assert.equal(T.fillPlaceholders('[{a}]', { a: null }), '[]');
  assert.equal(T.escapeHtml('<a href="x">&</a>'), '&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;');
});

test('language hint, display locale, food name language', () => {
  assert.equal(T.systemLanguageHint('pt-BR'), 'pt');
  assert.equal(T.systemLanguageHint('C'), 'en');
  assert.equal(T.systemLanguageHint(''), 'en');
  assert.equal(T.resolveDisplayLocale(' DE ', 'fr'), 'de');
  assert.equal(T.resolveDisplayLocale('auto', 'fr'), 'fr');
  assert.equal(T.resolveDisplayLocale('', ''), 'en');
  const codes = [['es', 'sp'], ['es-MX', 'sp'], ['jp', 'ja'], ['cn', 'zh'], ['de-AT', 'de'], ['ko', 'ko']];
  for (const [locale, code] of codes) assert.equal(T.foodLangCodeFromLocale(locale), code, locale);
});

test('food names follow the chain of languages', () => {
  const food = { name_en: ' Apple ', name_de: '', name_sp: 'Manzana', name_ja: 'りんご' };
  assert.equal(T.resolveFoodLocalizedName(food, 'de'), 'Apple');
  assert.equal(T.resolveFoodLocalizedName(food, 'es'), 'Manzana');
  assert.equal(T.resolveFoodLocalizedName(food, 'ja'), 'りんご');
  assert.equal(T.resolveFoodLocalizedName(food, 'ko'), 'Apple');
  assert.equal(T.resolveFoodLocalizedName({ name_ru: 'Яблоко' }, 'it'), 'Яблоко');
  assert.equal(T.resolveFoodLocalizedName({}, 'en'), '');
});

test('nation codes and the working-nation filter', () => {
  const all = [
    { code: '380', alpha2: 'IT', name: 'Italy' },
    { code: '392', alpha2: 'JP', name: 'Japan' },
  ];
  const cases = [[' 38 ', '038'], ['380', '380'], ['12345', '12345'], ['it', '380'], ['XX', 'XX'], ['', '']];
  for (const [code, expected] of cases) assert.equal(T.normalizeNationCode(code, all), expected, code);
  const visible = (codes, working) => T.foodVisibleForWorkingNations({ nation_codes: codes }, working, all);
  assert.equal(visible(null, ['380']), true, 'universal food');
  assert.equal(visible(['392'], ['380']), false);
  assert.equal(visible(['392', 'IT'], ['380']), true);
  assert.equal(visible(['392'], []), true, 'no working nations');
});

test('food form number rules', () => {
  const decimals = [['12.5', 12.5], ['', 0], ['abc', 0], [' 7kg', 7], ['-3', -3]];
  for (const [input, expected] of decimals) assert.equal(T.parseLeadingDecimal(input), expected, input);
  const quantities = [['0', 100], ['', 100], ['150.7', 150], ['abc', 100], ['250', 250]];
  for (const [input, expected] of quantities) assert.equal(T.parseDefaultQuantity(input), expected, input);
  const a = T.normalizeFoodDraft({ name_en: 'x', nation_codes: ['392', '38'] }, []);
  const b = T.normalizeFoodDraft({ name_en: 'x', nation_codes: ['038', '392'] }, []);
  assert.equal(T.foodDraftsEqual(a, b), true);
  assert.equal(T.foodDraftsEqual(a, Object.assign({}, b, { name_en: 'y' })), false);
});

test('today is the local calendar day, not the UTC one', () => {
  // [time zone, UTC instant, the day there]
  const cases = [
    ['UTC', Date.UTC(2026, 2, 2, 23, 30), '2026-03-02'],
    ['Pacific/Kiritimati', Date.UTC(2026, 2, 2, 11, 0), '2026-03-03'], // UTC+14: already tomorrow
    ['Pacific/Pago_Pago', Date.UTC(2026, 2, 2, 9, 0), '2026-03-01'], // UTC-11: still yesterday
    ['Pacific/Pago_Pago', Date.UTC(2026, 0, 1, 5, 0), '2025-12-31'], // across the year
    ['Europe/Berlin', Date.UTC(2026, 2, 28, 23, 30), '2026-03-29'], // the night the clocks go forward
  ];
  const zone = process.env.TZ;
  try {
    for (const [tz, instant, day] of cases) {
      process.env.TZ = tz;
      assert.equal(T.todayIsoDate(new Date(instant)), day, tz + ' ' + new Date(instant).toISOString());
    }
  } finally {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  }
});

test('dates', () => {
  assert.equal(T.formatLongDate('2026-03-02', 'en-US'), 'Monday, March 2, 2026');
  assert.equal(T.formatLongDate('2026-02-30', 'en'), '2026-02-30');
  assert.equal(T.formatLongDate('next week', 'en'), 'next week');
});

const milk = { id: 'm', name_en: 'Milk', kcal: 64, proteins: 3.3, total_carbs: 4.8, total_fat: 3.6, saturated_fat: 2.3, sugars: 4.8, fibers: 0, salt: 0.1 };
const meals = T.mealTypes([], t);
const ctx = (foods) => ({ t, foods, meals, displayName: (f) => f.display_name || T.resolveFoodLocalizedName(f, 'en') });

test('menu text: a breakfast of milk gives seven lines with the item indented', () => {
  const menu = { name: 'Monday', date: '2026-03-02', meals: { mtBreakfast: [{ food_id: 'm', quantity: 200 }] }, foods: [] };
  const lines = T.formatMenuText(menu, ctx([milk])).split('\n');
  assert.deepEqual(lines, [
    'Monday',
    'Date: 2026-03-02',
    '',
    'Breakfast',
    '  Milk - 200g - Kcal: 128.0, Prot: 6.6g, Carbs: 9.6g, Fat: 7.2g, Sat.Fat: 4.6g, Sugars: 9.6g, Fiber: 0.0g, Salt: 0.2g',
    '',
    'Daily Totals - Kcal: 128.0, Proteins: 6.6g, Carbs: 9.6g, Fats: 7.2g, Sat.Fat: 4.6g, Sugars: 9.6g, Fiber: 0.0g, Salt: 0.2g',
  ]);
});

test('menu text and totals use the snapshot first and skip unknown foods', () => {
  const snapshot = Object.assign({}, milk, { kcal: 100 });
  const menu = {
    name: '',
    date: '',
    meals: { mtLunch: [{ food_id: 'm', quantity: 50 }, { food_id: 'gone', quantity: 30 }], mtUnknown: [{ food_id: 'm', quantity: 999 }] },
    foods: [snapshot],
  };
  const totals = T.computeMenuTotals(menu, [milk], meals.map((m) => m.key));
  assert.equal(totals.kcal, 50);
  const lines = T.formatMenuText(menu, ctx([milk])).split('\n');
  assert.equal(lines[0], 'Menus');
  assert.equal(lines[3], '  Milk - 50g - Kcal: 50.0, Prot: 1.7g, Carbs: 2.4g, Fat: 1.8g, Sat.Fat: 1.2g, Sugars: 2.4g, Fiber: 0.0g, Salt: 0.1g');
  assert.equal(lines[4], '  gone - 30g');
  assert.match(lines[6], /^Daily Totals - Kcal: 50\.0,/);
  const empty = T.formatMenuText({ name: 'E', date: '2026-01-01', meals: {} }, ctx([]));
  assert.deepEqual(empty.split('\n'), [
    'E',
    'Date: 2026-01-01',
    '',
    'Daily Totals - Kcal: 0.0, Proteins: 0.0g, Carbs: 0.0g, Fats: 0.0g, Sat.Fat: 0.0g, Sugars: 0.0g, Fiber: 0.0g, Salt: 0.0g',
  ]);
});

test('meal types from the native list', () => {
  assert.deepEqual(T.mealTypeCodesFrom([{ code: ' mtLunch ' }, 'mtDinner', { code: '' }, 3]), ['mtLunch', 'mtDinner']);
  assert.equal(T.mealTypeCodesFrom([]).length, 6);
  assert.deepEqual(T.mealTypes(['mtLunch', 'mtOther'], t), [
    { key: 'mtLunch', label: 'Lunch' },
    { key: 'mtOther', label: 'mtOther' },
  ]);
});

test('recent lists keep 40 distinct trimmed entries, newest first', () => {
  assert.deepEqual(T.normalizeRecentList([' a ', 'b', 'a', '', null, 5]), ['a', 'b', '5']);
  let list = [];
  for (let i = 1; i <= 41; i++) list = T.touchRecentList(list, 'f' + i);
  assert.equal(list.length, 40);
  assert.equal(list[0], 'f41');
  assert.equal(list.includes('f1'), false);
  list = T.touchRecentList(list, 'f20');
  assert.equal(list[0], 'f20');
  assert.equal(list.filter((x) => x === 'f20').length, 1);
  // Touching the first entry again changes nothing: the same list, so nothing is saved.
  assert.equal(T.touchRecentList(list, ' f20 '), list);
  assert.deepEqual(T.parseStoredList('not json'), []);
  assert.deepEqual(T.parseStoredList('["x","x"," y"]'), ['x', 'y']);
});
