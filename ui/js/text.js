// The page's pure rules: number and text formatting, error translation, nation codes, dates, menu
// totals and menu texts, the food form's number rules and the recent lists. Nothing here touches the
// document, so node's test runner loads this file as it is (module.exports) and the page as a
// plain script (window.CorvaneText).
(function (root) {
  'use strict';

  const MEAL_TYPES = [
    { code: 'mtBreakfast', id: 'meal.breakfast', fallback: 'Breakfast' },
    { code: 'mtMorningSnack', id: 'meal.morningSnack', fallback: 'Morning Snack' },
    { code: 'mtLunch', id: 'meal.lunch', fallback: 'Lunch' },
    { code: 'mtAfternoonSnack', id: 'meal.afternoonSnack', fallback: 'Afternoon Snack' },
    { code: 'mtDinner', id: 'meal.dinner', fallback: 'Dinner' },
    { code: 'mtEveningSnack', id: 'meal.eveningSnack', fallback: 'Evening Snack' },
  ];

  // The eleven name languages of a food, in the order in which a missing name is looked for after
  // the page's own language.
  const NAME_CODES = ['en', 'fr', 'sp', 'it', 'de', 'zh', 'ja', 'ar', 'pt', 'hi', 'ru'];
  const NUTRIENT_KEYS = ['kcal', 'total_fat', 'saturated_fat', 'proteins', 'total_carbs', 'sugars', 'fibers', 'salt'];
  const RECENT_KEEP = 40;

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // Replaces every {name} whose name is a key of values; other placeholders stay as they are.
  // A text with plural blocks ("{count, plural, one {...} other {...}}") takes the form the
  // interface language needs for the count.
  function fillPlaceholders(template, values) {
    if (/\{\s*[A-Za-z0-9_]+\s*,\s*plural\s*,/.test(text(template))) return Numbers.formatMessage(template, values);
    let out = text(template);
    if (!values || typeof values !== 'object') return out;
    for (const name of Object.keys(values)) {
      out = out.split('{' + name + '}').join(text(values[name]));
    }
    return out;
  }

  // The number formatter of the interface language (numbers.js): loaded beside this file by node,
  // before it by the page.
  const Numbers = typeof module === 'object' && module.exports ? require('./numbers.js') : root.CorvaneNumbers;

  // A number with `digits` decimals in the interface language (a small value that would round to
  // zero keeps two significant digits); anything that is not a finite number gives "0".
  function fmtNum(value, digits) {
    return Numbers.formatNumber(value, digits === undefined ? 1 : digits);
  }

  function escapeHtml(value) {
    return text(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  function isApiError(result) {
    return typeof result === 'string' && result.startsWith('ERROR:');
  }

  // "ERROR:key" or "ERROR:key:{json}" becomes the translated message; any other value is returned
  // unchanged. `t(id, fallback)` is the page's string lookup.
  function translateApiError(result, t) {
    if (!isApiError(result)) return result;
    const rest = result.slice('ERROR:'.length).trim();
    const colon = rest.indexOf(':');
    if (colon < 0) return t('error.' + rest, rest);
    const key = rest.slice(0, colon);
    const raw = rest.slice(colon + 1);
    let values;
    try {
      values = JSON.parse(raw);
      if (!values || typeof values !== 'object' || Array.isArray(values)) values = { detail: raw };
    } catch (e) {
      values = { detail: raw };
    }
    return fillPlaceholders(t('error.' + key, key), values);
  }

  // The primary subtag of the engine's language, lower case; "en" when there is none (the test
  // runner reports "C", which names no language).
  function systemLanguageHint(engineLanguage) {
    const primary = text(engineLanguage).trim().split(/[-_]/)[0].toLowerCase();
    return /^[a-z]{2,3}$/.test(primary) ? primary : 'en';
  }

  function resolveDisplayLocale(language, hint) {
    const chosen = text(language).trim().toLowerCase();
    if (chosen && chosen !== 'auto') return chosen;
    return text(hint) || 'en';
  }

  function normalizeNationCode(code, allNations) {
    const trimmed = text(code).trim();
    if (!trimmed) return '';
    if (/^\d+$/.test(trimmed)) return trimmed.length < 3 ? trimmed.padStart(3, '0') : trimmed;
    const upper = trimmed.toUpperCase();
    const found = (allNations || []).find((n) => text(n.alpha2).toUpperCase() === upper);
    return found ? text(found.code) : trimmed;
  }

  function normalizeNationCodes(codes, allNations) {
    if (!Array.isArray(codes)) return [];
    return codes.map((c) => normalizeNationCode(c, allNations)).filter((c) => c !== '');
  }

  function foodVisibleForWorkingNations(food, workingCodes, allNations) {
    const codes = food && Array.isArray(food.nation_codes) ? food.nation_codes : [];
    if (codes.length === 0 || !workingCodes || workingCodes.length === 0) return true;
    return codes.some((c) => workingCodes.includes(normalizeNationCode(c, allNations)));
  }

  function pad2(n) {
    return String(n).padStart(2, '0');
  }

  // Today where the user is (the local calendar day, as the native side dates a new menu), in the
  // form the menus store their dates: YYYY-MM-DD. Every "today" of the page comes from here.
  function todayIsoDate(now) {
    const d = now || new Date();
    return String(d.getFullYear()).padStart(4, '0') + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate());
  }

  // The date with weekday and month in full in `locale`, taken at local noon; text that is not a
  // date is shown as given.
  function formatLongDate(iso, locale) {
    const raw = text(iso);
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(raw.trim());
    if (!m) return raw;
    const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12, 0, 0);
    if (Number.isNaN(date.getTime()) || date.getMonth() !== Number(m[2]) - 1) return raw;
    try {
      // Latin digits, as every number of the page shows them.
      return date.toLocaleDateString(Numbers.localeWithLatinDigits(locale || 'en'), { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' });
    } catch (e) {
      return raw;
    }
  }

  // The meal types as {key, label}: the given codes in order, or the six built-in ones.
  function mealTypes(codes, t) {
    const list = codes && codes.length ? codes : MEAL_TYPES.map((m) => m.code);
    return list.map((code) => {
      const known = MEAL_TYPES.find((m) => m.code === code);
      return { key: code, label: known ? t(known.id, known.fallback) : code };
    });
  }

  // The meal type codes from get_meal_types: texts or objects with "code"; empty ones dropped.
  function mealTypeCodesFrom(entries) {
    if (!Array.isArray(entries)) return MEAL_TYPES.map((m) => m.code);
    const codes = entries
      .map((e) => (typeof e === 'string' ? e : e && typeof e === 'object' ? text(e.code) : ''))
      .map((c) => c.trim())
      .filter((c) => c !== '');
    return codes.length ? codes : MEAL_TYPES.map((m) => m.code);
  }

  function zeroTotals() {
    return { kcal: 0, proteins: 0, carbs: 0, fats: 0, satFat: 0, sugars: 0, fibers: 0, salt: 0 };
  }

  function num(value) {
    return typeof value === 'number' && Number.isFinite(value) ? value : 0;
  }

  // The food of a menu line: the menu's own snapshot copy first, then the catalogue.
  function getMenuFood(menu, id, foods) {
    const key = text(id);
    const own = menu && Array.isArray(menu.foods) ? menu.foods.find((f) => f && text(f.id) === key) : undefined;
    if (own) return own;
    return (foods || []).find((f) => f && text(f.id) === key);
  }

  function addItem(totals, food, qty) {
    const f = num(qty) / 100;
    totals.kcal += num(food.kcal) * f;
    totals.proteins += num(food.proteins) * f;
    totals.carbs += num(food.total_carbs) * f;
    totals.fats += num(food.total_fat) * f;
    totals.satFat += num(food.saturated_fat) * f;
    totals.sugars += num(food.sugars) * f;
    totals.fibers += num(food.fibers) * f;
    totals.salt += num(food.salt) * f;
  }

  function mealItems(menu, key) {
    const meals = menu && menu.meals && typeof menu.meals === 'object' ? menu.meals : {};
    return Array.isArray(meals[key]) ? meals[key] : [];
  }

  function computeMealTotals(menu, key, foods) {
    const totals = zeroTotals();
    for (const item of mealItems(menu, key)) {
      const food = item ? getMenuFood(menu, item.food_id, foods) : undefined;
      if (food) addItem(totals, food, item.quantity);
    }
    return totals;
  }

  function computeMenuTotals(menu, foods, mealKeys) {
    const totals = zeroTotals();
    for (const key of mealKeys) {
      const meal = computeMealTotals(menu, key, foods);
      for (const k of Object.keys(totals)) totals[k] += meal[k];
    }
    return totals;
  }

  function formatDailyTotalsLine(totals, t) {
    const values = {};
    for (const k of Object.keys(zeroTotals())) values[k] = fmtNum(totals[k], 1);
    return fillPlaceholders(
      t(
        'totals.daily',
        'Daily Totals - Kcal: {kcal}, Proteins: {proteins}g, Carbs: {carbs}g, Fats: {fats}g, Sat.Fat: {satFat}g, Sugars: {sugars}g, Fiber: {fibers}g, Salt: {salt}g',
      ),
      values,
    );
  }

  // The locale loader trims its texts, so the two leading blanks of an item line are put back here.
  function indentItem(line) {
    return line.startsWith('  ') ? line : '  ' + line.replace(/^ +/, '');
  }

  function plainQty(qty) {
    return typeof qty === 'number' && Number.isFinite(qty) ? String(qty) : text(qty) || '0';
  }

  function formatMealItemLine(item, food, t, displayName) {
    const qty = plainQty(item.quantity);
    if (!food) {
      return indentItem(fillPlaceholders(t('export.mealItemNoFood', '  {name} - {qty}g'), { name: text(item.food_id), qty }));
    }
    const f = num(item.quantity) / 100;
    const one = (v) => fmtNum(num(v) * f, 1);
    return indentItem(
      fillPlaceholders(
        t(
          'export.mealItem',
          '  {name} - {qty}g - Kcal: {kcal}, Prot: {proteins}g, Carbs: {carbs}g, Fat: {fat}g, Sat.Fat: {satFat}g, Sugars: {sugars}g, Fiber: {fibers}g, Salt: {salt}g',
        ),
        {
          name: displayName(food) || text(food.id),
          qty,
          kcal: one(food.kcal),
          proteins: one(food.proteins),
          carbs: one(food.total_carbs),
          fat: one(food.total_fat),
          satFat: one(food.saturated_fat),
          sugars: one(food.sugars),
          fibers: one(food.fibers),
          salt: one(food.salt),
        },
      ),
    );
  }

  // The whole menu as clipboard text. ctx: { t, foods, meals ({key,label} list), displayName }.
  function formatMenuText(menu, ctx) {
    const lines = [text(menu && menu.name) || ctx.t('menus.title', 'Menus')];
    if (menu && text(menu.date)) lines.push(fillPlaceholders(ctx.t('menu.exportDate', 'Date: {date}'), { date: text(menu.date) }));
    lines.push('');
    for (const meal of ctx.meals) {
      const items = mealItems(menu, meal.key).filter((i) => i);
      if (items.length === 0) continue;
      lines.push(meal.label);
      for (const item of items) {
        lines.push(formatMealItemLine(item, getMenuFood(menu, item.food_id, ctx.foods), ctx.t, ctx.displayName));
      }
      lines.push('');
    }
    lines.push(formatDailyTotalsLine(computeMenuTotals(menu, ctx.foods, ctx.meals.map((m) => m.key)), ctx.t));
    return lines.join('\n');
  }

  function formatCompactTotals(totals, t) {
    return fillPlaceholders(
      t(
        'home.totals.compact',
        '{kcal} kcal · P {proteins} g · C {carbs} g · F {fats} g · Sat {satFat} g · Sugars {sugars} g · Fiber {fibers} g · Salt {salt} g',
      ),
      {
        kcal: fmtNum(totals.kcal, 0),
        proteins: fmtNum(totals.proteins, 0),
        carbs: fmtNum(totals.carbs, 0),
        fats: fmtNum(totals.fats, 0),
        satFat: fmtNum(totals.satFat, 0),
        sugars: fmtNum(totals.sugars, 0),
        fibers: fmtNum(totals.fibers, 0),
        salt: fmtNum(totals.salt, 1),
      },
    );
  }

  // --- Food names -------------------------------------------------------------------------------

  // The page's name language from its locale: "es" is stored as "sp", "jp" as "ja", "cn" as "zh".
  function foodLangCodeFromLocale(locale) {
    const code = text(locale).toLowerCase().split('-')[0];
    return { es: 'sp', jp: 'ja', cn: 'zh' }[code] || code;
  }

  function isNameCode(code) {
    return NAME_CODES.includes(code);
  }

  function foodNameForCode(food, code) {
    const key = code === 'es' ? 'sp' : code;
    if (!food || !isNameCode(key)) return '';
    return text(food['name_' + key]).trim();
  }

  function resolveFoodLocalizedName(food, code) {
    const seen = new Set();
    for (const c of [code === 'es' ? 'sp' : code].concat(NAME_CODES)) {
      if (seen.has(c)) continue;
      seen.add(c);
      const name = foodNameForCode(food, c);
      if (name) return name;
    }
    return '';
  }

  // --- The food form's number rules -------------------------------------------------------------

  // The decimal number at the start of the text; empty or unreadable text gives 0.
  function parseLeadingDecimal(value) {
    const n = parseFloat(text(value).trim());
    return Number.isFinite(n) ? n : 0;
  }

  // The whole number at the start of the text (a decimal part is cut off); 0 or nothing gives 100.
  function parseDefaultQuantity(value) {
    const n = parseInt(text(value).trim(), 10);
    return Number.isFinite(n) && n !== 0 ? n : 100;
  }

  function normalizeFoodDraft(draft, allNations) {
    const out = Object.assign({}, draft);
    out.nation_codes = normalizeNationCodes(draft.nation_codes || [], allNations).sort();
    return out;
  }

  function foodDraftsEqual(a, b) {
    if (!a || !b) return false;
    const keys = new Set(Object.keys(a).concat(Object.keys(b)));
    for (const k of keys) {
      const x = a[k];
      const y = b[k];
      if (Array.isArray(x) || Array.isArray(y)) {
        if (!Array.isArray(x) || !Array.isArray(y) || x.length !== y.length || x.some((v, i) => v !== y[i])) return false;
      } else if (x !== y) {
        return false;
      }
    }
    return true;
  }

  // --- Recent lists -----------------------------------------------------------------------------

  // Trimmed texts, no empty entries or repeats (the first stays), at most 40.
  function normalizeRecentList(list) {
    if (!Array.isArray(list)) return [];
    const out = [];
    for (const entry of list) {
      if (entry === null || entry === undefined || typeof entry === 'object') continue;
      const value = String(entry).trim();
      if (value && !out.includes(value)) out.push(value);
      if (out.length >= RECENT_KEEP) break;
    }
    return out;
  }

  // The list with `value` moved to (or put at) its front; the same list when value is blank or
  // already first, so the caller knows there is nothing to save.
  function touchRecentList(list, value) {
    const v = text(value).trim();
    if (!v || list[0] === v) return list;
    return normalizeRecentList([v].concat(list.filter((x) => x !== v)));
  }

  function parseStoredList(raw) {
    try {
      return normalizeRecentList(JSON.parse(raw));
    } catch (e) {
      return [];
    }
  }

  // --- Menu drafts -------------------------------------------------------------------------------

  function deepCopy(value) {
    return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
  }

  // A deep copy of `food` replaces the draft's copy with the same id, or is appended.
  function upsertDraftFood(draft, food) {
    const copy = deepCopy(food);
    const foods = Array.isArray(draft.foods) ? draft.foods : (draft.foods = []);
    const at = foods.findIndex((f) => f && text(f.id) === text(copy.id));
    if (at >= 0) foods[at] = copy;
    else foods.push(copy);
  }

  // Keeps the first copy of each food that an item of a known meal still uses.
  function pruneDraftFoods(draft, mealKeys) {
    const used = new Set();
    for (const key of mealKeys) for (const item of mealItems(draft, key)) if (item) used.add(text(item.food_id));
    const kept = new Set();
    draft.foods = (Array.isArray(draft.foods) ? draft.foods : []).filter((f) => {
      const id = f ? text(f.id) : '';
      if (!f || !used.has(id) || kept.has(id)) return false;
      kept.add(id);
      return true;
    });
    return draft;
  }

  // What makes two foods the same for realigning: the catalogue fields only, normalised.
  function foodNutritionSignature(food) {
    const f = food || {};
    const names = NAME_CODES.slice().sort().map((c) => text(f['name_' + c]));
    const codes = (Array.isArray(f.nation_codes) ? f.nation_codes : []).map(text).filter((c) => c !== '').sort();
    const qty = num(f.default_quantity) || 100;
    return JSON.stringify([
      text(f.id),
      names,
      text(f.brand),
      NUTRIENT_KEYS.map((k) => num(f[k])),
      [f.validated === true, f.vegan === true, f.vegetarian === true, f.vegetarian_fish === true],
      qty,
      text(f.notes),
      codes,
    ]);
  }

  // The whole number at the start of a quantity field, or null when it is not above 0.
  function parseQuantity(value) {
    const n = parseInt(text(value).trim(), 10);
    return Number.isFinite(n) && n > 0 ? n : null;
  }

  const FOODS_MIN_PX = 200;
  const FOODS_MAX_RATIO = 0.62;

  function clampMenuEditorFoodsWidth(px, layoutWidth) {
    const upper = Math.max(FOODS_MIN_PX, Math.floor(layoutWidth * FOODS_MAX_RATIO));
    return Math.min(upper, Math.max(FOODS_MIN_PX, Math.round(px)));
  }

  // Where the nutrition hint goes: right of its row, else left of it, inside the window.
  function placeHint(row, hint, view, margin) {
    const m = margin === undefined ? 10 : margin;
    let left = row.right + m;
    if (left + hint.width > view.width - m) left = row.left - hint.width - m;
    left = Math.max(m, Math.min(left, view.width - hint.width - m));
    let top = row.top;
    if (top + hint.height > view.height - m) top = view.height - m - hint.height;
    top = Math.max(m, top);
    return { left: Math.round(left), top: Math.round(top) };
  }

  // Moves item `from` of meal `fromKey` to position `to` of meal `toKey` (the end when `to` is
  // past it). Returns false when there is no such item.
  function moveMealItem(draft, fromKey, from, toKey, to) {
    const source = mealItems(draft, fromKey);
    if (from < 0 || from >= source.length) return false;
    if (!draft.meals || typeof draft.meals !== 'object') draft.meals = {};
    const [item] = source.splice(from, 1);
    draft.meals[fromKey] = source;
    const target = fromKey === toKey ? source : mealItems(draft, toKey);
    const at = Math.max(0, Math.min(to, target.length));
    target.splice(at, 0, item);
    draft.meals[toKey] = target;
    return true;
  }

  const api = {
    MEAL_TYPES,
    FOODS_MIN_PX,
    FOODS_MAX_RATIO,
    deepCopy,
    upsertDraftFood,
    pruneDraftFoods,
    foodNutritionSignature,
    parseQuantity,
    clampMenuEditorFoodsWidth,
    placeHint,
    moveMealItem,
    NAME_CODES,
    NUTRIENT_KEYS,
    RECENT_KEEP,
    fillPlaceholders,
    fmtNum,
    escapeHtml,
    isApiError,
    translateApiError,
    systemLanguageHint,
    resolveDisplayLocale,
    normalizeNationCode,
    normalizeNationCodes,
    foodVisibleForWorkingNations,
    todayIsoDate,
    formatLongDate,
    mealTypes,
    mealTypeCodesFrom,
    zeroTotals,
    getMenuFood,
    computeMealTotals,
    computeMenuTotals,
    formatDailyTotalsLine,
    formatMealItemLine,
    formatMenuText,
    formatCompactTotals,
    foodLangCodeFromLocale,
    isNameCode,
    foodNameForCode,
    resolveFoodLocalizedName,
    parseLeadingDecimal,
    parseDefaultQuantity,
    normalizeFoodDraft,
    foodDraftsEqual,
    normalizeRecentList,
    touchRecentList,
    parseStoredList,
  };

  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.CorvaneText = api;
})(typeof window !== 'undefined' ? window : globalThis);
