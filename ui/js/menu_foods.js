// The menu editor's left column: the filtered food list that foods are dragged (or sent with
// Enter) from, the nutrition hint shown when the pointer rests on a food, and the split bar that
// sizes the column and remembers its width between runs.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const P = window.CorvanePage;
  const state = P.state;
  const esc = T.escapeHtml;
  const $ = (id) => document.getElementById(id);

  const WIDTH_KEY = 'CorvaneMealPlanner.menuEditorFoodsWidthPx';
  const MENU_FOOD_HINT_DELAY_MS = 1000;
  const KEY_STEP_PX = 24;
  const HINT_MARGIN_PX = 10;

  // The foods listed now, and the one the keyboard highlights (by id, so it survives filtering).
  let listed = [];
  let highlightedId = '';
  let rows = null;
  // The pending or shown nutrition hint: its timer and the food it belongs to.
  let hintTimer = null;
  let hintFoodId = '';

  // --- The list ---------------------------------------------------------------------------------

  function renderMenuFoodList() {
    hideMenuFoodNutritionHint();
    if (window.CorvaneFirstScreen.showLoading($('menuFoodList'), 4)) return;
    const field = $('menuFoodFilter');
    state.menuFoodFilter = field.value;
    const found = window.CorvaneListFind.listEditorFoods(state.menuFoodFilter);
    listed = found.foods;
    window.CorvaneListFind.showHiddenHint($('menuFoodHiddenHint'), found.hidden);
    const body = $('menuFoodList');
    if (!listed.length) {
      const query = state.menuFoodFilter.trim();
      const message = query
        ? P.tFormat('menu.foodFilter.noMatch', { query }, 'No foods matching "{query}"')
        : P.t('menu.foodFilter.noFoods', 'No foods to show.');
      body.innerHTML = '<tr class="menu-food-empty"><td colspan="4">' + esc(message) + '</td></tr>';
      return;
    }
    if (!rows) rows = P.createRowWindow(body, $('menuEditorFoodListWrap'), 4);
    const query = state.menuFoodFilter.trim();
    rows.draw(listed.length, (i) => {
      const food = listed[i];
      const on = food.id === highlightedId;
      return '<tr draggable="true" data-index="' + i + '" aria-selected="' + on + '"' + (on ? ' class="selected"' : '') + '>' +
        '<td class="name" dir="auto">' + esc(P.foodDisplayName(food)) + window.CorvaneListFind.nameNoteHtml(found.notes.get(food)) + '</td>' +
        '<td dir="auto">' + esc(food.brand || '') + '</td>' +
        '<td class="nations">' + esc(P.formatNationCodes(food.nation_codes)) + '</td>' +
        '<td class="num">' + T.fmtNum(food.kcal, 1) + '</td></tr>';
    }, query ? window.CorvaneListFind.SEARCH_WINDOW_ROWS : 0);
  }

  function highlightedIndex() {
    return listed.findIndex((f) => f.id === highlightedId);
  }

  function highlight(index) {
    const food = listed[index];
    if (!food) return;
    highlightedId = food.id;
    P.markSelectedRow($('menuFoodList'), index);
  }

  function focusMenuFoodFilter(selectAll) {
    const field = $('menuFoodFilter');
    field.focus({ preventScroll: true });
    if (selectAll) field.select();
    else field.setSelectionRange(field.value.length, field.value.length);
  }

  // The food that Enter sends to the shown meal: the highlighted one, else the first listed.
  function addHighlightedFood() {
    const index = highlightedIndex();
    const food = listed[index >= 0 ? index : 0];
    if (!food) return;
    highlightedId = food.id;
    P.hook('addFoodToActiveMeal', food.id);
  }

  // --- Nutrition hint ---------------------------------------------------------------------------

  function hideMenuFoodNutritionHint() {
    if (hintTimer) clearTimeout(hintTimer);
    hintTimer = null;
    hintFoodId = '';
    const hint = $('menuFoodNutritionHint');
    if (hint) hint.hidden = true;
  }

  function hintHtml(food) {
    const parts = [];
    if (food.brand) parts.push(esc(food.brand));
    parts.push(esc(P.t('menu.foodNutritionHint.per100g', 'per 100 g')));
    if (typeof food.default_quantity === 'number' && food.default_quantity !== 0) {
      parts.push(esc(P.tFormat('menu.foodNutritionHint.defaultQty', { qty: food.default_quantity }, 'Default qty: {qty} g')));
    }
    const rows = [
      ['food.field.kcal', 'Kcal', 'kcal', ''],
      ['food.field.proteins', 'Proteins', 'proteins', ' g'],
      ['food.field.totalCarbs', 'Total carbohydrates', 'total_carbs', ' g'],
      ['food.field.sugars', 'Sugars', 'sugars', ' g'],
      ['food.field.totalFat', 'Total fat', 'total_fat', ' g'],
      ['food.field.saturatedFat', 'Saturated fat', 'saturated_fat', ' g'],
      ['food.field.fibers', 'Fiber', 'fibers', ' g'],
      ['food.field.salt', 'Salt', 'salt', ' g'],
    ];
    let html = '<div class="menu-food-hint-title" dir="auto">' + esc(P.foodDisplayName(food)) + '</div>';
    html += '<div class="menu-food-hint-sub">' + parts.join(' · ') + '</div><dl class="menu-food-hint-values">';
    for (const [id, fallback, key, unit] of rows) {
      html += '<dt>' + esc(P.t(id, fallback)) + '</dt><dd>' + esc(window.CorvaneNumbers.isolate(T.fmtNum(typeof food[key] === 'number' ? food[key] : 0, 1) + unit)) + '</dd>';
    }
    html += '</dl>';
    const notes = String(food.notes || '').trim();
    if (notes) {
      html += '<div class="menu-food-hint-notes"><div class="menu-food-hint-notes-label">' + esc(P.t('food.field.notes', 'Notes')) +
        '</div><div dir="auto">' + esc(notes) + '</div></div>';
    }
    return html;
  }

  function showHint(food, row) {
    const hint = $('menuFoodNutritionHint');
    hint.innerHTML = hintHtml(food);
    hint.style.left = '0px';
    hint.style.top = '0px';
    hint.hidden = false;
    const place = T.placeHint(
      row.getBoundingClientRect(),
      { width: hint.offsetWidth, height: hint.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight },
      HINT_MARGIN_PX,
    );
    hint.style.left = place.left + 'px';
    hint.style.top = place.top + 'px';
  }

  function onRowEnter(row) {
    const food = listed[Number(row.dataset.index)];
    if (!food || food.id === hintFoodId) return;
    hideMenuFoodNutritionHint();
    hintFoodId = food.id;
    hintTimer = setTimeout(() => {
      hintTimer = null;
      if (hintFoodId === food.id && row.isConnected) showHint(food, row);
    }, MENU_FOOD_HINT_DELAY_MS);
  }

  // --- Split bar --------------------------------------------------------------------------------

  function layout() {
    return $('menuEditorLayout');
  }

  function setFoodsWidth(px) {
    layout().style.setProperty('--menu-foods-width', px + 'px');
  }

  function storeWidth(px) {
    try {
      window.localStorage.setItem(WIDTH_KEY, String(Math.round(px)));
    } catch (e) {
      // A full or unavailable store: the width is simply not remembered.
    }
  }

  function storedWidth() {
    try {
      const value = Number(window.localStorage.getItem(WIDTH_KEY));
      return Number.isFinite(value) && value > 0 ? value : null;
    } catch (e) {
      return null;
    }
  }

  function applyMenuEditorFoodsWidth() {
    const stored = storedWidth();
    if (stored === null) {
      layout().style.removeProperty('--menu-foods-width');
      return;
    }
    const width = layout().getBoundingClientRect().width || 900;
    setFoodsWidth(T.clampMenuEditorFoodsWidth(stored, width));
  }

  function currentWidth() {
    const value = parseFloat(layout().style.getPropertyValue('--menu-foods-width'));
    if (Number.isFinite(value)) return value;
    const column = layout().querySelector('.menu-food-column');
    const rendered = column ? column.getBoundingClientRect().width : 0;
    return rendered || layout().getBoundingClientRect().width * 0.34;
  }

  function wireMenuEditorSplitbar() {
    const bar = $('menuEditorSplitbar');
    let dragging = false;
    const widthAt = (e) => {
      const box = layout().getBoundingClientRect();
      // The food list stands at the start side: the left, or the right in a right-to-left page.
      const fromStart = isRtl() ? box.right - e.clientX : e.clientX - box.left;
      return T.clampMenuEditorFoodsWidth(fromStart, box.width);
    };
    bar.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      dragging = true;
      layout().classList.add('is-resizing');
      bar.setPointerCapture(e.pointerId);
    });
    bar.addEventListener('pointermove', (e) => {
      if (dragging) setFoodsWidth(widthAt(e));
    });
    const end = (e) => {
      if (!dragging) return;
      dragging = false;
      layout().classList.remove('is-resizing');
      const px = widthAt(e);
      setFoodsWidth(px);
      storeWidth(px);
    };
    bar.addEventListener('pointerup', end);
    bar.addEventListener('pointercancel', end);
    bar.addEventListener('keydown', (e) => {
      if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
      e.preventDefault();
      const px = T.clampMenuEditorFoodsWidth(
        currentWidth() + ((e.key === 'ArrowRight') !== isRtl() ? KEY_STEP_PX : -KEY_STEP_PX),
        layout().getBoundingClientRect().width,
      );
      setFoodsWidth(px);
      storeWidth(px);
    });
  }

  function isRtl() {
    return document.documentElement.dir === 'rtl';
  }

  // --- Wiring -----------------------------------------------------------------------------------

  function wire() {
    const filter = $('menuFoodFilter');
    const body = $('menuFoodList');
    filter.addEventListener('input', renderMenuFoodList);
    filter.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowDown' && listed.length) {
        e.preventDefault();
        body.focus();
        rows.reveal(Math.max(0, highlightedIndex()));
        highlight(Math.max(0, highlightedIndex()));
      } else if (e.key === 'Enter') {
        e.preventDefault();
        addHighlightedFood();
      }
    });
    P.wireTableKeys(body, $('menuEditorFoodListWrap'), {
      count: () => listed.length,
      current: highlightedIndex,
      select: highlight,
      reveal: (i) => rows.reveal(i),
      activate: addHighlightedFood,
    });
    body.addEventListener('click', (e) => {
      const row = e.target.closest('tr[data-index]');
      if (row) highlight(Number(row.dataset.index));
    });
    body.addEventListener('dblclick', (e) => {
      const row = e.target.closest('tr[data-index]');
      if (!row) return;
      highlight(Number(row.dataset.index));
      addHighlightedFood();
    });
    body.addEventListener('mouseover', (e) => {
      const row = e.target.closest('tr[data-index]');
      if (row) onRowEnter(row);
    });
    body.addEventListener('mouseleave', hideMenuFoodNutritionHint);
    $('menuEditorFoodListWrap').addEventListener('scroll', hideMenuFoodNutritionHint);
    body.addEventListener('dragstart', (e) => {
      const row = e.target.closest('tr[data-index]');
      const food = row ? listed[Number(row.dataset.index)] : null;
      hideMenuFoodNutritionHint();
      if (!food) return;
      row.classList.add('is-dragging');
      e.dataTransfer.setData('text/plain', food.id);
      e.dataTransfer.effectAllowed = 'copy';
    });
    body.addEventListener('dragend', (e) => {
      const row = e.target.closest('tr[data-index]');
      if (row) row.classList.remove('is-dragging');
    });
    wireMenuEditorSplitbar();
  }

  P.hooks.renderMenuFoodList = renderMenuFoodList;

  window.CorvaneMenuFoods = {
    WIDTH_KEY,
    wire,
    renderMenuFoodList,
    focusMenuFoodFilter,
    applyMenuEditorFoodsWidth,
    hideMenuFoodNutritionHint,
    wireMenuEditorSplitbar,
  };
})();
