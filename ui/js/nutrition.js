// The nutrition rules behind the energy split, the daily targets and the plausibility marks: pure
// functions, loaded by node's test runner as they are (module.exports) and by the page as a plain
// script (window.CorvaneNutrition).
(function (root) {
  'use strict';

  // kcal per gram. Total carbohydrate includes fibre, so carbohydrate energy is 4 × (carbs − fibre).
  const FACTORS = { proteins: 4, carbs: 4, fats: 9, fibers: 2 };

  // The day's targets as stored (settings key "daily_targets"): the EU reference intakes for an
  // average adult, and 25 g of fibre. total: the key of the page's totals; kind: 'target' (remaining
  // or over, no fault), 'min' (under is marked), 'max' (over is marked); share: the value may be a
  // share of the energy target (unit 'pct') instead of grams.
  const TARGET_FIELDS = [
    { key: 'kcal', total: 'kcal', kind: 'target', share: false, def: 2000 },
    { key: 'proteins', total: 'proteins', kind: 'target', share: true, def: 50 },
    { key: 'carbs', total: 'carbs', kind: 'target', share: true, def: 260 },
    { key: 'fats', total: 'fats', kind: 'target', share: true, def: 70 },
    { key: 'fibers', total: 'fibers', kind: 'min', share: false, def: 25 },
    { key: 'sugars', total: 'sugars', kind: 'max', share: false, def: 90 },
    { key: 'sat_fat', total: 'satFat', kind: 'max', share: false, def: 20 },
    { key: 'salt', total: 'salt', kind: 'max', share: false, def: 6 },
  ];
  const MAX_KCAL = 20000;
  const MAX_GRAMS = 5000;
  const MAX_SHARE = 100;

  function finite(v) {
    return typeof v === 'number' && Number.isFinite(v) ? v : 0;
  }

  // The energy split of totals {proteins, carbs, fats, fibers} in grams: each macronutrient's energy
  // as a share (0..1) of the energy computed from all four, with that energy in kcal; null when there
  // is no energy. The grams are scaled first, so totals near the largest number still give shares.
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
    for (const k of Object.keys(FACTORS)) {
      e[k] = (g[k] / scale) * FACTORS[k];
      sum += e[k];
    }
    const kcal = sum * scale;
    return {
      proteins: e.proteins / sum,
      carbs: e.carbs / sum,
      fats: e.fats / sum,
      fibers: e.fibers / sum,
      kcal: Number.isFinite(kcal) ? kcal : Number.MAX_VALUE,
    };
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
  // target, remaining (target − actual, may be negative), fill (actual / target, 0..), flag
  // ('under', 'over' or '')}. Share targets compare the macronutrient's share of energy in percent.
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
      rows.push({
        key: f.key,
        kind: f.kind,
        unit: pct ? 'pct' : f.key === 'kcal' ? 'kcal' : 'g',
        actual,
        target: target.value,
        remaining: Number.isFinite(remaining) ? remaining : -Number.MAX_VALUE,
        fill: target.value > 0 ? Math.min(actual / target.value, 1e6) : 0,
        flag,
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

  function numberFormat(locale, options) {
    try {
      return new Intl.NumberFormat(locale || 'en', options);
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

  // The split as one line of text ("Energy split: protein 15%, ..."); '' when there is no energy.
  function formatSplitLine(totals, t, locale) {
    const split = energySplit(totals);
    if (!split) return '';
    return fill(t('nutrition.splitLine', 'Energy split: protein {proteins}, carbohydrate {carbs}, fat {fats}'), {
      proteins: formatShare(split.proteins, locale),
      carbs: formatShare(split.carbs, locale),
      fats: formatShare(split.fats, locale),
    });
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
    MAX_KCAL,
    MAX_GRAMS,
    energySplit,
    computedKcal,
    plausibilityIssues,
    needsCheck,
    defaultTargets,
    checkTargets,
    readTargets,
    targetRows,
    energyOfTarget,
    formatShare,
    formatNumber,
    formatSplitLine,
    issueReasons,
  };

  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.CorvaneNutrition = api;
})(typeof window !== 'undefined' ? window : globalThis);
