// The nutrition rules behind the energy split, the daily targets and the plausibility marks: pure
// functions, loaded by node's test runner as they are (module.exports) and by the page as a plain
// script (window.CorvaneNutrition).
(function (root) {
  'use strict';

  // kcal per gram. Total carbohydrate includes fibre, so carbohydrate energy is 4 × (carbs − fibre).
  const FACTORS = { proteins: 4, carbs: 4, fats: 9, fibers: 2 };

  // The day's targets as stored (settings key "daily_targets"): the EU reference intakes for an
  // average adult, and 25 g of fibre. total: the key of the page's totals; kind: the target's
  // direction: 'min' (at least: only falling short is marked), 'max' (at most: only exceeding is
  // marked) or 'about' (within TOLERANCE of the target either way); share: the value may be a share
  // of the energy target (unit 'pct') instead of grams. Fat is a limit (reference intakes and
  // guidelines give at most 70 g or 30-35 % of energy); carbohydrate is a guide to keep near.
  const TARGET_FIELDS = [
    { key: 'kcal', total: 'kcal', kind: 'about', share: false, def: 2000 },
    { key: 'proteins', total: 'proteins', kind: 'min', share: true, def: 50 },
    { key: 'carbs', total: 'carbs', kind: 'about', share: true, def: 260 },
    { key: 'fats', total: 'fats', kind: 'max', share: true, def: 70 },
    { key: 'fibers', total: 'fibers', kind: 'min', share: false, def: 25 },
    { key: 'sugars', total: 'sugars', kind: 'max', share: false, def: 90 },
    { key: 'sat_fat', total: 'satFat', kind: 'max', share: false, def: 20 },
    { key: 'salt', total: 'salt', kind: 'max', share: false, def: 6 },
  ];
  // How far an 'about' target may be missed either way before it is marked: a tenth of the target.
  // The settings' hint "about, ± 10%" (string targets.about) says so in words.
  const TOLERANCE = 0.1;
  // The decimals of each value column of a meal table, on screen and on paper (the totals' keys).
  const COLUMN_DIGITS = { kcal: 0, proteins: 1, carbs: 1, fats: 1, satFat: 1, sugars: 1, fibers: 1, salt: 2 };

  const MAX_KCAL = 20000;
  const MAX_GRAMS = 5000;
  const MAX_SHARE = 100;

  function finite(v) {
    return typeof v === 'number' && Number.isFinite(v) ? v : 0;
  }

  // The parts of the energy split, in the order they are shown. Fibre is a part of its own: its
  // energy is in the whole, so the shares add up to 100 %.
  const SPLIT_PARTS = ['proteins', 'carbs', 'fats', 'fibers'];

  // The energy split of totals {proteins, carbs, fats, fibers} in grams: each part's energy as a
  // share (0..1) of the energy computed from all four, with that energy in kcal; null when there is
  // no energy. The grams are scaled first, so totals near the largest number still give shares.
  function energySplit(totals) {
    const t = totals || {};
    const g = {
      proteins: Math.max(0, finite(t.proteins)),
      carbs: Math.max(0, finite(t.carbs) - Math.max(0, finite(t.fibers))),
      fats: Math.max(0, finite(t.fats)),
      fibers: Math.max(0, finite(t.fibers)),
    };
    const scale = Math.max(g.proteins, g.carbs, g.fats, g.fibers);
    if (!(scale > 0)) return null;
    const e = {};
    let sum = 0;
    for (const k of SPLIT_PARTS) {
      e[k] = (g[k] / scale) * FACTORS[k];
      sum += e[k];
    }
    const kcal = sum * scale;
    const out = { kcal: Number.isFinite(kcal) ? kcal : Number.MAX_VALUE };
    for (const k of SPLIT_PARTS) out[k] = e[k] / sum;
    return out;
  }

  // The split's shares as whole percentages that add up to exactly 100: each share rounded down, and
  // the points left over go to the largest remainders (the earlier part on a tie). The text export
  // rounds the same way (src/export/energy_split.cc). null when there is no split.
  function splitPercents(split) {
    if (!split) return null;
    const exact = SPLIT_PARTS.map((k) => split[k] * 100);
    const out = exact.map(Math.floor);
    let left = 100 - out.reduce((a, b) => a + b, 0);
    const order = SPLIT_PARTS.map((k, i) => i).sort((a, b) => (exact[b] - out[b]) - (exact[a] - out[a]) || a - b);
    for (let i = 0; left > 0 && i < order.length; i++, left--) out[order[i]]++;
    return Object.fromEntries(SPLIT_PARTS.map((k, i) => [k, out[i]]));
  }

  // The energy of a food per 100 g computed from its values (see FACTORS).
  function computedKcal(food) {
    const f = food || {};
    const fib = finite(f.fibers);
    return 4 * finite(f.proteins) + 4 * Math.max(0, finite(f.total_carbs) - fib) + 9 * finite(f.total_fat) + 2 * fib;
  }

  // The plausibility rules a food per 100 g breaks, as [{rule, values}] in a fixed order; the rule
  // names the reason's string ("check.<rule>") and values fill its placeholders.
  function plausibilityIssues(food) {
    const f = food || {};
    const v = (k) => finite(f[k]);
    const out = [];
    const keys = ['kcal', 'proteins', 'total_carbs', 'sugars', 'fibers', 'total_fat', 'saturated_fat', 'salt'];
    if (keys.some((k) => v(k) < 0)) out.push({ rule: 'negative', values: {} });
    const computed = computedKcal(f);
    const diff = Math.abs(v('kcal') - computed);
    if (diff > 20 && diff > 0.15 * computed) out.push({ rule: 'energy', values: { stated: v('kcal'), computed } });
    if (v('sugars') > v('total_carbs')) out.push({ rule: 'sugars', values: {} });
    if (v('fibers') > v('total_carbs')) out.push({ rule: 'fibers', values: {} });
    if (v('saturated_fat') > v('total_fat')) out.push({ rule: 'satFat', values: {} });
    if (v('proteins') + v('total_carbs') + v('total_fat') > 100) out.push({ rule: 'macros', values: {} });
    if (v('salt') > 100) out.push({ rule: 'salt', values: {} });
    return out;
  }

  // Whether the foods table marks the food: it breaks a rule and nobody has validated it.
  function needsCheck(food) {
    return !!food && food.validated !== true && plausibilityIssues(food).length > 0;
  }

  // --- Targets ----------------------------------------------------------------------------------

  function defaultTargets() {
    const out = {};
    for (const f of TARGET_FIELDS) out[f.key] = { value: f.def, unit: f.key === 'kcal' ? 'kcal' : 'g' };
    return out;
  }

  // What is wrong with one stored target entry ({value, unit}), or '' when it is usable.
  function fieldProblem(f, entry) {
    const value = entry && typeof entry === 'object' ? entry.value : undefined;
    const unit = entry && typeof entry === 'object' ? entry.unit : undefined;
    if (typeof value !== 'number' || !Number.isFinite(value)) return 'number';
    if (unit !== (f.key === 'kcal' ? 'kcal' : 'g') && !(f.share && unit === 'pct')) return 'number';
    if (value <= 0) return 'positive';
    if (unit === 'pct') return value > MAX_SHARE ? 'shareTooLarge' : '';
    return value > (f.key === 'kcal' ? MAX_KCAL : MAX_GRAMS) ? 'tooLarge' : '';
  }

  function sharesSum(targets) {
    let sum = 0;
    for (const f of TARGET_FIELDS) if (targets[f.key] && targets[f.key].unit === 'pct') sum += targets[f.key].value;
    return sum;
  }

  // The first problem of a set of targets as {field, problem} (problem: 'number', 'positive',
  // 'tooLarge', 'shareTooLarge', or 'sharesSum' for the field 'shares'), or null when all are usable.
  function checkTargets(targets) {
    const t = targets || {};
    for (const f of TARGET_FIELDS) {
      const problem = fieldProblem(f, t[f.key]);
      if (problem) return { field: f.key, problem };
    }
    if (sharesSum(t) > MAX_SHARE + 1e-9) return { field: 'shares', problem: 'sharesSum' };
    return null;
  }

  // Targets as stored (any JSON) made usable: a field that is not usable takes its default, and
  // shares that add up to more than 100 % all go back to their defaults.
  function readTargets(stored) {
    const out = defaultTargets();
    if (!stored || typeof stored !== 'object') return out;
    for (const f of TARGET_FIELDS) {
      if (!fieldProblem(f, stored[f.key])) out[f.key] = { value: stored[f.key].value, unit: stored[f.key].unit };
    }
    if (sharesSum(out) > MAX_SHARE + 1e-9) {
      for (const f of TARGET_FIELDS) if (out[f.key].unit === 'pct') out[f.key] = defaultTargets()[f.key];
    }
    return out;
  }

  // One panel row per target for the day's totals: {key, kind, unit ('kcal', 'g' or 'pct'), actual,
  // target, remaining (target − actual, may be negative), fill (actual / target, 0..), flag ('under',
  // 'over' or '': set only when the target's direction is missed), reached (a minimum met)}. Share
  // targets compare the macronutrient's share of energy in percent.
  function targetRows(totals, targets) {
    const t = totals || {};
    const split = energySplit(t);
    const rows = [];
    for (const f of TARGET_FIELDS) {
      const target = (targets && targets[f.key]) || defaultTargets()[f.key];
      const pct = target.unit === 'pct';
      let actual = pct ? (split ? split[f.total] * 100 : 0) : Math.min(finite(t[f.total]), Number.MAX_VALUE);
      if (!Number.isFinite(actual)) actual = 0;
      const remaining = target.value - actual;
      let flag = '';
      if (f.kind === 'max' && actual > target.value) flag = 'over';
      if (f.kind === 'min' && actual < target.value) flag = 'under';
      if (f.kind === 'about' && actual > target.value * (1 + TOLERANCE)) flag = 'over';
      if (f.kind === 'about' && actual < target.value * (1 - TOLERANCE)) flag = 'under';
      rows.push({
        key: f.key,
        kind: f.kind,
        unit: pct ? 'pct' : f.key === 'kcal' ? 'kcal' : 'g',
        actual,
        target: target.value,
        remaining: Number.isFinite(remaining) ? remaining : -Number.MAX_VALUE,
        fill: target.value > 0 ? Math.min(actual / target.value, 1e6) : 0,
        flag,
        reached: f.kind === 'min' && actual >= target.value,
      });
    }
    return rows;
  }

  // The day's energy as a share (0..) of the energy target, or null without a usable target.
  function energyOfTarget(kcal, targets) {
    const target = targets && targets.kcal ? targets.kcal.value : 0;
    if (!(target > 0)) return null;
    const share = Math.max(0, finite(kcal)) / target;
    return Number.isFinite(share) ? share : null;
  }

  // --- Formatting -------------------------------------------------------------------------------

  // Latin digits in every language, as the rest of the page shows them (ui/js/numbers.js): an Arabic
  // page never mixes "1,072.7" with "٢٧٪".
  function latinDigits(locale) {
    const base = String(locale || 'en');
    return base.includes('-u-') ? base : base + '-u-nu-latn';
  }

  function numberFormat(locale, options) {
    try {
      return new Intl.NumberFormat(latinDigits(locale), options);
    } catch (e) {
      return new Intl.NumberFormat('en', options);
    }
  }

  // Values from this size on are written in the locale's compact form ("12M"), and from 1e12 in
  // scientific form ("1.8E308"), so totals of a hand-edited file near the largest number stay short.
  const COMPACT_FROM = 1e7;

  function largeForm(v) {
    const a = Math.abs(v);
    if (a >= 1e12) return { notation: 'scientific', maximumFractionDigits: 1 };
    return a >= COMPACT_FROM ? { notation: 'compact' } : {};
  }

  // A share (0..1) as a whole percentage in the locale's form ("15%", "15 %").
  function formatShare(share, locale) {
    const v = Number.isFinite(share) ? share : 0;
    return numberFormat(locale, Object.assign({ style: 'percent', maximumFractionDigits: 0 }, largeForm(v * 100))).format(v);
  }

  // A number with at most `digits` decimals in the locale's form; anything not finite shows as 0.
  function formatNumber(value, locale, digits) {
    const d = digits === undefined ? 1 : digits;
    const v = Number.isFinite(value) ? value : 0;
    return numberFormat(locale, Object.assign({ maximumFractionDigits: d, minimumFractionDigits: 0 }, largeForm(v))).format(Object.is(v, -0) ? 0 : v);
  }

  function fill(template, values) {
    let out = String(template);
    for (const k of Object.keys(values)) out = out.split('{' + k + '}').join(String(values[k]));
    return out;
  }

  // A whole percentage (0..100) in the locale's form ("15%", "15 %").
  function formatPercent(whole, locale) {
    return formatShare(whole / 100, locale);
  }

  // The values that fill the split's texts: each part's whole percentage in the locale's form.
  function splitValues(totals, locale) {
    const percents = splitPercents(energySplit(totals));
    if (!percents) return null;
    return Object.fromEntries(SPLIT_PARTS.map((k) => [k, formatPercent(percents[k], locale)]));
  }

  // The split as one line of text ("Energy split: protein 15%, ..."); '' when there is no energy.
  function formatSplitLine(totals, t, locale) {
    const values = splitValues(totals, locale);
    return values ? fill(t('nutrition.splitLine', 'Energy split: protein {proteins}, carbohydrate {carbs}, fat {fats}, fibre {fibers}'), values) : '';
  }

  // The split in its short form ("P 15% · C 50% · F 32% · Fib 3%"); '' when there is no energy.
  function formatSplitShort(totals, t, locale) {
    const values = splitValues(totals, locale);
    return values ? fill(t('nutrition.splitShort', 'P {proteins} · C {carbs} · F {fats} · Fib {fibers}'), values) : '';
  }

  // The reasons of a food's issues as texts through t(id, fallback), numbers in the locale's form.
  function issueReasons(food, t, locale) {
    const fallbacks = {
      negative: 'A value is negative',
      energy: 'Stated energy {stated} kcal differs from the computed {computed} kcal',
      sugars: 'Sugars exceed total carbohydrate',
      fibers: 'Fibre exceeds total carbohydrate',
      satFat: 'Saturated fat exceeds total fat',
      macros: 'Protein, carbohydrate and fat add up to more than 100 g',
      salt: 'Salt exceeds 100 g',
    };
    return plausibilityIssues(food).map((issue) => {
      const values = {};
      for (const k of Object.keys(issue.values)) values[k] = formatNumber(issue.values[k], locale, 0);
      return fill(t('check.' + issue.rule, fallbacks[issue.rule]), values);
    });
  }

  const api = {
    FACTORS,
    TARGET_FIELDS,
    TOLERANCE,
    COLUMN_DIGITS,
    MAX_KCAL,
    MAX_GRAMS,
    SPLIT_PARTS,
    energySplit,
    splitPercents,
    computedKcal,
    plausibilityIssues,
    needsCheck,
    defaultTargets,
    checkTargets,
    readTargets,
    targetRows,
    energyOfTarget,
    formatShare,
    formatPercent,
    formatNumber,
    formatSplitLine,
    formatSplitShort,
    issueReasons,
  };

  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.CorvaneNutrition = api;
})(typeof window !== 'undefined' ? window : globalThis);
