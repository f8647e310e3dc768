// The search boxes and sortable headers of the foods and menus views, and the order of the menu
// editor's food list: which rows a list shows and in what order. The foods and menus scripts ask
// here for their rows; the rules live in find.js and sort.js.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const Find = window.CorvaneFind;
  const Sort = window.CorvaneSort;
  const P = window.CorvanePage;
  const state = P.state;
  const esc = T.escapeHtml;
  const $ = (id) => document.getElementById(id);

  // The sortable columns of each view: [key, type, value(item)], in the order of the headers.
  const FOOD_NUMBERS = ['kcal', 'total_fat', 'saturated_fat', 'proteins', 'total_carbs', 'sugars', 'fibers', 'salt'];
  const FOOD_FLAGS = ['validated', 'vegan', 'vegetarian', 'vegetarian_fish'];
  const FOOD_COLUMNS = [
    ['name', 'text', (e) => e.shown],
    ['brand', 'text', (e) => e.food.brand],
    ['nations', 'text', (e) => P.formatNationCodes(e.food.nation_codes).replace(/^—$/, '')],
    // By the table's name, then by the food's code in it.
    ['source', 'text', (e) => (e.food.source ? e.food.source + ' ' + (e.food.source_code || '') : '')],
    ...FOOD_NUMBERS.map((k) => [k, 'number', (e) => e.food[k]]),
    ['default_quantity', 'number', (e) => (typeof e.food.default_quantity === 'number' ? e.food.default_quantity : 100)],
    ...FOOD_FLAGS.map((k) => [k, 'number', (e) => (e.food[k] === true ? 1 : 0)]),
  ];
  const MENU_TOTALS = ['kcal', 'fats', 'sat_fat', 'proteins', 'carbs', 'sugars', 'fibers', 'salt'];
  const MENU_COLUMNS = [
    ['name', 'text', (m) => m.name],
    ['date', 'date', (m) => m.date],
    ...MENU_TOTALS.map((k) => [k, 'number', (m) => (m.totals || {})[k]]),
    // The split sorts by the protein share; a day with no energy has no split and goes last.
    ['split', 'number', (m) => {
      const split = window.CorvaneNutrition.energySplit(m.totals);
      return split ? split.proteins : null;
    }],
    ['of_target', 'number', (m) => window.CorvaneNutrition.energyOfTarget((m.totals || {}).kcal, state.targets)],
  ];
  const DEFAULT_ORDER = { column: 'name', direction: 'asc' };

  // The locale the lists are shown and ordered in: the page's string table's.
  function locale() {
    return window.CorvaneI18n ? window.CorvaneI18n.locale() : P.resolveDisplayLocale();
  }

  function columnKeys(columns) {
    return columns.map((c) => c[0]);
  }

  function orderedBy(items, columns, choice) {
    const column = columns.find((c) => c[0] === choice.column) || columns[0];
    const nameColumn = columns[0];
    return Sort.sortItems(items, column[2], column[1], choice.direction, locale(), (x) => nameColumn[2](x));
  }

  // --- Foods ------------------------------------------------------------------------------------

  // Every food with its shown name in the chosen order, made again only when the catalogue, the
  // language or the order changed (a keystroke only filters it).
  let foodOrder = { key: '', foods: null, entries: [] };
  // Foods of other nations shown for the current search after the user asked for them.
  let showHiddenForSearch = false;

  function foodChoice() {
    return Sort.choiceFor('foods', columnKeys(FOOD_COLUMNS), DEFAULT_ORDER);
  }

  // The shown names in order (Sort.textOrder): collated once per language; after a refresh by
  // changes only the new and changed foods are placed, since the others keep their objects. The
  // name order is read from it and every other order breaks its ties with a food's place in it, so
  // a header click (or a search of the menu editor) compares numbers instead of collating again.
  let names = null;
  let nameRanks = { foods: null, locale: '', rank: new Map() };

  function nameRank() {
    const loc = locale();
    if (nameRanks.foods !== state.foods || nameRanks.locale !== loc) {
      names = Sort.textOrder(state.foods, P.foodDisplayName, loc, names);
      const order = names.order;
      // Foods without a shown name come last and have no place in the name order.
      let named = order.length;
      while (named > 0 && !P.foodDisplayName(order[named - 1]).trim()) named--;
      const rank = new Map();
      for (let i = 0; i < order.length; i++) rank.set(order[i], i < named ? i : null);
      nameRanks = { foods: state.foods, locale: loc, rank, named };
    }
    return nameRanks.rank;
  }

  // Food entries ({ food, shown, ... }, one per food of state.foods and in its order) in the order
  // `choice` asks for.
  function orderedFoods(entries, choice) {
    const rank = nameRank();
    if (choice.column === 'name') {
      const byName = names.order.map((food) => entries[names.at.get(food)]);
      if (choice.direction !== 'desc') return byName;
      return byName.slice(0, nameRanks.named).reverse().concat(byName.slice(nameRanks.named));
    }
    const column = FOOD_COLUMNS.find((c) => c[0] === choice.column) || FOOD_COLUMNS[0];
    return Sort.sortItems(entries, column[2], column[1], choice.direction, locale(), (e) => rank.get(e.food));
  }

  function sortedFoods() {
    const choice = foodChoice();
    const key = locale() + '|' + choice.column + '|' + choice.direction + '|' + state.workingNationCodes.join(',');
    if (foodOrder.key === key && foodOrder.foods !== state.foods && patchFoodOrder(choice)) foodOrder.foods = state.foods;
    if (foodOrder.foods !== state.foods || foodOrder.key !== key) {
      const entries = state.foods.map((food) => ({ food, shown: P.foodDisplayName(food), visible: P.foodVisibleForWorkingNations(food) }));
      foodOrder = { key, foods: state.foods, entries: orderedFoods(entries, choice), entryOf: null, visible: null };
      prepareForSearch(foodOrder.entries, () => foodOrder.entries);
    }
    return foodOrder.entries;
  }

  // A refresh by changes that replaced a few foods where they stand, with the same shown name,
  // nations and value in the sorted column, keeps the order: their entries take the new foods.
  // False, having changed nothing, when the order must be made again.
  const PATCH_MOST = 64;

  function patchFoodOrder(choice) {
    const before = foodOrder.foods;
    const now = state.foods;
    if (!before || before.length !== now.length) return false;
    const moved = [];
    for (let i = 0; i < now.length; i++) {
      if (now[i] === before[i]) continue;
      if (now[i].id !== before[i].id || moved.length === PATCH_MOST) return false;
      moved.push(i);
    }
    if (!foodOrder.entryOf) foodOrder.entryOf = new Map(foodOrder.entries.map((e) => [e.food, e]));
    const column = FOOD_COLUMNS.find((c) => c[0] === choice.column) || FOOD_COLUMNS[0];
    const patched = [];
    for (const i of moved) {
      const entry = foodOrder.entryOf.get(before[i]);
      const next = { food: now[i], shown: P.foodDisplayName(now[i]), visible: P.foodVisibleForWorkingNations(now[i]) };
      if (!entry || next.shown !== entry.shown || next.visible !== entry.visible) return false;
      if (!Object.is(column[2](next), column[2](entry))) return false;
      patched.push([entry, next.food, before[i]]);
    }
    for (const [entry, food, was] of patched) {
      entry.food = food;
      foodOrder.entryOf.delete(was);
      foodOrder.entryOf.set(food, entry);
    }
    // A new array, so that what was remembered of the old foods (the visible list, earlier
    // searches) is made again.
    foodOrder.entries = foodOrder.entries.slice();
    foodOrder.visible = null;
    return true;
  }

  // Folds the names of `entries` for the search in small steps while the page is idle, so that the
  // first keystroke finds them ready; stops when `current()` is another list.
  const PREPARE_STEP = 500;

  function prepareForSearch(entries, current) {
    const options = { nameCodes: T.NAME_CODES, locale: locale() };
    let i = 0;
    const step = () => {
      if (current() !== entries) return;
      const end = Math.min(entries.length, i + PREPARE_STEP);
      for (; i < end; i++) Find.matchFood(entries[i].food, entries[i].shown, '\u0002', options);
      if (i < entries.length) setTimeout(step, 0);
    };
    setTimeout(step, 0);
  }

  // Each list remembers its last searches (see Find.rememberedSearch): a longer query searches only
  // what the shorter one found.
  const searchFoodsView = Find.rememberedSearch();
  const searchEditorFoods = Find.rememberedSearch();

  function foodMatcher(query, withBrand, withId) {
    const options = { nameCodes: T.NAME_CODES, locale: locale(), brand: withBrand !== false, id: !!withId };
    return (e) => Find.matchFood(e.food, e.shown, query, options);
  }

  // The foods of the foods view: { foods, notes (food -> the other-language name that matched),
  // hidden (matching foods of other nations not listed) }. `foods` is not to be changed.
  function listFoods() {
    const field = $('foodsSearch');
    const query = Find.fold(field ? field.value.trim() : '', locale());
    if (!query) showHiddenForSearch = false;
    const entries = sortedFoods();
    const notes = new Map();
    if (!query) {
      // Kept with the order until it changes: the same array for every redraw without a search.
      if (!foodOrder.visible) foodOrder.visible = entries.filter((e) => e.visible).map((e) => e.food);
      return { foods: foodOrder.visible, notes, hidden: 0, query };
    }
    const hits = searchFoodsView(entries, query, locale(), foodMatcher);
    const foods = [];
    let hidden = 0;
    for (const hit of hits) {
      if (!hit.item.visible && !showHiddenForSearch) {
        hidden++;
        continue;
      }
      foods.push(hit.item.food);
      if (hit.match.code) notes.set(hit.item.food, hit.match);
    }
    return { foods, notes, hidden, query };
  }

  // The small text beside a food's name that says which other-language name matched the search.
  function nameNoteHtml(match) {
    if (!match) return '';
    let language = match.code;
    try {
      language = new Intl.DisplayNames([locale()], { type: 'language' }).of(match.code === 'sp' ? 'es' : match.code) || match.code;
    } catch (e) {
      // The code itself names the language.
    }
    return ' <small class="name-note" dir="auto" title="' + esc(language) + '">' + esc(match.name) + '</small>';
  }

  // Shows or hides the line under the search that says how many foods the working nations hide.
  function showHiddenHint(hint, hidden) {
    if (!hint) return;
    if (!hidden) {
      hint.hidden = true;
      return;
    }
    const text = hidden === 1
      ? P.t('find.hiddenOne', '1 food of another nation matches')
      : P.tFormat('find.hiddenMany', { count: hidden }, '{count} foods of other nations match');
    hint.querySelector('.find-hint-text').textContent = text + ' — ';
    hint.hidden = false;
  }

  function emptyFoodsRow(columns, query) {
    const message = P.tFormat('menu.foodFilter.noMatch', { query: $('foodsSearch').value.trim() }, 'No foods matching "{query}"');
    return query ? '<tr class="list-empty"><td colspan="' + columns + '">' + esc(message) + '</td></tr>' : '';
  }

  // --- Menus ------------------------------------------------------------------------------------

  let menuOrder = { key: '', menus: null, list: [] };

  function listMenus() {
    const choice = Sort.choiceFor('menus', columnKeys(MENU_COLUMNS), DEFAULT_ORDER);
    let key = locale() + '|' + choice.column + '|' + choice.direction;
    if (choice.column === 'of_target') key += '|' + JSON.stringify(state.targets || null);
    if (menuOrder.menus !== state.menus || menuOrder.key !== key) {
      menuOrder = { key, menus: state.menus, list: orderedBy(state.menus, MENU_COLUMNS, choice) };
    }
    const field = $('menusSearch');
    const query = Find.fold(field ? field.value.trim() : '', locale());
    if (!query) return menuOrder.list;
    const loc = locale();
    return Find.search(menuOrder.list, (m) => Find.matchMenu(m, query, m.date ? P.formatLongDate(m.date) : '', loc)).map((h) => h.item);
  }

  function emptyMenusRow(columns) {
    const query = $('menusSearch').value.trim();
    if (!query) return '';
    const message = P.tFormat('find.noMenus', { query }, 'No menus matching "{query}"');
    return '<tr class="list-empty"><td colspan="' + columns + '">' + esc(message) + '</td></tr>';
  }

  // --- The menu editor's food list ---------------------------------------------------------------

  let editorShowHidden = false;

  // The foods of the menu editor's list for its filter text, ranked as the foods view ranks them
  // (shown name first, at its start before inside), in the order of the shown names otherwise.
  function listEditorFoods(filter) {
    const query = Find.fold(String(filter || '').trim(), locale());
    if (!query) editorShowHidden = false;
    const choice = DEFAULT_ORDER;
    const key = locale() + '|editor';
    if (editorOrder.foods !== state.foods || editorOrder.key !== key) {
      const entries = state.foods.map((food) => ({ food, shown: P.foodDisplayName(food) }));
      editorOrder = { key, foods: state.foods, entries: orderedFoods(entries, choice) };
      prepareForSearch(editorOrder.entries, () => editorOrder.entries);
    }
    // The editor's filter searches names and then ids ("4002"), not brands.
    const hits = query ? searchEditorFoods(editorOrder.entries, query, locale(), (q) => foodMatcher(q, false, true)) : editorOrder.entries.map((e) => ({ item: e, match: null }));
    const foods = [];
    const notes = new Map();
    let hidden = 0;
    for (const hit of hits) {
      const food = hit.item.food;
      if (!P.foodVisibleForWorkingNations(food) && !(query && editorShowHidden)) {
        if (query) hidden++;
        continue;
      }
      foods.push(food);
      if (hit.match && hit.match.code) notes.set(food, hit.match);
    }
    return { foods, notes, hidden };
  }
  let editorOrder = { key: '', foods: null, entries: [] };

  // --- Wiring -----------------------------------------------------------------------------------

  function wireSearch(field, render, table) {
    field.addEventListener('input', render);
    field.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && field.value) {
        e.preventDefault();
        e.stopPropagation();
        field.value = '';
        render();
      } else if ((e.key === 'ArrowDown' || e.key === 'Enter') && table.tBodies[0].querySelector('tr[data-index]')) {
        // Into the results, on the first one, as from the menu editor's filter.
        e.preventDefault();
        const body = table.tBodies[0];
        body.focus();
        body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Home', bubbles: true }));
      }
    });
  }

  function wireHint(hint, onShow) {
    if (!hint) return;
    hint.querySelector('button').addEventListener('click', onShow);
  }

  function wire() {
    const render = (name) => () => P.hook(name);
    wireSearch($('foodsSearch'), render('renderFoodsTable'), $('foodsTable'));
    wireSearch($('menusSearch'), render('renderMenusTable'), $('menusTable'));
    Sort.wireHeader($('foodsTable').tHead.rows[0], 'foods', columnKeys(FOOD_COLUMNS), DEFAULT_ORDER, render('renderFoodsTable'));
    Sort.wireHeader($('menusTable').tHead.rows[0], 'menus', columnKeys(MENU_COLUMNS), DEFAULT_ORDER, render('renderMenusTable'));
    wireHint($('foodsHiddenHint'), () => {
      showHiddenForSearch = true;
      P.hook('renderFoodsTable');
      $('foodsSearch').focus();
    });
    wireHint($('menuFoodHiddenHint'), () => {
      editorShowHidden = true;
      window.CorvaneMenuFoods.renderMenuFoodList();
      $('menuFoodFilter').focus();
    });
  }

  window.CorvaneListFind = {
    // Search results longer than this draw only the rows in view, so each keystroke lays out a
    // screenful of rows, never hundreds.
    SEARCH_WINDOW_ROWS: 60,
    wire,
    listFoods,
    listMenus,
    listEditorFoods,
    nameNoteHtml,
    showHiddenHint,
    emptyFoodsRow,
    emptyMenusRow,
    showFoodsOrder: () => Sort.showChoice($('foodsTable').tHead.rows[0], foodChoice()),
    showMenusOrder: () => Sort.showChoice($('menusTable').tHead.rows[0], Sort.choiceFor('menus', columnKeys(MENU_COLUMNS), DEFAULT_ORDER)),
  };
})();
