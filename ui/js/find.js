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

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // The Devanagari virama joins letters into one; dropping it would merge different words.
  const KEEP_MARKS = new Set(['\u094D']);

  function dropAccents(s) {
    return s.normalize('NFKD').replace(ACCENTS, (m) => (KEEP_MARKS.has(m) ? m : ''));
  }

  // The text as the search compares it: compatibility forms unified (full-width letters), accents
  // dropped, case folded in the interface language's rules (through upper case, so "ß" meets "ss"
  // and a final sigma meets sigma; Turkish dotless i stays apart from i).
  function fold(value, locale) {
    const s = text(value);
    if (!s) return '';
    const plain = dropAccents(s);
    let folded;
    try {
      folded = plain.toLocaleUpperCase(locale || undefined).toLocaleLowerCase(locale || undefined);
    } catch (e) {
      folded = plain.toUpperCase().toLowerCase();
    }
    return folded.normalize('NFC');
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
      if (!WORD_CHAR.test(hay[at - 1])) {
        best = 1;
        break;
      }
      at = hay.indexOf(needle, at + 1);
    }
    return best;
  }

  // Ranks of a match, best first: the shown name, then the brand, then any other name, each at its
  // start, at a word's start, or inside.
  const FIELD_SHOWN = 0;
  const FIELD_BRAND = 1;
  const FIELD_OTHER = 2;

  function rankOf(field, position) {
    return field * 3 + position;
  }

  // The folded texts of one food for a locale and shown name, kept per food object (a reload brings
  // new objects, so nothing stale is kept).
  const foldCache = new WeakMap();

  function foldedFood(food, shownName, nameCodes, locale) {
    let entry = foldCache.get(food);
    if (!entry || entry.locale !== locale || entry.shownRaw !== shownName) {
      const others = [];
      for (const code of nameCodes) {
        const raw = text(food['name_' + code]).trim();
        if (raw && raw !== shownName) others.push([code, raw, fold(raw, locale)]);
      }
      entry = { locale, shownRaw: shownName, shown: fold(shownName, locale), brand: fold(food.brand, locale), others };
      foldCache.set(food, entry);
    }
    return entry;
  }

  // How a food matches a folded query: { rank, code, name } with the other language's code and name
  // when only such a name matched; null when nothing matches. An empty query matches every food.
  function matchFood(food, shownName, query, options) {
    const opts = options || {};
    if (!query) return { rank: 0, code: '', name: '' };
    const f = foldedFood(food, text(shownName), opts.nameCodes || [], opts.locale || '');
    let pos = matchPosition(f.shown, query);
    if (pos >= 0) return { rank: rankOf(FIELD_SHOWN, pos), code: '', name: '' };
    pos = matchPosition(f.brand, query);
    if (pos >= 0) return { rank: rankOf(FIELD_BRAND, pos), code: '', name: '' };
    let best = null;
    for (const [code, raw, folded] of f.others) {
      pos = matchPosition(folded, query);
      if (pos >= 0 && (!best || pos < best.pos)) best = { pos, code, name: raw };
      if (best && best.pos === 0) break;
    }
    return best ? { rank: rankOf(FIELD_OTHER, best.pos), code: best.code, name: best.name } : null;
  }

  // How a menu matches a folded query: by name (ranked as a shown name) or by its date, written as
  // stored (2024-05-01) or as shown (`shownDate`); null when neither matches.
  function matchMenu(menu, query, shownDate, locale) {
    if (!query) return { rank: 0 };
    const pos = matchPosition(fold(menu.name, locale), query);
    if (pos >= 0) return { rank: rankOf(FIELD_SHOWN, pos) };
    if (text(menu.date).includes(query) || (shownDate && fold(shownDate, locale).includes(query))) {
      return { rank: rankOf(FIELD_BRAND, 0) };
    }
    return null;
  }

  // The results of a search over `items` that are already in the chosen order: the matching ones,
  // best rank first, the chosen order kept within a rank. `match(item)` gives a match or null.
  // Answers [{ item, match }].
  function search(items, match) {
    const hits = [];
    for (let i = 0; i < items.length; i++) {
      const m = match(items[i]);
      if (m) hits.push({ item: items[i], match: m, order: i });
    }
    hits.sort((a, b) => a.match.rank - b.match.rank || a.order - b.order);
    return hits;
  }

  const api = { fold, matchPosition, matchFood, matchMenu, search };
  root.CorvaneFind = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
