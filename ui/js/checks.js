// Plausibility of foods on the page: the mark on a food to check in the foods table, the filter
// "only foods to check", and the food editor's live warning (never blocking a save). The rules are in
// nutrition.js.
(function () {
  'use strict';

  const N = window.CorvaneNutrition;
  const T = window.CorvaneText;
  const P = window.CorvanePage;
  const esc = T.escapeHtml;
  const $ = (id) => document.getElementById(id);

  function reasons(food) {
    return N.issueReasons(food, P.t, P.displayLocale());
  }

  // The mark before a food's name in the foods table: only for an unvalidated food that breaks a
  // rule; its reasons are its tooltip and accessible name.
  function markHtml(food) {
    if (!N.needsCheck(food)) return '';
    const text = P.tFormat('check.markLabel', { reasons: reasons(food).join('; ') }, 'To check: {reasons}');
    return '<span class="food-check-mark" role="img" title="' + esc(text) + '" aria-label="' + esc(text) + '">' +
      '<svg class="app-icon" aria-hidden="true"><use href="#iconWarning"/></svg></span>';
  }

  // What the foods table lists under the filter: a test of each food, or null when it lists all.
  function listFilter() {
    const box = $('foodsCheckFilter');
    return box && box.checked ? N.needsCheck : null;
  }

  // The editor's warning for the values as typed: a warning for an unvalidated food, information
  // for a validated one; hidden when no rule is broken.
  function updateEditorWarning() {
    const box = $('foodCheckWarning');
    if (!box || !window.CorvaneFoods) return;
    const food = window.CorvaneFoods.readFoodForm();
    const list = reasons(food);
    box.hidden = list.length === 0;
    if (!list.length) {
      box.innerHTML = '';
      return;
    }
    const validated = food.validated === true;
    box.className = 'food-check-warning ' + (validated ? 'is-info' : 'is-warning');
    const intro = validated
      ? P.t('check.editorInfo', 'A person validated this food; its values still look unusual:')
      : P.t('check.editorWarning', 'These values look unusual (the food can still be saved):');
    box.innerHTML = '<svg class="app-icon" aria-hidden="true"><use href="#iconWarning"/></svg> <span>' + esc(intro) + '</span><ul>' +
      list.map((r) => '<li>' + esc(r) + '</li>').join('') + '</ul>';
  }

  function wire() {
    $('foodsCheckFilter').addEventListener('change', () => P.hook('renderFoodsTable'));
    $('foodForm').addEventListener('input', updateEditorWarning);
    $('foodForm').addEventListener('change', updateEditorWarning);
    $('foodModal').addEventListener('show.bs.modal', updateEditorWarning);
  }

  P.hooks.foodCheckMark = markHtml;
  P.hooks.foodsCheckFilter = listFilter;

  window.CorvaneChecks = { wire, markHtml, listFilter, updateEditorWarning };
})();
