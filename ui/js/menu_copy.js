// Copies of menus and meals: "Duplicate" in the menus table and the menu editor (a native copy of
// the menu's file under a free name, opened in the editor), and the editor's "Copy meal…" dialog,
// which copies or moves the shown meal's items into another meal of this menu or of another menu.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const Api = window.CorvaneApi;
  const P = window.CorvanePage;
  const state = P.state;
  const $ = (id) => document.getElementById(id);

  // Copies the menu `name` (dated `date`, undated when blank) and opens the copy in the editor; the
  // copy's name, or null after a toast (the menu's file may have gone since it was listed).
  async function duplicateMenu(name, date) {
    if (!name) return null;
    const copy = await P.callForText('duplicate_menu', name, date || '');
    if (!copy) {
      await P.refreshData();
      return null;
    }
    await P.refreshData();
    P.toast(P.tFormat('toast.menuDuplicated', { name: copy }, 'Copied as “{name}”'), 'success');
    return copy;
  }

  async function duplicateAndOpen(name) {
    const copy = await duplicateMenu(name, '');
    if (!copy) return;
    state.selectedMenuName = copy;
    window.CorvaneHome.touchRecentMenu(copy);
    P.hook('renderMenusTable');
    await window.CorvaneMenus.openMenuEditor(false);
  }

  // The editor's Duplicate: the menu is saved first when it changed, so the copy is what the user sees.
  async function duplicateFromEditor() {
    const name = await window.CorvaneMenus.saveAndCloseEditor();
    if (!name) return;
    await P.modalClosed('menuModal');
    await P.refreshData();
    await duplicateAndOpen(name);
  }

  // --- Copy meal --------------------------------------------------------------------------------

  function mealLabel(key) {
    const meal = P.mealTypes().find((m) => m.key === key);
    return meal ? meal.label : key;
  }

  function showError(text) {
    $('mealCopyError').textContent = text;
    $('mealCopyError').hidden = !text;
  }

  // The menu the dialog proposes: the one copied into last, else the first menu dated after this
  // one (the next day planned), else the first other menu; '' (this menu) when there is none.
  let lastTargetMenu = '';

  function proposedTargetMenu(others) {
    if (others.includes(lastTargetMenu)) return lastTargetMenu;
    const date = state.menuDraft && state.menuDraft.date;
    const later = state.menus
      .filter((m) => others.includes(m.name) && date && m.date > date)
      .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
    if (later.length) return later[0].name;
    return others.length ? others[0] : '';
  }

  // Into another menu the proposed meal is the same meal; within this menu the meal copied from is
  // no target, so the next meal is proposed in its place. A meal the user chose stays chosen.
  let mealChosen = false;

  function syncMealChoice() {
    const from = $('mealCopyModal').dataset.from;
    const here = $('mealCopyMenu').value === '';
    const select = $('mealCopyMeal');
    for (const option of select.options) option.disabled = here && option.value === from;
    if (!mealChosen || (here && select.value === from)) {
      const keys = P.mealTypes().map((m) => m.key);
      const at = keys.indexOf(from);
      select.value = here ? keys[(at + 1) % keys.length] : from;
    }
  }

  // "Move" applies within this menu only: items taken out of another menu's editor would be lost
  // unless it is saved, so a copy into another menu leaves this one as it is.
  function syncMoveChoice() {
    const here = $('mealCopyMenu').value === '';
    $('mealCopyMove').disabled = !here;
    if (!here) $('mealCopyMove').checked = false;
    $('btnMealCopyOk').textContent = $('mealCopyMove').checked ? P.t('mealCopy.okMove', 'Move') : P.t('mealCopy.ok', 'Copy');
  }

  function openMealCopy() {
    const draft = state.menuDraft;
    if (!draft) return;
    const from = window.CorvaneMenus.activeMeal();
    const items = Array.isArray(draft.meals[from]) ? draft.meals[from].filter((i) => i) : [];
    if (!items.length) {
      P.toast(P.t('mealCopy.empty', 'This meal has no items to copy'), 'info');
      return;
    }
    $('mealCopySource').textContent = P.tFormat('mealCopy.source', { meal: mealLabel(from), count: items.length },
      '{meal}: {count} item(s)');
    const others = state.menus.map((m) => m.name).filter((n) => n && n !== state.menuOriginalName);
    others.sort((a, b) => a.localeCompare(b, P.displayLocale(), { numeric: true }));
    $('mealCopyMenu').innerHTML = '<option value="">' + T.escapeHtml(P.t('mealCopy.thisMenu', 'This menu')) + '</option>' +
      others.map((n) => '<option value="' + T.escapeHtml(n) + '">' + T.escapeHtml(n) + '</option>').join('');
    $('mealCopyMenu').value = proposedTargetMenu(others);
    const meals = P.mealTypes();
    $('mealCopyMeal').innerHTML = meals.map((m) => '<option value="' + T.escapeHtml(m.key) + '">' + T.escapeHtml(m.label) + '</option>').join('');
    $('mealCopyAppend').checked = true;
    $('mealCopyMove').checked = false;
    $('mealCopyModal').dataset.from = from;
    showError('');
    mealChosen = false;
    syncMealChoice();
    syncMoveChoice();
    P.hook('syncThemeToSecondarySurfaces');
    window.bootstrap.Modal.getOrCreateInstance($('mealCopyModal')).show();
  }

  // The items of `from` put into `meals[to]` after or instead of what is there.
  function placeItems(meals, to, items, replace) {
    const copies = items.map((i) => T.deepCopy(i));
    meals[to] = replace ? copies : (Array.isArray(meals[to]) ? meals[to] : []).concat(copies);
  }

  async function copyIntoOtherMenu(target, to, items, replace) {
    let menu;
    try {
      menu = await Api.call('get_menu', target);
    } catch (err) {
      console.error('get_menu failed:', err);
      menu = null;
    }
    if (T.isApiError(menu) || !menu || typeof menu !== 'object') {
      showError(T.isApiError(menu) ? P.translateApiError(menu) : P.t('toast.loadFailed', 'Loading failed'));
      return false;
    }
    if (!menu.meals || typeof menu.meals !== 'object') menu.meals = {};
    if (!Array.isArray(menu.foods)) menu.foods = [];
    placeItems(menu.meals, to, items, replace);
    // The copied lines bring this menu's values of their foods, unless the target has its own.
    for (const item of items) {
      if (menu.foods.some((f) => f && f.id === item.food_id)) continue;
      const food = (state.menuDraft.foods || []).find((f) => f && f.id === item.food_id);
      if (food) menu.foods.push(T.deepCopy(food));
    }
    // The menu goes back with the identity it was read with, so a change on disk meanwhile is refused.
    const saved = await P.callForText('save_menu', menu, target, false);
    if (!saved) return false;
    await P.refreshData();
    P.toast(P.tFormat('mealCopy.done', { menu: saved, meal: mealLabel(to) }, 'Copied into {meal} of “{menu}”'), 'success');
    return true;
  }

  async function acceptMealCopy() {
    const draft = state.menuDraft;
    const from = $('mealCopyModal').dataset.from;
    if (!draft || !from) return;
    const target = $('mealCopyMenu').value;
    const to = $('mealCopyMeal').value;
    const replace = $('mealCopyReplace').checked;
    const move = $('mealCopyMove').checked && target === '';
    const items = (Array.isArray(draft.meals[from]) ? draft.meals[from] : []).filter((i) => i);
    if (target === '' && to === from) {
      showError(P.t('mealCopy.sameMeal', 'Choose another meal than the one copied from'));
      return;
    }
    $('btnMealCopyOk').disabled = true;
    try {
      if (target === '') {
        placeItems(draft.meals, to, items, replace);
        if (move) draft.meals[from] = [];
      } else if (!(await copyIntoOtherMenu(target, to, items, replace))) {
        return;
      } else {
        lastTargetMenu = target;
      }
    } finally {
      $('btnMealCopyOk').disabled = false;
    }
    window.bootstrap.Modal.getOrCreateInstance($('mealCopyModal')).hide();
    P.hook('renderMenuEditor');
  }

  function wire() {
    $('btnDuplicateMenu').addEventListener('click', () => duplicateAndOpen(state.selectedMenuName));
    $('btnDuplicateMenuEditor').addEventListener('click', duplicateFromEditor);
    $('btnCopyMeal').addEventListener('click', openMealCopy);
    $('btnMealCopyOk').addEventListener('click', acceptMealCopy);
    $('mealCopyMenu').addEventListener('change', () => {
      syncMealChoice();
      syncMoveChoice();
    });
    $('mealCopyMeal').addEventListener('change', () => {
      mealChosen = true;
    });
    $('mealCopyMove').addEventListener('change', syncMoveChoice);
    $('mealCopyModal').addEventListener('shown.bs.modal', () => $('mealCopyMenu').focus());
    // Back in the editor, the keyboard returns to the meal's tab.
    $('mealCopyModal').addEventListener('hidden.bs.modal', () => {
      const tab = $('mealTabs').querySelector('.nav-link.active');
      if (tab && P.modalShown('menuModal')) tab.focus();
    });
  }

  window.CorvaneMenuCopy = { wire, duplicateMenu, duplicateAndOpen, openMealCopy };
})();
