// Start-up of server-rendered pages of the shared library (other hosts; this program's page does
// not load it). Installs window.CorvaneWebUi. The server writes the page's settings as JSON into
// <script type="application/json" id="corvaneWebUiConfig">; init() reads them, applies the colour
// theme and the look, and sets up the top bar, the about box and the donation banner.
(function () {
  'use strict';

  const CONFIG_ID = 'corvaneWebUiConfig';

  function readConfig() {
    const el = document.getElementById(CONFIG_ID);
    if (!el) return null;
    try {
      const parsed = JSON.parse(el.textContent || '{}');
      return parsed && typeof parsed === 'object' ? parsed : null;
    } catch (err) {
      console.error('CorvaneWebUi: the page configuration is not valid JSON:', err);
      return null;
    }
  }

  let started = false;

  function init(config) {
    const c = config && typeof config === 'object' ? config : readConfig() || {};
    const prefs = c.preferences && typeof c.preferences === 'object' ? c.preferences : {};
    const strings = c.strings && typeof c.strings === 'object' ? c.strings : null;
    const translate = strings
      ? (id, fallback) => (Object.prototype.hasOwnProperty.call(strings, id) ? String(strings[id]) : fallback || id)
      : undefined;

    if (window.CorvaneTheme) {
      window.CorvaneTheme.init({ appKey: c.app_key || '', theme: c.theme || '', look: c.look || '' });
    }
    const options = { sharedUiPaths: c.shared_ui_paths || {}, translate, mode: c.banner_mode || 'inline', title: c.title || '' };
    if (window.CorvaneShell) window.CorvaneShell.init(prefs, Object.assign(options, { topbar: c.topbar !== false }));
    else if (window.CorvaneAppUi) window.CorvaneAppUi.initSharedAppUi(prefs, options);
    started = true;
    return c;
  }

  function autoStart() {
    if (!started && document.getElementById(CONFIG_ID)) init();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', autoStart);
  else autoStart();

  window.CorvaneWebUi = { init, readConfig };
})();
