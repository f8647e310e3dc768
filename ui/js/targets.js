// The day's nutrition targets on the page: the "Daily targets" section of the settings dialog, the
// menu editor's energy splits and its panel of the day against the targets, and the menus table's
// split and energy-of-target cells. The rules themselves are in nutrition.js.
(function () {
  'use strict';

  const N = window.CorvaneNutrition;
  const T = window.CorvaneText;
  const P = window.CorvanePage;
  const state = P.state;
  const esc = T.escapeHtml;
  const $ = (id) => document.getElementById(id);

  if (!state.targets) state.targets = N.defaultTargets();

  const LABELS = {
    kcal: ['nutrition.kcal', 'Energy'],
    proteins: ['nutrition.proteins', 'Protein'],
    carbs: ['nutrition.carbs', 'Carbohydrate'],
    fats: ['nutrition.fats', 'Fat'],
    fibers: ['nutrition.fibers', 'Fibre'],
    sugars: ['nutrition.sugars', 'Sugars'],
    sat_fat: ['nutrition.sat_fat', 'Saturated fat'],
    salt: ['nutrition.salt', 'Salt'],
  };
  const SPLIT_PARTS = N.SPLIT_PARTS;

  function label(key) {
    return P.t(LABELS[key][0], LABELS[key][1]);
  }

  function locale() {
    return P.displayLocale();
  }

  // A value of a target row in its unit, in the interface language's number form. `even`: a day's
  // value or what is left, with the decimals of its kind (grams one, kcal and shares none), so a
  // column reads evenly; without it a target shows as it was typed.
  function amount(value, unit, even) {
    if (unit === 'pct') return N.formatShare(value / 100, locale());
    if (unit === 'kcal') return N.formatNumber(value, locale(), 0) + ' kcal';
    return (even ? window.CorvaneNumbers.formatStep(value, 1, locale()) : N.formatNumber(value, locale(), 1)) + ' g';
  }

  // --- Energy split -------------------------------------------------------------------------------

  // The split with its caption: four labelled whole percentages (protein, carbohydrate, fat, fibre)
  // that add up to 100 and a thin stacked bar; a short note when there is no energy (never 0/0 %).
  function splitHtml(totals, captionId, captionFallback, scope) {
    const caption = P.t(captionId, captionFallback);
    const split = N.energySplit(totals);
    const percents = N.splitPercents(split);
    let html = '<div class="energy-split" role="group" aria-label="' + esc(caption) + '" data-split="' + esc(scope) + '">' +
      '<span class="energy-split-caption">' + esc(caption) + '</span>';
    if (!split) return html + '<span class="energy-split-none">' + esc(P.t('nutrition.noEnergy', 'No energy yet')) + '</span></div>';
    html += '<span class="energy-split-values">' + SPLIT_PARTS.map((k) =>
      '<span class="energy-split-part" data-part="' + k + '"><span class="energy-swatch split-' + k + '" aria-hidden="true"></span>' +
      esc(label(k)) + ' <b>' + esc(N.formatPercent(percents[k], locale())) + '</b></span>').join('') + '</span>';
    html += '<span class="energy-split-bar" aria-hidden="true">' + SPLIT_PARTS.map((k) =>
      '<span class="split-' + k + '" style="width:' + (split[k] * 100).toFixed(2) + '%"></span>').join('') + '</span>';
    return html + '</div>';
  }

  function mealSplitHtml(totals) {
    return splitHtml(totals, 'nutrition.splitOfMeal', 'Energy split, this meal', 'meal');
  }

  // The split as one line for copied texts; '' without energy.
  function splitLine(totals) {
    return N.formatSplitLine(totals, P.t, locale());
  }

  // --- The editor's panel -------------------------------------------------------------------------

  // The status of a target row in words: what is left, what is over, or (a minimum met) how much
  // more the day holds. Only a missed direction is marked, so these words alone are no warning.
  function statusText(row) {
    const value = amount(Math.abs(row.remaining), row.unit, true);
    if (row.reached) return P.tFormat('targets.reached', { value }, 'reached, {value} more');
    return row.remaining >= 0 ? P.tFormat('targets.remaining', { value }, '{value} left') : P.tFormat('targets.over', { value }, '{value} over');
  }

  // The mark of a row whose direction is missed ('' when none): below a minimum, above a maximum,
  // or outside the range around an 'about' target.
  function flagText(row) {
    if (!row.flag) return '';
    if (row.kind === 'about') {
      return row.flag === 'over' ? P.t('targets.flag.aboveRange', 'Above the range') : P.t('targets.flag.belowRange', 'Below the range');
    }
    return row.flag === 'over' ? P.t('targets.flag.over', 'Above maximum') : P.t('targets.flag.under', 'Below minimum');
  }

  function statusHtml(row) {
    let html = '<span class="target-status-text">' + esc(statusText(row)) + '</span>';
    const flag = flagText(row);
    if (flag) {
      html += ' <span class="target-flag"><svg class="app-icon" aria-hidden="true"><use href="#iconWarning"/></svg>' + esc(flag) + '</span>';
    }
    return html;
  }

  // The target with its direction: "≥ 50 g", "≤ 6 g", "≈ 2,000 kcal".
  function targetText(row) {
    const prefix = row.kind === 'min' ? '≥ ' : row.kind === 'max' ? '≤ ' : '≈ ';
    return prefix + amount(row.target, row.unit);
  }

  function renderPanel(totals) {
    const panel = $('dailyTargetsPanel');
    if (!panel) return;
    const rows = N.targetRows(totals, state.targets);
    let html = splitHtml(totals, 'nutrition.splitOfDay', 'Energy split, whole day', 'day');
    html += '<table class="table table-sm targets-table"><caption class="visually-hidden">' +
      esc(P.t('targets.panelTitle', 'The day against the targets')) + '</caption><thead><tr>' +
      ['targets.col.nutrient|Nutrient|', 'targets.col.day|Day|num', 'targets.col.target|Target|num', 'targets.col.status|Status|']
        .map((s) => s.split('|'))
        .map(([id, fallback, cls]) => '<th scope="col"' + (cls ? ' class="' + cls + '"' : '') + '>' + esc(P.t(id, fallback)) + '</th>')
        .join('') + '<th scope="col" class="target-bar-col"><span class="visually-hidden">' + esc(P.t('targets.col.bar', 'Progress')) +
      '</span></th></tr></thead><tbody>';
    for (const row of rows) {
      const fill = Math.max(0, Math.min(row.fill, 1)) * 100;
      html += '<tr data-target="' + esc(row.key) + '" class="target-row' + (row.flag ? ' is-flagged' : '') + '">' +
        '<th scope="row">' + esc(label(row.key)) + '</th>' +
        '<td class="num target-actual">' + esc(amount(row.actual, row.unit, true)) + '</td>' +
        '<td class="num target-goal">' + esc(targetText(row)) + '</td>' +
        '<td class="target-status">' + statusHtml(row) + '</td>' +
        '<td class="target-bar-col"><span class="target-bar" aria-hidden="true"><span style="width:' + fill.toFixed(1) + '%"></span></span></td></tr>';
    }
    panel.innerHTML = html + '</tbody></table>';
  }

  // --- The menus table ----------------------------------------------------------------------------

  // The split and the day's energy against the target for one menu's native totals, as two cells.
  function menuRowCells(totals) {
    const t = totals || {};
    const short = N.formatSplitShort(t, P.t, locale()) || '–';
    const share = N.energyOfTarget(t.kcal, state.targets);
    return '<td class="num menu-split">' + esc(short) + '</td><td class="num menu-of-target">' +
      esc(share === null ? '–' : N.formatShare(share, locale())) + '</td>';
  }

  // --- The settings section -----------------------------------------------------------------------

  let openedTargets = null;

  function fieldHtml(f) {
    const id = 'target_' + f.key;
    // The 'about' hint states nutrition.js's TOLERANCE (10 %) in its text, so the dialog's language
    // preview can swap it like any other label.
    const hint = f.kind === 'min' ? ['targets.atLeast', 'at least'] : f.kind === 'max' ? ['targets.atMost', 'at most'] : ['targets.about', 'about, ± 10%'];
    let html = '<label for="' + id + '" class="col-form-label"><span data-i18n="' + LABELS[f.key][0] + '">' + esc(label(f.key)) + '</span>' +
      ' <span class="targets-kind" data-i18n="' + hint[0] + '">' + esc(P.t(hint[0], hint[1])) + '</span>' + '</label>';
    html += '<input id="' + id + '" type="text" class="form-control form-control-sm num-input" inputmode="decimal">';
    if (f.share) {
      html += '<select id="' + id + '_unit" class="form-select form-select-sm targets-unit" data-i18n-aria-label="targets.unitLabel" aria-label="' +
        esc(P.t('targets.unitLabel', 'Unit')) + '"><option value="g" data-i18n="targets.unit.g">' + esc(P.t('targets.unit.g', 'g')) +
        '</option><option value="pct" data-i18n="targets.unit.pct">' + esc(P.t('targets.unit.pct', '% of energy')) + '</option></select>';
    } else {
      html += '<span class="targets-unit-fixed">' + (f.key === 'kcal' ? 'kcal' : 'g') + '</span>';
    }
    return html;
  }

  function showError(text, fieldKey) {
    const box = $('settingsTargetsError');
    for (const input of $('settingsTargets').querySelectorAll('input')) {
      input.classList.remove('is-invalid');
      input.removeAttribute('aria-invalid');
      input.removeAttribute('aria-describedby');
    }
    box.hidden = !text;
    box.textContent = text || '';
    const input = fieldKey ? $('target_' + fieldKey) : null;
    if (input) {
      input.classList.add('is-invalid');
      input.setAttribute('aria-invalid', 'true');
      input.setAttribute('aria-describedby', 'settingsTargetsError');
      input.focus();
    }
  }

  function fillSettings(targets) {
    const host = $('settingsTargets');
    if (!host.childElementCount) host.innerHTML = N.TARGET_FIELDS.map(fieldHtml).join('');
    for (const f of N.TARGET_FIELDS) {
      const entry = targets[f.key];
      $('target_' + f.key).value = window.CorvaneNumbers.formatForInput(entry.value);
      if (f.share) $('target_' + f.key + '_unit').value = entry.unit === 'pct' ? 'pct' : 'g';
    }
    showError('');
  }

  function openSettings() {
    openedTargets = T.deepCopy(state.targets);
    fillSettings(state.targets);
  }

  // The targets as typed in the interface language ("12,5" in German); text that is no number reads
  // as NaN, so the check names it.
  function typedTargets() {
    const out = {};
    for (const f of N.TARGET_FIELDS) {
      const got = window.CorvaneNumbers.parseNumber($('target_' + f.key).value);
      const value = got.error ? NaN : got.value;
      const unit = f.share && $('target_' + f.key + '_unit').value === 'pct' ? 'pct' : f.key === 'kcal' ? 'kcal' : 'g';
      out[f.key] = { value, unit };
    }
    return out;
  }

  function problemText(problem) {
    const name = problem.field === 'shares' ? '' : label(problem.field);
    const texts = {
      number: ['targets.error.number', '{name}: enter a number.'],
      positive: ['targets.error.positive', '{name}: enter a value above 0.'],
      tooLarge: ['targets.error.tooLarge', '{name}: enter at most {max}.'],
      shareTooLarge: ['targets.error.shareTooLarge', '{name}: a share of energy is at most 100 %.'],
      sharesSum: ['targets.error.sharesSum', 'The shares of energy add up to more than 100 %.'],
    };
    const max = problem.field === 'kcal' ? N.formatNumber(N.MAX_KCAL, locale(), 0) + ' kcal' : N.formatNumber(N.MAX_GRAMS, locale(), 0) + ' g';
    const [id, fallback] = texts[problem.problem] || texts.number;
    return P.tFormat(id, { name, max }, fallback);
  }

  // The targets of the dialog when all are usable; otherwise shows why and gives null.
  function readSettings() {
    const targets = typedTargets();
    const problem = N.checkTargets(targets);
    if (problem) {
      showError(problemText(problem), problem.field === 'shares' ? 'proteins' : problem.field);
      return null;
    }
    showError('');
    return targets;
  }

  function settingsDirty() {
    if (!openedTargets || !$('target_kcal')) return false;
    return JSON.stringify(typedTargets()) !== JSON.stringify(openedTargets);
  }

  function resetToReference() {
    fillSettings(N.defaultTargets());
  }

  function wire() {
    $('btnResetTargets').addEventListener('click', resetToReference);
  }

  P.hooks.mealSplitHtml = mealSplitHtml;
  P.hooks.renderTargetsPanel = renderPanel;
  P.hooks.menuTargetCells = menuRowCells;

  window.CorvaneTargets = {
    wire,
    splitLine,
    statusText,
    flagText,
    targetText,
    amount,
    renderPanel,
    menuRowCells,
    openSettings,
    readSettings,
    settingsDirty,
    fillSettings,
    problemText,
  };
})();
