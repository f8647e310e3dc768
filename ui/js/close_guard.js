// Closing the window with unsaved edits: the program passes its close request (the window's close
// button) here, and Ctrl+Q comes here too. An open editor or settings dialog with changes asks
// save / discard / cancel, over the editor; the program closes only after the answer.
(function () {
  'use strict';

  const P = window.CorvanePage;
  const Api = window.CorvaneApi;
  const $ = (id) => document.getElementById(id);

  // The editor holding unsaved changes, or null: what it is called, how to save it (true when saved
  // and closed), and the title of its own discard question.
  function dirtyEditor() {
    const foods = window.CorvaneFoods;
    const menus = window.CorvaneMenus;
    const settings = window.CorvaneSettings;
    if (P.modalShown('foodModal') && foods.isFoodEditorDirty()) {
      return {
        kind: 'food',
        title: P.t('confirm.discardFoodTitle', 'Unsaved food'),
        message: P.t('closeGuard.saveFood', 'Save the changes to this food before closing?'),
        save: async () => {
          await foods.acceptFoodEditor();
          return !P.modalShown('foodModal');
        },
      };
    }
    if (P.modalShown('menuModal') && menus.isMenuEditorDirty()) {
      return {
        kind: 'menu',
        title: P.t('confirm.discardMenuTitle', 'Unsaved menu'),
        message: P.t('closeGuard.saveMenu', 'Save the changes to this menu before closing?'),
        save: async () => {
          await menus.acceptMenuEditor();
          return !P.modalShown('menuModal');
        },
      };
    }
    if (P.modalShown('settingsModal') && settings.isSettingsDirty()) {
      return {
        kind: 'settings',
        title: P.t('closeGuard.settingsTitle', 'Unsaved settings'),
        message: P.t('closeGuard.saveSettings', 'Save the changed settings before closing?'),
        save: async () => {
          await settings.saveSettings();
          return !P.modalShown('settingsModal');
        },
      };
    }
    return null;
  }

  function answer(value) {
    return Api.call('answer_close', value).catch((err) => console.error('answer_close failed:', err));
  }

  let pendingChoice = null;

  // Shows the three-way question; resolves 'save', 'discard' or 'cancel' (also on Escape or ×).
  function ask(editor) {
    const el = $('closeGuardModal');
    $('closeGuardTitle').textContent = editor.title;
    $('closeGuardMessage').textContent = editor.message;
    P.hook('syncThemeToSecondarySurfaces');
    return new Promise((resolve) => {
      pendingChoice = resolve;
      window.bootstrap.Modal.getOrCreateInstance(el).show();
    });
  }

  function choose(value) {
    const resolve = pendingChoice;
    pendingChoice = null;
    if (resolve) resolve(value);
    const modal = window.bootstrap.Modal.getInstance($('closeGuardModal'));
    if (modal) modal.hide();
  }

  let asking = false;

  // A close request: from the window ('window') or from Ctrl+Q ('keyboard').
  async function request() {
    if (asking) {
      answer('wait');
      return;
    }
    const editor = dirtyEditor();
    if (!editor) {
      answer('close');
      return;
    }
    answer('wait');
    asking = true;
    try {
      const choice = await ask(editor);
      await P.modalClosed('closeGuardModal');
      if (choice === 'cancel') {
        answer('stay');
        return;
      }
      if (choice === 'save' && !(await editor.save())) {
        answer('stay'); // the editor shows why the save failed, and stays open
        return;
      }
      answer('close');
    } finally {
      asking = false;
    }
  }

  function wire() {
    const el = $('closeGuardModal');
    $('btnCloseGuardSave').addEventListener('click', () => choose('save'));
    $('btnCloseGuardDiscard').addEventListener('click', () => choose('discard'));
    $('btnCloseGuardCancel').addEventListener('click', () => choose('cancel'));
    el.addEventListener('hidden.bs.modal', () => choose('cancel'));
    el.addEventListener('shown.bs.modal', () => $('btnCloseGuardSave').focus());
    // Ctrl+Q (in the shortcut table) calls request().
  }

  window.CorvaneCloseGuard = { wire, request, dirtyEditor };
})();
