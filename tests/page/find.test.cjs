// Searching and ordering the lists (ui/js/find.js, ui/js/sort.js) and where a food is used
// (ui/js/food_usage.js): the rules the foods view, the menus view and the menu editor apply.
const test = require('node:test');
const assert = require('node:assert/strict');
const Find = require('../../ui/js/find.js');
const Sort = require('../../ui/js/sort.js');
const Usage = require('../../ui/js/food_usage.js');
const T = require('../../ui/js/text.js');

test('fold ignores case and accents in every script the names use', () => {
  const cases = [
    // [written, typed, locale]
    ['Crème brûlée', 'creme brulee', 'en'],
    ['ÄPFEL', 'apfel', 'de'],
    ['Straße', 'strasse', 'de'],
    ['Ёжевика', 'ежевика', 'ru'],
    ['مَاءٌ', 'ماء', 'ar'],
    ['ＴＯＦＵ', 'tofu', 'zh'],
    ['がっこう', 'かっこう', 'en'],
    ['Jalapeño', 'JALAPENO', 'sp'],
  ];
  for (const [written, typed, locale] of cases) assert.equal(Find.fold(written, locale), Find.fold(typed, locale), written);
  // Vowel signs and the virama of Devanagari are parts of the letters, not accents.
  assert.notEqual(Find.fold('किताब', 'hi'), Find.fold('कताब', 'hi'));
  assert.notEqual(Find.fold('क्षमा', 'hi'), Find.fold('कषमा', 'hi'));
});

// Foods with the names of the examples; the shown name is the English one.
const FOODS = [
  { id: 'peanut', name_en: 'Peanut butter', name_pt: 'Pasta de amendoim', name_it: 'Burro di arachidi', brand: '' },
  { id: 'penne', name_en: 'Whole wheat pasta', name_it: 'Pasta integrale', brand: '' },
  { id: 'pasta', name_en: 'Pasta', name_it: 'Pasta', brand: '' },
  { id: 'pesto', name_en: 'Pesto', brand: 'Pastaio Rossi' },
  { id: 'tart', name_en: 'Antipasta tart', brand: '' },
  { id: 'creme', name_en: 'Crème fraîche', name_de: 'Schmand', brand: '' },
  { id: 'kimchi', name_en: 'Kimchi', name_zh: '韩国泡菜', name_ko: '', brand: '' },
];
const OPTIONS = { nameCodes: T.NAME_CODES, locale: 'en' };

function found(query) {
  const q = Find.fold(query, 'en');
  return Find.search(FOODS, (f) => Find.matchFood(f, f.name_en, q, OPTIONS)).map((h) => [h.item.id, h.match.code]);
}

test('a search lists shown-name matches first (at the start, at a word, inside), then brand, then other names', () => {
  const cases = [
    // The fault: "pasta" listed Peanut butter (Portuguese "Pasta de amendoim") first.
    ['pasta', [['pasta', ''], ['penne', ''], ['tart', ''], ['pesto', ''], ['peanut', 'pt']]],
    ['creme', [['creme', '']]],
    ['schmand', [['creme', 'de']]],
    ['泡菜', [['kimchi', 'zh']]],
    ['  KIMCHI ', [['kimchi', '']]],
    ['nothing like it', []],
  ];
  for (const [query, expected] of cases) assert.deepEqual(found(query.trim()), expected, query);
});

test("the menu editor's filter leaves brands out", () => {
  const q = Find.fold('pastaio', 'en');
  const pesto = FOODS.find((f) => f.id === 'pesto');
  assert.equal(Find.matchFood(pesto, 'Pesto', q, OPTIONS).rank, 3);
  assert.equal(Find.matchFood(pesto, 'Pesto', q, { ...OPTIONS, brand: false }), null);
});

test("the menu editor's filter finds a food by its id, after every name match", () => {
  const foods = [
    { id: '4002', name_en: 'Banana', brand: '' },
    { id: '9001', name_en: 'Bar 4002 protein', brand: '' },
    { id: '14002', name_en: 'Oat drink', brand: '' },
    { id: '4001', name_en: 'Apple', brand: '' },
  ];
  const withId = { ...OPTIONS, brand: false, id: true };
  const search = (query, options) => Find.search(foods, (f) => Find.matchFood(f, f.name_en, Find.fold(query, 'en'), options)).map((h) => h.item.id);
  const cases = [
    // [query, options, ids found in order]
    ['4002', withId, ['9001', '4002', '14002']],
    ['400', withId, ['9001', '4002', '4001', '14002']],
    ['banana', withId, ['4002']],
    ['4002', { ...OPTIONS, brand: false }, ['9001']],
  ];
  for (const [query, options, ids] of cases) assert.deepEqual(search(query, options), ids, query + ' ' + JSON.stringify(options));
  // Typing on from a remembered shorter query finds the same.
  const remembered = Find.rememberedSearch();
  const matcherFor = (q) => (f) => Find.matchFood(f, f.name_en, q, withId);
  for (const query of ['4', '40', '400', '4002']) {
    assert.deepEqual(remembered(foods, query, 'en', matcherFor).map((h) => h.item.id), search(query, withId), query);
  }
});

test("a food's source and its code there are searched after the brand, not by the editor's filter", () => {
  const foods = [
    { id: 'cheddar', name_en: 'Cheese, cheddar', brand: '', source: 'USDA SR', source_code: '01009' },
    { id: 'usda', name_en: 'Usda style bread', brand: '' },
    { id: 'fig', name_en: 'Fig', brand: 'Orchard', source: 'IFCT 2017', source_code: 'E046' },
  ];
  const cases = [
    // [typed, found with their ranks]
    ['usda', [['usda', 0], ['cheddar', 3]]],
    ['sr', [['cheddar', 4]]],
    ['01009', [['cheddar', 4]]],
    ['e046', [['fig', 4]]],
    ['orchard', [['fig', 3]]],
    ['1009', [['cheddar', 5]]],
  ];
  for (const [typed, expected] of cases) {
    const q = Find.fold(typed, 'en');
    const hits = Find.search(foods, (f) => Find.matchFood(f, f.name_en, q, OPTIONS)).map((h) => [h.item.id, h.match.rank]);
    assert.deepEqual(hits, expected, typed);
    const names = Find.search(foods, (f) => Find.matchFood(f, f.name_en, q, { ...OPTIONS, brand: false }));
    assert.ok(names.every((h) => h.match.rank < 3), typed);
  }
});

test('a remembered search answers as a whole search while typing, erasing and typing anew', () => {
  const remembered = Find.rememberedSearch();
  const matcherFor = (q) => (f) => Find.matchFood(f, f.name_en, q, OPTIONS);
  const ids = (hits) => hits.map((h) => [h.item.id, h.match.rank]);
  // Typed on, erased letter by letter, then other words, some starting alike; "pasta" finds foods
  // its start "pa" ranks otherwise.
  const typed = ['p', 'pa', 'pas', 'past', 'pasta', 'pasta ', 'pasta i', 'pasta', 'past', 'pe', 'pes', 'pe', 'a', 'an', 'ant', 'schmand', 'x', 'xy'];
  for (const query of typed) {
    const q = Find.fold(query, 'en');
    assert.deepEqual(ids(remembered(FOODS, q, 'en', matcherFor)), ids(Find.search(FOODS, matcherFor(q))), query);
  }
  // Other items (a reloaded catalogue) are searched afresh, not from what the old ones matched.
  const more = FOODS.concat([{ id: 'pastry', name_en: 'Pastry', brand: '' }]);
  assert.deepEqual(ids(remembered(more, 'past', 'en', matcherFor)), ids(Find.search(more, matcherFor('past'))));
});

test('an empty search matches everything in the given order', () => {
  assert.deepEqual(Find.search(FOODS, (f) => Find.matchFood(f, f.name_en, '', OPTIONS)).map((h) => h.item.id), FOODS.map((f) => f.id));
});

test('menus match by name or by date, stored or as shown', () => {
  const menu = { name: 'Summer week 3', date: '2024-07-15' };
  const cases = [
    ['summer', 0],
    ['week', 1],
    ['2024-07', 3],
    ['july', 3],
    ['winter', null],
  ];
  for (const [query, rank] of cases) {
    const m = Find.matchMenu(menu, Find.fold(query, 'en'), 'Monday, July 15, 2024', 'en');
    assert.equal(m ? m.rank : null, rank, query);
  }
});

test('text sorts in the interface language, numbers inside names in numeric order, empty last', () => {
  const byName = (names, locale, direction) => Sort.sortItems(names, (n) => n, 'text', direction || 'asc', locale);
  const cases = [
    // German sorts Ä with A, Swedish after Z.
    [['Zucker', 'Äpfel', 'Mandeln', 'Apfelsaft', 'Öl'], 'de', 'asc', ['Äpfel', 'Apfelsaft', 'Mandeln', 'Öl', 'Zucker']],
    [['Zucker', 'Äpfel', 'Mandeln'], 'sv', 'asc', ['Mandeln', 'Zucker', 'Äpfel']],
    [['Food 8489', 'Food 849', 'Food 85'], 'en', 'asc', ['Food 85', 'Food 849', 'Food 8489']],
    [['Menu 10', 'Menu 2', '', 'Menu 1'], 'en', 'asc', ['Menu 1', 'Menu 2', 'Menu 10', '']],
    [['Menu 10', '', 'Menu 2', '  '], 'en', 'desc', ['Menu 10', 'Menu 2', '', '  ']],
    // Chinese by pinyin: bōluó before píngguǒ, though 苹 comes first in code points.
    [['苹果', '香蕉', '菠萝'], 'zh', 'asc', ['菠萝', '苹果', '香蕉']],
  ];
  for (const [names, locale, direction, expected] of cases) assert.deepEqual(byName(names, locale, direction), expected, names.join());
});

test('numbers sort numerically and dates as dates, empty and unreadable values last', () => {
  const cases = [
    [[10, 9, null, 100, 0], 'number', 'asc', [0, 9, 10, 100, null]],
    [[10, 9, undefined, 100], 'number', 'desc', [100, 10, 9, undefined]],
    [['2024-10-01', '', '2024-9-01', '2023-12-31', '2024-02-01'], 'date', 'asc', ['2023-12-31', '2024-02-01', '2024-10-01', '', '2024-9-01']],
    [['2024-10-01', '', '2023-12-31'], 'date', 'desc', ['2024-10-01', '2023-12-31', '']],
  ];
  for (const [values, type, direction, expected] of cases) {
    assert.deepEqual(Sort.sortItems(values, (v) => v, type, direction, 'en'), expected, JSON.stringify(values));
  }
});

test('equal values keep the name order as a tie-breaker', () => {
  const foods = [{ n: 'Pear', k: 50 }, { n: 'Apple', k: 50 }, { n: 'Fig', k: 10 }];
  const sorted = Sort.sortItems(foods, (f) => f.k, 'number', 'desc', 'en', (f) => f.n);
  assert.deepEqual(sorted.map((f) => f.n), ['Apple', 'Pear', 'Fig']);
  // A place in the name order breaks ties as well; a food without one comes after.
  const place = { Pear: 1, Apple: 0 };
  const byPlace = Sort.sortItems([...foods, { n: '', k: 50 }], (f) => f.k, 'number', 'desc', 'en', (f) => place[f.n] ?? null);
  assert.deepEqual(byPlace.map((f) => f.n), ['Apple', 'Pear', '', 'Fig']);
});

test('a list ordered again after changes equals the list sorted whole', () => {
  // Each step gives the next list from the one before: unchanged items stay the same objects.
  const item = (n) => ({ n });
  const start = ['Pear', 'apple', '', 'Apple', 'Menu 10', 'Menu 2', 'pear', 'Äpfel', 'Pear', 'zucchini'].map(item);
  const steps = [
    ['nothing changed', (l) => l.slice(), true],
    ['one renamed', (l) => l.map((x, i) => (i === 1 ? item('Banana') : x)), true],
    ['two added among equal names', (l) => [item('Pear'), ...l.slice(0, 4), item('apple'), ...l.slice(4)], true],
    ['one removed, one emptied', (l) => l.filter((x, i) => i !== 2).map((x, i) => (i === 3 ? item('  ') : x)), true],
    ['unchanged ones moved against each other', (l) => l.slice().reverse()],
    ['many added', (l) => [...l, ...Array.from({ length: 60 }, (_, i) => item('Food ' + (i % 7)))]],
    ['everything new', (l) => l.map((x) => item(x.n))],
  ];
  for (const locale of ['en', 'de']) {
    let list = start;
    let order = Sort.textOrder(list, (x) => x.n, locale, null);
    for (const [name, step, placedOnly] of steps) {
      list = step(list);
      let read = 0;
      order = Sort.textOrder(list, (x) => (read++, x.n), locale, order);
      // Compared by identity: items of equal names must come in the same order too.
      const places = (l) => l.map((x) => list.indexOf(x));
      assert.deepEqual(places(order.order), places(Sort.sortItems(list, (x) => x.n, 'text', 'asc', locale)), `${locale}: ${name}`);
      if (placedOnly) assert.ok(read < list.length, `${locale}: ${name}: only the new items are collated (${read} read)`);
    }
  }
});

test('a header sorts ascending first and turns around when activated again; stored choices are checked', () => {
  assert.deepEqual(Sort.nextChoice(null, 'kcal'), { column: 'kcal', direction: 'asc' });
  assert.deepEqual(Sort.nextChoice({ column: 'kcal', direction: 'asc' }, 'kcal'), { column: 'kcal', direction: 'desc' });
  assert.deepEqual(Sort.nextChoice({ column: 'kcal', direction: 'desc' }, 'kcal'), { column: 'kcal', direction: 'asc' });
  assert.deepEqual(Sort.nextChoice({ column: 'kcal', direction: 'desc' }, 'name'), { column: 'name', direction: 'asc' });
  const columns = ['name', 'date'];
  assert.deepEqual(Sort.normalizeChoice({ column: 'date', direction: 'desc' }, columns), { column: 'date', direction: 'desc' });
  assert.deepEqual(Sort.normalizeChoice({ column: 'date', direction: 'sideways' }, columns), { column: 'date', direction: 'asc' });
  for (const bad of [null, 'date', { column: 'salt' }, {}]) assert.equal(Sort.normalizeChoice(bad, columns), null);
});

test('a food is used in the menus whose meals list it; a usage text lists five names', () => {
  const item = (id) => ({ food_id: id, quantity: 100 });
  const menus = [
    { name: 'Mon', meals: { mtBreakfast: [item('apple')], mtLunch: [] } },
    { name: 'Tue', meals: { mtLunch: [item('pear')] } },
    { name: 'Wed', meals: { mtDinner: [item('pear'), item('apple')] } },
    { name: 'Broken', meals: null },
  ];
  assert.deepEqual(Usage.menusUsingFood(menus, 'apple'), ['Mon', 'Wed']);
  assert.deepEqual(Usage.menusUsingFood(menus, 'fig'), []);
  assert.equal(Usage.listedNames(['a', 'b']), 'a, b');
  assert.equal(Usage.listedNames(['a', 'b', 'c', 'd', 'e', 'f']), 'a, b, c, d, e, …');
});

test('a menu item is marked when its food left the catalogue or its copied values differ', () => {
  const apple = { id: 'apple', name_en: 'Apple', kcal: 52 };
  const catalogue = [apple];
  const sig = T.foodNutritionSignature;
  assert.equal(Usage.itemFoodState([], catalogue, 'apple', sig), '');
  assert.equal(Usage.itemFoodState([{ ...apple }], catalogue, 'apple', sig), '');
  assert.equal(Usage.itemFoodState([{ ...apple, kcal: 60 }], catalogue, 'apple', sig), 'changed');
  assert.equal(Usage.itemFoodState([{ id: 'gone', kcal: 1 }], catalogue, 'gone', sig), 'missing');
});
