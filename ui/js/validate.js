// Field marks for typed numbers: a field whose text is no number or lies outside its range is marked
// invalid (aria-invalid, a message under it naming the field and the allowed range) and gets the
// focus, so the editor does not save. Numbers are read in the interface language (numbers.js).
(function () {
  'use strict';

  const N = window.CorvaneNumbers;
  const P = window.CorvanePage;

  // The ranges of the editors' number fields. `above` is an exclusive lower bound; `whole` cuts a
  // value to whole grams as the quantity rule does (12.9 g is 12 g) and says so; `empty` is what
  // an empty field means (none: an empty field is refused).
  const RULES = {
    per100g: { min: 0, max: 100, empty: 0, unitId: 'validate.unit.gPer100g', unitFallback: 'g per 100 g' },
    kcalPer100g: { min: 0, max: 1000, empty: 0, unitId: 'validate.unit.kcalPer100g', unitFallback: 'kcal per 100 g' },
    defaultGrams: { above: 0, max: 5000, whole: true, empty: 100, unitId: 'validate.unit.g', unitFallback: 'g' },
    grams: { above: 0, max: 5000, whole: true, unitId: 'validate.unit.g', unitFallback: 'g' },
    // An empty refuse field means "not measured" (null).
    refusePct: { min: 0, max: 95, empty: null, unitId: 'validate.unit.percent', unitFallback: '%' },
  };

  function messageId(input) {
    return (input.id || 'field') + '-error';
  }

  function messageElement(input) {
    return document.getElementById(messageId(input));
  }

  function clear(input) {
    if (!input) return;
    input.removeAttribute('aria-invalid');
    input.classList.remove('is-invalid');
    const el = messageElement(input);
    if (el) (el.closest('tr.app-field-error-row') || el).remove();
    const described = (input.getAttribute('aria-describedby') || '').split(/\s+/).filter((x) => x && x !== messageId(input));
    if (described.length) input.setAttribute('aria-describedby', described.join(' '));
    else input.removeAttribute('aria-describedby');
  }

  function clearAll(scope) {
    if (!scope) return;
    for (const input of scope.querySelectorAll('[aria-invalid="true"]')) clear(input);
  }

  // Marks the field invalid with `message` under it (in a table cell: inside the cell). A field
  // marked data-error-place="row" gets the message in a row of its own under its table row, across
  // the whole table, so the message never widens a column (nor scrolls the field away).
  function mark(input, message) {
    if (!input) return;
    if (!input.id) input.id = 'field-' + Math.random().toString(36).slice(2, 10);
    input.setAttribute('aria-invalid', 'true');
    input.classList.add('is-invalid');
    let el = messageElement(input);
    if (!el) {
      el = document.createElement('div');
      el.id = messageId(input);
      el.className = 'invalid-feedback d-block app-field-error';
      const row = input.dataset.errorPlace === 'row' ? input.closest('tr') : null;
      if (row) {
        const line = document.createElement('tr');
        line.className = 'app-field-error-row';
        const cell = document.createElement('td');
        cell.colSpan = row.cells.length;
        cell.appendChild(el);
        line.appendChild(cell);
        row.insertAdjacentElement('afterend', line);
      } else {
        input.insertAdjacentElement('afterend', el);
      }
    }
    el.textContent = message;
    el.setAttribute('dir', 'auto');
    const described = (input.getAttribute('aria-describedby') || '').split(/\s+/).filter((x) => x);
    if (!described.includes(el.id)) described.push(el.id);
    input.setAttribute('aria-describedby', described.join(' '));
  }

  function rangeText(rule) {
    return {
      min: N.formatNumber(rule.above !== undefined ? rule.above : rule.min, 0),
      max: N.formatNumber(rule.max, 0),
      unit: P.t(rule.unitId, rule.unitFallback),
    };
  }

  // Reads the field by `rule`: { value } (whole grams when the rule asks, with `rounded` set when
  // the typed value was not whole) or { message } naming the field and its range.
  function check(input, ruleName, label) {
    const rule = RULES[ruleName];
    let got = N.parseNumber(input.value);
    if (got.error === 'empty' && rule.empty !== undefined) got = { value: rule.empty };
    const range = Object.assign({ field: label }, rangeText(rule));
    const rangeId = rule.above !== undefined ? 'validate.rangeAbove' : 'validate.range';
    const rangeFallback =
      rule.above !== undefined ? '{field}: enter a number above {min} and at most {max} {unit}.' : '{field}: enter a number from {min} to {max} {unit}.';
    if (got.error) return { message: P.tFormat(rangeId, range, rangeFallback) };
    let value = got.value;
    let rounded = false;
    if (rule.whole && !Number.isInteger(value)) {
      value = Math.trunc(value);
      rounded = true;
    }
    const low = rule.above !== undefined ? value <= rule.above : value < rule.min;
    if (low || value > rule.max) return { message: P.tFormat(rangeId, range, rangeFallback) };
    return { value, rounded };
  }

  // The note that a value was rounded to whole grams.
  function roundedNote(label, typed, value) {
    return P.tFormat('validate.rounded', { field: label, typed, value: N.formatNumber(value, 0) }, '{field}: {typed} rounded to {value} g (whole grams).');
  }

  // Checks every [input, rule, label] of `fields`: marks each bad one and (unless `focus` is false,
  // as while the user moves on from a field) focuses the first. The values by input (in order) or
  // null when one was bad.
  function checkFields(fields, focus = true) {
    let first = null;
    const values = [];
    for (const [input, rule, label] of fields) {
      const got = check(input, rule, label);
      if (got.message) {
        mark(input, got.message);
        if (!first) first = input;
      } else {
        clear(input);
        values.push(got);
      }
    }
    if (first) {
      if (!focus) return null;
      first.focus();
      if (typeof first.select === 'function') first.select();
      return null;
    }
    return values;
  }

  // A typed field's mark goes as soon as the user changes its text.
  document.addEventListener('input', (e) => {
    if (e.target && e.target.getAttribute && e.target.getAttribute('aria-invalid') === 'true') clear(e.target);
  });

  window.CorvaneValidate = { RULES, check, checkFields, mark, clear, clearAll, roundedNote };
})();
