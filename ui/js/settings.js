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
  // Each list keeps its codes in order, its selection and its keyboard item in script state, and a
  // long list draws only the items in view (between two spacers), as the long tables do: a
  // Nations.json may list 100,000 entries, and every step (open, search, move, sort) takes time in
  // proportion to the nations, never to their square.

  const WINDOW_MIN_ITEMS = 400;
  const WINDOW_MARGIN_ITEMS = 12;
  const DEFAULT_ITEM_PX = 26;
  const DEFAULT_LIST_PX = 256; // the list's height (16rem) while the dialog is still hidden

  const lists = {};
  for (const id of LIST_IDS) lists[id] = { codes: [], at: new Map(), selected: new Set(), itemPx: 0, shown: '' };

  // The catalogue by code and each nation's label in the dialog's language, made once per catalogue
  // and language instead of a search through the catalogue for every item.
  let nationsSource = null;
  let nationsByCode = new Map();
  const labels = new Map();

  function nationMap() {
    if (nationsSource !== state.allNations) {
      nationsSource = state.allNations;
      nationsByCode = new Map();
      for (const n of state.allNations || []) if (!nationsByCode.has(String(n.code))) nationsByCode.set(String(n.code), n);
      labels.clear();
    }
    return nationsByCode;
  }

  function clearLabels() {
    P.clearRegionNameCache();
    labels.clear();
  }

  function nationLabel(code) {
    let label = labels.get(code);
    if (label === undefined) {
      const nation = nationMap().get(code);
      label = nation ? P.formatNationLabel(nation) : code;
      labels.set(code, label);
    }
    return label;
  }

  // The name alone, as P.sortNationsByName compares it: the label without its " (code)".
  function nationName(code) {
    const label = nationLabel(code);
    const suffix = ' (' + code + ')';
    return label.endsWith(suffix) ? label.slice(0, -suffix.length) : label;
  }

  function sortByName(codes) {
    const collator = window.CorvaneSort.collator(P.displayLocale());
    return codes
      .map((code) => ({ code, name: nationName(code) }))
      .sort((a, b) => collator.compare(a.name, b.name))
      .map((e) => e.code);
  }

  // Every nation's code once, ordered by the names the dialog shows, made again only when the
  // catalogue or the dialog's language changed.
  let nameOrder = { source: null, locale: '', codes: [] };

  function codesInNameOrder() {
    const locale = P.displayLocale();
    if (nameOrder.source !== state.allNations || nameOrder.locale !== locale) {
      const codes = Array.from(nationMap().keys());
      nameOrder = { source: state.allNations, locale, codes: sortByName(codes) };
    }
    return nameOrder.codes;
  }

  function optionHtml(listId, code) {
    const list = lists[listId];
    const active = list.active === code;
    const selected = list.selected.has(code);
    return '<div role="option" id="' + listId + '_' + esc(code) + '" class="nation-item' + (active ? ' is-active' : '') +
      (selected ? ' selected' : '') + '" data-code="' + esc(code) + '" aria-selected="' + selected +
      '" draggable="true" dir="auto">' + esc(nationLabel(code)) + '</div>';
  }

  function spacerHtml(px) {
    return px > 0 ? '<div class="nation-spacer" aria-hidden="true" style="height:' + px + 'px"></div>' : '';
  }

  // Takes the height of a drawn item once the dialog shows (a hidden list measures nothing).
  function measureItem(listId) {
    const list = lists[listId];
    if (list.itemPx) return false;
    const item = $(listId).querySelector('.nation-item');
    if (!item || !item.offsetHeight) return false;
    list.itemPx = item.offsetHeight;
    return true;
  }

  // Draws a list: every item when it is short, else the items in view and a margin.
  function drawList(listId, force) {
    const el = $(listId);
    const list = lists[listId];
    const count = list.codes.length;
    const windowed = count > WINDOW_MIN_ITEMS;
    if (windowed && measureItem(listId)) force = true;
    let first = 0;
    let last = count;
    const h = list.itemPx || DEFAULT_ITEM_PX;
    if (windowed) {
      const view = el.clientHeight || DEFAULT_LIST_PX;
      first = Math.max(0, Math.floor(el.scrollTop / h) - WINDOW_MARGIN_ITEMS);
      last = Math.min(count, Math.ceil((el.scrollTop + view) / h) + WINDOW_MARGIN_ITEMS);
    }
    const key = first + ':' + last + ':' + count;
    if (!force && key === list.shown) return;
    list.shown = key;
    let html = windowed ? spacerHtml(first * h) : '';
    for (let i = first; i < last; i++) html += optionHtml(listId, list.codes[i]);
    if (windowed) html += spacerHtml((count - last) * h);
    el.innerHTML = html;
    syncActiveDescendant(el);
    if (windowed && measureItem(listId)) drawList(listId, true);
  }

  function renderList(listId, codes) {
    const list = lists[listId];
    list.codes = codes;
    list.at = new Map(codes.map((c, i) => [c, i]));
    for (const code of list.selected) if (!list.at.has(code)) list.selected.delete(code);
    if (!list.at.has(list.active)) list.active = '';
    drawList(listId, true);
  }

  function availableCodes() {
    const search = $('settingsNationSearch').value.trim().toLowerCase();
    const chosen = new Set(settingsDraftWorkingCodes);
    const seen = new Set();
    const out = [];
    for (const code of codesInNameOrder()) {
      const n = nationMap().get(code);
      if (chosen.has(code) || seen.has(code)) continue;
      if (
        search &&
        !(
          nationLabel(code).toLowerCase().includes(search) ||
          code.includes(search) ||
          String(n.alpha2 || '').toLowerCase().includes(search)
        )
      ) {
        continue;
      }
      seen.add(code);
      out.push(code);
    }
    return out;
  }

  function renderSettingsNationLists() {
    const known = settingsDraftWorkingCodes.filter((c) => nationMap().has(c));
    renderList('settingsNationsAvailable', availableCodes());
    renderList('settingsNationsSelected', sortByName(known));
  }

  function sortDraft() {
    settingsDraftWorkingCodes = sortByName(settingsDraftWorkingCodes);
  }

  function addCodes(codes) {
    const have = new Set(settingsDraftWorkingCodes);
    let changed = false;
    for (const raw of codes) {
      const code = P.normalizeNationCode(raw);
      if (code && !have.has(code)) {
        have.add(code);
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

  // The chosen codes of a list, in its order.
  function selectedCodes(listId) {
    const list = lists[listId];
    return list.codes.filter((c) => list.selected.has(c));
  }

  function moveCodes(fromList, codes) {
    if (!codes.length) return;
    if (fromList === 'settingsNationsAvailable') addCodes(codes);
    else removeCodes(codes);
    renderSettingsNationLists();
  }

  // Scrolls the item at `index` into view (drawing it first when the list is windowed).
  function reveal(listId, index) {
    const el = $(listId);
    const list = lists[listId];
    if (list.codes.length > WINDOW_MIN_ITEMS) {
      const h = list.itemPx || DEFAULT_ITEM_PX;
      const top = index * h;
      if (top < el.scrollTop) el.scrollTop = top;
      else if (top + h > el.scrollTop + el.clientHeight) el.scrollTop = top + h - el.clientHeight;
      drawList(listId, false);
    }
    const item = el.querySelector('.nation-item.is-active');
    if (item) item.scrollIntoView({ block: 'nearest' });
  }

  // Marks the drawn items as the state says. The items stay in place: a click's item must still be
  // there for the second click of a double click.
  function refreshMarks(listId) {
    const el = $(listId);
    const list = lists[listId];
    for (const item of el.querySelectorAll('.nation-item')) {
      const code = item.dataset.code;
      const selected = list.selected.has(code);
      item.classList.toggle('selected', selected);
      item.setAttribute('aria-selected', String(selected));
      item.classList.toggle('is-active', code === list.active);
    }
    syncActiveDescendant(el);
  }

  function setActive(listId, code) {
    const list = lists[listId];
    list.active = code || '';
    refreshMarks(listId);
    if (code) reveal(listId, list.at.get(code));
  }

  function syncActiveDescendant(el) {
    const item = lists[el.id].active ? el.querySelector('.nation-item.is-active') : null;
    if (item) el.setAttribute('aria-activedescendant', item.id);
    else el.removeAttribute('aria-activedescendant');
  }

  // A click leaves only the item (toggled); Ctrl+click adds it to or takes it from the selection.
  function clickItem(listId, code, additive) {
    const list = lists[listId];
    const was = list.selected.has(code);
    if (!additive) list.selected.clear();
    if (was) list.selected.delete(code);
    else list.selected.add(code);
    setActive(listId, code);
  }

  // Keyboard of a nation list: arrows move (Ctrl+arrows move without selecting), Space toggles
  // the current item in the selection, Enter moves the selection to the other list.
  function onListKey(e) {
    const listId = e.currentTarget.id;
    const list = lists[listId];
    const count = list.codes.length;
    if (!count) return;
    const at = list.active ? list.at.get(list.active) : -1;
    const moves = { ArrowDown: Math.min(count - 1, at + 1), ArrowUp: Math.max(0, at - 1), Home: 0, End: count - 1 };
    if (e.key in moves) {
      e.preventDefault();
      const code = list.codes[at < 0 ? 0 : moves[e.key]];
      if (!(e.ctrlKey || e.metaKey)) {
        list.selected.clear();
        list.selected.add(code);
      }
      setActive(listId, code);
    } else if (e.key === ' ' && at >= 0) {
      e.preventDefault();
      clickItem(listId, list.active, true);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      const codes = selectedCodes(listId);
      moveCodes(listId, codes.length ? codes : at >= 0 ? [list.active] : []);
      e.currentTarget.focus();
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
    const seen = new Set();
    for (const c of codes) {
      const code = P.normalizeNationCode(c);
      if (code && !seen.has(code)) {
        seen.add(code);
        out.push(code);
      }
    }
    return out;
  }

  function wireList(listId) {
    const el = $(listId);
    const list = lists[listId];
    el.addEventListener('click', (e) => {
      const item = e.target.closest('.nation-item');
      if (item) clickItem(listId, item.dataset.code, e.ctrlKey || e.metaKey);
    });
    el.addEventListener('dblclick', (e) => {
      const item = e.target.closest('.nation-item');
      if (item) moveCodes(listId, [item.dataset.code]);
    });
    el.addEventListener('keydown', onListKey);
    let pending = false;
    const redraw = () => {
      if (pending || list.codes.length <= WINDOW_MIN_ITEMS) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        drawList(listId, false);
      });
    };
    el.addEventListener('scroll', redraw);
    if (window.ResizeObserver) new ResizeObserver(redraw).observe(el);
    el.addEventListener('dragstart', (e) => {
      const item = e.target.closest('.nation-item');
      if (!item) return;
      const code = item.dataset.code;
      const dragged = list.selected.has(code) ? selectedCodes(listId) : [code];
      const marked = new Set(dragged);
      for (const shown of el.querySelectorAll('.nation-item')) if (marked.has(shown.dataset.code)) shown.classList.add('is-dragging');
      e.dataTransfer.setData('text/plain', code);
      e.dataTransfer.setData(CODES_TYPE, JSON.stringify(dragged));
      e.dataTransfer.setData(SOURCE_TYPE, listId);
      e.dataTransfer.effectAllowed = 'move';
    });
    el.addEventListener('dragover', (e) => {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
      el.classList.add('is-drag-over');
    });
    el.addEventListener('dragleave', (e) => {
      if (!el.contains(e.relatedTarget)) el.classList.remove('is-drag-over');
    });
    el.addEventListener('drop', (e) => {
      e.preventDefault();
      el.classList.remove('is-drag-over');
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
    clearLabels();
    for (const id of LIST_IDS) {
      lists[id].selected.clear();
      lists[id].active = '';
      $(id).scrollTop = 0;
    }
    await app().loadDisplayLanguageOptions(settingsDraftDisplayLanguage);
    fillLanguageSelect($('settingsDisplayLanguage'), settingsDraftDisplayLanguage);
    renderSettingsNationLists();
    window.CorvaneTargets.openSettings();
    await previewStrings($('settingsModal'), settingsDraftDisplayLanguage);
    P.hook('syncThemeToSecondarySurfaces');
    window.bootstrap.Modal.getOrCreateInstance($('settingsModal')).show();
  }

  async function onSettingsLanguageChanged() {
    settingsDraftDisplayLanguage = $('settingsDisplayLanguage').value || 'auto';
    clearLabels();
    await app().loadDisplayLanguageOptions(settingsDraftDisplayLanguage);
    fillLanguageSelect($('settingsDisplayLanguage'), settingsDraftDisplayLanguage);
    renderSettingsNationLists();
    await previewStrings($('settingsModal'), settingsDraftDisplayLanguage);
  }

  // True while the open settings dialog holds choices that differ from the saved settings.
  function isSettingsDirty() {
    if (!settingsShown()) return false;
    const sorted = (codes) => JSON.stringify(codes.slice().sort());
    const language = $('settingsDisplayLanguage').value || 'auto';
    return language !== (state.displayLanguage || 'auto') ||
      sorted(settingsDraftWorkingCodes) !== sorted(state.workingNationCodes) ||
      window.CorvaneTargets.settingsDirty();
  }

  let saving = false;

  async function saveSettings() {
    if (!settingsDraftWorkingCodes.length) {
      P.toast(P.t('toast.selectNation', 'Select at least one nation'), 'error');
      return;
    }
    if (!Api.has('save_app_settings') || saving) return;
    // Targets that are not usable are refused here with the reason; nothing is saved.
    const targets = window.CorvaneTargets.readSettings();
    if (!targets) return;
    const language = $('settingsDisplayLanguage').value || 'auto';
    const codes = settingsDraftWorkingCodes.slice();
    saving = true;
    // The values as read go along, so keys changed on disk meanwhile and left alone here keep the
    // disk's value.
    const opened = { working_nation_codes: state.workingNationCodes, display_language: state.displayLanguage, daily_targets: state.targets };
    const ok = await P.callForText('save_app_settings', { working_nation_codes: codes, display_language: language, daily_targets: targets, opened });
    saving = false;
    if (!ok) return;
    state.workingNationCodes = codes;
    state.displayLanguage = language;
    state.targets = targets;
    if (ok === 'OK:merged') {
      const merged = (await Api.call('get_app_settings')) || {};
      state.workingNationCodes = T.normalizeNationCodes(merged.working_nation_codes, state.allNations);
      state.displayLanguage = String(merged.display_language || '').trim() || 'auto';
      state.targets = window.CorvaneNutrition.readTargets(merged.daily_targets);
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

  // Shows the first-run language prompt and answers once it is answered; `onShown` is called (and
  // waited for) when the prompt is on screen.
  async function maybePromptFirstLanguage(onShown) {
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
    const modal = $('languagePromptModal');
    const shown = new Promise((resolve) => modal.addEventListener('shown.bs.modal', resolve, { once: true }));
    window.bootstrap.Modal.getOrCreateInstance(modal, { backdrop: 'static', keyboard: false }).show();
    await Promise.race([shown, done]);
    if (onShown) await onShown();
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
    // Enter in the search adds the one nation it found, and the field is cleared for the next.
    $('settingsNationSearch').addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.altKey || e.ctrlKey || e.shiftKey || e.metaKey || e.isComposing) return;
      e.preventDefault();
      const found = lists.settingsNationsAvailable.codes;
      if (found.length !== 1) return;
      $('settingsNationSearch').value = '';
      moveCodes('settingsNationsAvailable', found.slice());
    });
    LIST_IDS.forEach(wireList);
    document.addEventListener('dragend', clearDragMarks);
    $('btnNationAdd').addEventListener('click', () => moveCodes('settingsNationsAvailable', selectedCodes('settingsNationsAvailable')));
    $('btnNationRemove').addEventListener('click', () => moveCodes('settingsNationsSelected', selectedCodes('settingsNationsSelected')));
    $('btnNationAddAll').addEventListener('click', () =>
      moveCodes('settingsNationsAvailable', lists.settingsNationsAvailable.codes.slice()),
    );
    $('btnNationRemoveAll').addEventListener('click', () =>
      moveCodes('settingsNationsSelected', lists.settingsNationsSelected.codes.slice()),
    );
    $('btnSaveSettings').addEventListener('click', saveSettings);
    $('languagePromptSelect').addEventListener('change', onPromptLanguageChanged);
    $('btnLanguagePromptContinue').addEventListener('click', completeLanguagePrompt);
    $('languagePromptModal').addEventListener('shown.bs.modal', () => $('languagePromptSelect').focus());
    $('settingsModal').addEventListener('shown.bs.modal', () => {
      // Drawn while hidden with a guessed height: now the lists can measure themselves.
      for (const id of LIST_IDS) drawList(id, false);
      $('settingsDisplayLanguage').focus();
    });
  }

  P.hooks.openSettings = openSettingsModal;
  P.hooks.runLanguagePrompt = maybePromptFirstLanguage;
  P.hooks.settingsLanguage = () => (settingsShown() ? settingsDraftDisplayLanguage : undefined);

  window.CorvaneSettings = { wire, openSettingsModal, saveSettings, isSettingsDirty, renderSettingsNationLists, maybePromptFirstLanguage };
})();
