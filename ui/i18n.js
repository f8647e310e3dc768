// The page's string table: one current table and locale, lookups with fallbacks, and applying a
// table to the elements that name their texts through data-i18n* attributes.
(function () {
  'use strict';

  // Attribute that names a string id -> what the text becomes on the element.
  const TARGETS = [
    // A text takes its direction from its own script, so Arabic reads right to left in place.
    [
      'data-i18n',
      (el, text) => {
        el.textContent = text;
        if (!el.hasAttribute('dir')) el.setAttribute('dir', 'auto');
      },
    ],
    ['data-i18n-placeholder', (el, text) => el.setAttribute('placeholder', text)],
    ['data-i18n-title', (el, text) => el.setAttribute('title', text)],
    ['data-i18n-aria-label', (el, text) => el.setAttribute('aria-label', text)],
    ['data-i18n-label', (el, text) => el.setAttribute('label', text)],
  ];

  let table = {};
  let currentLocale = 'en';

  function has(strings, id) {
    return strings && Object.prototype.hasOwnProperty.call(strings, id);
  }

  function configure(strings, locale) {
    table = Object.assign({}, strings || {});
    currentLocale = locale || 'en';
    if (window.CorvaneNumbers) window.CorvaneNumbers.setLocale(currentLocale);
  }

  function t(id, fallback) {
    if (!id) return fallback === undefined ? '' : fallback;
    if (has(table, id)) return table[id];
    return fallback ? fallback : id;
  }

  function applyTable(scope, strings) {
    for (const [attr, set] of TARGETS) {
      const found = Array.from(scope.querySelectorAll('[' + attr + ']'));
      if (scope.nodeType === 1 && scope.hasAttribute(attr)) found.push(scope);
      for (const el of found) {
        const id = el.getAttribute(attr);
        if (has(strings, id)) set(el, String(strings[id]));
      }
    }
  }

  function apply(root) {
    const scope = root || document;
    applyTable(scope, table);
    if (scope === document || scope === document.documentElement) applyDirection();
  }

  // Languages written right to left (of the interface languages, Arabic).
  const RTL_LANGUAGES = new Set(['ar', 'fa', 'he', 'ur']);

  function isRtl(locale) {
    return RTL_LANGUAGES.has(String(locale || '').toLowerCase().split(/[-_]/)[0]);
  }

  // The document takes the interface language and its direction; a right-to-left language also
  // swaps Bootstrap for its mirrored style sheet, so its margins, floats and arrows turn too.
  function applyDirection() {
    const root = document.documentElement;
    const rtl = isRtl(currentLocale);
    root.lang = currentLocale;
    root.dir = rtl ? 'rtl' : 'ltr';
    const link = document.getElementById('bootstrapCss');
    if (link) {
      const href = rtl ? './vendor/bootstrap/css/bootstrap.rtl.min.css' : './vendor/bootstrap/css/bootstrap.min.css';
      if (link.getAttribute('href') !== href) link.setAttribute('href', href);
    }
  }

  function applyWithStrings(scope, strings) {
    if (scope) applyTable(scope, strings || {});
  }

  window.CorvaneI18n = {
    configure,
    locale: () => currentLocale,
    isRtl: () => isRtl(currentLocale),
    t,
    apply,
    applyWithStrings,
  };
})();
