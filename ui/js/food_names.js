// The food editor's "Names in other languages" section (the eleven names, each labelled in the
// interface language and written in its own direction, kept in step with the main name field) and
// its line saying in which menus the food is used.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const U = window.CorvaneFoodUsage;
  const P = window.CorvanePage;
  const esc = T.escapeHtml;
  const $ = (id) => document.getElementById(id);

  // Name codes that are not BCP 47 language tags.
  const LANG_TAGS = { sp: 'es' };
  const RTL = new Set(['ar']);

  function langTag(code) {
    return LANG_TAGS[code] || code;
  }

  function languageName(code) {
    try {
      const locale = window.CorvaneI18n ? window.CorvaneI18n.locale() : 'en';
      const name = new Intl.DisplayNames([locale], { type: 'language' }).of(langTag(code));
      if (name) return name.charAt(0).toLocaleUpperCase(locale) + name.slice(1);
    } catch (e) {
      // The code itself labels the field.
    }
    return code;
  }

  // The code whose name the main field edits (set by the editor on fill).
  let mainCode = 'en';

  function field(code) {
    return $('foodName_' + code);
  }

  function setOpen(open) {
    $('foodNamesToggle').setAttribute('aria-expanded', String(open));
    $('foodNamesSection').hidden = !open;
  }

  // Draws the eleven fields with `names` (code -> name); the section starts closed.
  function fill(names, code) {
    mainCode = code;
    $('foodNamesSection').innerHTML = T.NAME_CODES.map((c) => {
      const id = 'foodName_' + c;
      return '<label for="' + id + '" class="col-form-label">' + esc(languageName(c)) + '</label>' +
        '<input id="' + id + '" type="text" class="form-control form-control-sm" data-code="' + c + '" lang="' + langTag(c) +
        '" dir="' + (RTL.has(c) ? 'rtl' : 'ltr') + '" value="' + esc(names[c] || '') + '">';
    }).join('');
    setOpen(false);
  }

  // Copies the section's names into `names` (the main field's own name is set after by the editor).
  function read(names) {
    for (const c of T.NAME_CODES) {
      const input = field(c);
      if (input) names[c] = input.value.trim();
    }
  }

  // The editor's line on where the food `id` is used; hidden for a new food.
  function showUsage(id) {
    const line = $('foodUsage');
    const names = id ? U.menusUsingFood(P.state.menus, id) : [];
    line.hidden = !id;
    line.textContent = usageText(names);
  }

  function usageText(names) {
    if (!names.length) return P.t('food.usage.none', 'Not used in any menu.');
    if (names.length === 1) return P.tFormat('food.usage.one', { names: U.listedNames(names) }, 'Used in 1 menu: {names}');
    return P.tFormat('food.usage.many', { count: names.length, names: U.listedNames(names) }, 'Used in {count} menus: {names}');
  }

  // The delete question for a food, naming the menus that use it.
  function deleteQuestion(food, name) {
    const names = U.menusUsingFood(P.state.menus, food.id);
    const question = P.tFormat('confirm.deleteFoodNamed', { name }, 'Delete food "{name}"?');
    return names.length ? question + '\n' + usageText(names) : question;
  }

  function wire() {
    $('foodNamesToggle').addEventListener('click', () => setOpen($('foodNamesSection').hidden));
    // The main field and the section's field of the same language stay the same name.
    $('foodName').addEventListener('input', () => {
      const input = field(mainCode);
      if (input) input.value = $('foodName').value;
    });
    $('foodNamesSection').addEventListener('input', (e) => {
      if (e.target.dataset.code === mainCode) $('foodName').value = e.target.value;
    });
  }

  window.CorvaneFoodNames = { fill, read, showUsage, deleteQuestion, wire };
})();
