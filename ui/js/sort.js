// Ordering the lists: comparing texts in the interface language (numbers inside names in numeric
// order), numbers and dates, empty values last; the sortable column headers of the foods and menus
// tables (click, Enter or Space; an arrow and aria-sort show the state) and the order chosen per
// view, kept in the settings file. The ordering rules touch no document, so node's test runner
// loads this file as it is and the page as a plain script (window.CorvaneSort).
(function (root) {
  'use strict';

  const collators = new Map();

  // The collator of a locale: the language's alphabet, case and accents as tie-breakers, "Menu 2"
  // before "Menu 10". An unknown locale falls back to the engine's default.
  function collator(locale) {
    const key = String(locale || '');
    let c = collators.get(key);
    if (!c) {
      try {
        c = new Intl.Collator(key || undefined, { numeric: true });
      } catch (e) {
        c = new Intl.Collator(undefined, { numeric: true });
      }
      collators.set(key, c);
    }
    return c;
  }

  // The value a column sorts by, or null for an empty cell (which always goes last).
  function sortValue(value, type) {
    if (type === 'number') return typeof value === 'number' && Number.isFinite(value) ? value : null;
    const s = value === undefined || value === null ? '' : String(value).trim();
    if (type === 'date') {
      const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(s);
      return m ? Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : null;
    }
    return s === '' ? null : s;
  }

  // The order of keyed items { v: sort value, t: tie-break value, i: own place }: empty values
  // last in both directions, then by `v` of the given type and direction, then by `t` when
  // `withTie`, then by place.
  function keyedCompare(type, direction, locale, withTie) {
    const c = collator(locale);
    const sign = direction === 'desc' ? -1 : 1;
    const cmp = type === 'text' ? c.compare : (a, b) => (a < b ? -1 : a > b ? 1 : 0);
    return (a, b) => {
      if (a.v === null || b.v === null) {
        if (a.v !== b.v) return a.v === null ? 1 : -1;
      } else {
        const d = cmp(a.v, b.v);
        if (d) return sign * d;
      }
      if (withTie) {
        const d = typeof a.t === 'number' && typeof b.t === 'number' ? a.t - b.t : c.compare(String(a.t), String(b.t));
        if (d) return d;
      }
      return a.i - b.i;
    };
  }

  // `items` ordered by `value(item)` of the given type ('text', 'number' or 'date') and direction
  // ('asc' or 'desc'); empty values last in both directions; ties by `tieBreak(item)` when given (a
  // text, or a number such as a place in another order), then in the items' own order. Answers a
  // new array.
  function sortItems(items, value, type, direction, locale, tieBreak) {
    const keyed = items.map((item, i) => ({ item, i, v: sortValue(value(item), type), t: tieBreak ? tieValue(tieBreak(item)) : '' }));
    keyed.sort(keyedCompare(type, direction, locale, !!tieBreak));
    return keyed.map((k) => k.item);
  }

  // `items` in the order of the text `value(item)`, exactly as sortItems(items, value, 'text', 'asc',
  // locale) orders them (empty texts last, ties in the items' own order), as { items, locale, order,
  // at } where `at` maps an item to its place in `items`. `before` is an earlier answer: when the
  // items it shares with `items` (the same objects, whose texts must not have changed) keep their
  // order among themselves, only the new items are collated and placed by binary search, so a list
  // refreshed by changes is ordered again in a few hundred comparisons instead of n log n.
  function textOrder(items, value, locale, before) {
    const at = new Map();
    for (let i = 0; i < items.length; i++) at.set(items[i], i);
    const whole = () => ({ items, locale, order: sortItems(items, value, 'text', 'asc', locale), at });
    if (!before || before.locale !== locale || !Array.isArray(before.order)) return whole();
    const added = [];
    let last = -1;
    for (let i = 0; i < items.length; i++) {
      const was = before.at.get(items[i]);
      if (was === undefined) added.push(items[i]);
      else if (was < last) return whole();
      else last = was;
    }
    // Placing many items one by one costs more than sorting them all.
    if (added.length > Math.max(32, items.length / 8)) return whole();
    // The same order as the whole sort, with a place in `items` as the last tie-breaker.
    const keyOf = (item) => ({ item, v: sortValue(value(item), 'text'), i: at.get(item) });
    const compare = keyedCompare('text', 'asc', locale, false);
    const kept = before.order.filter((item) => at.has(item));
    const order = [];
    let from = 0;
    for (const key of added.map(keyOf).sort(compare)) {
      let lo = from;
      let hi = kept.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (compare(keyOf(kept[mid]), key) < 0) lo = mid + 1;
        else hi = mid;
      }
      while (from < lo) order.push(kept[from++]);
      order.push(key.item);
    }
    while (from < kept.length) order.push(kept[from++]);
    return { items, locale, order, at };
  }

  // A tie-breaker's value: numbers as they are (none: after every number), anything else as text.
  function tieValue(value) {
    if (typeof value === 'number') return Number.isFinite(value) ? value : Infinity;
    if (value === null || value === undefined) return Infinity;
    return String(value);
  }

  // A stored choice in a usable form: { column, direction } with a column of `columns`, else null.
  function normalizeChoice(choice, columns) {
    if (!choice || typeof choice !== 'object') return null;
    const column = String(choice.column || '');
    if (!columns.includes(column)) return null;
    return { column, direction: choice.direction === 'desc' ? 'desc' : 'asc' };
  }

  // The next choice after the header of `column` was activated: a new column sorts ascending, the
  // sorted one turns around.
  function nextChoice(current, column) {
    if (current && current.column === column) return { column, direction: current.direction === 'asc' ? 'desc' : 'asc' };
    return { column, direction: 'asc' };
  }

  // --- Headers (page only) ------------------------------------------------------------------------

  // The choice per view ({ foods: {column, direction}, ... }) as the settings file keeps it
  // (table_sort, read with the page's preferences and written by save_table_sort).
  let choices = {};

  function applyPreferences(prefs) {
    const stored = prefs && prefs.table_sort;
    choices = stored && typeof stored === 'object' && !Array.isArray(stored) ? Object.assign({}, stored) : {};
  }

  function loadChoices() {
    return choices;
  }

  function choiceFor(view, columns, fallback) {
    return normalizeChoice(choices[view], columns) || fallback;
  }

  function saveChoices() {
    const Api = root.CorvaneApi;
    if (!Api || !Api.has('save_table_sort')) return;
    Api.call('save_table_sort', choices)
      .then((result) => {
        if (typeof result === 'string' && result.startsWith('ERROR:') && root.CorvanePage) root.CorvanePage.toastApiError(result);
      })
      .catch((err) => console.warn('save_table_sort failed:', err));
  }

  // Shows `choice` on the header cells that carry data-sort (aria-sort and the arrow drawn by CSS).
  function showChoice(headRow, choice) {
    for (const th of headRow.querySelectorAll('th[data-sort]')) {
      if (choice && th.dataset.sort === choice.column) {
        th.setAttribute('aria-sort', choice.direction === 'desc' ? 'descending' : 'ascending');
      } else th.removeAttribute('aria-sort');
    }
  }

  // Makes the header cells with data-sort of `headRow` sort the view `view`: a click, or Enter or
  // Space on the focused cell. `onChange()` redraws the table.
  function wireHeader(headRow, view, columns, fallback, onChange) {
    for (const th of headRow.querySelectorAll('th[data-sort]')) {
      th.tabIndex = 0;
      th.classList.add('sortable');
    }
    const activate = (th) => {
      loadChoices()[view] = nextChoice(choiceFor(view, columns, fallback), th.dataset.sort);
      showChoice(headRow, loadChoices()[view]);
      saveChoices();
      onChange();
    };
    headRow.addEventListener('click', (e) => {
      const th = e.target.closest('th[data-sort]');
      if (th) activate(th);
    });
    headRow.addEventListener('keydown', (e) => {
      const th = e.target.closest('th[data-sort]');
      if (!th || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      activate(th);
    });
    showChoice(headRow, choiceFor(view, columns, fallback));
  }

  const api = { applyPreferences, collator, sortValue, sortItems, textOrder, normalizeChoice, nextChoice, choiceFor, showChoice, wireHeader };
  root.CorvaneSort = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
