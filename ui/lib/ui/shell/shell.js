// A ready-made frame for pages of the shared library that have no navigation bar of their own:
// a top bar with the maker's logo, the page title and an about button, plus the donation banner.
// Installs window.CorvaneShell. This program's page has its own bar and does not load it.
(function () {
  'use strict';

  const TOPBAR_ID = 'corvaneShellTopbar';

  function paths(options) {
    const defaults = (window.CorvaneAppUi && window.CorvaneAppUi.DEFAULT_SHARED_UI_PATHS) || {};
    return Object.assign({}, defaults, (options && options.sharedUiPaths) || {});
  }

  function lookup(options, id, fallback) {
    const tr = options && options.translate;
    if (typeof tr !== 'function') return fallback;
    const found = tr(id, fallback);
    return typeof found === 'string' && found !== id ? found : fallback;
  }

  function buildTopbar(prefs, options) {
    let bar = document.getElementById(TOPBAR_ID);
    if (!bar) {
      bar = document.createElement('header');
      bar.id = TOPBAR_ID;
      bar.className = 'corvane-shell-topbar';
      document.body.insertBefore(bar, document.body.firstChild);
    }
    bar.replaceChildren();

    const logo = document.createElement('img');
    logo.className = 'corvane-shell-logo';
    logo.src = paths(options).logo || './lib/assets/images/logo.svg';
    logo.alt = 'Corvane Connection';

    const title = document.createElement('h1');
    title.className = 'corvane-shell-title';
    title.textContent = (options && options.title) || (prefs && prefs.app_name) || document.title;

    const about = document.createElement('button');
    about.type = 'button';
    about.id = 'corvaneShellAbout';
    about.className = 'btn btn-sm btn-outline-secondary corvane-shell-about';
    about.textContent = lookup(options, 'navbar.about', 'About');
    about.addEventListener('click', () => {
      if (window.CorvaneAppUi) window.CorvaneAppUi.showAboutBox();
    });

    bar.append(logo, title, about);
    return bar;
  }

  // Builds the bar (unless options.topbar is false), then configures the about box and the banner
  // from the preferences.
  function init(prefs, options) {
    const o = options || {};
    if (o.topbar !== false) buildTopbar(prefs, o);
    if (window.CorvaneAppUi) window.CorvaneAppUi.initSharedAppUi(prefs || {}, o);
  }

  window.CorvaneShell = { init, buildTopbar };
})();
