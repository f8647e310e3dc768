// The page's entry script: the start-up sequence and handshake with the native side, the UI
// preferences and the look, and the wiring of every screen's handlers.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const Api = window.CorvaneApi;
  const P = window.CorvanePage;
  const state = P.state;
  const $ = (id) => document.getElementById(id);

  const LOOK_FALLBACKS = ['bootstrap5', 'bootstrap5-pure', 'xp', 'vista', 'win7', 'macos', 'vivaldi', 'vivaldi-light'];

  let initialised = false;
  let lastPreferences = null;
  let sharedUiPaths = {};

  // --- Looks ------------------------------------------------------------------------------------

  function catalog() {
    return window.CorvaneThemesCatalog || null;
  }

  function knownLooks() {
    const c = catalog();
    const looks = c && Array.isArray(c.looks) ? c.looks.map((l) => l && l.value).filter((v) => v) : [];
    return looks.length ? looks : LOOK_FALLBACKS;
  }

  function defaultLook() {
    const c = catalog();
    if (c && c.app_look_defaults && c.app_look_defaults.CorvaneMealPlanner) return c.app_look_defaults.CorvaneMealPlanner;
    if (c && c.default_look) return c.default_look;
    return 'vivaldi';
  }

  function syncThemeToSecondarySurfaces() {
    const look = state.lookAndFeel;
    document.querySelectorAll('.app-secondary-surface').forEach((el) => {
      el.setAttribute('data-look', look);
      el.classList.toggle('theme-xp', look === 'xp');
    });
    document.querySelectorAll('.modal-backdrop').forEach((el) => el.setAttribute('data-look', look));
  }

  function applyLookAndFeel(value) {
    const look = knownLooks().includes(value) ? value : defaultLook();
    state.lookAndFeel = look;
    document.body.setAttribute('data-look', look);
    document.body.classList.toggle('theme-xp', look === 'xp');
    const selector = $('themeSelector');
    if (selector && selector.value !== look) selector.value = look;
    syncThemeToSecondarySurfaces();
  }

  function populateThemeSelector(options) {
    const selector = $('themeSelector');
    if (!selector || !Array.isArray(options) || !options.length) return;
    selector.innerHTML = '';
    for (const option of options) {
      if (!option || !option.value) continue;
      const el = document.createElement('option');
      el.value = option.value;
      el.textContent = option.label || option.value;
      selector.appendChild(el);
    }
    if (knownLooks().includes(state.lookAndFeel)) selector.value = state.lookAndFeel;
  }

  async function onLookAndFeelChanged() {
    const value = $('themeSelector').value;
    applyLookAndFeel(value);
    if (!Api.has('set_look_and_feel')) return;
    try {
      const result = await Api.call('set_look_and_feel', value);
      if (T.isApiError(result)) P.toastApiError(result);
    } catch (err) {
      console.error('set_look_and_feel failed:', err);
    }
  }

  // --- About box and banner (shared scripts; the page works on without them) --------------------

  function appUiOptions() {
    return { sharedUiPaths, translate: P.t, mode: 'inline' };
  }

  function configureAboutBox(prefs) {
    const ui = window.CorvaneAppUi;
    if (ui && typeof ui.configureAboutBox === 'function') ui.configureAboutBox(prefs || {}, appUiOptions());
    syncThemeToSecondarySurfaces();
  }

  function configureDonationBanner(prefs) {
    const ui = window.CorvaneAppUi;
    if (ui && typeof ui.configureDonationBanner === 'function') ui.configureDonationBanner(prefs || {}, appUiOptions());
  }

  function showAboutBox() {
    syncThemeToSecondarySurfaces();
    const ui = window.CorvaneAppUi;
    if (ui && typeof ui.showAboutBox === 'function') ui.showAboutBox();
  }

  // --- Start-up steps ---------------------------------------------------------------------------

  async function loadSharedUiPaths() {
    const defaults = window.CorvaneAppUi && window.CorvaneAppUi.DEFAULT_SHARED_UI_PATHS;
    sharedUiPaths = Object.assign({}, defaults || {});
    if (!Api.has('get_shared_ui_paths')) return;
    try {
      const paths = await Api.call('get_shared_ui_paths');
      if (paths && typeof paths === 'object') sharedUiPaths = Object.assign(sharedUiPaths, paths);
    } catch (err) {
      console.error('get_shared_ui_paths failed:', err);
    }
  }

  async function loadNations() {
    if (!Api.has('get_nations')) return;
    try {
      const nations = await Api.call('get_nations');
      state.allNations = Array.isArray(nations) ? nations.filter((n) => n && typeof n === 'object') : [];
    } catch (err) {
      console.error('get_nations failed:', err);
      state.allNations = [];
    }
  }

  async function loadDisplayLanguageOptions(language) {
    if (!Api.has('get_display_language_options')) return;
    try {
      const options = await Api.call('get_display_language_options', language || 'auto', P.systemHint());
      state.displayLanguageOptions = Array.isArray(options) ? options : [];
    } catch (err) {
      console.error('get_display_language_options failed:', err);
      state.displayLanguageOptions = [
        { value: 'auto', label: 'Automatic (system)' },
        { value: 'en', label: 'English' },
      ];
    }
  }

  let languagePromptPending = false;

  async function loadSettings() {
    if (!Api.has('get_app_settings')) return;
    try {
      const settings = (await Api.call('get_app_settings')) || {};
      state.workingNationCodes = T.normalizeNationCodes(settings.working_nation_codes, state.allNations);
      state.displayLanguage = String(settings.display_language || '').trim() || 'auto';
      state.targets = window.CorvaneNutrition.readTargets(settings.daily_targets);
      languagePromptPending = settings.language_prompt_done !== true;
    } catch (err) {
      console.error('get_app_settings failed:', err);
      state.workingNationCodes = [];
      state.displayLanguage = 'auto';
      languagePromptPending = true;
    }
    P.clearRegionNameCache();
    P.recomputeNations();
  }

  async function loadUiPreferences() {
    if (!Api.has('get_ui_preferences')) {
      applyLookAndFeel(defaultLook());
      configureAboutBox(null);
      configureDonationBanner(null);
      return;
    }
    let prefs;
    try {
      prefs = await Api.call('get_ui_preferences');
      if (!prefs || typeof prefs !== 'object') throw new Error('no preferences');
    } catch (err) {
      console.error('loadUiPreferences failed:', err);
      applyLookAndFeel(defaultLook());
      configureAboutBox(null);
      configureDonationBanner(null);
      return;
    }
    lastPreferences = prefs;
    applyLookAndFeel(prefs.theme || prefs.look_and_feel || defaultLook());
    window.CorvaneHome.applyRecentListsFromPrefs(prefs);
    window.CorvaneSort.applyPreferences(prefs);
    const options = Array.isArray(prefs.theme_options) ? prefs.theme_options : prefs.look_and_feel_options;
    if (Array.isArray(options)) populateThemeSelector(options);
    if (prefs.app_version) $('appVersionBadge').textContent = 'v ' + prefs.app_version;
    if (prefs.product_page_url) state.productPageUrl = prefs.product_page_url;
    configureAboutBox(prefs);
    configureDonationBanner(prefs);
  }

  // Lets what the page just drew settle before the window is revealed: two frames, or a short
  // timer in a window not yet shown, where WebKit draws no frames and runs requestAnimationFrame
  // only about once a second.
  const SETTLE_MS = 20;

  function settled() {
    void document.body.offsetHeight;
    return new Promise((resolve) => {
      const timer = setTimeout(resolve, SETTLE_MS);
      requestAnimationFrame(() => requestAnimationFrame(() => {
        clearTimeout(timer);
        resolve();
      }));
    });
  }

  // The link-like slots of the navigation bar answer a click, Enter and Space.
  function wireLinkSlot(el) {
    el.addEventListener('click', P.openProductPage);
    el.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        P.openProductPage();
      }
    });
  }

  function attachHandlers() {
    wireLinkSlot($('navbarLogoLink'));
    wireLinkSlot($('navbarTitleLink'));
    $('btnSettings').addEventListener('click', () => P.hook('openSettings'));
    $('btnAbout').addEventListener('click', showAboutBox);
    $('btnBackHome').addEventListener('click', P.showHomeView);
    $('themeSelector').addEventListener('change', onLookAndFeelChanged);
    document.addEventListener('keydown', P.handleEscapeNavigation);
    P.wireConfirm();
    P.narrowClasses();
    window.CorvaneHome.wire();
    window.CorvaneFoods.wire();
    window.CorvaneImport.wire();
    window.CorvaneMenus.wire();
    window.CorvaneMenuCopy.wire();
    window.CorvaneWeek.wire();
    window.CorvaneListFind.wire();
    window.CorvaneSettings.wire();
    window.CorvaneTargets.wire();
    window.CorvaneChecks.wire();
    window.CorvaneCloseGuard.wire();
    window.CorvaneShortcuts.wire();
    window.CorvaneFocusReturn.wire();
    // Every dialog that finishes showing takes the look, so Bootstrap's fresh backdrop does too.
    document.addEventListener('shown.bs.modal', syncThemeToSecondarySurfaces);
  }

  function createDialogs() {
    const Modal = window.bootstrap.Modal;
    Modal.getOrCreateInstance($('foodModal'), { keyboard: false });
    Modal.getOrCreateInstance($('menuModal'), { keyboard: false });
    Modal.getOrCreateInstance($('languagePromptModal'), { backdrop: 'static', keyboard: false });
    Modal.getOrCreateInstance($('confirmModal'));
    const settings = $('settingsModal');
    Modal.getOrCreateInstance(settings);
    // However the settings dialog was closed, the page shows the saved language again, which
    // undoes a preview that was not saved.
    settings.addEventListener('hidden.bs.modal', () => P.loadUiStrings());
  }

  // Tells the native side the page is drawn, which reveals the window and closes the splash.
  async function revealWindow() {
    if (!Api.has('app_ready')) return;
    await settled();
    try {
      await Api.call('app_ready');
    } catch (err) {
      // The native side reveals the window by its own timer.
    }
  }

  async function initApp() {
    if (initialised || !Api.api()) return;
    await loadSharedUiPaths();
    await loadNations();
    await loadDisplayLanguageOptions(state.displayLanguage);
    await loadSettings();
    await P.loadUiStrings();
    initialised = true;
    attachHandlers();
    createDialogs();
    await loadUiPreferences();
    P.applyUiTranslations();
    syncThemeToSecondarySurfaces();
    // The home view from its summary when the native side gives one; the whole lists follow the
    // reveal (first_screen.js).
    const homeFirst = await window.CorvaneFirstScreen.showHome();
    if (!homeFirst) await P.refreshData();
    // The first start's language prompt is the page the user must see: the window is revealed as
    // soon as the prompt is drawn, not after it is answered (the splash would stand until then).
    let revealed = null;
    const reveal = () => (revealed = revealed || revealWindow());
    if (languagePromptPending) {
      await P.hook('runLanguagePrompt', reveal);
      window.CorvaneFocusReturn.settle();
    }
    await reveal();
    if (homeFirst) await window.CorvaneFirstScreen.loadLists();
    document.body.dataset.ready = 'true';
  }

  P.hooks.syncThemeToSecondarySurfaces = syncThemeToSecondarySurfaces;
  P.hooks.afterTranslations = () => {
    if (lastPreferences) {
      configureAboutBox(lastPreferences);
      configureDonationBanner(lastPreferences);
    }
  };

  window.CorvaneApp = {
    initApp,
    applyLookAndFeel,
    syncThemeToSecondarySurfaces,
    populateThemeSelector,
    onLookAndFeelChanged,
    configureAboutBox,
    configureDonationBanner,
    showAboutBox,
    loadDisplayLanguageOptions,
    loadSettings,
    lastPreferences: () => lastPreferences,
    languagePromptPending: () => languagePromptPending,
    setLanguagePromptPending: (value) => (languagePromptPending = !!value),
  };

  window.addEventListener('pywebviewready', initApp);
})();
