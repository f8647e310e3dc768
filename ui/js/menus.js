// The menus panel and the menu editor: the menus table with native totals, and the editor in which
// a day's menu is composed on a draft (meals, quantities, live totals, nation warning, realigning,
// copying, export) until OK saves it through the native side.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const Api = window.CorvaneApi;
  const P = window.CorvanePage;
  const F = window.CorvaneMenuFoods;
  const state = P.state;
  const esc = T.escapeHtml;
  const $ = (id) => document.getElementById(id);

  const ITEM_DRAG_TYPE = 'application/x-meal-item';
  const TAB_SWITCH_DELAY_MS = 450;
  // Item columns after name and quantity, in the foods table's order: [food key, totals key].
  const ITEM_COLUMNS = [
    ['kcal', 'kcal'],
    ['total_fat', 'fats'],
    ['saturated_fat', 'satFat'],
    ['proteins', 'proteins'],
    ['total_carbs', 'carbs'],
    ['sugars', 'sugars'],
    ['fibers', 'fibers'],
    ['salt', 'salt'],
  ];
  const TABLE_TOTALS = ['kcal', 'fats', 'sat_fat', 'proteins', 'carbs', 'sugars', 'fibers', 'salt'];

  // A value of a nutrient column (totals key) with the column's decimals, as print shows it.
  function columnValue(key, value) {
    const digits = window.CorvaneNutrition.COLUMN_DIGITS[key === 'sat_fat' ? 'satFat' : key];
    return window.CorvaneNumbers.formatStep(value, digits === undefined ? 1 : digits);
  }

  // Lets the page's own closing of the editor pass the close interception.
  let menuCloseBypass = false;

  function mealKeys() {
    return P.mealTypes().map((m) => m.key);
  }

  function getMenuFood(id, draft) {
    return T.getMenuFood(draft || state.menuDraft, id, state.foods);
  }

  function editorShown() {
    return P.modalShown('menuModal');
  }

  // --- Menus table ------------------------------------------------------------------------------

  function updateMenuButtons() {
    const none = !state.selectedMenuName;
    for (const id of ['btnEditMenu', 'btnDeleteMenu', 'btnExportMenu', 'btnPrintMenu', 'btnDuplicateMenu']) if ($(id)) $(id).disabled = none;
  }

  // The menus the table lists now, searched and in the chosen order.
  let listedMenus = [];

  function menuRowHtml(menu, i) {
    const selected = menu.name === state.selectedMenuName;
    const totals = menu.totals || {};
    return '<tr data-index="' + i + '" aria-selected="' + selected + '"' + (selected ? ' class="selected"' : '') + '>' +
      '<td class="name" dir="auto">' + esc(menu.name) + '</td><td>' + esc(window.CorvaneNumbers.formatDate(menu.date || '')) + '</td>' +
      TABLE_TOTALS.map((k) => '<td class="num">' + esc(columnValue(k, totals[k])) + '</td>').join('') +
      (P.hook('menuTargetCells', totals) || '') + '</tr>';
  }

  // A long menus list draws only the rows in view, as the foods table does.
  let menuRows = null;

  // The menus as the table last drew them, for redrawing only the rows of changed menus.
  let drawnMenus = null;

  // After a refresh by changes (`changed`: the names of the menus added or changed), redraws only
  // the rows whose menu changed where it stands; false when the rows must be drawn anew.
  function redrawChangedMenuRows(changed) {
    if (!menuRows || !menuRows.redrawChanged(drawnMenus, listedMenus, (menu) => menu.name, changed)) return false;
    P.markSelectedRow($('menusTable').tBodies[0], selectedMenuIndex());
    return true;
  }

  // Draws the menus table. `opts.changed` (from a refresh by changes) names the menus that changed
  // while everything else stayed as it was drawn.
  function renderMenusTable(opts) {
    const body = $('menusTable').tBodies[0];
    if (window.CorvaneFirstScreen.showLoading(body, 10)) {
      drawnMenus = null;
      return updateMenuButtons();
    }
    listedMenus = window.CorvaneListFind.listMenus();
    if (listedMenus.length) {
      if (!menuRows) menuRows = P.createRowWindow(body, $('menusTableScroll'), $('menusTable').tHead.rows[0].cells.length);
      if (!redrawChangedMenuRows(opts && opts.changed)) menuRows.draw(listedMenus.length, (i) => menuRowHtml(listedMenus[i], i));
      drawnMenus = listedMenus;
    } else {
      body.innerHTML = window.CorvaneListFind.emptyMenusRow(10);
      drawnMenus = null;
    }
    window.CorvaneListFind.showMenusOrder();
    updateMenuButtons();
  }

  function selectedMenuIndex() {
    return listedMenus.findIndex((m) => m.name === state.selectedMenuName);
  }

  function selectMenuIndex(index) {
    const menu = listedMenus[index];
    if (!menu) return;
    state.selectedMenuName = menu.name;
    P.markSelectedRow($('menusTable').tBodies[0], index);
    updateMenuButtons();
  }

  async function deleteSelectedMenu() {
    const name = state.selectedMenuName;
    if (!name) return;
    if (!(await P.showConfirm(P.tFormat('confirm.deleteMenuNamed', { name }, 'Delete menu "{name}"?')))) return;
    const deleted = await trashMenu(name);
    if (!deleted) return;
    if (state.selectedMenuName === name) state.selectedMenuName = '';
    renderMenusTable();
    $('menusTable').tBodies[0].focus();
  }

  // Deletes a menu to the trash, with Undo in the toast that says so; true when it is gone.
  function trashMenu(name) {
    return window.CorvaneUndo.remove({
      trash: 'trash_menu',
      permanent: 'delete_menu',
      arg: name,
      name,
      deleted: P.t('toast.menuDeleted', 'Menu deleted'),
      restored: (restoredName) => {
        state.selectedMenuName = restoredName;
        renderMenusTable();
        P.toast(P.t('toast.menuRestored', 'Menu restored'), 'success');
      },
    });
  }

  // --- Draft ------------------------------------------------------------------------------------

  function readMenuDraftFromEditor() {
    const draft = state.menuDraft;
    T.pruneDraftFoods(draft, mealKeys());
    return {
      name: $('menuName').value.trim(),
      date: typedDate(),
      meals: T.deepCopy(draft.meals || {}),
      foods: T.deepCopy(draft.foods || []),
    };
  }

  // The date field in the interface language's form ("16.12.2026") as stored (YYYY-MM-DD); a text
  // that is no date stays as typed, so the editor counts as changed and the save refuses it.
  function typedDate() {
    const raw = $('menuDate').value.trim();
    return raw ? window.CorvaneNumbers.parseDate(raw) || raw : '';
  }

  // Marks a date field whose text is no date; true when it is fine (or empty).
  function checkDateField() {
    const input = $('menuDate');
    const raw = input.value.trim();
    if (!raw || window.CorvaneNumbers.parseDate(raw)) {
      window.CorvaneValidate.clear(input);
      return true;
    }
    const label = P.t('menu.field.date', 'Date');
    const example = window.CorvaneNumbers.formatDate(T.todayIsoDate());
    window.CorvaneValidate.mark(input, label + ': ' + example);
    input.focus();
    return false;
  }

  function isMenuEditorDirty() {
    if (!state.menuDraft || !state.menuDraftSnapshot) return false;
    return JSON.stringify(readMenuDraftFromEditor()) !== JSON.stringify(state.menuDraftSnapshot);
  }

  function takeSnapshot() {
    state.menuDraftSnapshot = readMenuDraftFromEditor();
  }

  function syncMenuHeaderFromEditor() {
    const name = $('menuName').value.trim();
    const date = typedDate();
    if (name) state.menuDraft.name = name;
    if (date) state.menuDraft.date = date;
  }

  function mealList(key) {
    const meals = state.menuDraft.meals;
    if (!Array.isArray(meals[key])) meals[key] = [];
    return meals[key];
  }

  // --- Rendering --------------------------------------------------------------------------------

  function outsideMark() {
    return '<span class="badge menu-outside-badge" title="' + esc(P.t('menu.meal.outsideNations', 'Outside your working nations')) + '">!</span> ';
  }

  // The mark of an item whose food is gone from the catalogue or whose copied values differ from it.
  function catalogueMark(id) {
    const status = window.CorvaneFoodUsage.itemFoodState(state.menuDraft.foods, state.foods, id, T.foodNutritionSignature);
    if (!status) return '';
    const title = status === 'missing'
      ? P.t('menu.item.notInCatalogue', 'Not in the catalogue')
      : P.t('menu.item.catalogueChanged', 'Catalogue values changed: update foods to take them');
    return '<span class="badge menu-item-mark' + (status === 'missing' ? ' is-missing' : '') + '" role="img" title="' + esc(title) +
      '" aria-label="' + esc(title) + '">' + (status === 'missing' ? '?' : '≠') + '</span> ';
  }

  function itemRowHtml(key, item, index) {
    const food = getMenuFood(item.food_id);
    const factor = (typeof item.quantity === 'number' ? item.quantity : 0) / 100;
    const outside = food && P.foodOutsideWorkingNations(food);
    const name = (food && P.foodDisplayName(food)) || String(item.food_id);
    let html = '<tr draggable="true" data-meal="' + esc(key) + '" data-index="' + index + '"' +
      (outside ? ' class="menu-item-outside" title="' + esc(P.t('menu.meal.outsideNationsRow', '')) + '"' : '') + '>';
    html += '<td class="name" dir="auto">' + (outside ? outsideMark() : '') + catalogueMark(item.food_id) + esc(name) + '</td>';
    html += '<td class="qty"><input type="text" inputmode="decimal" class="form-control form-control-sm menu-qty" value="' +
      esc(window.CorvaneNumbers.formatForInput(item.quantity)) + '" data-focus-key="qty:' + esc(key) + ':' + index + '" data-error-place="row" aria-label="' +
      esc(P.t('menu.meal.col.qty', 'Qty (g)') + ' ' + name) + '"></td>';
    for (const [foodKey, totalsKey] of ITEM_COLUMNS) {
      const value = food && typeof food[foodKey] === 'number' ? food[foodKey] * factor : 0;
      html += '<td class="num">' + esc(columnValue(totalsKey, value)) + '</td>';
    }
    const remove = esc(P.t('menu.meal.remove', 'Remove'));
    html += '<td class="remove"><button type="button" class="btn btn-sm btn-outline-danger menu-remove" data-focus-key="remove:' +
      esc(key) + ':' + index + '" title="' + remove + '" aria-label="' + remove + '">' +
      '<svg class="app-icon" aria-hidden="true"><use href="#iconTrash"/></svg></button></td></tr>';
    return html;
  }

  function paneHtml(meal, active) {
    const items = mealList(meal.key);
    const head = [
      ['menu.meal.col.food', 'Food', ''],
      ['menu.meal.col.qty', 'Qty (g)', 'qty'],
      ['menu.meal.col.kcal', 'Kcal', 'num'],
      ['menu.meal.col.fat', 'Fat', 'num'],
      ['menu.meal.col.satFat', 'Sat. fat', 'num'],
      ['menu.meal.col.proteins', 'Proteins', 'num'],
      ['menu.meal.col.carbs', 'Carbs', 'num'],
      ['menu.meal.col.sugars', 'Sugars', 'num'],
      ['menu.meal.col.fibers', 'Fiber', 'num'],
      ['menu.meal.col.salt', 'Salt', 'num'],
    ];
    let html = '<div class="tab-pane meal-pane' + (active ? ' active show' : '') + '" id="meal-pane-' + esc(meal.key) +
      '" role="tabpanel" aria-labelledby="meal-tab-' + esc(meal.key) + '">';
    html += '<div class="meal-drop-zone" data-meal="' + esc(meal.key) + '"><table class="table table-sm app-table meal-table"><thead><tr>';
    html += head.map(([id, fallback, cls]) => '<th scope="col"' + (cls ? ' class="' + cls + '"' : '') + '>' + esc(P.t(id, fallback)) + '</th>').join('');
    html += '<th scope="col"></th></tr></thead><tbody>' + items.map((item, i) => itemRowHtml(meal.key, item, i)).join('') + '</tbody>';
    if (items.length) {
      const totals = T.computeMealTotals(state.menuDraft, meal.key, state.foods);
      html += '<tfoot><tr class="meal-total-row"><th scope="row">' + esc(P.t('menu.meal.total', 'Total')) + '</th><td></td>' +
        ITEM_COLUMNS.map(([, k]) => '<td class="num">' + esc(columnValue(k, totals[k])) + '</td>').join('') + '<td></td></tr></tfoot>';
    }
    html += '</table>';
    if (items.length) html += P.hook('mealSplitHtml', T.computeMealTotals(state.menuDraft, meal.key, state.foods)) || '';
    if (!items.length) html += '<div class="meal-drop-hint">' + esc(P.t('menu.meal.dropHint', 'Drag foods here from the list on the left.')) + '</div>';
    return html + '</div></div>';
  }

  function updateMenuNationWarning() {
    const warning = $('menuNationWarning');
    const names = [];
    for (const key of mealKeys()) {
      for (const item of mealList(key)) {
        const food = getMenuFood(item.food_id);
        if (!food || !P.foodOutsideWorkingNations(food)) continue;
        const name = P.foodDisplayName(food) || String(food.id);
        if (!names.includes(name)) names.push(name);
      }
    }
    if (!names.length) {
      warning.hidden = true;
      warning.textContent = '';
      return;
    }
    let collator;
    try {
      collator = new Intl.Collator(P.displayLocale(), { sensitivity: 'base' });
    } catch (e) {
      collator = new Intl.Collator('en', { sensitivity: 'base' });
    }
    names.sort(collator.compare);
    const foods = names.map((n) => '"' + n + '"').join(', ');
    warning.textContent = names.length === 1
      ? P.tFormat('menu.warning.single', { foods }, 'This menu includes {foods}, which belongs to a nation not included in your current settings.')
      : P.tFormat('menu.warning.multi', { count: names.length, foods }, 'This menu includes {count} foods from nations not included in your current settings: {foods}.');
    warning.hidden = false;
  }

  function activeMeal() {
    const keys = mealKeys();
    const marked = $('mealTabs').querySelector('.nav-link.active');
    const fromTab = marked ? marked.dataset.meal : '';
    if (keys.includes(fromTab)) return fromTab;
    if (keys.includes(state.activeMealTab)) return state.activeMealTab;
    return keys[0];
  }

  function renderMenuEditor() {
    if (!state.menuDraft) return;
    if (editorShown()) syncMenuHeaderFromEditor();
    const focusKey = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.focusKey : '';
    state.activeMealTab = activeMeal();
    $('menuName').value = state.menuDraft.name || '';
    $('menuDate').value = window.CorvaneNumbers.formatDate(state.menuDraft.date || '');
    $('menuDate').placeholder = window.CorvaneNumbers.formatDate(T.todayIsoDate());
    $('menuModalTitle').textContent = state.menuIsNew ? P.t('menu.modal.newTitle', 'New menu') : P.t('menu.modal.editTitle', 'Edit menu');
    updateMenuNationWarning();
    F.renderMenuFoodList();
    const meals = P.mealTypes();
    $('mealTabs').innerHTML = meals
      .map((meal) => {
        const active = meal.key === state.activeMealTab;
        const count = mealList(meal.key).length;
        return '<button type="button" class="nav-link' + (active ? ' active' : '') + '" id="meal-tab-' + esc(meal.key) +
          '" data-meal="' + esc(meal.key) + '" data-focus-key="tab:' + esc(meal.key) + '" title="' + esc(meal.label) + '" role="tab" aria-selected="' + active +
          '" aria-controls="meal-pane-' + esc(meal.key) + '" tabindex="' + (active ? '0' : '-1') + '">' + esc(meal.label) +
          (count ? ' <span class="meal-tab-count">' + count + '</span>' : '') + '</button>';
      })
      .join('');
    $('mealTabContent').innerHTML = meals.map((meal) => paneHtml(meal, meal.key === state.activeMealTab)).join('');
    const dayTotals = P.computeMenuTotals(state.menuDraft);
    $('dailyTotalsBar').textContent = window.CorvaneNumbers.isolateNumbers(P.formatDailyTotalsLine(dayTotals));
    P.hook('renderTargetsPanel', dayTotals);
    if (focusKey) {
      const again = $('menuModal').querySelector('[data-focus-key="' + CSS.escape(focusKey) + '"]');
      if (again) again.focus({ preventScroll: true });
    }
  }

  function showMealTab(key, focusTab) {
    if (!mealKeys().includes(key)) return;
    state.activeMealTab = key;
    for (const tab of $('mealTabs').querySelectorAll('.nav-link')) {
      const on = tab.dataset.meal === key;
      tab.classList.toggle('active', on);
      tab.setAttribute('aria-selected', String(on));
      tab.tabIndex = on ? 0 : -1;
      if (on && focusTab) tab.focus();
    }
    for (const pane of $('mealTabContent').querySelectorAll('.meal-pane')) {
      const on = pane.id === 'meal-pane-' + key;
      pane.classList.toggle('active', on);
      pane.classList.toggle('show', on);
    }
  }

  // The keyboard into the shown meal: its first quantity, or its tab when the meal is empty.
  function focusMealTable() {
    const pane = $('meal-pane-' + state.activeMealTab);
    const field = pane && pane.querySelector('.menu-qty');
    if (field) {
      field.focus();
      field.select();
    } else if ($('meal-tab-' + state.activeMealTab)) {
      $('meal-tab-' + state.activeMealTab).focus();
    }
  }

  function stepMealTab(delta, focusTab) {
    const keys = mealKeys();
    const at = keys.indexOf(state.activeMealTab);
    showMealTab(keys[(at + delta + keys.length) % keys.length], focusTab);
  }

  // --- Editing ----------------------------------------------------------------------------------

  function addFoodToMeal(key, id) {
    const food = state.foods.find((f) => f.id === id);
    if (!food || !state.menuDraft || !mealKeys().includes(key)) return;
    T.upsertDraftFood(state.menuDraft, food);
    const qty = typeof food.default_quantity === 'number' && food.default_quantity > 0 ? food.default_quantity : 100;
    mealList(key).push({ food_id: food.id, quantity: qty });
    window.CorvaneHome.touchRecentFood(food.id);
    renderMenuEditor();
  }

  // The name of a quantity field in messages: its column and the food.
  function qtyLabel(input) {
    return input.getAttribute('aria-label') || P.t('menu.meal.col.qty', 'Qty (g)');
  }

  // A quantity field still marked invalid (or whose text is no valid quantity) gets the focus, its
  // meal shown; true when there is one, so the editor does not save.
  function focusBadQuantity() {
    const bad = Array.from($('menuModal').querySelectorAll('.menu-qty')).find((input) => {
      if (input.getAttribute('aria-invalid') === 'true') return true;
      return !!window.CorvaneValidate.check(input, 'grams', qtyLabel(input)).message;
    });
    if (!bad) return false;
    const row = bad.closest('tr[data-meal]');
    if (row && row.dataset.meal !== state.activeMealTab) showMealTab(row.dataset.meal, false);
    const again = $('menuModal').querySelector('[data-focus-key="' + CSS.escape(bad.dataset.focusKey || '') + '"]') || bad;
    window.CorvaneValidate.checkFields([[again, 'grams', qtyLabel(again)]]);
    return true;
  }

  function setQuantity(input) {
    const row = input.closest('tr[data-meal]');
    const item = mealList(row.dataset.meal)[Number(row.dataset.index)];
    if (!item) return;
    // A bad quantity stays as typed, marked, and the item keeps its grams until it is corrected.
    const got = window.CorvaneValidate.checkFields([[input, 'grams', qtyLabel(input)]], false);
    if (!got) return;
    const qty = got[0].value;
    if (got[0].rounded) {
      P.toast(window.CorvaneValidate.roundedNote(qtyLabel(input), input.value.trim(), qty), 'info');
      input.value = window.CorvaneNumbers.formatForInput(qty);
    }
    if (qty === item.quantity) return;
    item.quantity = qty;
    // Rendered once the focus has moved on, so Tab lands where the user meant.
    setTimeout(renderMenuEditor, 0);
  }

  function removeItem(key, index) {
    const list = mealList(key);
    if (index < 0 || index >= list.length) return;
    list.splice(index, 1);
    T.pruneDraftFoods(state.menuDraft, mealKeys());
    renderMenuEditor();
    // The keyboard stays in the meal: on the next remove button, else the tab.
    const next = $('menuModal').querySelector('[data-focus-key="remove:' + CSS.escape(key) + ':' + Math.min(index, list.length - 1) + '"]');
    (next || $('meal-tab-' + key)).focus({ preventScroll: true });
  }

  function moveItem(fromKey, from, toKey, to) {
    if (!T.moveMealItem(state.menuDraft, fromKey, from, toKey, to)) return;
    renderMenuEditor();
  }

  function realignMenuFoodsFromCatalog() {
    const draft = state.menuDraft;
    if (!draft) return;
    let updated = 0;
    let missing = 0;
    draft.foods = (draft.foods || []).map((copy) => {
      const current = state.foods.find((f) => f.id === copy.id);
      if (!current) {
        missing += 1;
        return copy;
      }
      if (T.foodNutritionSignature(current) === T.foodNutritionSignature(copy)) return copy;
      updated += 1;
      return T.deepCopy(current);
    });
    T.pruneDraftFoods(draft, mealKeys());
    renderMenuEditor();
    if (updated) P.toast(P.tFormat('toast.menuRealigned', { count: updated }, 'Updated {count} food(s) from catalog'), 'success');
    else if (missing) P.toast(P.tFormat('toast.menuRealignMissing', { missing }, 'Already aligned ({missing} food(s) not in catalog)'), 'info');
    else P.toast(P.t('toast.menuAlreadyAligned', 'Already aligned with the catalog'), 'info');
  }

  // --- Opening, saving, closing -----------------------------------------------------------------

  // `preset.date` dates a new menu (the week planner's day); today otherwise.
  async function openMenuEditor(isNew, preset) {
    let draft;
    if (isNew) {
      const date = preset && preset.date ? preset.date : P.todayIsoDate();
      draft = { name: P.t('menu.defaultName', 'New Menu'), date, meals: {}, foods: [] };
      for (const key of mealKeys()) draft.meals[key] = [];
      state.menuOriginalName = '';
    } else {
      if (!Api.api()) return;
      let menu;
      try {
        menu = await Api.call('get_menu', state.selectedMenuName);
      } catch (err) {
        console.error('get_menu failed:', err);
        P.toast(P.t('toast.loadFailed', 'Loading failed'), 'error');
        return;
      }
      if (T.isApiError(menu)) {
        P.toastApiError(menu);
        return;
      }
      if (!menu || typeof menu !== 'object') {
        P.toast(P.t('toast.loadFailed', 'Loading failed'), 'error');
        return;
      }
      draft = T.deepCopy(menu);
      if (!Array.isArray(draft.foods)) draft.foods = [];
      if (!draft.meals || typeof draft.meals !== 'object') draft.meals = {};
      for (const key of mealKeys()) {
        for (const item of Array.isArray(draft.meals[key]) ? draft.meals[key] : []) {
          if (!item || draft.foods.some((f) => f && f.id === item.food_id)) continue;
          const food = state.foods.find((f) => f.id === item.food_id);
          if (food) draft.foods.push(T.deepCopy(food));
        }
      }
      T.pruneDraftFoods(draft, mealKeys());
      state.menuOriginalName = menu.name;
    }
    state.menuIsNew = !!isNew;
    state.menuDraft = draft;
    state.menuBarDismissedHash = '';
    showDiskBar(false);
    state.activeMealTab = mealKeys()[0];
    $('mealTabs').innerHTML = '';
    $('menuFoodFilter').value = '';
    state.menuFoodFilter = '';
    renderMenuEditor();
    takeSnapshot();
    P.hook('syncThemeToSecondarySurfaces');
    window.bootstrap.Modal.getOrCreateInstance($('menuModal')).show();
    F.applyMenuEditorFoodsWidth();
    F.focusMenuFoodFilter(false);
  }

  function closeMenuEditor() {
    menuCloseBypass = true;
    state.menuDraftSnapshot = null;
    P.forceHideBootstrapModal($('menuModal'));
    menuCloseBypass = false;
  }

  let busy = false;

  // The menu holding the name a save was refused for ("ERROR:menu_name_taken:{...}"), else ''.
  function takenMenuName(result) {
    const prefix = 'ERROR:menu_name_taken:';
    if (typeof result !== 'string' || !result.startsWith(prefix)) return '';
    try {
      const values = JSON.parse(result.slice(prefix.length));
      return values && typeof values.name === 'string' ? values.name : '';
    } catch (e) {
      return '';
    }
  }

  // Two menu names are the same when they differ only in letter case or Unicode form.
  function nameKey(name) {
    return String(name || '').trim().normalize('NFC').toLowerCase();
  }

  // The other menu (not the one the editor opened) that has `name`, else ''.
  function otherMenuNamed(name) {
    const key = nameKey(name);
    const own = state.menuIsNew ? null : nameKey(state.menuOriginalName);
    const found = state.menus.find((m) => nameKey(m.name) === key && nameKey(m.name) !== own);
    return found ? found.name : '';
  }

  // The first free name after the naming rule: "Name_1", "Name_2", ...
  function freeMenuName(wanted) {
    const own = state.menuIsNew ? null : nameKey(state.menuOriginalName);
    const taken = new Set(state.menus.map((m) => nameKey(m.name)).filter((k) => k !== own));
    let candidate = wanted;
    for (let n = 1; taken.has(nameKey(candidate)); n++) candidate = wanted + '_' + n;
    return candidate;
  }

  // Another menu has the name the user typed: replace it (to the trash, with Undo), keep both (this
  // menu takes the first free name) or cancel to pick another name in the open editor.
  // 'replace' once the other menu is gone, 'keep' or null.
  async function askTakenName(taken) {
    const answer = await P.showConfirm(P.tFormat('confirm.takenMenu', { name: taken }, 'Another menu is already named “{name}”.'), {
      title: P.translateApiError('ERROR:menu_name_taken:' + JSON.stringify({ name: taken })),
      okLabel: P.t('confirm.replaceMenuOk', 'Replace'),
      otherLabel: P.t('confirm.keepBothMenus', 'Keep both'),
    });
    if (answer === 'other') return 'keep';
    if (answer === true && (await trashMenu(taken))) return 'replace';
    $('menuName').focus();
    $('menuName').select();
    return null;
  }

  // Saves the draft as it stands; the saved name, or null after a toast or question.
  async function saveDraft() {
    const draft = state.menuDraft;
    syncMenuHeaderFromEditor();
    T.pruneDraftFoods(draft, mealKeys());
    busy = true;
    const name = await saveCheckingDisk(draft);
    busy = false;
    if (name) {
      // The editor stays on the file just written (export keeps it open): its identity is the new one.
      await P.refreshData({ only: 'menus' });
      const saved = state.menus.find((m) => m.name === name);
      draft.file_hash = saved ? saved.file_hash || '' : '';
      state.menuBarDismissedHash = '';
    }
    return name;
  }

  // Saves the draft, expecting its file to be the one the editor opened; on a conflict the dialog
  // decides. The saved name, or null (the editor stays open, reloaded when the user took theirs).
  async function saveCheckingDisk(draft) {
    const C = window.CorvaneConflict;
    const save = () => C.callSave('save_menu', draft, state.menuOriginalName || '', !!state.menuIsNew);
    // Asked before saving when the user typed the name (a new menu's proposed name, left as it
    // was, takes the first free name and the toast says which): otherwise the naming rule would
    // give a new menu a free name silently.
    const proposed = state.menuIsNew && state.menuDraftSnapshot && draft.name === state.menuDraftSnapshot.name;
    const taken = proposed ? '' : otherMenuNamed(draft.name);
    if (taken) {
      const choice = await askTakenName(taken);
      if (!choice) return null;
      if (choice === 'keep' && !state.menuIsNew) draft.name = freeMenuName(draft.name);
    }
    let answer = await save();
    if (answer && answer.taken) {
      // The name was taken meanwhile (another program wrote that menu): the same question.
      const choice = await askTakenName(takenMenuName(answer.taken));
      if (!choice) return null;
      if (choice === 'keep') await P.refreshData();
      if (choice === 'keep' && !state.menuIsNew) draft.name = freeMenuName(draft.name);
      answer = await save();
    }
    if (answer && answer.taken) P.toastApiError(answer.taken);
    if (!answer || !answer.conflict) return answer ? answer.ok || null : null;
    let disk = null;
    if (answer.conflict !== 'deleted') {
      try {
        const got = await Api.call('get_menu', state.menuOriginalName);
        if (got && typeof got === 'object') disk = got;
      } catch (err) {
        console.error('get_menu failed:', err);
      }
    }
    const foodName = (id) => {
      const food = [disk, draft].map((m) => (m && Array.isArray(m.foods) ? m.foods.find((f) => f && f.id === id) : null)).find((f) => f);
      return food ? P.foodDisplayName(food) || id : id;
    };
    const lines = (v) => (Array.isArray(v) ? v.map((i) => foodName(i.food_id) + ' ' + window.CorvaneNumbers.formatNumber(i.quantity, 0) + ' g').join(', ') : '');
    const mealRows = P.mealTypes().map((m) => [m.key, m.label, lines]);
    const pick = (m) => (m ? Object.assign({ name: m.name, date: m.date }, m.meals || {}) : null);
    const header = [['name', P.t('menu.field.name', 'Name')], ['date', P.t('menu.field.date', 'Date')]];
    const rows = C.diffRows(pick(disk), pick(draft), header.concat(mealRows));
    const choice = await C.ask('menu', rows, !disk);
    if (choice === 'mine') {
      answer = await C.callSave('save_menu', Object.assign({}, draft, { file_hash: disk ? disk.file_hash : 'none' }), state.menuOriginalName || '', false);
    } else if (choice === 'copy') {
      answer = await C.callSave('save_menu', Object.assign({}, draft, { file_hash: '' }), '', true);
    } else {
      if (choice === 'theirs') {
        if (disk) await reloadFromDisk();
        else closeMenuEditor();
      }
      return null;
    }
    if (answer && answer.conflict) P.toast(P.t('error.changed_on_disk', 'The file changed on disk; nothing was saved.'), 'error');
    if (answer && answer.taken) P.toastApiError(answer.taken);
    return answer && answer.ok ? answer.ok : null;
  }

  // Puts the disk's version of the menu into the open editor.
  async function reloadFromDisk() {
    state.selectedMenuName = state.menuOriginalName;
    await openMenuEditor(false);
    showDiskBar(false);
  }

  function showDiskBar(show) {
    const bar = $('menuDiskBar');
    if (bar) bar.hidden = !show;
  }

  // After the lists were reloaded because files changed on disk: an open editor whose menu changed
  // shows a bar offering to reload it.
  function checkEditorAgainstDisk() {
    if (!state.menuDraft || state.menuIsNew || !editorShown()) return;
    const disk = state.menus.find((m) => m.name === state.menuOriginalName);
    const hash = disk ? disk.file_hash || '' : 'none';
    if (hash === (state.menuDraft.file_hash || '') || hash === state.menuBarDismissedHash) return;
    window.CorvaneDiskWatch.showEditorBar({
      prefix: 'menu',
      modal: 'menuModal',
      text: P.t('disk.menuBar', 'This menu changed on disk'),
      hash,
      canReload: !!disk,
      onReload: () => reloadFromDisk(),
      onKeep: (dismissed) => {
        state.menuBarDismissedHash = dismissed;
      },
    });
  }
  P.hooks.checkMenuEditorAgainstDisk = checkEditorAgainstDisk;

  function adoptSavedName(name) {
    state.menuOriginalName = name;
    state.menuDraft.name = name;
    state.menuIsNew = false;
    $('menuName').value = name;
  }

  async function acceptMenuEditor() {
    if (focusBadQuantity() || !checkDateField()) return;
    if (!isMenuEditorDirty()) {
      closeMenuEditor();
      return;
    }
    if (!Api.api() || !state.menuDraft || busy) return;
    const typed = $('menuName').value.trim();
    const name = await saveDraft();
    if (!name) return;
    state.selectedMenuName = name;
    adoptSavedName(name);
    window.CorvaneHome.touchRecentMenu(name);
    closeMenuEditor();
    // The naming rule may have given another name (a free one, or the default for a blank name).
    if (name !== typed) P.toast(P.tFormat('toast.menuSavedAs', { name }, 'Menu saved as “{name}”'), 'success');
    else P.toast(P.t('toast.menuSaved', 'Menu saved'), 'success');
    // The save's refresh already drew the rows that changed: the table only marks the saved menu
    // as selected (the whole row window is drawn again only when the rows no longer match).
    renderMenusTable({ changed: new Set() });
    P.hook('renderHomeDashboard');
  }

  // Saves the editor's menu when it changed or was never saved, then closes the editor; answers the
  // menu's name, or null when the save did not happen (its toast or question said why).
  async function saveAndCloseEditor() {
    if (!state.menuDraft || busy || !Api.api()) return null;
    let name = state.menuOriginalName;
    if (state.menuIsNew || isMenuEditorDirty()) {
      name = await saveDraft();
      if (!name) return null;
      adoptSavedName(name);
      window.CorvaneHome.touchRecentMenu(name);
    }
    closeMenuEditor();
    return name;
  }

  async function exportFromEditor() {
    if (!state.menuDraft || busy || !Api.api()) return;
    if (focusBadQuantity() || !checkDateField()) return;
    const remembered = state.selectedMenuName;
    const name = await saveDraft();
    if (!name) return;
    state.selectedMenuName = name;
    adoptSavedName(name);
    await P.refreshData();
    await P.exportMenu(name);
    state.selectedMenuName = remembered || name;
    takeSnapshot();
    renderMenusTable();
  }

  let closing = false;

  async function requestCloseMenuEditor(options) {
    if (!editorShown() || closing) return;
    if (options && options.clearFilter && $('menuFoodFilter').value.trim()) {
      $('menuFoodFilter').value = '';
      F.renderMenuFoodList();
      return;
    }
    if (isMenuEditorDirty()) {
      closing = true;
      const discard = await P.showConfirm(P.t('confirm.discardMenu', 'Discard the unsaved changes to this menu?'), {
        title: P.t('confirm.discardMenuTitle', 'Unsaved menu'),
        okLabel: P.t('confirm.discardMenuOk', 'Discard'),
      });
      closing = false;
      if (!discard) return;
    }
    closeMenuEditor();
  }

  async function copyDailyTotals() {
    if (!state.menuDraft) return;
    const draft = readMenuDraftFromEditor();
    const totals = T.computeMenuTotals(draft, state.foods, mealKeys());
    const split = window.CorvaneTargets ? window.CorvaneTargets.splitLine(totals) : '';
    await P.copyAndToast(P.formatDailyTotalsLine(totals) + (split ? '\n' + split : ''), 'toast.dailyTotalsCopied', 'Daily totals copied');
  }

  async function copyMenuAll() {
    if (!state.menuDraft) return;
    await P.copyAndToast(P.formatMenuTextFromDraft(readMenuDraftFromEditor()), 'toast.menuCopied', 'Menu copied');
  }

  // --- Drag and drop ----------------------------------------------------------------------------

  function dragKind(e) {
    const types = Array.from(e.dataTransfer ? e.dataTransfer.types : []);
    if (types.includes(ITEM_DRAG_TYPE)) return 'item';
    if (types.includes('text/plain')) return 'food';
    return '';
  }

  function readItemDrag(e) {
    try {
      const data = JSON.parse(e.dataTransfer.getData(ITEM_DRAG_TYPE));
      return data && typeof data.meal === 'string' && Number.isInteger(data.index) ? data : null;
    } catch (err) {
      return null;
    }
  }

  let tabSwitchTimer = null;

  function wireDragAndDrop() {
    const content = $('mealTabContent');
    content.addEventListener('dragstart', (e) => {
      const row = e.target.closest && e.target.closest('tr[data-meal]');
      if (!row) return;
      e.dataTransfer.setData(ITEM_DRAG_TYPE, JSON.stringify({ meal: row.dataset.meal, index: Number(row.dataset.index) }));
      e.dataTransfer.effectAllowed = 'move';
      row.classList.add('is-dragging');
    });
    content.addEventListener('dragend', (e) => {
      const row = e.target.closest && e.target.closest('tr[data-meal]');
      if (row) row.classList.remove('is-dragging');
    });
    content.addEventListener('dragover', (e) => {
      const zone = e.target.closest('.meal-drop-zone');
      if (!zone || !dragKind(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = dragKind(e) === 'item' ? 'move' : 'copy';
      zone.classList.add('is-drag-over');
    });
    content.addEventListener('dragleave', (e) => {
      const zone = e.target.closest('.meal-drop-zone');
      if (zone && !zone.contains(e.relatedTarget)) zone.classList.remove('is-drag-over');
    });
    content.addEventListener('drop', (e) => {
      const zone = e.target.closest('.meal-drop-zone');
      if (!zone) return;
      e.preventDefault();
      zone.classList.remove('is-drag-over');
      const key = zone.dataset.meal;
      if (dragKind(e) === 'item') {
        // An item dropped on a row goes before that row; elsewhere in the pane, to the end.
        const data = readItemDrag(e);
        const row = e.target.closest('tr[data-meal]');
        if (data) moveItem(data.meal, data.index, key, row ? Number(row.dataset.index) : Infinity);
        return;
      }
      const id = e.dataTransfer.getData('text/plain').trim();
      if (id) addFoodToMeal(key, id);
    });
    // Holding a drag over a meal tab shows that meal, so a food or an item can be dropped there;
    // an item dropped on the tab itself moves to the end of that meal.
    const tabs = $('mealTabs');
    tabs.addEventListener('dragover', (e) => {
      const tab = e.target.closest('.nav-link');
      if (!tab || !dragKind(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = dragKind(e) === 'item' ? 'move' : 'copy';
    });
    tabs.addEventListener('dragenter', (e) => {
      const tab = e.target.closest('.nav-link');
      if (!tab || !dragKind(e)) return;
      if (tabSwitchTimer) clearTimeout(tabSwitchTimer);
      tabSwitchTimer = setTimeout(() => showMealTab(tab.dataset.meal, false), TAB_SWITCH_DELAY_MS);
    });
    tabs.addEventListener('dragleave', (e) => {
      if (!tabs.contains(e.relatedTarget) && tabSwitchTimer) {
        clearTimeout(tabSwitchTimer);
        tabSwitchTimer = null;
      }
    });
    tabs.addEventListener('drop', (e) => {
      const tab = e.target.closest('.nav-link');
      if (!tab) return;
      e.preventDefault();
      if (tabSwitchTimer) clearTimeout(tabSwitchTimer);
      if (dragKind(e) === 'item') {
        const data = readItemDrag(e);
        if (data) moveItem(data.meal, data.index, tab.dataset.meal, Infinity);
      } else {
        const id = e.dataTransfer.getData('text/plain').trim();
        if (id) addFoodToMeal(tab.dataset.meal, id);
      }
      showMealTab(tab.dataset.meal, false);
    });
  }

  // --- Keyboard ---------------------------------------------------------------------------------

  // The arrow that points toward the end of a row of tabs: right, or left in a right-to-left page.
  function towardEnd(e) {
    return (e.key === 'ArrowRight') !== (document.documentElement.dir === 'rtl');
  }

  // Alt+Up/Down reorders an item within its meal; Alt+Left/Right moves it to the previous or next
  // meal. Ctrl+PageUp/PageDown switch meals anywhere in the editor.
  function onEditorKey(e) {
    if (!editorShown() || P.modalShown('confirmModal')) return;
    if (e.ctrlKey && (e.key === 'PageDown' || e.key === 'PageUp')) {
      e.preventDefault();
      stepMealTab(e.key === 'PageDown' ? 1 : -1, false);
      return;
    }
    const tab = e.target.closest && e.target.closest('#mealTabs .nav-link');
    if (tab && !e.altKey && (e.key === 'ArrowRight' || e.key === 'ArrowLeft' || e.key === 'Home' || e.key === 'End')) {
      e.preventDefault();
      if (e.key === 'Home') showMealTab(mealKeys()[0], true);
      else if (e.key === 'End') showMealTab(mealKeys()[mealKeys().length - 1], true);
      else stepMealTab(towardEnd(e) ? 1 : -1, true);
      return;
    }
    const row = e.target.closest && e.target.closest('tr[data-meal]');
    if (!row || !e.altKey) return;
    const key = row.dataset.meal;
    const index = Number(row.dataset.index);
    const field = e.target.dataset.focusKey ? e.target.dataset.focusKey.split(':')[0] : 'qty';
    let toKey = key;
    let to = index;
    if (e.key === 'ArrowUp') to = index - 1;
    else if (e.key === 'ArrowDown') to = index + 1;
    else if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
      const keys = mealKeys();
      const at = keys.indexOf(key) + (towardEnd(e) ? 1 : -1);
      if (at < 0 || at >= keys.length) return;
      toKey = keys[at];
      to = mealList(toKey).length;
    } else return;
    e.preventDefault();
    if (toKey === key && (to < 0 || to >= mealList(key).length)) return;
    moveItem(key, index, toKey, to);
    showMealTab(toKey, false);
    const moved = $('menuModal').querySelector('[data-focus-key="' + field + ':' + CSS.escape(toKey) + ':' + to + '"]');
    if (moved) moved.focus();
  }

  function wire() {
    const body = $('menusTable').tBodies[0];
    body.addEventListener('click', (e) => {
      const row = e.target.closest('tr[data-index]');
      if (row) selectMenuIndex(Number(row.dataset.index));
    });
    body.addEventListener('dblclick', (e) => {
      const row = e.target.closest('tr[data-index]');
      if (!row) return;
      selectMenuIndex(Number(row.dataset.index));
      openMenuEditor(false);
    });
    P.wireTableKeys(body, $('menusTableScroll'), {
      count: () => listedMenus.length,
      current: selectedMenuIndex,
      select: selectMenuIndex,
      reveal: (i) => menuRows && menuRows.reveal(i),
      activate: () => openMenuEditor(false),
      remove: deleteSelectedMenu,
    });
    $('btnNewMenu').addEventListener('click', () => openMenuEditor(true));
    $('btnEditMenu').addEventListener('click', () => openMenuEditor(false));
    $('btnDeleteMenu').addEventListener('click', deleteSelectedMenu);
    $('btnExportMenu').addEventListener('click', () => P.exportMenu(state.selectedMenuName));

    const modal = $('menuModal');
    $('btnOkMenu').addEventListener('click', acceptMenuEditor);
    $('btnCancelMenu').addEventListener('click', () => requestCloseMenuEditor());
    $('btnRealignMenuFoods').addEventListener('click', realignMenuFoodsFromCatalog);
    $('btnCopyDailyTotals').addEventListener('click', copyDailyTotals);
    $('btnCopyMenuAll').addEventListener('click', copyMenuAll);
    $('btnExportMenuEditor').addEventListener('click', exportFromEditor);
    $('mealTabs').addEventListener('click', (e) => {
      const tab = e.target.closest('.nav-link');
      if (tab) showMealTab(tab.dataset.meal, false);
    });
    $('mealTabContent').addEventListener('change', (e) => {
      if (e.target.classList.contains('menu-qty')) setQuantity(e.target);
    });
    $('mealTabContent').addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && e.target.classList.contains('menu-qty')) {
        e.preventDefault();
        setQuantity(e.target);
      }
    });
    $('mealTabContent').addEventListener('click', (e) => {
      const button = e.target.closest('.menu-remove');
      if (!button) return;
      const row = button.closest('tr[data-meal]');
      removeItem(row.dataset.meal, Number(row.dataset.index));
    });
    modal.addEventListener('keydown', onEditorKey);
    // Enter in the name or date field accepts, as in the food editor.
    for (const id of ['menuName', 'menuDate']) {
      $(id).addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' || e.altKey || e.ctrlKey || e.shiftKey || e.metaKey || e.isComposing) return;
        e.preventDefault();
        acceptMenuEditor();
      });
    }
    // The header's close button and a click on the backdrop ask first, like Cancel.
    modal.addEventListener('hide.bs.modal', (e) => {
      if (menuCloseBypass) {
        state.menuDraftSnapshot = null;
        return;
      }
      e.preventDefault();
      requestCloseMenuEditor();
    });
    modal.addEventListener('hidden.bs.modal', () => {
      F.hideMenuFoodNutritionHint();
      if (state.currentView === 'workspace' && state.workspaceFocus === 'menus') body.focus();
    });
    modal.addEventListener('shown.bs.modal', () => F.focusMenuFoodFilter(false));
    wireDragAndDrop();
    F.wire();
  }

  P.hooks.renderMenusTable = renderMenusTable;
  P.hooks.openMenuEditor = openMenuEditor;
  P.hooks.renderMenuEditor = renderMenuEditor;
  P.hooks.requestCloseMenuEditor = requestCloseMenuEditor;
  P.hooks.addFoodToActiveMeal = (id) => addFoodToMeal(state.activeMealTab, id);

  window.CorvaneMenus = {
    wire,
    renderMenusTable,
    openMenuEditor,
    renderMenuEditor,
    requestCloseMenuEditor,
    readMenuDraftFromEditor,
    isMenuEditorDirty,
    acceptMenuEditor,
    saveAndCloseEditor,
    activeMeal: () => state.activeMealTab,
    focusMealTable,
    addFoodToMeal,
    getMenuFood,
  };
})();
