// Numbers in the interface language (ui/js/numbers.js): reading typed numbers and dates, showing
// numbers, and choosing plural forms.
const test = require('node:test');
const assert = require('node:assert/strict');
const N = require('../../ui/js/numbers.js');

test('typed numbers: the language decimal separator, no exponent, grouping or trailing text', () => {
  const cases = [
    // locale, typed, value or error
    ['de', '12,5', 12.5],
    ['fr', ' 0,25 ', 0.25],
    ['ru', '12,5', 12.5],
    ['de', '12.5', 12.5],
    ['de', '1.000', 'notNumber'],
    ['en', '12,5', 'notNumber'],
    ['en', '12.5', 12.5],
    ['en', '.5', 0.5],
    ['en', '-3', -3],
    ['en', 'abc', 'notNumber'],
    ['en', '1e9', 'notNumber'],
    ['en', '1e3', 'notNumber'],
    ['en', '7kg', 'notNumber'],
    ['en', '99,999', 'notNumber'],
    ['en', '', 'empty'],
    ['en', '   ', 'empty'],
    ['de', '1,2,3', 'notNumber'],
  ];
  for (const [loc, typed, want] of cases) {
    const got = N.parseNumber(typed, loc);
    if (typeof want === 'number') assert.deepEqual(got, { value: want }, loc + ' ' + JSON.stringify(typed));
    else assert.deepEqual(got, { error: want }, loc + ' ' + JSON.stringify(typed));
  }
});

test('shown numbers: the language form, small values stay non-zero, a field reads back what it shows', () => {
  const cases = [
    // value, digits, locale, shown
    [563, 1, 'de', '563,0'],
    [563, 1, 'ru', '563,0'],
    [563, 1, 'en', '563.0'],
    [0.016, 1, 'de', '0,016'],
    [0.016, 1, 'en', '0.016'],
    [0.004, 0, 'en', '0.004'],
    [0, 1, 'de', '0,0'],
    [-0, 1, 'en', '0.0'],
    [NaN, 1, 'en', '0'],
    [undefined, 1, 'en', '0'],
    [12.345, 1, 'en', '12.3'],
    [1234.5, 0, 'en', '1,235'],
    [1234.5, 1, 'de', '1.234,5'],
  ];
  for (const [value, digits, loc, want] of cases) assert.equal(N.formatNumber(value, digits, loc), want, loc + ' ' + value);
  for (const loc of ['de', 'en', 'fr', 'ru', 'ar']) {
    for (const value of [12.5, 0.016, 1234.75, 5000]) assert.deepEqual(N.parseNumber(N.formatForInput(value, loc), loc), { value }, loc + ' ' + value);
  }
  assert.equal(N.withUnit(12.5, 1, 'g', 'en'), '\u206812.5\u00a0g\u2069');
  // In a shown text each number with its unit is isolated, so Arabic words around it keep their places.
  const isolated = [
    ['ملح 0.5 g · دهون 1,234.5 g', 'ملح \u20680.5 g\u2069 · دهون \u20681,234.5 g\u2069'],
    ['Kcal: 563,0, Salz: 0,016g', 'Kcal: \u2068563,0\u2069, Salz: \u20680,016g\u2069'],
    ['3 grams', '\u20683\u2069 grams'],
    ['no number', 'no number'],
  ];
  for (const [shown, want] of isolated) assert.equal(N.isolateNumbers(shown), want, shown);
});

test('table columns: one number of decimals per column, a value too small for the step reads "< step"', () => {
  const cases = [
    // value, column decimals, locale, shown
    [0.0005, 2, 'en', '< 0.01'],
    [0.2, 2, 'en', '0.20'],
    [0.005, 2, 'en', '0.01'],
    [0.0049, 2, 'en', '< 0.01'],
    [2, 1, 'en', '2.0'],
    [0.6, 1, 'de', '0,6'],
    [0.006, 1, 'en', '< 0.1'],
    [0.04, 1, 'de', '< 0,1'],
    [0.4, 0, 'en', '< 1'],
    [1072.66, 0, 'en', '1,073'],
    [0, 1, 'en', '0.0'],
    [-0.001, 1, 'en', '0.0'],
    [NaN, 1, 'en', '0.0'],
    [1072.66, 1, 'ar', '1,072.7'],
  ];
  for (const [value, digits, loc, want] of cases) assert.equal(N.formatStep(value, digits, loc), want, loc + ' ' + value + ' / ' + digits);
  // Arabic keeps the page's Latin digits in every column.
  assert.doesNotMatch(N.formatStep(27.4, 1, 'ar') + N.formatStep(0.001, 2, 'ar'), /[\u0660-\u0669\u06f0-\u06f9]/);
});

test('plural forms: each language takes the form its rules choose', () => {
  const ru = '{count, plural, one {# страна} few {# страны} many {# стран} other {# страны}}';
  const ar = '{count, plural, zero {لا دول} one {دولة واحدة} two {دولتان} few {# دول} many {# دولة} other {# دولة}}';
  const en = '{count, plural, =0 {none} one {# nation} other {# nations}} · {last}';
  const cases = [
    [ru, 1, 'ru', '1 страна'],
    [ru, 2, 'ru', '2 страны'],
    [ru, 5, 'ru', '5 стран'],
    [ru, 21, 'ru', '21 страна'],
    [ru, 11, 'ru', '11 стран'],
    [ar, 0, 'ar', 'لا دول'],
    [ar, 2, 'ar', 'دولتان'],
    [ar, 3, 'ar', '3 دول'],
    [ar, 11, 'ar', '11 دولة'],
    [ar, 100, 'ar', '100 دولة'],
    [en, 0, 'en', 'none · x'],
    [en, 1, 'en', '1 nation · x'],
    [en, 1200, 'en', '1,200 nations · x'],
  ];
  for (const [template, count, loc, want] of cases) assert.equal(N.formatMessage(template, { count, last: 'x' }, loc), want, loc + ' ' + count);
  // Unknown placeholders and a count that was not given stay as written.
  assert.equal(N.formatMessage('{a} {b, plural, one {x} other {y}}', { a: 'A' }, 'en'), 'A {b, plural, one {x} other {y}}');
});

test('dates: shown and typed in the language form, stored as YYYY-MM-DD', () => {
  const cases = [
    ['de', '16.12.2026'],
    ['en', '12/16/2026'],
    ['fr', '16/12/2026'],
    ['zh', '2026/12/16'],
  ];
  for (const [loc, shown] of cases) {
    assert.equal(N.formatDate('2026-12-16', loc), shown, loc);
    assert.equal(N.parseDate(shown, loc), '2026-12-16', loc);
  }
  assert.equal(N.parseDate(N.formatDate('2026-03-02', 'ar'), 'ar'), '2026-03-02');
  const refused = [['de', '31.02.2026'], ['de', '16.12.26'], ['en', 'tomorrow'], ['en', '2026-13-01']];
  for (const [loc, typed] of refused) assert.equal(N.parseDate(typed, loc), null, loc + ' ' + typed);
  assert.equal(N.parseDate('2026-12-16', 'de'), '2026-12-16');
  assert.equal(N.formatDate('not a date', 'de'), 'not a date');
});
