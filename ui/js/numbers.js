// Numbers, plurals and dates in the interface language: reading a typed number with the language's
// decimal separator, showing numbers through Intl.NumberFormat, choosing plural forms through
// Intl.PluralRules, and isolating a number with its unit for right-to-left text. Nothing here touches
// the document: node's test runner loads it as it is (module.exports), the page as a plain script
// (window.CorvaneNumbers, also for other scripts such as the print sheet).
(function (root) {
  'use strict';

  let currentLocale = 'en';

  // First strong isolate and pop directional isolate: the number and its unit keep their order
  // inside Arabic text.
  const FSI = '\u2068';
  const PDI = '\u2069';

  function setLocale(locale) {
    currentLocale = String(locale || 'en');
  }

  function locale() {
    return currentLocale;
  }

  const formatters = new Map();
  function numberFormat(loc, options) {
    const key = loc + '|' + JSON.stringify(options);
    let f = formatters.get(key);
    if (!f) {
      try {
        f = new Intl.NumberFormat(loc, options);
      } catch (e) {
        f = new Intl.NumberFormat('en', options);
      }
      formatters.set(key, f);
    }
    return f;
  }

  // Latin digits everywhere: the page's own numbers (and what the user types) use 0-9, so an Arabic
  // page shows "12٫5"-style separators but no Arabic-Indic digits that a field could not read back.
  function localeWithLatinDigits(loc) {
    const base = String(loc || 'en');
    return base.includes('-u-') ? base : base + '-u-nu-latn';
  }

  function decimalSeparator(loc) {
    const parts = numberFormat(localeWithLatinDigits(loc || currentLocale), { minimumFractionDigits: 1 }).formatToParts(1.5);
    const part = parts.find((p) => p.type === 'decimal');
    return part ? part.value : '.';
  }

  // A number typed by the user: digits with at most one decimal separator (the interface
  // language's, or a dot), an optional sign, surrounding blanks ignored. No exponent, no grouping, no
  // trailing text. { value } or { error: 'empty' | 'notNumber' }.
  function parseNumber(input, loc) {
    const raw = String(input === undefined || input === null ? '' : input).trim().replace(/\u2212/g, '-');
    if (raw === '') return { error: 'empty' };
    const sep = decimalSeparator(loc);
    let body = raw;
    if (sep !== '.') {
      // "1.000" in a comma language is a thousand written with grouping, not one: refused rather
      // than read as the wrong number.
      if (/^[+-]?\d{1,3}(\.\d{3})+$/.test(raw)) return { error: 'notNumber' };
      body = raw.split(sep).join('.');
    }
    if (!/^[+-]?(\d+(\.\d*)?|\.\d+)$/.test(body)) return { error: 'notNumber' };
    const value = Number(body);
    return Number.isFinite(value) ? { value: value === 0 ? 0 : value } : { error: 'notNumber' };
  }

  // `value` with `digits` decimals in the interface language. A value that is not zero but would
  // round to zero keeps two significant digits (0.016 g of salt is "0.016", not "0.0").
  function formatNumber(value, digits, loc) {
    const places = digits === undefined ? 1 : digits;
    const l = localeWithLatinDigits(loc || currentLocale);
    if (typeof value !== 'number' || !Number.isFinite(value)) return numberFormat(l, { maximumFractionDigits: 0 }).format(0);
    if (value !== 0 && Math.abs(value) < 0.5 * Math.pow(10, -places)) {
      return numberFormat(l, { maximumSignificantDigits: 2 }).format(value);
    }
    // value + 0 turns -0 into 0: a zero is shown without a sign.
    return numberFormat(l, { minimumFractionDigits: places, maximumFractionDigits: places }).format(value + 0);
  }

  // A value of a table column whose step is `digits` decimals: always that many decimals, so a
  // column reads evenly ("0.20" under "1.25"), and a value above zero too small to show as the step
  // reads "< 0.01" rather than "0.00" or "0.0005". Print and the screen's tables share this rule.
  function formatStep(value, digits, loc) {
    const places = digits === undefined ? 1 : digits;
    const l = localeWithLatinDigits(loc || currentLocale);
    const fixed = numberFormat(l, { minimumFractionDigits: places, maximumFractionDigits: places });
    const v = typeof value === 'number' && Number.isFinite(value) ? value : 0;
    const half = 0.5 * Math.pow(10, -places);
    if (v > 0 && v < half) return '< ' + fixed.format(Math.pow(10, -places));
    // A tiny negative and -0 show as a plain zero, without a sign.
    return fixed.format(Math.abs(v) < half ? 0 : v);
  }

  // A number as it is put into a field to edit: no grouping, up to `maxDigits` (6) decimals, the
  // language's separator, so parseNumber reads it back unchanged.
  function formatForInput(value, loc, maxDigits) {
    if (typeof value !== 'number' || !Number.isFinite(value)) return '0';
    return numberFormat(localeWithLatinDigits(loc || currentLocale), {
      useGrouping: false,
      maximumFractionDigits: maxDigits === undefined ? 6 : maxDigits,
    }).format(value);
  }

  // A number with its unit, kept in reading order inside right-to-left text.
  function isolate(textValue) {
    return FSI + String(textValue) + PDI;
  }

  // Every number in a shown text, with the unit that follows it, isolated: "ملح 0.5 g" keeps
  // "0.5 g" in reading order. For the screen only; copied text stays plain.
  const NUMBER_WITH_UNIT = /[-+]?\d(?:[\d.,\u066b\u066c\u00a0\u202f ]*\d)?(?:\s?(?:kcal|ккал|mg|µg|g|г|غ|克|ग्राम|%)(?![\p{L}]))?/gu;
  function isolateNumbers(textValue) {
    return String(textValue === undefined || textValue === null ? '' : textValue).replace(NUMBER_WITH_UNIT, (m) => FSI + m + PDI);
  }

  function withUnit(value, digits, unit, loc) {
    return isolate(formatNumber(value, digits, loc) + (unit ? '\u00a0' + unit : ''));
  }

  // The plural category of `count` in the language: 'zero', 'one', 'two', 'few', 'many' or 'other'.
  function pluralCategory(count, loc) {
    try {
      return new Intl.PluralRules(loc || currentLocale).select(count);
    } catch (e) {
      return count === 1 ? 'one' : 'other';
    }
  }

  // Finds the block closing the brace at `open`; -1 when there is none.
  function closingBrace(text, open) {
    let depth = 0;
    for (let i = open; i < text.length; i++) {
      if (text[i] === '{') depth++;
      else if (text[i] === '}' && --depth === 0) return i;
    }
    return -1;
  }

  // The forms of a "{name, plural, one {...} other {...}}" block: category or "=N" -> text.
  function pluralForms(body) {
    const forms = {};
    let i = 0;
    while (i < body.length) {
      const m = /^\s*(=\d+|zero|one|two|few|many|other)\s*\{/.exec(body.slice(i));
      if (!m) break;
      const open = i + m[0].length - 1;
      const close = closingBrace(body, open);
      if (close < 0) break;
      forms[m[1]] = body.slice(open + 1, close);
      i = close + 1;
    }
    return forms;
  }

  // Fills a string table text: "{name}" takes values[name]; "{name, plural, one {# item} other {#
  // items}}" takes the form of the language's plural category for values[name] (an "=N" form first),
  // with "#" as the number in the language's form. Unknown placeholders stay as they are.
  function formatMessage(template, values, loc) {
    const text = String(template === undefined || template === null ? '' : template);
    const vals = values && typeof values === 'object' ? values : {};
    let out = '';
    let i = 0;
    while (i < text.length) {
      const open = text.indexOf('{', i);
      if (open < 0) {
        out += text.slice(i);
        break;
      }
      out += text.slice(i, open);
      const close = closingBrace(text, open);
      if (close < 0) {
        out += text.slice(open);
        break;
      }
      const inner = text.slice(open + 1, close);
      const plural = /^\s*([A-Za-z0-9_]+)\s*,\s*plural\s*,/.exec(inner);
      if (plural && Object.prototype.hasOwnProperty.call(vals, plural[1])) {
        const raw = vals[plural[1]];
        const count = typeof raw === 'number' ? raw : Number(raw);
        const forms = pluralForms(inner.slice(plural[0].length));
        const chosen = forms['=' + count] !== undefined ? forms['=' + count] : forms[pluralCategory(count, loc)];
        const form = chosen !== undefined ? chosen : forms.other !== undefined ? forms.other : '';
        const shown = typeof raw === 'number' ? formatNumber(raw, Number.isInteger(raw) ? 0 : 1, loc) : String(raw);
        out += formatMessage(form.split('#').join(shown), vals, loc);
      } else if (/^[A-Za-z0-9_]+$/.test(inner) && Object.prototype.hasOwnProperty.call(vals, inner)) {
        const v = vals[inner];
        out += typeof v === 'number' ? formatNumber(v, Number.isInteger(v) ? 0 : 1, loc) : String(v === undefined || v === null ? '' : v);
      } else {
        out += text.slice(open, close + 1);
      }
      i = close + 1;
    }
    return out;
  }

  // --- Dates ------------------------------------------------------------------------------------

  function isoParts(iso) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(iso || '').trim());
    if (!m) return null;
    const y = Number(m[1]);
    const mo = Number(m[2]);
    const d = Number(m[3]);
    const date = new Date(Date.UTC(y, mo - 1, d));
    if (date.getUTCFullYear() !== y || date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== d) return null;
    return { y, mo, d, date };
  }

  function dateFormat(loc) {
    return new Intl.DateTimeFormat(localeWithLatinDigits(loc || currentLocale), { year: 'numeric', month: '2-digit', day: '2-digit', timeZone: 'UTC' });
  }

  // A stored date (YYYY-MM-DD) in the language's short form ("16.12.2026", "12/16/2026"); text that
  // is not a date is shown as given.
  function formatDate(iso, loc) {
    const p = isoParts(iso);
    return p ? dateFormat(loc).format(p.date) : String(iso === undefined || iso === null ? '' : iso);
  }

  // A date typed in the language's short form (the order of day, month and year that formatDate
  // shows, any of . / - or blank between them), or as YYYY-MM-DD. The stored form, or null.
  function parseDate(input, loc) {
    // Direction marks that an Arabic date carries are not part of it.
    const raw = String(input === undefined || input === null ? '' : input).replace(/[\u200e\u200f\u061c]/g, '').trim();
    if (isoParts(raw)) return raw;
    const nums = raw.match(/\d+/g);
    if (!nums || nums.length !== 3 || !/^\d+\s*[./\-\s]\s*\d+\s*[./\-\s]\s*\d+\.?$/.test(raw)) return null;
    const order = dateFormat(loc).formatToParts(new Date(Date.UTC(2001, 10, 22))).map((p) => p.type).filter((t) => t === 'year' || t === 'month' || t === 'day');
    const got = {};
    order.forEach((type, i) => {
      got[type] = Number(nums[i]);
    });
    if (String(nums[order.indexOf('year')]).length !== 4) return null;
    const iso = String(got.year).padStart(4, '0') + '-' + String(got.month).padStart(2, '0') + '-' + String(got.day).padStart(2, '0');
    return isoParts(iso) ? iso : null;
  }

  const api = {
    setLocale,
    locale,
    decimalSeparator,
    parseNumber,
    formatNumber,
    formatStep,
    formatForInput,
    localeWithLatinDigits,
    isolate,
    isolateNumbers,
    withUnit,
    pluralCategory,
    formatMessage,
    formatDate,
    parseDate,
  };

  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.CorvaneNumbers = api;
})(typeof window !== 'undefined' ? window : globalThis);
