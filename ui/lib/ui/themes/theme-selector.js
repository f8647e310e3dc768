// Colour themes and looks for pages of the shared library that manage their own choice (this
// program's page does not load it: it keeps its look in the settings file). Installs
// window.CorvaneTheme. A colour theme goes into the attribute data-corvane-theme and a look into
// data-look, both on the root and on the body; the choices are remembered in local storage.
(function () {
  'use strict';

  const THEME_KEY = 'corvane-theme';
  const LOOK_KEY = 'corvane-look';
  const FALLBACK_LOOKS = ['bootstrap5', 'bootstrap5-pure', 'xp', 'vista', 'win7', 'macos', 'vivaldi', 'vivaldi-light'];
  const THEME_SELECTOR_IDS = ['corvaneThemeSelector'];
  const LOOK_SELECTOR_IDS = ['themeSelector', 'corvaneLookSelector'];

  function catalog() {
    const c = window.CorvaneThemesCatalog;
    return c && typeof c === 'object' ? c : {};
  }

  function options(list) {
    return (Array.isArray(list) ? list : [])
      .filter((o) => o && typeof o.value === 'string' && o.value)
      .map((o) => ({ value: o.value, label: o.label || o.value, group: o.group || '' }));
  }

  function themeOptions() {
    return options(catalog().themes);
  }

  function lookOptions() {
    const found = options(catalog().looks);
    return found.length ? found : FALLBACK_LOOKS.map((value) => ({ value, label: value, group: '' }));
  }

  function defaultTheme(appKey) {
    const c = catalog();
    return (appKey && c.app_defaults && c.app_defaults[appKey]) || c.default_theme || '';
  }

  function defaultLook(appKey) {
    const c = catalog();
    return (appKey && c.app_look_defaults && c.app_look_defaults[appKey]) || c.default_look || 'bootstrap5';
  }

  function readStored(key) {
    try {
      return window.localStorage.getItem(key) || '';
    } catch (err) {
      return '';
    }
  }

  function store(key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch (err) {
      // Storage may be switched off; the choice then lasts for this page only.
    }
  }

  let appKey = '';

  function targets() {
    return [document.documentElement, document.body].filter(Boolean);
  }

  function applyTheme(value, remember) {
    const known = themeOptions().map((o) => o.value);
    const theme = known.includes(value) ? value : defaultTheme(appKey);
    for (const el of targets()) {
      if (theme) el.setAttribute('data-corvane-theme', theme);
      else el.removeAttribute('data-corvane-theme');
    }
    if (theme && remember !== false) store(THEME_KEY, theme);
    syncSelectors();
    return theme;
  }

  function applyLook(value, remember) {
    const known = lookOptions().map((o) => o.value);
    const look = known.includes(value) ? value : defaultLook(appKey);
    for (const el of targets()) {
      el.setAttribute('data-look', look);
      el.classList.toggle('theme-xp', look === 'xp');
    }
    document.querySelectorAll('.app-secondary-surface').forEach((el) => {
      el.setAttribute('data-look', look);
      el.classList.toggle('theme-xp', look === 'xp');
    });
    document.querySelectorAll('.modal-backdrop').forEach((el) => el.setAttribute('data-look', look));
    if (remember !== false) store(LOOK_KEY, look);
    syncSelectors();
    return look;
  }

  function currentTheme() {
    return document.documentElement.getAttribute('data-corvane-theme') || '';
  }

  function currentLook() {
    return document.documentElement.getAttribute('data-look') || (document.body && document.body.getAttribute('data-look')) || '';
  }

  function fill(select, list, current) {
    select.replaceChildren();
    const groups = new Map();
    for (const o of list) {
      const el = document.createElement('option');
      el.value = o.value;
      el.textContent = o.label;
      if (o.group) {
        if (!groups.has(o.group)) {
          const g = document.createElement('optgroup');
          g.label = o.group;
          groups.set(o.group, g);
          select.appendChild(g);
        }
        groups.get(o.group).appendChild(el);
      } else {
        select.appendChild(el);
      }
    }
    if (current) select.value = current;
  }

  function syncSelectors() {
    for (const id of THEME_SELECTOR_IDS) {
      const s = document.getElementById(id);
      if (s && s.value !== currentTheme()) s.value = currentTheme();
    }
    for (const id of LOOK_SELECTOR_IDS) {
      const s = document.getElementById(id);
      if (s && s.value !== currentLook()) s.value = currentLook();
    }
  }

  // Applies the remembered (else default) theme and look, fills the selectors and wires them.
  function init(opts) {
    const o = opts || {};
    appKey = o.appKey || '';
    applyTheme(o.theme || readStored(THEME_KEY), false);
    applyLook(o.look || readStored(LOOK_KEY), false);
    for (const id of THEME_SELECTOR_IDS) {
      const s = document.getElementById(id);
      if (!s || s.dataset.corvaneThemeWired === 'true') continue;
      fill(s, themeOptions(), currentTheme());
      s.dataset.corvaneThemeWired = 'true';
      s.addEventListener('change', () => applyTheme(s.value));
    }
    for (const id of LOOK_SELECTOR_IDS) {
      const s = document.getElementById(id);
      if (!s || s.dataset.corvaneThemeWired === 'true') continue;
      fill(s, lookOptions(), currentLook());
      s.dataset.corvaneThemeWired = 'true';
      s.addEventListener('change', () => applyLook(s.value));
    }
    return { theme: currentTheme(), look: currentLook() };
  }

  window.CorvaneTheme = {
    init,
    applyTheme,
    applyLook,
    currentTheme,
    currentLook,
    themeOptions,
    lookOptions,
    defaultTheme,
    defaultLook,
  };
})();
