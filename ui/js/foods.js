// The foods panel: the catalogue table filtered by the working nations, and the food editor that
// adds, edits and deletes foods through the native side.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const Api = window.CorvaneApi;
  const P = window.CorvanePage;
  const state = P.state;
  const esc = T.escapeHtml;
  const Find = window.CorvaneListFind;

  // The editor's number fields and the food keys they edit.
  const NUMBER_FIELDS = [
    ['foodKcal', 'kcal'],
    ['foodTotalFat', 'total_fat'],
    ['foodSaturatedFat', 'saturated_fat'],
    ['foodProteins', 'proteins'],
    ['foodTotalCarbs', 'total_carbs'],
    ['foodSugars', 'sugars'],
    ['foodFibers', 'fibers'],
    ['foodSalt', 'salt'],
  ];
  const FLAG_FIELDS = [
    ['foodValidated', 'validated'],
    ['foodVegan', 'vegan'],
    ['foodVegetarian', 'vegetarian'],
    ['foodVegetarianFish', 'vegetarian_fish'],
  ];
  // Table columns after the name, brand and nations cells.
  const NUMBER_COLUMNS = ['kcal', 'total_fat', 'saturated_fat', 'proteins', 'total_carbs', 'sugars', 'fibers', 'salt'];
  // Name, brand, nations, source, the numbers, the default quantity and the four flags.
  const COLUMN_COUNT = 4 + NUMBER_COLUMNS.length + 1 + 4;

  const $ = (id) => document.getElementById(id);

  // Stored nation codes of the edited food that have no check box (not working nations): a save
  // keeps them.
  let hiddenNationCodes = [];
  let listedFoods = [];
  // Foods listed because another language's name matched the search, with that name.
  let nameNotes = new Map();

  // --- The table --------------------------------------------------------------------------------

  function dot(on) {
    const label = on ? P.t('common.true', 'Yes') : P.t('common.false', 'No');
    return '<td class="flag"><span class="bool-dot' + (on ? ' on' : '') + '" role="img" title="' + esc(label) +
      '" aria-label="' + esc(label) + '"></span></td>';
  }

  function rowHtml(food, index) {
    const selected = picked.has(food.id);
    let html = '<tr data-index="' + index + '" aria-selected="' + selected + '"' + (selected ? ' class="selected"' : '') + '>';
    html += '<td class="name" dir="auto">' + (P.hook('foodCheckMark', food) || '') + esc(P.foodDisplayName(food)) + Find.nameNoteHtml(nameNotes.get(food)) + '</td>';
    html += '<td dir="auto">' + esc(food.brand || '') + '</td>';
    html += '<td class="nations">' + esc(P.formatNationCodes(food.nation_codes)) + '</td>';
    html += '<td class="source" dir="auto"' + (food.source_code ? ' title="' + esc(food.source_code) + '"' : '') + '>' + esc(food.source || '') + '</td>';
    for (const key of NUMBER_COLUMNS) html += '<td class="num">' + T.fmtNum(food[key], 1) + '</td>';
    const qty = typeof food.default_quantity === 'number' ? food.default_quantity : 100;
    html += '<td class="num">' + esc(String(qty)) + '</td>';
    html += dot(food.validated === true) + dot(food.vegan === true) + dot(food.vegetarian === true) + dot(food.vegetarian_fish === true);
    return html + '</tr>';
  }

  function updateFoodButtons() {
    const none = !state.selectedFoodId;
    $('btnEditFood').disabled = none || picked.size > 1;
    $('btnDeleteFood').disabled = none;
  }

  // --- Selection --------------------------------------------------------------------------------
  // state.selectedFoodId is the current food (the one Edit and Enter open); `picked` holds every
  // selected food's id, the current one among them. Code elsewhere that sets state.selectedFoodId
  // alone makes it the only selected food (syncPicked).
  let picked = new Set();
  // The listed index a Shift range starts from.
  let anchor = -1;

  function syncPicked() {
    const current = state.selectedFoodId;
    if (!current) picked = new Set();
    else if (!picked.has(current)) picked = new Set([current]);
    if (picked.size > 1) {
      const listed = new Set(listedFoods.map((f) => f.id));
      picked = new Set([...picked].filter((id) => listed.has(id)));
      if (!picked.has(current)) picked.add(current);
    }
  }

  // Marks the drawn rows of the selected foods, without rebuilding the table.
  function markPickedRows() {
    for (const row of $('foodsTable').tBodies[0].querySelectorAll('tr[data-index]')) {
      const food = listedFoods[Number(row.dataset.index)];
      const on = !!food && picked.has(food.id);
      if (row.classList.contains('selected') === on) continue;
      row.classList.toggle('selected', on);
      row.setAttribute('aria-selected', String(on));
    }
  }

  // The selected foods in the table's order (the current food alone when only it is selected).
  function pickedFoods() {
    syncPicked();
    if (picked.size <= 1) {
      const food = state.foods.find((f) => f.id === state.selectedFoodId);
      return food ? [food] : [];
    }
    return listedFoods.filter((f) => picked.has(f.id));
  }

  // Selects the listed foods from `from` to `to` (both included) and makes `to` current; `add`
  // keeps the selection there was.
  function pickRange(from, to, add) {
    const food = listedFoods[to];
    if (!food) return;
    const start = Math.max(0, Math.min(from < 0 ? to : from, to));
    const end = Math.max(from < 0 ? to : from, to);
    const next = add ? new Set(picked) : new Set();
    for (let i = start; i <= end && i < listedFoods.length; i++) next.add(listedFoods[i].id);
    picked = next;
    state.selectedFoodId = food.id;
    markPickedRows();
    updateFoodButtons();
  }

  // Ctrl click: adds the food at `index` to the selection, or takes it out.
  function togglePicked(index) {
    const food = listedFoods[index];
    if (!food) return;
    anchor = index;
    if (picked.has(food.id) && picked.size > 1) {
      picked.delete(food.id);
      if (state.selectedFoodId === food.id) state.selectedFoodId = listedFoods.find((f) => picked.has(f.id)).id;
    } else {
      picked.add(food.id);
      state.selectedFoodId = food.id;
    }
    markPickedRows();
    updateFoodButtons();
  }

  function pickAll() {
    if (!listedFoods.length) return;
    if (selectedIndex() < 0) state.selectedFoodId = listedFoods[0].id;
    picked = new Set(listedFoods.map((f) => f.id));
    markPickedRows();
    updateFoodButtons();
  }

  let rows = null;
  let shownQuery = '';
  // The foods of a table body drawn whole, in row order: a refresh that changed a few foods in
  // place then redraws only their rows, so the table is not laid out again from scratch.
  let drawnFoods = null;

  // Redraws the rows of the foods in `changed` (ids) when every row still shows the same food at
  // the same place; false (nothing done) otherwise.
  function redrawChangedRows(changed) {
    if (!rows || !rows.redrawChanged(drawnFoods, listedFoods, (food) => food.id, changed)) return false;
    markPickedRows();
    drawnFoods = listedFoods;
    return true;
  }

  // Draws the foods table. `opts.changed` (from a refresh by changes) names the foods that changed
  // while everything else stayed as it was drawn.
  function renderFoodsTable(opts) {
    if (window.CorvaneFirstScreen.showLoading($('foodsTable').tBodies[0], COLUMN_COUNT)) {
      drawnFoods = null;
      return updateFoodButtons();
    }
    const found = Find.listFoods();
    const byCheck = P.hook('foodsCheckFilter');
    listedFoods = byCheck ? found.foods.filter((f) => byCheck(f)) : found.foods;
    nameNotes = found.notes;
    syncPicked();
    if (!rows) rows = P.createRowWindow($('foodsTable').tBodies[0], $('foodsTableScroll'), COLUMN_COUNT);
    // Another search shows its results from the top.
    if (found.query !== shownQuery) $('foodsTableScroll').scrollTop = 0;
    shownQuery = found.query;
    if (!redrawChangedRows(opts && opts.changed)) {
      rows.draw(listedFoods.length, (i) => rowHtml(listedFoods[i], i), found.query ? Find.SEARCH_WINDOW_ROWS : 0);
      drawnFoods = listedFoods;
    }
    if (!listedFoods.length) $('foodsTable').tBodies[0].innerHTML = Find.emptyFoodsRow(COLUMN_COUNT, found.query);
    Find.showHiddenHint($('foodsHiddenHint'), found.hidden);
    Find.showFoodsOrder();
    updateFoodButtons();
  }

  // Moves the highlight to the food at `index` of the listed foods without rebuilding the table.
  // Moves the highlight to the food at `index` of the listed foods without rebuilding the table; it
  // becomes the only selected food.
  function selectIndex(index) {
    const food = listedFoods[index];
    if (!food) return;
    state.selectedFoodId = food.id;
    picked = new Set([food.id]);
    anchor = index;
    markPickedRows();
    updateFoodButtons();
  }

  // The foods the table shows now (the working-nations filter and any search applied), in its order:
  // what "Export CSV… > Foods shown" writes.
  function shownFoods() {
    return listedFoods.slice();
  }

  function selectedIndex() {
    return listedFoods.findIndex((f) => f.id === state.selectedFoodId);
  }

  // --- The editor -------------------------------------------------------------------------------

  // The name language of the editor's name field; a page language that is no food name language
  // edits the English name, so a typed name is never dropped.
  function editorNameCode() {
    const code = P.uiFoodLangCode();
    return T.isNameCode(code) ? code : 'en';
  }

  function renderNationBoxes(checked) {
    const host = $('foodNations');
    if (!state.nations.length) {
      host.innerHTML = '<span class="form-text">' + esc(P.t('settings.nationsConfigure', 'Choose your working nations in Settings to assign nations to foods.')) + '</span>';
      return;
    }
    host.innerHTML = state.nations
      .map((n) => {
        const id = 'foodNation_' + n.code;
        return '<div class="form-check form-check-inline">' +
          '<input class="form-check-input" type="checkbox" id="' + esc(id) + '" value="' + esc(n.code) + '"' +
          (checked.includes(String(n.code)) ? ' checked' : '') + '>' +
          '<label class="form-check-label" for="' + esc(id) + '">' + esc(P.nationDisplayName(n)) + '</label></div>';
      })
      .join('');
  }

  function readFoodForm() {
    const names = state.foodLocaleNames;
    window.CorvaneFoodNames.read(names);
    names[editorNameCode()] = $('foodName').value.trim();
    const food = {};
    for (const code of ['it', 'en', 'fr', 'de', 'sp', 'zh', 'ja', 'ar', 'pt', 'hi', 'ru']) food['name_' + code] = names[code] || '';
    food.id = state.foodIsNew ? '' : String(state.foodOriginalId || '').trim();
    food.brand = $('foodBrand').value.trim();
    // A field that is no number reads as NaN, so the form counts as changed and the save checks it;
    // an empty value field means 0, an empty default quantity 100.
    const typed = (id, empty) => {
      const got = window.CorvaneNumbers.parseNumber($(id).value);
      return got.error === 'empty' ? empty : got.error ? NaN : got.value;
    };
    for (const [id, key] of NUMBER_FIELDS) food[key] = typed(id, 0);
    const qty = typed('foodDefaultQuantity', 100);
    food.default_quantity = Number.isFinite(qty) && qty > 0 ? Math.trunc(qty) : qty;
    for (const [id, key] of FLAG_FIELDS) food[key] = $(id).checked;
    food.notes = $('foodNotes').value;
    food.source = $('foodSource').value.trim();
    food.source_code = $('foodSourceCode').value.trim();
    // Empty is "not measured" (null); a typed value that is no number reads NaN, as above.
    food.refuse_pct = typed('foodRefusePct', null);
    const boxes = Array.from($('foodNations').querySelectorAll('input[type=checkbox]'));
    const codes = boxes.filter((b) => b.checked).map((b) => P.normalizeNationCode(b.value)).filter((c) => c);
    food.nation_codes = codes.concat(hiddenNationCodes.filter((c) => !codes.includes(c)));
    return food;
  }

  function currentDraft() {
    return T.normalizeFoodDraft(readFoodForm(), state.allNations);
  }

  function isFoodEditorDirty() {
    return !!state.foodDraftSnapshot && !T.foodDraftsEqual(state.foodDraftSnapshot, currentDraft());
  }

  function fillForm(food) {
    const names = {};
    for (const code of T.NAME_CODES) names[code] = food ? T.foodNameForCode(food, code) : '';
    state.foodLocaleNames = names;
    $('foodName').value = food ? P.resolveFoodLocalizedName(food, editorNameCode()) : '';
    window.CorvaneFoodNames.fill(names, editorNameCode());
    window.CorvaneFoodNames.showUsage(food ? food.id : '');
    $('foodBrand').value = food ? food.brand || '' : '';
    const asTyped = (v) => window.CorvaneNumbers.formatForInput(v);
    window.CorvaneValidate.clearAll($('foodForm'));
    for (const [id, key] of NUMBER_FIELDS) $(id).value = food && typeof food[key] === 'number' ? asTyped(food[key]) : '0';
    $('foodDefaultQuantity').value = food && typeof food.default_quantity === 'number' ? asTyped(food.default_quantity) : '100';
    for (const [id, key] of FLAG_FIELDS) $(id).checked = !!(food && food[key] === true);
    $('foodNotes').value = food ? food.notes || '' : '';
    $('foodSource').value = food ? food.source || '' : '';
    $('foodSourceCode').value = food ? food.source_code || '' : '';
    $('foodRefusePct').value = food && typeof food.refuse_pct === 'number' ? asTyped(food.refuse_pct) : '';
    const stored = food ? T.normalizeNationCodes(food.nation_codes || [], state.allNations) : [];
    const shown = state.nations.map((n) => String(n.code));
    hiddenNationCodes = stored.filter((c) => !shown.includes(c));
    renderNationBoxes(stored);
    if (window.CorvaneChecks) window.CorvaneChecks.updateEditorWarning();
  }

  function openFoodEditor(isNew) {
    let food = null;
    if (!isNew) {
      food = state.foods.find((f) => f.id === state.selectedFoodId);
      if (!food) return;
    }
    state.foodIsNew = !!isNew;
    state.foodOriginalId = isNew ? '' : food.id;
    state.foodOpenedHash = isNew ? '' : food.file_hash || '';
    state.foodBarDismissedHash = '';
    showDiskBar(false);
    fillForm(food);
    $('foodModalTitle').textContent = isNew ? P.t('food.modal.addTitle', 'New food') : P.t('food.modal.editTitle', 'Edit food');
    state.foodDraftSnapshot = currentDraft();
    P.hook('syncThemeToSecondarySurfaces');
    window.bootstrap.Modal.getOrCreateInstance($('foodModal')).show();
  }

  function closeFoodEditor() {
    state.foodDraftSnapshot = null;
    P.forceHideBootstrapModal($('foodModal'));
  }

  let saving = false;

  // Checks the number fields: bad ones are marked and the first gets the focus. False when one is bad.
  function checkNumberFields() {
    const V = window.CorvaneValidate;
    const label = (id) => {
      const el = document.querySelector('label[for="' + id + '"]');
      return el ? el.textContent.trim() : id;
    };
    const fields = NUMBER_FIELDS.map(([id, key]) => [$(id), key === 'kcal' ? 'kcalPer100g' : 'per100g', label(id)]);
    fields.push([$('foodDefaultQuantity'), 'defaultGrams', label('foodDefaultQuantity')]);
    fields.push([$('foodRefusePct'), 'refusePct', label('foodRefusePct')]);
    const values = V.checkFields(fields);
    if (!values) return false;
    const qty = values[values.length - 2];
    if (qty.rounded) {
      const typed = $('foodDefaultQuantity').value.trim();
      $('foodDefaultQuantity').value = window.CorvaneNumbers.formatForInput(qty.value);
      P.toast(V.roundedNote(label('foodDefaultQuantity'), typed, qty.value), 'info');
    }
    return true;
  }

  async function acceptFoodEditor() {
    if (!checkNumberFields()) return;
    if (!isFoodEditorDirty()) {
      closeFoodEditor();
      return;
    }
    if (!Api.api() || saving) return;
    saving = true;
    const id = await saveCheckingDisk();
    saving = false;
    if (!id) return;
    state.selectedFoodId = id;
    state.foodOriginalId = id;
    state.foodIsNew = false;
    window.CorvaneHome.touchRecentFood(id);
    closeFoodEditor();
    P.toast(P.t('toast.foodSaved', 'Food saved'), 'success');
    // refreshData reports its own failures; the save stands either way.
    await P.refreshData({ only: 'foods' });
    if (selectedIndex() >= 0) rows.reveal(selectedIndex());
  }

  // The fields the conflict dialog compares, with their labels.
  function conflictFields() {
    const col = (id, fallback) => P.t('foods.col.' + id, fallback);
    const fields = T.NAME_CODES.map((code) => ['name_' + code, col('name', 'Name') + ' (' + code + ')']);
    const more = [
      ['brand', 'brand', 'Brand'], ['kcal', 'kcal', 'Kcal'], ['total_fat', 'fat', 'Fat'],
      ['saturated_fat', 'satFat', 'Sat. fat'], ['proteins', 'proteins', 'Proteins'], ['total_carbs', 'carbs', 'Carbs'],
      ['sugars', 'sugars', 'Sugars'], ['fibers', 'fibers', 'Fiber'], ['salt', 'salt', 'Salt'],
      ['default_quantity', 'defaultQuantity', 'Default qty (g)'], ['validated', 'validated', 'Validated'],
      ['vegan', 'vegan', 'Vegan'], ['vegetarian', 'vegetarian', 'Vegetarian'],
      ['vegetarian_fish', 'vegetarianFish', 'Vegetarian (fish)'], ['nation_codes', 'nations', 'Nations'],
    ];
    for (const [key, id, fallback] of more) fields.push([key, col(id, fallback)]);
    fields.push(['notes', P.t('food.field.notes', 'Notes')]);
    fields.push(['refuse_pct', P.t('food.field.refusePct', 'Refuse (%)')]);
    fields.push(['source', P.t('food.field.source', 'Source')]);
    fields.push(['source_code', P.t('food.field.sourceCode', 'Code in the source')]);
    return fields;
  }

  // Saves the form, expecting the food's file to be the one the editor opened. When it changed or
  // was deleted on disk meanwhile, the conflict dialog decides. The saved id, or null (the editor
  // stays open, reloaded when the user took the disk's version).
  async function saveCheckingDisk() {
    const C = window.CorvaneConflict;
    const food = readFoodForm();
    food.file_hash = state.foodIsNew ? '' : state.foodOpenedHash || '';
    let answer = await C.callSave('save_food', food, state.foodOriginalId || '');
    if (!answer || !answer.conflict) return answer ? answer.ok : null;
    await P.refreshData();
    const disk = answer.conflict === 'deleted' ? null : state.foods.find((f) => f.id === state.foodOriginalId) || null;
    const choice = await C.ask('food', C.diffRows(disk, food, conflictFields()), !disk);
    if (choice === 'mine') {
      food.file_hash = disk ? disk.file_hash : 'none';
      answer = await C.callSave('save_food', food, state.foodOriginalId || '');
    } else if (choice === 'copy') {
      for (const code of T.NAME_CODES) {
        if (food['name_' + code]) food['name_' + code] += P.t('conflict.copySuffix', ' (copy)');
      }
      food.id = '';
      food.file_hash = '';
      answer = await C.callSave('save_food', food, '');
    } else {
      if (choice === 'theirs') {
        if (disk) reloadFromDisk(disk);
        else closeFoodEditor();
      }
      return null;
    }
    if (answer && answer.conflict) P.toast(P.t('error.changed_on_disk', 'The file changed on disk; nothing was saved.'), 'error');
    return answer && answer.ok ? answer.ok : null;
  }

  // Puts the disk's version of the food into the open editor.
  function reloadFromDisk(food) {
    fillForm(food);
    state.foodOpenedHash = food.file_hash || '';
    state.foodDraftSnapshot = currentDraft();
    showDiskBar(false);
  }

  function showDiskBar(show) {
    const bar = $('foodDiskBar');
    if (bar) bar.hidden = !show;
  }

  // After the lists were reloaded because files changed on disk: an open editor whose food changed
  // shows a bar offering to reload it.
  function checkEditorAgainstDisk() {
    if (!state.foodDraftSnapshot || state.foodIsNew || !P.modalShown('foodModal')) return;
    const disk = state.foods.find((f) => f.id === state.foodOriginalId);
    const hash = disk ? disk.file_hash : 'none';
    if (hash === state.foodOpenedHash || hash === state.foodBarDismissedHash) return;
    window.CorvaneDiskWatch.showEditorBar({
      prefix: 'food',
      modal: 'foodModal',
      text: P.t('disk.foodBar', 'This food changed on disk'),
      hash,
      canReload: !!disk,
      onReload: () => {
        const current = state.foods.find((f) => f.id === state.foodOriginalId);
        if (current) reloadFromDisk(current);
      },
      onKeep: (dismissed) => {
        state.foodBarDismissedHash = dismissed;
      },
    });
  }
  P.hooks.checkFoodEditorAgainstDisk = checkEditorAgainstDisk;

  let cancelling = false;

  async function cancelFoodEditor() {
    if (cancelling) return;
    if (isFoodEditorDirty()) {
      cancelling = true;
      const discard = await P.showConfirm(P.t('confirm.discardFood', 'Discard the unsaved changes to this food?'), {
        title: P.t('confirm.discardFoodTitle', 'Unsaved food'),
        okLabel: P.t('confirm.discardFoodOk', 'Discard'),
      });
      cancelling = false;
      if (!discard) {
        $('foodName').focus();
        return;
      }
    }
    closeFoodEditor();
  }

  async function deleteSelectedFood() {
    const chosen = pickedFoods();
    if (chosen.length > 1) return deletePickedFoods(chosen);
    const food = chosen[0];
    if (!food) return;
    const name = P.foodDisplayName(food) || food.id;
    const yes = await P.showConfirm(window.CorvaneFoodNames.deleteQuestion(food, name));
    if (!yes) return;
    const deleted = await window.CorvaneUndo.remove({
      trash: 'trash_food',
      permanent: 'delete_food',
      arg: food.id,
      name,
      deleted: P.t('toast.foodDeleted', 'Food deleted'),
      restored: (id, asCopy) => {
        state.selectedFoodId = id;
        renderFoodsTable();
        if (selectedIndex() >= 0) rows.reveal(selectedIndex());
        if (asCopy) P.toast(P.t('toast.foodRestoredAsCopy', 'Food restored as a copy: another program saved a food with its id meanwhile'), 'info', 6000);
        else P.toast(P.t('toast.foodRestored', 'Food restored'), 'success');
      },
    });
    if (!deleted) return;
    if (state.selectedFoodId === food.id) state.selectedFoodId = '';
    renderFoodsTable();
    $('foodsTable').tBodies[0].focus();
  }

  // Sends every selected food to the trash in one call, with one toast and one Undo for the lot.
  async function deletePickedFoods(chosen) {
    const ids = chosen.map((f) => f.id);
    const count = ids.length;
    const yes = await P.showConfirm(P.tFormat('confirm.deleteFoods', { count }, 'Delete {count} foods?'));
    if (!yes) return;
    const deleted = await window.CorvaneUndo.remove({
      trash: 'trash_foods',
      // Where there is no trash the foods go one by one, for good, after the question.
      permanent: async () => {
        for (const id of ids) if (!(await P.callForText('delete_food', id))) return false;
        return true;
      },
      arg: ids,
      name: P.tFormat('foods.countNamed', { count }, '{count} foods'),
      deleted: P.tFormat('toast.foodsDeleted', { count }, '{count} foods deleted'),
      restored: () => {
        const back = ids.filter((id) => state.foods.some((f) => f.id === id));
        state.selectedFoodId = back[0] || '';
        picked = new Set(back);
        renderFoodsTable();
        if (selectedIndex() >= 0) rows.reveal(selectedIndex());
        P.toast(P.tFormat('toast.foodsRestored', { count: back.length }, '{count} foods restored'), 'success');
      },
    });
    if (!deleted) return;
    if (ids.includes(state.selectedFoodId)) state.selectedFoodId = '';
    picked = new Set();
    renderFoodsTable();
    $('foodsTable').tBodies[0].focus();
  }

  // Shift+arrows (and Page Up/Down, Home, End) stretch the selection from the anchor; Ctrl+A selects
  // every listed food. Plain keys are left to the table's own keyboard (P.wireTableKeys).
  function onSelectionKeys(e) {
    if (e.altKey || e.metaKey) return;
    const dialogs = document.querySelectorAll('.modal.show');
    if (dialogs.length) return;
    const count = listedFoods.length;
    if (!count) return;
    if (e.ctrlKey && !e.shiftKey && e.key.toLowerCase() === 'a') {
      e.preventDefault();
      e.stopImmediatePropagation();
      pickAll();
      return;
    }
    if (!e.shiftKey || e.ctrlKey) return;
    const current = selectedIndex();
    const target = P.rowKeyTarget(e.key, current, count, $('foodsTableScroll'));
    if (target === undefined) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (anchor < 0 || anchor >= count) anchor = Math.max(0, current);
    rows.reveal(target);
    pickRange(anchor, target, false);
  }

  function wire() {
    const body = $('foodsTable').tBodies[0];
    // A Shift click would also select the page's text.
    body.addEventListener('mousedown', (e) => {
      if (e.shiftKey) e.preventDefault();
    });
    body.addEventListener('click', (e) => {
      const row = e.target.closest('tr[data-index]');
      if (!row) return;
      const index = Number(row.dataset.index);
      if (e.shiftKey) pickRange(anchor, index, e.ctrlKey || e.metaKey);
      else if (e.ctrlKey || e.metaKey) togglePicked(index);
      else selectIndex(index);
    });
    body.addEventListener('keydown', onSelectionKeys);
    body.addEventListener('dblclick', (e) => {
      const row = e.target.closest('tr[data-index]');
      if (!row) return;
      selectIndex(Number(row.dataset.index));
      openFoodEditor(false);
    });
    P.wireTableKeys(body, $('foodsTableScroll'), {
      count: () => listedFoods.length,
      current: selectedIndex,
      select: selectIndex,
      reveal: (i) => rows.reveal(i),
      activate: () => openFoodEditor(false),
      remove: deleteSelectedFood,
    });
    window.CorvaneFoodNames.wire();
    $('btnAddFood').addEventListener('click', () => openFoodEditor(true));
    $('btnEditFood').addEventListener('click', () => openFoodEditor(false));
    $('btnDeleteFood').addEventListener('click', deleteSelectedFood);
    $('btnOkFood').addEventListener('click', acceptFoodEditor);
    $('btnCancelFood').addEventListener('click', cancelFoodEditor);
    // Enter in a one-line field accepts, as in a desktop dialog.
    $('foodForm').addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && e.target.tagName === 'INPUT' && e.target.type !== 'checkbox') {
        e.preventDefault();
        acceptFoodEditor();
      }
    });
    $('foodModal').addEventListener('shown.bs.modal', () => {
      P.hook('syncThemeToSecondarySurfaces');
      $('foodName').focus();
    });
    $('foodModal').addEventListener('hidden.bs.modal', () => {
      if (state.currentView === 'workspace' && state.workspaceFocus === 'foods') body.focus();
    });
  }

  P.hooks.renderFoodsTable = renderFoodsTable;
  P.hooks.openFoodEditor = openFoodEditor;
  P.hooks.cancelFoodEditor = cancelFoodEditor;

  window.CorvaneFoods = {
    wire,
    renderFoodsTable,
    openFoodEditor,
    cancelFoodEditor,
    acceptFoodEditor,
    deleteSelectedFood,
    pickedFoods,
    readFoodForm,
    isFoodEditorDirty,
    shownFoods,
  };
})();
