// The home dashboard (tiles, recent menus, recent foods) and the recent lists behind it, which are
// saved to the settings file through the native side.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const Api = window.CorvaneApi;
  const P = window.CorvanePage;
  const state = P.state;
  const esc = T.escapeHtml;

  const RECENT_LIST_LIMIT = 8;
  // Touches made in one task are saved together, right after it: an edit is not done until its
  // settings write is.
  const SAVE_DELAY_MS = 0;
  const LEGACY_KEYS = {
    foods: 'CorvaneMealPlanner.recentFoodIds',
    menus: 'CorvaneMealPlanner.recentMenuNames',
    oldFoodNames: 'CorvaneMealPlanner.recentFoodNames',
  };

  // The recent lists, newest first, and the one timer that saves them.
  const recent = { foodIds: [], menuNames: [] };
  let saveTimer = null;

  function scheduleSave() {
    if (saveTimer) clearTimeout(saveTimer);
    saveTimer = setTimeout(persistRecentLists, SAVE_DELAY_MS);
  }

  async function persistRecentLists() {
    saveTimer = null;
    if (!Api.has('save_recent_lists')) return;
    try {
      const result = await Api.call('save_recent_lists', recent.foodIds.slice(), recent.menuNames.slice());
      if (T.isApiError(result)) console.error('persistRecentLists:', result);
    } catch (err) {
      console.error('persistRecentLists:', err);
    }
  }

  function touchRecentFood(id) {
    const next = T.touchRecentList(recent.foodIds, id);
    if (next === recent.foodIds) return;
    recent.foodIds = next;
    scheduleSave();
  }

  function touchRecentMenu(name) {
    const next = T.touchRecentList(recent.menuNames, name);
    if (next === recent.menuNames) return;
    recent.menuNames = next;
    scheduleSave();
  }

  function readLegacyList(key) {
    try {
      const raw = window.localStorage.getItem(key);
      return raw === null ? [] : T.parseStoredList(raw);
    } catch (e) {
      return [];
    }
  }

  // The lists from the settings file; lists that older versions left in local storage are used
  // (and moved into the settings file) only when the settings hold none.
  function applyRecentListsFromPrefs(prefs) {
    const p = prefs || {};
    const savedFoods = T.normalizeRecentList(p.recent_food_ids);
    const savedMenus = T.normalizeRecentList(p.recent_menu_names);
    const localFoods = readLegacyList(LEGACY_KEYS.foods);
    const localMenus = readLegacyList(LEGACY_KEYS.menus);
    recent.foodIds = savedFoods.length ? savedFoods : localFoods;
    recent.menuNames = savedMenus.length ? savedMenus : localMenus;
    // A list taken from local storage moves into the settings file.
    if ((!savedFoods.length && localFoods.length) || (!savedMenus.length && localMenus.length)) scheduleSave();
    try {
      window.localStorage.removeItem(LEGACY_KEYS.oldFoodNames);
    } catch (e) {
      // Local storage may be unavailable; nothing to clean then.
    }
  }

  function homeRecentMenus() {
    const out = [];
    // Before the lists arrive the summary holds the recent menus (first_screen.js).
    const menus = state.homeSummary ? state.homeSummary.menus : state.menus;
    for (const name of recent.menuNames) {
      const menu = menus.find((m) => String(m.name || '').trim() !== '' && m.name === name);
      if (menu) out.push(menu);
      if (out.length >= RECENT_LIST_LIMIT) break;
    }
    return out;
  }

  function homeRecentFoods() {
    const out = [];
    const foods = state.homeSummary ? state.homeSummary.foods : state.foods;
    for (const id of recent.foodIds) {
      const food = foods.find((f) => f.id === id);
      if (food && P.foodVisibleForWorkingNations(food)) out.push(food);
      if (out.length >= RECENT_LIST_LIMIT) break;
    }
    return out;
  }

  function languageLabel() {
    const option = state.displayLanguageOptions.find((o) => o && o.value === state.displayLanguage);
    if (option && option.label) return option.label;
    if (state.displayLanguage === 'auto') return P.t('language.auto', 'Automatic (system)');
    return String(state.displayLanguage).toUpperCase();
  }

  function renderStats(recentMenus) {
    let counts;
    if (state.homeSummary) {
      counts = window.CorvaneFirstScreen.homeFoodCounts();
    } else {
      const visible = state.foods.filter(P.foodVisibleForWorkingNations);
      counts = { count: visible.length, validated: visible.filter((f) => f.validated === true).length };
    }
    document.getElementById('homeFoodsMeta').textContent = P.tFormat(
      'home.foodsStat',
      counts,
      '{count} foods · {validated} validated',
    );
    let last = P.t('home.last.none', 'none');
    if (recentMenus.length) {
      const date = String(recentMenus[0].date || '');
      if (date === P.todayIsoDate()) last = P.t('home.last.today', 'today');
      else if (date) last = window.CorvaneNumbers.formatDate(date);
    }
    document.getElementById('homeMenusMeta').textContent = P.tFormat(
      'home.menusStat',
      { count: state.homeSummary ? state.homeSummary.menu_count : state.menus.length, last },
      '{count} menus · last: {last}',
    );
    const nations = state.workingNationCodes.length
      ? P.tFormat('home.nationsCount', { count: state.workingNationCodes.length }, '{count} nations')
      : P.t('home.nationsAll', 'All nations');
    document.getElementById('homeSetupMeta').textContent = P.tFormat(
      'home.setupStat',
      { language: languageLabel(), nations },
      '{language} · {nations}',
    );
  }

  function mealsAndItems(menu) {
    let meals = 0;
    let items = 0;
    const all = menu.meals && typeof menu.meals === 'object' ? menu.meals : {};
    for (const meal of P.mealTypes()) {
      const list = Array.isArray(all[meal.key]) ? all[meal.key].filter((i) => i) : [];
      if (list.length) {
        meals += 1;
        items += list.length;
      }
    }
    return { meals, items };
  }

  // A card of a dated menu links to the week planner's week of that date.
  function weekLinkable(menu) {
    return !!window.CorvaneWeek && /^\d{4}-\d{2}-\d{2}$/.test(String(menu.date || ''));
  }

  function menuCardHtml(menu, index, today) {
    const isToday = menu.date === today;
    const name = menu.name || P.t('menus.title', 'Menus');
    const counts = mealsAndItems(menu);
    return (
      '<div class="home-menu-card' + (isToday ? ' is-today' : '') + '" role="button" tabindex="0" data-index="' + index + '">' +
      '<div class="home-menu-card-head"><span class="home-menu-name" dir="auto">' + esc(name) + '</span>' +
      (isToday ? '<span class="badge home-today-badge">' + esc(P.t('home.todayBadge', 'Today')) + '</span>' : '') +
      '</div>' +
      (menu.date && !isToday ? '<div class="home-menu-date">' + esc(P.formatLongDate(menu.date)) + '</div>' : '') +
      '<div class="home-menu-totals">' + esc(window.CorvaneNumbers.isolateNumbers(T.formatCompactTotals(P.computeMenuTotals(menu), P.t))) + '</div>' +
      '<div class="home-menu-card-foot">' +
      '<span class="home-menu-counts">' + esc(P.tFormat('home.mealsItems', counts, '{meals} meals · {items} items')) + '</span>' +
      '<span class="home-menu-actions">' +
      (weekLinkable(menu)
        ? '<button type="button" class="btn btn-sm btn-outline-secondary" data-action="week">' +
          '<svg class="app-icon" aria-hidden="true"><use href="#iconMenu"/></svg> ' + esc(P.t('home.showWeek', 'Week')) + '</button>'
        : '') +
      '<button type="button" class="btn btn-sm btn-outline-secondary" data-action="export">' +
      '<svg class="app-icon" aria-hidden="true"><use href="#iconExport"/></svg> ' + esc(P.t('home.export', 'Export')) + '</button>' +
      '<button type="button" class="btn btn-sm btn-outline-secondary" data-action="copy">' +
      '<svg class="app-icon" aria-hidden="true"><use href="#iconCopy"/></svg> ' + esc(P.t('home.copy', 'Copy')) + '</button>' +
      '</span></div></div>'
    );
  }

  function menuRowHtml(menu, index) {
    const kcal = menu.totals && typeof menu.totals.kcal === 'number' ? menu.totals.kcal : 0;
    return (
      '<button type="button" class="home-menu-row" data-index="' + index + '">' +
      '<span class="home-menu-name" dir="auto">' + esc(menu.name) + '</span>' +
      '<span class="home-menu-row-meta">' + esc(window.CorvaneNumbers.formatDate(menu.date || '')) + ' · ' + esc(window.CorvaneNumbers.withUnit(kcal, 0, 'kcal')) + '</span>' +
      '</button>'
    );
  }

  let shownMenus = [];
  let shownFoods = [];

  function renderRecentMenus(list) {
    const host = document.getElementById('homeMenusList');
    shownMenus = list;
    if (!list.length) {
      host.innerHTML = '<div class="home-empty">' + esc(P.t('home.recentMenus.empty', 'No recent menus yet. Create a menu to see it here.')) + '</div>';
      return;
    }
    const today = P.todayIsoDate();
    host.innerHTML = list
      .map((menu, i) => (i === 0 || menu.date === today ? menuCardHtml(menu, i, today) : menuRowHtml(menu, i)))
      .join('');
  }

  function renderRecentFoods(list) {
    const host = document.getElementById('homeFoodsList');
    shownFoods = list;
    if (!list.length) {
      host.innerHTML = '<div class="home-empty">' + esc(P.t('home.recentFoods.empty', 'No recent foods yet.')) + '</div>';
      return;
    }
    host.innerHTML = list
      .map(
        (food, i) =>
          '<button type="button" class="home-food-row" data-index="' + i + '">' +
          '<span class="home-food-dot" aria-hidden="true"></span>' +
          '<span class="home-food-name" dir="auto">' + esc(P.foodDisplayName(food)) + '</span>' +
          '<span class="home-food-kcal">' + esc(window.CorvaneNumbers.withUnit(food.kcal, 0, 'kcal')) + '</span>' +
          '</button>',
      )
      .join('');
  }

  // Draws the home view when it is shown; showing it draws it again, so a hidden view is not
  // redrawn (at 10,000 foods its counts walk the whole catalogue) after every edit elsewhere.
  function renderHomeDashboard() {
    if (document.getElementById('homeView').hidden) return;
    const menus = homeRecentMenus();
    renderStats(menus);
    document.getElementById('homeMenusSubtitle').textContent = P.formatLongDate(P.todayIsoDate());
    renderRecentMenus(menus);
    renderRecentFoods(homeRecentFoods());
  }

  function openHomeMenu(name) {
    if (!name) return;
    state.selectedMenuName = name;
    touchRecentMenu(name);
    P.showWorkspaceView('menus');
    P.hook('renderMenusTable');
    P.hook('openMenuEditor', false);
  }

  function openHomeFood(food) {
    state.selectedFoodId = food.id;
    touchRecentFood(food.id);
    P.showWorkspaceView('foods');
    P.hook('renderFoodsTable');
    P.hook('openFoodEditor', false);
  }

  function onMenusListActivate(target) {
    const holder = target.closest('[data-index]');
    if (!holder) return;
    const menu = shownMenus[Number(holder.dataset.index)];
    if (!menu) return;
    const action = target.closest('[data-action]');
    if (action && action.dataset.action === 'week') {
      window.CorvaneWeek.showWeekOf(menu.date);
    } else if (action && action.dataset.action === 'export') {
      P.exportMenu(menu.name);
    } else if (action && action.dataset.action === 'copy') {
      P.copyAndToast(P.formatMenuTextFromDraft(menu), 'toast.menuCopied', 'Menu copied');
    } else {
      openHomeMenu(menu.name);
    }
  }

  function wire() {
    document.getElementById('homeTileFoods').addEventListener('click', () => P.showWorkspaceView('foods'));
    document.getElementById('homeBtnViewAllFoods').addEventListener('click', () => P.showWorkspaceView('foods'));
    document.getElementById('homeTileMenus').addEventListener('click', () => P.showWorkspaceView('menus'));
    document.getElementById('homeTileSetup').addEventListener('click', () => P.hook('openSettings'));
    document.getElementById('homeBtnNewFood').addEventListener('click', () => {
      P.showWorkspaceView('foods');
      P.hook('openFoodEditor', true);
    });
    document.getElementById('homeBtnNewMenu').addEventListener('click', () => {
      P.showWorkspaceView('menus');
      P.hook('openMenuEditor', true);
    });
    const menus = document.getElementById('homeMenusList');
    menus.addEventListener('click', (e) => onMenusListActivate(e.target));
    menus.addEventListener('keydown', (e) => {
      // Enter or Space on a card itself opens it; its buttons answer keys on their own.
      if ((e.key === 'Enter' || e.key === ' ') && e.target.classList.contains('home-menu-card')) {
        e.preventDefault();
        onMenusListActivate(e.target);
      }
    });
    document.getElementById('homeFoodsList').addEventListener('click', (e) => {
      const row = e.target.closest('[data-index]');
      const food = row ? shownFoods[Number(row.dataset.index)] : null;
      if (food) openHomeFood(food);
    });
  }

  P.hooks.renderHomeDashboard = renderHomeDashboard;

  window.CorvaneHome = {
    RECENT_LIST_LIMIT,
    wire,
    renderHomeDashboard,
    applyRecentListsFromPrefs,
    touchRecentFood,
    touchRecentMenu,
    openHomeMenu,
    recentLists: () => ({ foodIds: recent.foodIds.slice(), menuNames: recent.menuNames.slice() }),
  };
})();
