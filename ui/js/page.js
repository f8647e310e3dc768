// The page frame that every screen shares: the page state, string lookups, toasts, the
// confirmation dialog, the two views, nation names, data refresh, clipboard and menu export.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const Api = window.CorvaneApi;

  // What the screens share. Screen-specific fields are filled by their own scripts.
  const state = {
    foods: [],
    menus: [],
    mealTypeCodes: [],
    allNations: [],
    workingNationCodes: [],
    nations: [],
    displayLanguage: 'auto',
    displayLanguageOptions: [],
    selectedFoodId: '',
    selectedMenuName: '',
    folderGone: '', // the "ERROR:folder_gone" answer while a data folder has gone (renderFolderNotice)
    currentView: 'home',
    workspaceFocus: 'foods',
    productPageUrl: 'https://corvane.example/meal-planner',
    lookAndFeel: 'vivaldi',
    foodOriginalId: '',
    foodIsNew: false,
    foodDraftSnapshot: null,
    foodLocaleNames: {},
    menuDraft: null,
    menuOriginalName: '',
    menuIsNew: false,
    menuDraftSnapshot: null,
    activeMealTab: '',
    menuFoodFilter: '',
  };

  // Screens register what the frame calls back: renderFoodsTable, renderMenusTable,
  // renderHomeDashboard, renderMenuEditor, openSettings, showAbout, runLanguagePrompt,
  // settingsLanguage (the language chosen in an open settings dialog), ...
  const hooks = {};
  function hook(name, ...args) {
    return typeof hooks[name] === 'function' ? hooks[name](...args) : undefined;
  }

  // --- Strings ----------------------------------------------------------------------------------

  function t(id, fallback) {
    if (window.CorvaneI18n) return window.CorvaneI18n.t(id, fallback);
    return fallback || id;
  }

  function tFormat(id, values, fallback) {
    return T.fillPlaceholders(t(id, fallback), values);
  }

  function systemHint() {
    return T.systemLanguageHint(navigator.language || (navigator.languages && navigator.languages[0]) || '');
  }

  function resolveDisplayLocale(language) {
    return T.resolveDisplayLocale(language === undefined ? state.displayLanguage : language, systemHint());
  }

  // The locale in which names and dates are shown: the language being chosen in an open settings
  // dialog, else the saved one.
  function displayLocale() {
    const pending = hook('settingsLanguage');
    return resolveDisplayLocale(pending !== undefined ? pending : state.displayLanguage);
  }

  // --- Toasts -----------------------------------------------------------------------------------

  function toast(message, kind, timeoutMs) {
    const host = document.getElementById('toastHost');
    if (!host) return;
    const el = document.createElement('div');
    const type = kind === 'error' || kind === 'success' ? kind : 'info';
    el.className = 'app-toast app-toast-' + type;
    el.setAttribute('role', type === 'error' ? 'alert' : 'status');
    el.textContent = String(message);
    host.appendChild(el);
    setTimeout(() => el.remove(), timeoutMs === undefined ? 3500 : timeoutMs);
  }

  // A success toast with one action button (Undo, Undo import). The toast goes away when the
  // button is pressed, before onAction runs. opts: label, onAction, timeoutMs, id, buttonId.
  function actionToast(message, opts) {
    const host = document.getElementById('toastHost');
    if (!host) return;
    const el = document.createElement('div');
    el.className = 'app-toast app-toast-undo app-toast-success';
    if (opts.id) el.id = opts.id;
    el.setAttribute('role', 'status');
    const text = document.createElement('span');
    text.className = 'app-toast-text';
    text.textContent = message;
    const button = document.createElement('button');
    button.type = 'button';
    if (opts.buttonId) button.id = opts.buttonId;
    button.className = 'btn btn-sm app-toast-action';
    button.textContent = opts.label;
    button.addEventListener('click', () => {
      el.remove();
      opts.onAction();
    });
    el.append(text, button);
    host.appendChild(el);
    setTimeout(() => el.remove(), opts.timeoutMs);
  }

  function translateApiError(result) {
    return T.translateApiError(result, t);
  }

  function toastApiError(result) {
    toast(translateApiError(result), 'error');
  }

  // Calls an operation that answers a text on success ("OK", or the saved id or name). An error
  // result or a failed call is shown as a toast and gives null; otherwise the trimmed text.
  async function callForText(name, ...args) {
    let result;
    try {
      result = await Api.call(name, ...args);
    } catch (err) {
      console.error(name + ' failed:', err);
      toast(t('toast.loadFailed', 'Loading failed'), 'error');
      return null;
    }
    if (T.isApiError(result)) {
      toastApiError(result);
      return null;
    }
    const value = String(result === null || result === undefined ? '' : result).trim();
    if (!value) {
      toast(t('toast.loadFailed', 'Loading failed'), 'error');
      return null;
    }
    return value;
  }

  // --- Dialogs ----------------------------------------------------------------------------------

  function modalShown(id) {
    const el = document.getElementById(id);
    return !!el && el.classList.contains('show');
  }

  // Resolves once the dialog `id` has finished closing (at once when it is not on screen; at most a
  // second), so the next dialog or the editor behind it takes the keyboard.
  function modalClosed(id) {
    const el = document.getElementById(id);
    if (!el || el.style.display !== 'block') return Promise.resolve();
    return new Promise((resolve) => {
      el.addEventListener('hidden.bs.modal', () => resolve(), { once: true });
      setTimeout(resolve, 1000);
    });
  }

  function anyModalShown() {
    return document.querySelector('.modal.show') !== null;
  }

  // Hides a dialog through Bootstrap and then makes sure it is gone, so that it can never stay
  // stuck open: no shown state, no backdrop, and the body back to normal when no dialog is left.
  function forceHideBootstrapModal(el) {
    if (!el) return;
    const modal = window.bootstrap ? window.bootstrap.Modal.getInstance(el) : null;
    if (modal) modal.hide();
    el.classList.remove('show');
    el.style.display = 'none';
    el.setAttribute('aria-hidden', 'true');
    el.removeAttribute('aria-modal');
    el.removeAttribute('role');
    document.querySelectorAll('.modal-backdrop').forEach((b) => {
      if (!document.querySelector('.modal.show')) b.remove();
    });
    if (!anyModalShown()) {
      document.body.classList.remove('modal-open');
      document.body.style.removeProperty('overflow');
      document.body.style.removeProperty('padding-right');
    }
  }

  let confirmPending = null;
  let confirmReturnFocus = null;

  // Asks a yes/no question in confirmModal; answers exactly once. A question asked while another
  // one is open is answered "no" at once.
  function showConfirm(message, options) {
    const opts = options || {};
    const el = document.getElementById('confirmModal');
    if (!el || !window.bootstrap || confirmPending) return Promise.resolve(false);
    document.getElementById('confirmModalTitle').textContent = opts.title || t('confirm.title', 'Confirm');
    document.getElementById('confirmModalMessage').textContent = String(message);
    document.getElementById('btnConfirmOk').textContent = opts.okLabel || t('confirm.delete', 'Delete');
    // A third answer ('other', such as "Keep both") when the question offers one.
    const other = document.getElementById('btnConfirmOther');
    other.textContent = opts.otherLabel || '';
    other.hidden = !opts.otherLabel;
    hook('syncThemeToSecondarySurfaces');
    confirmReturnFocus = document.activeElement;
    return new Promise((resolve) => {
      confirmPending = resolve;
      window.bootstrap.Modal.getOrCreateInstance(el).show();
    });
  }

  function answerConfirm(value) {
    const resolve = confirmPending;
    confirmPending = null;
    if (resolve) resolve(value);
  }

  // An element with data-narrow="70 52" gets the class narrow-70 while it is narrower than 70rem,
  // narrow-52 below 52rem, and so on: columns give way by these classes.
  function narrowClasses() {
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver((entries) => {
      const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
      for (const entry of entries) {
        const width = entry.contentRect.width;
        if (!width) continue; // hidden: keep the classes it had
        for (const step of entry.target.dataset.narrow.split(/\s+/)) {
          entry.target.classList.toggle('narrow-' + step, width < Number(step) * rem);
        }
      }
    });
    for (const el of document.querySelectorAll('[data-narrow]')) observer.observe(el);
  }

  // A dialog made on first use, in the page's dialog style: `id` (its title is `id` + "Title"), the
  // classes of its .modal-dialog box and the HTML of its .modal-content. Answers the one element.
  function lazyModal(id, dialogClass, contentHtml) {
    let el = document.getElementById(id);
    if (el) return el;
    el = document.createElement('div');
    el.id = id;
    el.className = 'modal app-secondary-surface';
    el.tabIndex = -1;
    el.setAttribute('aria-labelledby', id + 'Title');
    el.setAttribute('aria-hidden', 'true');
    el.innerHTML = '<div class="modal-dialog ' + dialogClass + '"><div class="modal-content">' + contentHtml + '</div></div>';
    document.body.appendChild(el);
    return el;
  }

  function wireConfirm() {
    const el = document.getElementById('confirmModal');
    const modal = () => window.bootstrap.Modal.getOrCreateInstance(el);
    document.getElementById('btnConfirmOk').addEventListener('click', () => {
      answerConfirm(true);
      modal().hide();
    });
    document.getElementById('btnConfirmOther').addEventListener('click', () => {
      answerConfirm('other');
      modal().hide();
    });
    document.getElementById('btnConfirmCancel').addEventListener('click', () => {
      answerConfirm(false);
      modal().hide();
    });
    el.addEventListener('hidden.bs.modal', () => {
      answerConfirm(false);
      // The keyboard goes back to where the question was asked from.
      const back = confirmReturnFocus;
      confirmReturnFocus = null;
      if (back && back.isConnected && back !== document.body) back.focus({ preventScroll: true });
    });
    el.addEventListener('shown.bs.modal', () => document.getElementById('btnConfirmCancel').focus());
  }

  // --- Views ------------------------------------------------------------------------------------

  function showHomeView() {
    const left = state.currentView === 'workspace' ? state.workspaceFocus : '';
    state.currentView = 'home';
    state.workspaceFocus = 'foods';
    const ws = document.getElementById('workspaceView');
    document.getElementById('homeView').hidden = false;
    ws.hidden = true;
    ws.removeAttribute('data-focus');
    document.getElementById('foodsPanel').hidden = false;
    document.getElementById('menusPanel').hidden = false;
    document.getElementById('weekPanel').hidden = true;
    hook('renderHomeDashboard');
    // The keyboard goes back to the tile that opened the view just left.
    if (left && !anyModalShown()) document.getElementById(left === 'menus' ? 'homeTileMenus' : 'homeTileFoods').focus({ preventScroll: true });
  }

  function refreshWorkspaceTitle() {
    const titles = { menus: ['menus.title', 'Menus'], week: ['week.title', 'Week'], foods: ['foods.title', 'Foods'] };
    const [id, fallback] = titles[state.workspaceFocus] || titles.foods;
    document.getElementById('workspaceTitle').textContent = t(id, fallback);
  }

  function showWorkspaceView(focus) {
    state.currentView = 'workspace';
    state.workspaceFocus = focus === 'menus' || focus === 'week' ? focus : 'foods';
    const ws = document.getElementById('workspaceView');
    document.getElementById('homeView').hidden = true;
    ws.hidden = false;
    ws.setAttribute('data-focus', state.workspaceFocus);
    document.getElementById('foodsPanel').hidden = state.workspaceFocus !== 'foods';
    document.getElementById('menusPanel').hidden = state.workspaceFocus !== 'menus';
    document.getElementById('weekPanel').hidden = state.workspaceFocus !== 'week';
    refreshWorkspaceTitle();
    if (state.workspaceFocus === 'week') {
      hook('showWeekPanel');
      return;
    }
    // The keyboard lands on the panel's table (arrows, Enter, Delete) unless a dialog is open.
    const table = document.querySelector(state.workspaceFocus === 'menus' ? '#menusTable tbody' : '#foodsTable tbody');
    if (table && !anyModalShown()) table.focus({ preventScroll: true });
  }

  function openProductPage() {
    if (state.productPageUrl) window.open(state.productPageUrl, '_blank', 'noopener,noreferrer');
  }

  // Escape, by precedence: confirmation and prompt close themselves (or cannot be closed); the
  // menu and food editors are asked to close; other dialogs close themselves; the workspace
  // returns home.
  function handleEscapeNavigation(event) {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    // An Escape pressed inside another dialog belongs to that dialog, which may already have
    // closed itself on the way here; it must not also cancel an editor or leave the workspace.
    const dialog = event.target && event.target.closest ? event.target.closest('.modal') : null;
    if (dialog && dialog.id !== 'menuModal' && dialog.id !== 'foodModal') return;
    if (modalShown('confirmModal') || modalShown('languagePromptModal')) return;
    if (modalShown('menuModal')) {
      event.preventDefault();
      event.stopPropagation();
      hook('requestCloseMenuEditor', { clearFilter: true });
      return;
    }
    if (modalShown('foodModal')) {
      event.preventDefault();
      event.stopPropagation();
      hook('cancelFoodEditor');
      return;
    }
    if (anyModalShown()) return;
    if (state.currentView === 'workspace') {
      event.preventDefault();
      showHomeView();
    }
  }

  // --- Tables -----------------------------------------------------------------------------------

  // Keyboard of a list table whose body has the focus: arrows, Page Up/Down, Home and End move the
  // selection; Enter and Delete act on it. `list` gives count(), current(), select(index),
  // and optionally activate() and remove().
  function wireTableKeys(tbody, scroller, list) {
    tbody.addEventListener('keydown', (e) => {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      // A table behind an open dialog does not answer; one inside the top dialog does.
      const dialogs = document.querySelectorAll('.modal.show');
      if (dialogs.length && !dialogs[dialogs.length - 1].contains(tbody)) return;
      const count = list.count();
      if (!count) return;
      const current = list.current();
      const target = rowKeyTarget(e.key, current, count, scroller);
      if (target !== undefined) {
        e.preventDefault();
        if (list.reveal) list.reveal(target);
        list.select(target);
        if (!list.reveal) {
          const row = rowAt(tbody, target);
          if (row) row.scrollIntoView({ block: 'nearest' });
        }
      } else if (e.key === 'Enter' && current >= 0 && list.activate) {
        e.preventDefault();
        list.activate();
      } else if (e.key === 'Delete' && current >= 0 && list.remove) {
        e.preventDefault();
        list.remove();
      }
    });
  }

  // The row a list key moves the selection to, from `current` (-1: none) among `count` rows:
  // arrows, Page Up/Down (a page of the scroll box `scroller`), Home and End; undefined for any
  // other key.
  function rowKeyTarget(key, current, count, scroller) {
    const page = Math.max(1, Math.floor(scroller.clientHeight / 28) - 1);
    switch (key) {
      case 'ArrowDown': return current < 0 ? 0 : Math.min(count - 1, current + 1);
      case 'ArrowUp': return current < 0 ? 0 : Math.max(0, current - 1);
      case 'PageDown': return Math.min(count - 1, Math.max(0, current) + page);
      case 'PageUp': return Math.max(0, current - page);
      case 'Home': return 0;
      case 'End': return count - 1;
      default: return undefined;
    }
  }

  function rowAt(tbody, index) {
    return tbody.querySelector('tr[data-index="' + index + '"]');
  }

  // Marks row `index` of a table body as the selected one, without rebuilding the table.
  function markSelectedRow(tbody, index) {
    const previous = tbody.querySelector('tr.selected');
    if (previous) {
      previous.classList.remove('selected');
      previous.setAttribute('aria-selected', 'false');
    }
    const row = rowAt(tbody, index);
    if (row) {
      row.classList.add('selected');
      row.setAttribute('aria-selected', 'true');
    }
  }

  // Draws the rows of a table body that may grow long. Up to WINDOW_MIN_ROWS rows (or the `minRows`
  // given to draw) are all drawn; beyond that only the rows in view (and a margin) stand between two
  // spacer rows and are redrawn as the table scrolls or resizes, so a catalogue of any size draws in
  // the same time. Rows carry data-index; `draw(count, rowHtml, minRows)` replaces the content,
  // `reveal(index)` scrolls a row into view.
  const WINDOW_MIN_ROWS = 400;
  const WINDOW_MARGIN_ROWS = 12;

  function createRowWindow(tbody, scroller, columns) {
    let count = 0;
    let rowHtml = null;
    let rowHeight = 0;
    let shown = '';
    let windowed = false;

    function headHeight() {
      const head = tbody.parentElement.tHead;
      return head ? head.offsetHeight : 0;
    }

    function spacer(px) {
      return px > 0 ? '<tr class="row-window-spacer" aria-hidden="true"><td colspan="' + columns + '" style="height:' + px + 'px"></td></tr>' : '';
    }

    function drawWindow(force) {
      const h = rowHeight || 30;
      const top = Math.max(0, scroller.scrollTop - headHeight());
      const first = Math.max(0, Math.floor(top / h) - WINDOW_MARGIN_ROWS);
      const last = Math.min(count, Math.ceil((top + scroller.clientHeight) / h) + WINDOW_MARGIN_ROWS);
      const key = first + ':' + last;
      if (!force && key === shown) return;
      shown = key;
      let html = spacer(first * h);
      for (let i = first; i < last; i++) html += rowHtml(i);
      tbody.innerHTML = html + spacer((count - last) * h);
      if (!rowHeight) {
        const row = tbody.querySelector('tr[data-index]');
        if (row && row.offsetHeight) {
          rowHeight = row.offsetHeight;
          drawWindow(true);
        }
      }
    }

    let pending = false;
    const redraw = () => {
      if (!windowed || pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        drawWindow(false);
      });
    };
    scroller.addEventListener('scroll', redraw);
    if (window.ResizeObserver) new ResizeObserver(redraw).observe(scroller);

    return {
      draw(n, html, minRows) {
        count = n;
        rowHtml = html;
        windowed = n > (minRows || WINDOW_MIN_ROWS);
        shown = '';
        if (windowed) drawWindow(true);
        else tbody.innerHTML = Array.from({ length: n }, (_, i) => html(i)).join('');
      },
      // After a refresh by changes (`changed`: the keys of the items added or changed), draws again
      // only the rows whose item changed where it stands: `drawn` is the list the rows were drawn
      // from, `listed` the list they show now, `key(item)` an item's key. False, having drawn
      // nothing, when the rows must be drawn anew.
      redrawChanged(drawn, listed, key, changed) {
        if (!(changed instanceof Set) || !drawn || drawn.length !== listed.length || listed.length !== count) return false;
        const stale = [];
        for (let i = 0; i < listed.length; i++) {
          if (listed[i] === drawn[i]) continue;
          if (key(listed[i]) !== key(drawn[i]) || !changed.has(key(listed[i]))) return false;
          stale.push(i);
        }
        for (const i of stale) {
          const row = rowAt(tbody, i);
          if (row) row.outerHTML = rowHtml(i);
        }
        return true;
      },
      reveal(index) {
        if (!windowed) {
          const row = rowAt(tbody, index);
          if (row) row.scrollIntoView({ block: 'nearest' });
          return;
        }
        // The spacers must match the real row height before a position is computed from it.
        drawWindow(false);
        const h = rowHeight || 30;
        const head = headHeight();
        const rowTop = index * h;
        if (rowTop < scroller.scrollTop) scroller.scrollTop = rowTop;
        else if (head + rowTop + h > scroller.scrollTop + scroller.clientHeight) {
          scroller.scrollTop = head + rowTop + h - scroller.clientHeight;
        }
        drawWindow(false);
      },
    };
  }

  // --- Nations ----------------------------------------------------------------------------------

  let regionNames = { locale: '', names: null };

  function clearRegionNameCache() {
    regionNames = { locale: '', names: null };
  }

  function regionNamesFor(locale) {
    if (regionNames.names && regionNames.locale === locale) return regionNames.names;
    let names = null;
    try {
      names = new Intl.DisplayNames([locale], { type: 'region' });
    } catch (e) {
      try {
        names = new Intl.DisplayNames(['en'], { type: 'region' });
      } catch (e2) {
        names = null;
      }
    }
    regionNames = { locale, names };
    return names;
  }

  function nationDisplayName(nation) {
    if (!nation) return '';
    const alpha2 = String(nation.alpha2 || '').trim().toUpperCase();
    if (alpha2) {
      const names = regionNamesFor(displayLocale());
      try {
        const name = names ? names.of(alpha2) : '';
        if (name && name !== alpha2) return name;
      } catch (e) {
        // The engine does not know the code: fall back to the catalogue's name.
      }
    }
    return nation.name || nation.alpha2 || nation.code || '';
  }

  function normalizeNationCode(code) {
    return T.normalizeNationCode(code, state.allNations);
  }

  // The catalogue by code, made once per catalogue (a Nations.json may list 100,000 entries; the
  // first entry of a code wins, as a search from the start found it).
  let nationIndex = { source: null, byCode: new Map() };

  function nationByCode(code) {
    const normal = normalizeNationCode(code);
    if (nationIndex.source !== state.allNations) {
      const byCode = new Map();
      for (const n of state.allNations) if (!byCode.has(String(n.code))) byCode.set(String(n.code), n);
      nationIndex = { source: state.allNations, byCode };
    }
    return nationIndex.byCode.get(normal);
  }

  function formatNationLabel(nation) {
    return nationDisplayName(nation) + ' (' + nation.code + ')';
  }

  function nationNameByCode(code) {
    const nation = nationByCode(code);
    if (nation) return nationDisplayName(nation);
    return normalizeNationCode(code) || String(code === undefined || code === null ? '' : code);
  }

  function formatNationCodes(codes) {
    const names = (Array.isArray(codes) ? codes : [])
      .filter((c) => String(c === null || c === undefined ? '' : c).trim() !== '')
      .map(nationNameByCode);
    return names.length ? names.join(', ') : '—';
  }

  function sortNationsByName(codes) {
    let collator;
    try {
      collator = new Intl.Collator(displayLocale(), { sensitivity: 'base' });
    } catch (e) {
      collator = new Intl.Collator('en', { sensitivity: 'base' });
    }
    return codes.slice().sort((a, b) => collator.compare(nationNameByCode(a), nationNameByCode(b)));
  }

  function recomputeNations() {
    const working = new Set(state.workingNationCodes);
    state.nations = state.allNations.filter((n) => working.has(String(n.code)));
  }

  function foodVisibleForWorkingNations(food) {
    return T.foodVisibleForWorkingNations(food, state.workingNationCodes, state.allNations);
  }

  function foodOutsideWorkingNations(food) {
    if (!food || !state.workingNationCodes.length) return false;
    if (!Array.isArray(food.nation_codes) || food.nation_codes.length === 0) return false;
    if (!state.foods.some((f) => f.id === food.id)) return false;
    return !foodVisibleForWorkingNations(food);
  }

  // --- Foods and menus --------------------------------------------------------------------------

  function mealTypes() {
    return T.mealTypes(state.mealTypeCodes, t);
  }

  function uiFoodLangCode() {
    const locale = window.CorvaneI18n ? window.CorvaneI18n.locale() : resolveDisplayLocale();
    return T.foodLangCodeFromLocale(locale || resolveDisplayLocale());
  }

  function resolveFoodLocalizedName(food, code) {
    return T.resolveFoodLocalizedName(food, code === undefined ? uiFoodLangCode() : code);
  }

  function foodDisplayName(food) {
    if (!food) return '';
    const shown = String(food.display_name || '').trim();
    return shown || resolveFoodLocalizedName(food);
  }

  function computeMenuTotals(menu) {
    return T.computeMenuTotals(menu, state.foods, mealTypes().map((m) => m.key));
  }

  function formatDailyTotalsLine(totals) {
    return T.formatDailyTotalsLine(totals, t);
  }

  function formatMenuTextFromDraft(menu) {
    return T.formatMenuText(menu, { t, foods: state.foods, meals: mealTypes(), displayName: foodDisplayName });
  }

  async function loadMealTypes() {
    if (!Api.has('get_meal_types')) {
      state.mealTypeCodes = T.mealTypeCodesFrom(null);
      return;
    }
    try {
      state.mealTypeCodes = T.mealTypeCodesFrom(await Api.call('get_meal_types'));
    } catch (err) {
      console.error('loadMealTypes failed:', err);
      state.mealTypeCodes = T.mealTypeCodesFrom(null);
    }
  }

  // The notice above the page while a data folder has gone (state.folderGone, the native side's
  // "ERROR:folder_gone" answer): it names the folder and says what to do, and stays until a load
  // finds the folders again.
  function renderFolderNotice() {
    const box = document.getElementById('folderGoneNotice');
    if (!box) return;
    const error = state.folderGone;
    if (error) {
      // The folder's path is set apart from the sentence (U+2068/U+2069), so in a right-to-left
      // language it still reads as one left-to-right path.
      let folder = '';
      try {
        folder = String(JSON.parse(error.slice(error.indexOf('{'))).folder || '');
      } catch (err) {
        folder = '';
      }
      document.getElementById('folderGoneNoticeText').textContent = folder
        ? tFormat('error.folder_gone', { folder: '\u2068' + folder + '\u2069' }, 'The folder {folder} has gone')
        : translateApiError(error);
    }
    box.hidden = !error;
  }

  function renderAll() {
    renderFolderNotice();
    hook('renderFoodsTable');
    hook('renderMenusTable');
    hook('renderHomeDashboard');
    hook('renderWeek');
  }

  // Reloads the lists and redraws them. `options.only` ('foods' or 'menus') says the caller changed
  // only that list: the other list's table is then redrawn only if its list or selection moved too.
  // `options.changedOnly` redraws only the tables whose list or selection moved (a look at the disk).
  async function refreshData(options = {}) {
    if (!Api.api()) {
      console.warn('refreshData: pywebview API not ready');
      return;
    }
    const before = { foods: state.foods, menus: state.menus, food: state.selectedFoodId, menu: state.selectedMenuName };
    let changed = {};
    try {
      // Meal types and the lists are independent: both calls run at once. The lists come by
      // changes since the page's versions (refresh.js).
      const [, lists] = await Promise.all([loadMealTypes(), window.CorvaneRefresh.load()]);
      state.foods = lists.foods;
      state.menus = lists.menus;
      changed = lists.changed || {};
      state.folderGone = lists.error || '';
      renderFolderNotice();
      if (state.listsLoading) window.CorvaneFirstScreen.listsArrived();
    } catch (err) {
      console.error('refreshData failed:', err);
      toast(t('toast.loadFailed', 'Loading failed'), 'error');
      return;
    }
    if (state.selectedFoodId && !state.foods.some((f) => f.id === state.selectedFoodId)) state.selectedFoodId = '';
    if (state.selectedMenuName && !state.menus.some((m) => m.name === state.selectedMenuName)) state.selectedMenuName = '';
    const only = options && options.only;
    if (!only && !(options && options.changedOnly)) {
      renderAll();
      return;
    }
    // The foods changed in place are named, so the table can redraw just their rows.
    if (only === 'foods' || state.foods !== before.foods || state.selectedFoodId !== before.food) hook('renderFoodsTable', { changed: changed.foods });
    const menusToDraw = only === 'menus' || state.menus !== before.menus || state.selectedMenuName !== before.menu;
    if (menusToDraw) hook('renderMenusTable', { changed: changed.menus });
    hook('renderHomeDashboard');
    if (menusToDraw) hook('renderWeek');
  }

  // --- Clipboard and export ---------------------------------------------------------------------

  async function copyTextToClipboard(value) {
    const textValue = String(value);
    try {
      if (navigator.clipboard && navigator.clipboard.writeText) {
        await navigator.clipboard.writeText(textValue);
        return true;
      }
    } catch (e) {
      // Fall through to the copy command.
    }
    const area = document.createElement('textarea');
    area.value = textValue;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.left = '-9999px';
    area.style.top = '0';
    document.body.appendChild(area);
    try {
      area.select();
      return document.execCommand('copy');
    } catch (e) {
      return false;
    } finally {
      area.remove();
    }
  }

  async function copyAndToast(textValue, successId, successFallback) {
    if (await copyTextToClipboard(textValue)) toast(t(successId, successFallback), 'success');
    else toast(t('toast.copyFailed', 'Copy failed'), 'error');
  }

  async function exportMenu(name) {
    if (!Api.api()) {
      toast(t('toast.exportFailed', 'Export failed'), 'error');
      return;
    }
    if (!String(name || '').trim()) {
      toast(t('error.menu_name_required', 'Menu name is required'), 'error');
      return;
    }
    let result;
    try {
      result = await Api.call('export_menu', name);
    } catch (err) {
      console.error('export_menu failed:', err);
      toast(t('toast.exportFailed', 'Export failed'), 'error');
      return;
    }
    if (result === 'CANCELLED') return;
    if (T.isApiError(result)) {
      toastApiError(result);
    } else if (typeof result === 'string' && result.startsWith('OK:')) {
      toast(tFormat('toast.menuExportedTo', { path: result.slice(3) }, 'Menu exported to {path}'), 'success', 5000);
    } else {
      toast(t('toast.exportFailed', 'Export failed'), 'error');
    }
  }

  // --- Strings of the whole page ----------------------------------------------------------------

  async function loadUiStringsForLanguage(language) {
    if (!Api.has('get_ui_strings')) return null;
    try {
      const table = await Api.call('get_ui_strings', language || 'auto', systemHint());
      return table && typeof table === 'object' ? table : null;
    } catch (err) {
      console.warn('get_ui_strings failed:', err);
      return null;
    }
  }

  function applyUiTranslations() {
    if (window.CorvaneI18n) window.CorvaneI18n.apply(document);
    hook('afterTranslations');
    if (state.menuDraft) hook('renderMenuEditor');
    hook('renderHomeDashboard');
    hook('renderWeek');
    refreshWorkspaceTitle();
  }

  async function loadUiStrings() {
    const table = await loadUiStringsForLanguage(state.displayLanguage);
    if (!table) return;
    if (window.CorvaneI18n) window.CorvaneI18n.configure(table, resolveDisplayLocale(state.displayLanguage));
    applyUiTranslations();
  }

  window.CorvanePage = {
    actionToast,
    state,
    hooks,
    hook,
    t,
    tFormat,
    systemHint,
    resolveDisplayLocale,
    displayLocale,
    toast,
    translateApiError,
    toastApiError,
    callForText,
    modalShown,
    modalClosed,
    anyModalShown,
    forceHideBootstrapModal,
    showConfirm,
    wireConfirm,
    showHomeView,
    showWorkspaceView,
    refreshWorkspaceTitle,
    openProductPage,
    handleEscapeNavigation,
    wireTableKeys,
    lazyModal,
    markSelectedRow,
    narrowClasses,
    rowAt,
    createRowWindow,
    rowKeyTarget,
    clearRegionNameCache,
    nationDisplayName,
    normalizeNationCode,
    formatNationLabel,
    nationNameByCode,
    formatNationCodes,
    sortNationsByName,
    recomputeNations,
    foodVisibleForWorkingNations,
    foodOutsideWorkingNations,
    mealTypes,
    uiFoodLangCode,
    resolveFoodLocalizedName,
    foodDisplayName,
    computeMenuTotals,
    formatDailyTotalsLine,
    formatMenuTextFromDraft,
    loadMealTypes,
    refreshData,
    copyTextToClipboard,
    copyAndToast,
    exportMenu,
    loadUiStringsForLanguage,
    loadUiStrings,
    applyUiTranslations,
    fmtNum: T.fmtNum,
    escapeHtml: T.escapeHtml,
    todayIsoDate: () => T.todayIsoDate(),
    formatLongDate: (iso) => T.formatLongDate(iso, displayLocale()),
  };
})();
