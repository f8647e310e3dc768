// Searching the lists: text folded for matching (case and accents ignored in every script), the rank
// of a food or menu for a query, and the ordering of the search results. Nothing here touches the
// document, so node's test runner loads this file as it is and the page as a plain script
// (window.CorvaneFind).
(function (root) {
  'use strict';

  // Combining marks that are accents (é, ñ, ё, Arabic vowel signs, kana voicing marks); vowel signs
  // of scripts such as Devanagari are letters' parts, not accents, and stay.
  const ACCENTS = /(?=\p{Mn})\p{Diacritic}/gu;
  // A letter or digit right before a position: a match there is inside a word.
  const WORD_CHAR = /[\p{L}\p{N}]/u;

  // Whether the character at `i` of `s` is a letter or digit (ASCII answered without the regex).
  function isWordChar(s, i) {
    const c = s.charCodeAt(i);
    if (c < 128) return (c >= 97 && c <= 122) || (c >= 48 && c <= 57) || (c >= 65 && c <= 90);
    return WORD_CHAR.test(s[i]);
  }

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // The Devanagari virama joins letters into one; dropping it would merge different words.
  const KEEP_MARKS = new Set(['\u094D']);
  // Languages whose lower case differs from the default rules (dotted and dotless i).
  const SPECIAL_CASE = new Set(['tr', 'az', 'lt']);
  const ASCII = /^[\x00-\x7f]*$/;

  // Folded texts by locale rule and text: a catalogue reloaded after a save folds nothing again.
  const folded = new Map();
  const FOLD_CACHE_LIMIT = 500000;

  function caseRule(locale) {
    const language = text(locale).toLowerCase().split('-')[0];
    return SPECIAL_CASE.has(language) ? language : '';
  }

  // The text as the search compares it: compatibility forms unified (full-width letters), accents
  // dropped, case folded in the interface language's rules (through upper case, so "ß" meets "ss"
  // and a final sigma meets sigma). Both the names and the typed text go through here, so the
  // result needs no recomposition.
  function fold(value, locale) {
    const s = text(value);
    if (!s) return '';
    const rule = caseRule(locale);
    if (!rule && ASCII.test(s)) return s.toLowerCase();
    const key = rule + '\u0000' + s;
    let out = folded.get(key);
    if (out === undefined) {
      const plain = s.normalize('NFKD').replace(ACCENTS, (m) => (KEEP_MARKS.has(m) ? m : ''));
      out = rule ? plain.toLocaleUpperCase(rule).toLocaleLowerCase(rule) : plain.toUpperCase().toLowerCase();
      if (folded.size >= FOLD_CACHE_LIMIT) folded.clear();
      folded.set(key, out);
    }
    return out;
  }

  // Where `needle` (folded) stands in `hay` (folded): 0 at the start, 1 at the start of a later word,
  // 2 inside a word, -1 not found.
  function matchPosition(hay, needle) {
    if (!needle) return 0;
    let at = hay.indexOf(needle);
    if (at < 0) return -1;
    if (at === 0) return 0;
    let best = 2;
    while (at > 0) {
      if (!isWordChar(hay, at - 1)) {
        best = 1;
        break;
      }
      at = hay.indexOf(needle, at + 1);
    }
    return best;
  }

  // Ranks of a match, best first: the shown name, then the brand or the source (the table's name or
  // the food's code in it), then any other name, then the food's id (a dietitian types the code of a
  // food table), each at its start, at a word's start, or inside.
  const FIELD_SHOWN = 0;
  const FIELD_BRAND = 1;
  const FIELD_OTHER = 2;
  const FIELD_ID = 3;

  const RANKS = 12;

  function rankOf(field, position) {
    return field * 3 + position;
  }

  // The shared answers of matches that name no other language (most of them: no allocation).
  const PLAIN = Array.from({ length: RANKS }, (_, rank) => Object.freeze({ rank, code: '', name: '' }));

  // The folded texts of one food for a locale and shown name, kept per food object (a reload brings
  // new objects, so nothing stale is kept): the shown name, the brand, and the other names joined
  // by a separator so that one search covers them all.
  const SEP = '\u0001';
  const foldCache = new WeakMap();

  function foldedFood(food, shownName, nameCodes, locale) {
    let entry = foldCache.get(food);
    if (!entry || entry.locale !== locale || entry.shownRaw !== shownName) {
      const codes = [];
      const raws = [];
      const starts = [];
      let others = '';
      for (const code of nameCodes) {
        const raw = text(food['name_' + code]).trim();
        if (!raw || raw === shownName) continue;
        codes.push(code);
        raws.push(raw);
        starts.push(others.length);
        others += fold(raw, locale) + SEP;
      }
      const origin = food.source || food.source_code ? fold(food.source, locale) + SEP + fold(food.source_code, locale) : '';
      entry = { locale, shownRaw: shownName, shown: fold(shownName, locale), brand: fold(food.brand, locale), origin, id: fold(food.id, locale), others, codes, raws, starts };
      foldCache.set(food, entry);
    }
    return entry;
  }

  // The best match among the other names: the name whose match starts it, else one at a word's
  // start, else the first; null when none matches.
  function matchOthers(f, query) {
    let at = f.others.indexOf(query);
    let best = null;
    while (at >= 0) {
      let i = f.starts.length - 1;
      while (f.starts[i] > at) i--;
      const start = f.starts[i];
      const pos = at === start ? 0 : isWordChar(f.others, at - 1) ? 2 : 1;
      if (!best || pos < best.pos) best = { pos, i };
      if (pos === 0) break;
      at = f.others.indexOf(query, at + 1);
    }
    return best;
  }

  // How a food matches a folded query: { rank, code, name } with the other language's code and name
  // when only such a name matched; null when nothing matches. An empty query matches every food.
  // Options: nameCodes (the other names to search), locale, brand (false: brands and sources are not
  // searched), id (true: the food's id is searched too, after every name).
  function matchFood(food, shownName, query, options) {
    const opts = options || {};
    if (!query) return PLAIN[0];
    const f = foldedFood(food, text(shownName), opts.nameCodes || [], opts.locale || '');
    let pos = matchPosition(f.shown, query);
    if (pos >= 0) return PLAIN[rankOf(FIELD_SHOWN, pos)];
    pos = opts.brand === false ? -1 : matchPosition(f.brand, query);
    if (pos < 0 && opts.brand !== false && f.origin) pos = matchPosition(f.origin, query);
    if (pos >= 0) return PLAIN[rankOf(FIELD_BRAND, pos)];
    const best = f.others ? matchOthers(f, query) : null;
    if (best) return { rank: rankOf(FIELD_OTHER, best.pos), code: f.codes[best.i], name: f.raws[best.i] };
    pos = opts.id ? matchPosition(f.id, query) : -1;
    return pos >= 0 ? PLAIN[rankOf(FIELD_ID, pos)] : null;
  }

  // How a menu matches a folded query: by name (ranked as a shown name) or by its date, written as
  // stored (2024-05-01) or as shown (`shownDate`); null when neither matches.
  function matchMenu(menu, query, shownDate, locale) {
    if (!query) return PLAIN[0];
    const pos = matchPosition(fold(menu.name, locale), query);
    if (pos >= 0) return PLAIN[rankOf(FIELD_SHOWN, pos)];
    if (text(menu.date).includes(query) || (shownDate && fold(shownDate, locale).includes(query))) {
      return PLAIN[rankOf(FIELD_BRAND, 0)];
    }
    return null;
  }

  // The results of a search over `items` that are already in the chosen order: the matching ones,
  // best rank first, the chosen order kept within a rank. `match(item)` gives a match or null.
  // Answers [{ item, match }].
  function search(items, match) {
    const buckets = Array.from({ length: RANKS }, () => []);
    for (let i = 0; i < items.length; i++) {
      const m = match(items[i]);
      if (m) buckets[m.rank].push({ item: items[i], match: m });
    }
    return [].concat(...buckets);
  }

  // A search that remembers its last results over one list of items, for a search box typed into:
  // a longer query searches only what a query it starts with found (whatever matches a text also
  // matches the text's start), and a query searched again answers at once. Call it as
  // (items, query, context, matcherFor), where `matcherFor(query)` gives the match function and
  // `context` names what else the matches depend on (the locale); other items or another context
  // start afresh. Answers what search(items, matcherFor(query)) would, the same array for a query
  // remembered (not to be changed).
  const REMEMBERED_SEARCHES = 16;

  function rememberedSearch() {
    let memo = { items: null, context: '', results: new Map() };
    return (items, query, context, matcherFor) => {
      if (memo.items !== items || memo.context !== context) memo = { items, context, results: new Map() };
      const known = memo.results.get(query);
      if (known) return known.hits;
      let from = items;
      let longest = -1;
      for (const [earlier, result] of memo.results) {
        if (earlier.length > longest && query.startsWith(earlier)) {
          from = result.matched;
          longest = earlier.length;
        }
      }
      // `from` keeps the items' order, so the hits keep it within each rank as a whole search does.
      const match = matcherFor(query);
      const matched = [];
      const hits = search(from, (item) => {
        const m = match(item);
        if (m) matched.push(item);
        return m;
      });
      if (memo.results.size >= REMEMBERED_SEARCHES) memo.results.delete(memo.results.keys().next().value);
      memo.results.set(query, { hits, matched });
      return hits;
    };
  }

  const api = { fold, matchPosition, matchFood, matchMenu, search, rememberedSearch };
  root.CorvaneFind = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
