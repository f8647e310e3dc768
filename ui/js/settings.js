// The settings dialog (display language with a live preview, working nations in a two-list picker)
// and the first-run language prompt.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const Api = window.CorvaneApi;
  const P = window.CorvanePage;
  const state = P.state;
  const esc = T.escapeHtml;
  const $ = (id) => document.getElementById(id);

  const CODES_TYPE = 'application/x-nation-codes';
  const SOURCE_TYPE = 'application/x-nation-source';
  const LIST_IDS = ['settingsNationsAvailable', 'settingsNationsSelected'];

  // The drafts of an open settings dialog and of the prompt.
  let settingsDraftWorkingCodes = [];
  let settingsDraftDisplayLanguage = 'auto';
  let languagePromptDraft = 'auto';
  // The keyboard's current item in each list (by code), kept across renders where it still shows.
  const activeCode = { settingsNationsAvailable: '', settingsNationsSelected: '' };

  function app() {
    return window.CorvaneApp;
  }

  function settingsShown() {
    return P.modalShown('settingsModal');
  }

  // --- Language select and preview --------------------------------------------------------------

  function fillLanguageSelect(select, value) {
    select.innerHTML = state.displayLanguageOptions
      .filter((o) => o && o.value !== undefined)
      .map((o) => '<option value="' + esc(o.value) + '">' + esc(o.label || o.value) + '</option>')
      .join('');
    select.value = value;
  }

  async function previewStrings(scope, language) {
    const table = await P.loadUiStringsForLanguage(language);
    if (table && window.CorvaneI18n) window.CorvaneI18n.applyWithStrings(scope, table);
  }

  // --- Nation lists -----------------------------------------------------------------------------

  function nationLabel(code) {
    const nation = state.allNations.find((n) => String(n.code) === code);
    return nation ? P.formatNationLabel(nation) : code;
  }

  function optionHtml(listId, code) {
    const active = activeCode[listId] === code;
    return '<div role="option" id="' + listId + '_' + esc(code) + '" class="nation-item' + (active ? ' is-active' : '') +
      '" data-code="' + esc(code) + '" aria-selected="false" draggable="true" dir="auto">' + esc(nationLabel(code)) + '</div>';
  }

  function availableCodes() {
    const search = $('settingsNationSearch').value.trim().toLowerCase();
    return state.allNations
      .filter((n) => !settingsDraftWorkingCodes.includes(String(n.code)))
      .filter((n) => {
        if (!search) return true;
        return (
          P.formatNationLabel(n).toLowerCase().includes(search) ||
          String(n.code).includes(search) ||
          String(n.alpha2 || '').toLowerCase().includes(search)
        );
      })
      .map((n) => String(n.code));
  }

  function renderList(listId, codes) {
    const list = $(listId);
    if (!codes.includes(activeCode[listId])) activeCode[listId] = '';
    list.innerHTML = codes.map((c) => optionHtml(listId, c)).join('');
    syncActiveDescendant(list);
  }

  function renderSettingsNationLists() {
    P.clearRegionNameCache();
    renderList('settingsNationsAvailable', availableCodes());
    const known = settingsDraftWorkingCodes.filter((c) => state.allNations.some((n) => String(n.code) === c));
    renderList('settingsNationsSelected', P.sortNationsByName(known));
  }

  function sortDraft() {
    settingsDraftWorkingCodes = P.sortNationsByName(settingsDraftWorkingCodes);
  }

  function addCodes(codes) {
    let changed = false;
    for (const raw of codes) {
      const code = P.normalizeNationCode(raw);
      if (code && !settingsDraftWorkingCodes.includes(code)) {
        settingsDraftWorkingCodes.push(code);
        changed = true;
      }
    }
    if (changed) sortDraft();
  }

  function removeCodes(codes) {
    const gone = new Set(codes.map((c) => P.normalizeNationCode(c)));
    settingsDraftWorkingCodes = settingsDraftWorkingCodes.filter((c) => !gone.has(c));
  }

  function items(listId) {
    return Array.from($(listId).querySelectorAll('.nation-item'));
  }

  function selectedCodes(listId) {
    return items(listId).filter((i) => i.getAttribute('aria-selected') === 'true').map((i) => i.dataset.code);
  }

  function moveCodes(fromList, codes) {
    if (!codes.length) return;
    if (fromList === 'settingsNationsAvailable') addCodes(codes);
    else removeCodes(codes);
    renderSettingsNationLists();
  }

  function setSelected(item, on) {
    item.setAttribute('aria-selected', String(on));
    item.classList.toggle('selected', on);
  }

  function setActive(list, item) {
    for (const other of list.querySelectorAll('.nation-item.is-active')) other.classList.remove('is-active');
    activeCode[list.id] = item ? item.dataset.code : '';
    if (item) {
      item.classList.add('is-active');
      item.scrollIntoView({ block: 'nearest' });
    }
    syncActiveDescendant(list);
  }

  function syncActiveDescendant(list) {
    const item = activeCode[list.id] ? list.querySelector('.nation-item.is-active') : null;
    if (item) list.setAttribute('aria-activedescendant', item.id);
    else list.removeAttribute('aria-activedescendant');
  }

  // A click leaves only the item (toggled); Ctrl+click adds it to or takes it from the selection.
  function clickItem(item, additive) {
    const list = item.parentElement;
    const was = item.getAttribute('aria-selected') === 'true';
    if (!additive) for (const other of list.querySelectorAll('.nation-item')) if (other !== item) setSelected(other, false);
    setSelected(item, !was);
    setActive(list, item);
  }

  // Keyboard of a nation list: arrows move (Ctrl+arrows move without selecting), Space toggles
  // the current item in the selection, Enter moves the selection to the other list.
  function onListKey(e) {
    const list = e.currentTarget;
    const all = Array.from(list.querySelectorAll('.nation-item'));
    if (!all.length) return;
    const at = all.findIndex((i) => i.classList.contains('is-active'));
    const moves = { ArrowDown: Math.min(all.length - 1, at + 1), ArrowUp: Math.max(0, at - 1), Home: 0, End: all.length - 1 };
    if (e.key in moves) {
      e.preventDefault();
      const item = all[at < 0 ? 0 : moves[e.key]];
      if (e.ctrlKey || e.metaKey) setActive(list, item);
      else {
        for (const other of all) setSelected(other, false);
        setSelected(item, true);
        setActive(list, item);
      }
    } else if (e.key === ' ' && at >= 0) {
      e.preventDefault();
      clickItem(all[at], true);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      const codes = selectedCodes(list.id);
      moveCodes(list.id, codes.length ? codes : at >= 0 ? [all[at].dataset.code] : []);
      list.focus();
    }
  }

  function clearDragMarks() {
    document.querySelectorAll('#settingsModal .is-dragging, #settingsModal .is-drag-over').forEach((el) => {
      el.classList.remove('is-dragging', 'is-drag-over');
    });
  }

  function droppedCodes(e) {
    let codes = [];
    try {
      const parsed = JSON.parse(e.dataTransfer.getData(CODES_TYPE));
      if (Array.isArray(parsed)) codes = parsed;
    } catch (err) {
      codes = [];
    }
    if (!codes.length) {
      const plain = e.dataTransfer.getData('text/plain');
      if (plain) codes = [plain];
    }
    const out = [];
    for (const c of codes) {
      const code = P.normalizeNationCode(c);
      if (code && !out.includes(code)) out.push(code);
    }
    return out;
  }

  function wireList(listId) {
    const list = $(listId);
    list.addEventListener('click', (e) => {
      const item = e.target.closest('.nation-item');
      if (item) clickItem(item, e.ctrlKey || e.metaKey);
    });
    list.addEventListener('dblclick', (e) => {
      const item = e.target.closest('.nation-item');
      if (item) moveCodes(listId, [item.dataset.code]);
    });
    list.addEventListener('keydown', onListKey);
    list.addEventListener('dragstart', (e) => {
      const item = e.target.closest('.nation-item');
      if (!item) return;
      const chosen = items(listId).filter((i) => i.getAttribute('aria-selected') === 'true');
      const dragged = chosen.includes(item) ? chosen : [item];
      dragged.forEach((i) => i.classList.add('is-dragging'));
      e.dataTransfer.setData('text/plain', item.dataset.code);
      e.dataTransfer.setData(CODES_TYPE, JSON.stringify(dragged.map((i) => i.dataset.code)));
      e.dataTransfer.setData(SOURCE_TYPE, listId);
      e.dataTransfer.effectAllowed = 'move';
    });
    list.addEventListener('dragover', (e) => {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
      list.classList.add('is-drag-over');
    });
    list.addEventListener('dragleave', (e) => {
      if (!list.contains(e.relatedTarget)) list.classList.remove('is-drag-over');
    });
    list.addEventListener('drop', (e) => {
      e.preventDefault();
      list.classList.remove('is-drag-over');
      const source = e.dataTransfer.getData(SOURCE_TYPE);
      const codes = droppedCodes(e);
      if (source !== listId && codes.length) {
        if (listId === 'settingsNationsSelected') addCodes(codes);
        else removeCodes(codes);
      }
      renderSettingsNationLists();
    });
  }

  // --- Settings dialog --------------------------------------------------------------------------

  async function openSettingsModal() {
    settingsDraftWorkingCodes = state.workingNationCodes.slice();
    settingsDraftDisplayLanguage = state.displayLanguage || 'auto';
    $('settingsNationSearch').value = '';
    await app().loadDisplayLanguageOptions(settingsDraftDisplayLanguage);
    fillLanguageSelect($('settingsDisplayLanguage'), settingsDraftDisplayLanguage);
    renderSettingsNationLists();
    await previewStrings($('settingsModal'), settingsDraftDisplayLanguage);
    P.hook('syncThemeToSecondarySurfaces');
    window.bootstrap.Modal.getOrCreateInstance($('settingsModal')).show();
  }

  async function onSettingsLanguageChanged() {
    settingsDraftDisplayLanguage = $('settingsDisplayLanguage').value || 'auto';
    P.clearRegionNameCache();
    await app().loadDisplayLanguageOptions(settingsDraftDisplayLanguage);
    fillLanguageSelect($('settingsDisplayLanguage'), settingsDraftDisplayLanguage);
    renderSettingsNationLists();
    await previewStrings($('settingsModal'), settingsDraftDisplayLanguage);
  }

  let saving = false;

  async function saveSettings() {
    if (!settingsDraftWorkingCodes.length) {
      P.toast(P.t('toast.selectNation', 'Select at least one nation'), 'error');
      return;
    }
    if (!Api.has('save_app_settings') || saving) return;
    const language = $('settingsDisplayLanguage').value || 'auto';
    const codes = settingsDraftWorkingCodes.slice();
    saving = true;
    // The values as read go along, so keys changed on disk meanwhile and left alone here keep the
    // disk's value.
    const opened = { working_nation_codes: state.workingNationCodes, display_language: state.displayLanguage };
    const ok = await P.callForText('save_app_settings', { working_nation_codes: codes, display_language: language, opened });
    saving = false;
    if (!ok) return;
    state.workingNationCodes = codes;
    state.displayLanguage = language;
    if (ok === 'OK:merged') {
      const merged = (await Api.call('get_app_settings')) || {};
      state.workingNationCodes = T.normalizeNationCodes(merged.working_nation_codes, state.allNations);
      state.displayLanguage = String(merged.display_language || '').trim() || 'auto';
    }
    P.clearRegionNameCache();
    await P.loadUiStrings();
    await app().loadDisplayLanguageOptions(state.displayLanguage);
    P.recomputeNations();
    window.bootstrap.Modal.getOrCreateInstance($('settingsModal')).hide();
    await P.refreshData();
    P.toast(P.t('toast.settingsSaved', 'Settings saved'), 'success');
  }

  // --- First-run language prompt ----------------------------------------------------------------

  async function renderLanguagePromptMultilingual() {
    const area = $('languagePromptMultilingual');
    area.innerHTML = '';
    let rows = [];
    if (Api.has('get_language_prompt_lines')) {
      try {
        const lines = await Api.call('get_language_prompt_lines');
        rows = Array.isArray(lines) ? lines : [];
      } catch (err) {
        console.error('get_language_prompt_lines failed:', err);
      }
    }
    if (!rows.length) {
      rows = [{ code: 'en', flag: '🇬🇧', text: 'Select the language for the application interface. You can change this language later in Settings.' }];
    }
    for (const row of rows) {
      const plain = typeof row === 'string';
      const lineText = plain ? row : row && row.text;
      if (!lineText) continue;
      const li = document.createElement('li');
      li.className = 'language-prompt-line';
      if (!plain && row.code) li.lang = row.code;
      if (!plain) {
        const flag = document.createElement('span');
        flag.className = 'language-prompt-flag';
        flag.setAttribute('aria-hidden', 'true');
        flag.textContent = row.flag || '🏳️';
        li.appendChild(flag);
      }
      const span = document.createElement('span');
      span.className = 'language-prompt-text';
      span.dir = 'auto';
      span.textContent = lineText;
      li.appendChild(span);
      area.appendChild(li);
    }
  }

  let promptDone = null;

  async function maybePromptFirstLanguage() {
    if (!app().languagePromptPending()) return;
    if (!Api.has('complete_language_prompt')) {
      app().setLanguagePromptPending(false);
      return;
    }
    languagePromptDraft = state.displayLanguage || 'auto';
    await app().loadDisplayLanguageOptions(languagePromptDraft);
    const select = $('languagePromptSelect');
    fillLanguageSelect(select, languagePromptDraft);
    if (select.value !== languagePromptDraft && select.options.length) {
      select.selectedIndex = 0;
      languagePromptDraft = select.value;
    }
    await renderLanguagePromptMultilingual();
    await previewStrings($('languagePromptModal'), languagePromptDraft);
    P.hook('syncThemeToSecondarySurfaces');
    const done = new Promise((resolve) => (promptDone = resolve));
    window.bootstrap.Modal.getOrCreateInstance($('languagePromptModal'), { backdrop: 'static', keyboard: false }).show();
    await done;
  }

  async function onPromptLanguageChanged() {
    languagePromptDraft = $('languagePromptSelect').value || 'auto';
    await app().loadDisplayLanguageOptions(languagePromptDraft);
    fillLanguageSelect($('languagePromptSelect'), languagePromptDraft);
    await previewStrings($('languagePromptModal'), languagePromptDraft);
  }

  let completing = false;

  async function completeLanguagePrompt() {
    if (completing) return;
    const language = $('languagePromptSelect').value || languagePromptDraft || 'auto';
    completing = true;
    const ok = await P.callForText('complete_language_prompt', language);
    completing = false;
    if (!ok) return;
    state.displayLanguage = language;
    app().setLanguagePromptPending(false);
    await P.loadUiStrings();
    await app().loadDisplayLanguageOptions(state.displayLanguage);
    P.clearRegionNameCache();
    P.recomputeNations();
    await P.refreshData();
    P.forceHideBootstrapModal($('languagePromptModal'));
    if (promptDone) promptDone();
    promptDone = null;
  }

  function wire() {
    $('settingsDisplayLanguage').addEventListener('change', onSettingsLanguageChanged);
    $('settingsNationSearch').addEventListener('input', renderSettingsNationLists);
    LIST_IDS.forEach(wireList);
    document.addEventListener('dragend', clearDragMarks);
    $('btnNationAdd').addEventListener('click', () => moveCodes('settingsNationsAvailable', selectedCodes('settingsNationsAvailable')));
    $('btnNationRemove').addEventListener('click', () => moveCodes('settingsNationsSelected', selectedCodes('settingsNationsSelected')));
    $('btnNationAddAll').addEventListener('click', () =>
      moveCodes('settingsNationsAvailable', items('settingsNationsAvailable').map((i) => i.dataset.code)),
    );
    $('btnNationRemoveAll').addEventListener('click', () =>
      moveCodes('settingsNationsSelected', items('settingsNationsSelected').map((i) => i.dataset.code)),
    );
    $('btnSaveSettings').addEventListener('click', saveSettings);
    $('languagePromptSelect').addEventListener('change', onPromptLanguageChanged);
    $('btnLanguagePromptContinue').addEventListener('click', completeLanguagePrompt);
    $('languagePromptModal').addEventListener('shown.bs.modal', () => $('languagePromptSelect').focus());
    $('settingsModal').addEventListener('shown.bs.modal', () => $('settingsDisplayLanguage').focus());
  }

  P.hooks.openSettings = openSettingsModal;
  P.hooks.runLanguagePrompt = maybePromptFirstLanguage;
  P.hooks.settingsLanguage = () => (settingsShown() ? settingsDraftDisplayLanguage : undefined);

  window.CorvaneSettings = { wire, openSettingsModal, saveSettings, renderSettingsNationLists, maybePromptFirstLanguage };
})();
