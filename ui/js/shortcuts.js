// The page's keyboard shortcuts in one table: what each does, when it applies, and the sheet (F1 or
// Ctrl+?) that lists them all in the interface language. Keys that belong to one focused list or
// field (arrows, Enter, Delete on a table; Alt+arrows on a meal item) are handled where they are
// and only listed here.
(function () {
  'use strict';

  const P = window.CorvanePage;
  const state = P.state;
  const $ = (id) => document.getElementById(id);

  // Key names shown in the sheet: a translated id with its English fallback, or the text itself.
  const KEY = {
    ctrl: ['key.ctrl', 'Ctrl'],
    del: ['key.delete', 'Delete'],
    enter: ['key.enter', 'Enter'],
    pageUp: ['key.pageUp', 'Page Up'],
    pageDown: ['key.pageDown', 'Page Down'],
  };

  function topDialog() {
    const shown = document.querySelectorAll('.modal.show');
    return shown.length ? shown[shown.length - 1].id : '';
  }

  // True when no dialog stands in front of the workspace.
  function inWorkspace() {
    return state.currentView === 'workspace' && !P.anyModalShown();
  }

  function typingInField(target) {
    if (!target || !target.closest) return false;
    if (target.isContentEditable) return true;
    const field = target.closest('input, textarea, select');
    return !!field && !(field.type === 'checkbox' || field.type === 'radio' || field.type === 'button');
  }

  const ctrl = (e, key) => e.ctrlKey && !e.altKey && !e.metaKey && e.key.toLowerCase() === key;
  const plain = (e, key) => !e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey && e.key === key;

  // Each entry: keys (for the sheet), text (string id and fallback), and optionally match(e) with
  // run(e); run answers false when the key does not apply now, so it goes on to the page.
  // Capture entries act before the focused element sees the key; the others only when no element
  // has handled it.
  const SHORTCUTS = [
    {
      keys: [[KEY.ctrl, 'N']],
      text: ['shortcuts.new', 'New food in the foods view, new menu in the menus and home views'],
      capture: true,
      match: (e) => ctrl(e, 'n') && !e.shiftKey,
      run: () => {
        if (P.anyModalShown()) return false;
        if (state.currentView === 'workspace' && state.workspaceFocus === 'foods') P.hook('openFoodEditor', true);
        else P.hook('openMenuEditor', true);
        return true;
      },
    },
    {
      keys: [[KEY.ctrl, 'S']],
      text: ['shortcuts.save', 'Save the open editor or the settings'],
      capture: true,
      match: (e) => ctrl(e, 's') && !e.shiftKey,
      run: () => {
        const top = topDialog();
        if (top === 'menuModal') window.CorvaneMenus.acceptMenuEditor();
        else if (top === 'foodModal') window.CorvaneFoods.acceptFoodEditor();
        else if (top === 'settingsModal') window.CorvaneSettings.saveSettings();
        // Elsewhere the key does nothing, and the web view's own "save page" stays away.
        return true;
      },
    },
    {
      keys: [['F2']],
      text: ['shortcuts.edit', 'Edit the selected food or menu'],
      capture: true,
      match: (e) => plain(e, 'F2'),
      run: () => {
        if (!inWorkspace()) return false;
        if (state.workspaceFocus === 'foods' && state.selectedFoodId) P.hook('openFoodEditor', false);
        else if (state.workspaceFocus === 'menus' && state.selectedMenuName) P.hook('openMenuEditor', false);
        else return false;
        return true;
      },
    },
    {
      keys: [[KEY.del]],
      text: ['shortcuts.delete', 'Delete the selected food or menu'],
      // The focused table deletes its selection itself; from a button of the panel the key
      // reaches this entry.
      match: (e) => plain(e, 'Delete') && !typingInField(e.target),
      run: () => {
        if (!inWorkspace()) return false;
        if (state.workspaceFocus === 'foods' && state.selectedFoodId) window.CorvaneFoods.deleteSelectedFood();
        else if (state.workspaceFocus === 'menus' && state.selectedMenuName) $('btnDeleteMenu').click();
        else return false;
        return true;
      },
    },
    {
      keys: [[KEY.ctrl, 'F']],
      text: ['shortcuts.find', 'Search the shown list'],
      capture: true,
      match: (e) => ctrl(e, 'f'),
      run: () => {
        if (topDialog() === 'menuModal') {
          window.CorvaneMenuFoods.focusMenuFoodFilter(true);
          return true;
        }
        if (!inWorkspace()) return false;
        // The week planner has no search box; the key must not reach the hidden foods search.
        if (state.workspaceFocus === 'week') return true;
        const field = $(state.workspaceFocus === 'menus' ? 'menusSearch' : 'foodsSearch');
        field.focus();
        field.select();
        return true;
      },
    },
    {
      keys: [[KEY.ctrl, 'Q']],
      text: ['shortcuts.quit', 'Close the program'],
      capture: true,
      // Closes the program as the window's close button does (asking first about unsaved work).
      match: (e) => ctrl(e, 'q') && !e.shiftKey,
      run: () => {
        window.CorvaneCloseGuard.request();
        return true;
      },
    },
    {
      keys: [['F1'], [KEY.ctrl, '?']],
      text: ['shortcuts.help', 'Show this list of shortcuts'],
      capture: true,
      match: (e) => plain(e, 'F1') || (e.ctrlKey && !e.altKey && !e.metaKey && (e.key === '?' || (e.shiftKey && e.code === 'Slash'))),
      run: () => {
        if (P.modalShown('languagePromptModal') || P.modalShown('shortcutsModal')) return false;
        showSheet();
        return true;
      },
    },
    { keys: [['Esc']], text: ['shortcuts.escape', 'Close the dialog in front, or go back home'] },
    { keys: [[KEY.enter]], text: ['shortcuts.enter', 'Open the selected row; in a dialog’s field, accept'] },
    { keys: [['↑'], ['↓'], ['Home'], ['End']], text: ['shortcuts.arrows', 'Move the selection in a list'] },
    { keys: [['Shift', '↑'], ['Shift', '↓'], [KEY.ctrl, 'A']], text: ['shortcuts.selectMore', 'Select more foods: a range, or every food listed (foods view)'] },
    { keys: [[KEY.ctrl, KEY.pageUp], [KEY.ctrl, KEY.pageDown]], text: ['shortcuts.mealSwitch', 'Show the previous or next meal (menu editor)'] },
    {
      keys: [[KEY.ctrl, 'M']],
      text: ['shortcuts.mealTable', 'Go to the quantities of the shown meal (menu editor)'],
      capture: true,
      match: (e) => ctrl(e, 'm') && !e.shiftKey,
      run: () => {
        if (topDialog() !== 'menuModal') return false;
        window.CorvaneMenus.focusMealTable();
        return true;
      },
    },
    {
      keys: [['Alt', '↑'], ['Alt', '↓'], ['Alt', '←'], ['Alt', '→']],
      text: ['shortcuts.itemMove', 'Move an item up, down or to another meal (menu editor)'],
    },
  ];

  function dispatch(e, capture) {
    if (e.defaultPrevented || e.isComposing) return;
    for (const s of SHORTCUTS) {
      if (!s.match || !!s.capture !== capture || !s.match(e)) continue;
      if (s.run(e) === false) return;
      e.preventDefault();
      e.stopPropagation();
      return;
    }
  }

  // --- The sheet --------------------------------------------------------------------------------

  function keyLabel(key) {
    return Array.isArray(key) ? P.t(key[0], key[1]) : key;
  }

  function comboHtml(combo) {
    return combo.map((k) => '<kbd>' + P.escapeHtml(keyLabel(k)) + '</kbd>').join('+');
  }

  function sheetRowsHtml() {
    return SHORTCUTS.map(
      (s) =>
        '<tr><td class="shortcut-keys"><bdi dir="ltr">' + s.keys.map(comboHtml).join(' ') + '</bdi></td><td>' +
        P.escapeHtml(P.t(s.text[0], s.text[1])) + '</td></tr>',
    ).join('');
  }

  // The dialog is made on first use, in the page's dialog style.
  function sheetElement() {
    return P.lazyModal(
      'shortcutsModal',
      'modal-dialog-scrollable',
      '<div class="modal-header"><h2 id="shortcutsModalTitle" class="modal-title h5"></h2>' +
        '<button type="button" class="btn-close" data-bs-dismiss="modal"></button></div>' +
        '<div class="modal-body"><table id="shortcutsTable" class="table table-sm shortcuts-table">' +
        '<thead><tr><th scope="col" id="shortcutsColKeys"></th><th scope="col" id="shortcutsColAction"></th></tr></thead>' +
        '<tbody></tbody></table></div>' +
        '<div class="modal-footer"><button id="btnShortcutsClose" type="button" class="btn btn-sm btn-primary" data-bs-dismiss="modal"></button></div>',
    );
  }

  function showSheet() {
    const el = sheetElement();
    $('shortcutsModalTitle').textContent = P.t('shortcuts.title', 'Keyboard shortcuts');
    $('shortcutsColKeys').textContent = P.t('shortcuts.col.keys', 'Keys');
    $('shortcutsColAction').textContent = P.t('shortcuts.col.action', 'Action');
    el.querySelector('.btn-close').setAttribute('aria-label', P.t('common.close', 'Close'));
    $('btnShortcutsClose').textContent = P.t('common.close', 'Close');
    el.querySelector('tbody').innerHTML = sheetRowsHtml();
    P.hook('syncThemeToSecondarySurfaces');
    const modal = window.bootstrap.Modal.getOrCreateInstance(el);
    el.addEventListener('shown.bs.modal', () => $('btnShortcutsClose').focus(), { once: true });
    modal.show();
  }

  function wire() {
    document.addEventListener('keydown', (e) => dispatch(e, true), true);
    document.addEventListener('keydown', (e) => dispatch(e, false));
  }

  window.CorvaneShortcuts = { wire, showSheet, SHORTCUTS };
})();
