// The week planner: seven day columns of the menus dated in a chosen week (the first day from the
// interface language), each with its energy and split; moving (drag, or Alt+Left/Right) and copying
// (Ctrl+drag, or Alt+Shift+Left/Right) a menu to another day; the menus without a date; and the
// week's daily averages and totals against the daily targets.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const N = window.CorvaneNutrition;
  const Api = window.CorvaneApi;
  const P = window.CorvanePage;
  const state = P.state;
  const esc = T.escapeHtml;
  const $ = (id) => document.getElementById(id);

  const DRAG_TYPE = 'application/x-corvane-menu';
  // The page's totals (text.js computeMenuTotals), computed from each menu's own food values.
  const TOTAL_KEYS = ['kcal', 'proteins', 'carbs', 'fats', 'satFat', 'sugars', 'fibers', 'salt'];

  // --- Dates (local calendar days, taken at noon so no clock change moves them) -----------------

  const ISO = /^(\d{4})-(\d{2})-(\d{2})$/;

  // The Date of a real calendar date "YYYY-MM-DD", else null. The year is set on its own: the Date
  // constructor would read years 0 to 99 as 1900 to 1999.
  function parseIso(iso) {
    const m = ISO.exec(String(iso || '').trim());
    if (!m) return null;
    const d = new Date(2000, 0, 1, 12);
    d.setFullYear(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    return d.getMonth() === Number(m[2]) - 1 && d.getDate() === Number(m[3]) ? d : null;
  }

  // The years a menu may be dated in (the native save refuses others). A stored date outside them
  // is listed under "No date", and no week is shown for it.
  const FIRST_YEAR = 1900;
  const LAST_YEAR = 2999;

  // The Date of a menu date the planner places in a week, else null.
  function plannedDay(iso) {
    const d = parseIso(iso);
    return d && d.getFullYear() >= FIRST_YEAR && d.getFullYear() <= LAST_YEAR ? d : null;
  }

  function isoOf(d) {
    return String(d.getFullYear()).padStart(4, '0') + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' +
      String(d.getDate()).padStart(2, '0');
  }

  function addDays(iso, n) {
    const d = parseIso(iso);
    d.setDate(d.getDate() + n);
    return isoOf(d);
  }

  // Where the Intl data has no week information: the first day by language (1 Monday .. 7 Sunday),
  // as the languages' main regions count weeks.
  const FIRST_DAY_BY_LANGUAGE = { en: 7, pt: 7, hi: 7, ar: 6, zh: 1, de: 1, fr: 1, it: 1, es: 1, ru: 1 };

  // The first day of the week in the interface language, 1 (Monday) to 7 (Sunday).
  function firstDayOfWeek() {
    const locale = P.displayLocale() || 'en';
    try {
      const loc = new Intl.Locale(locale).maximize();
      const info = typeof loc.getWeekInfo === 'function' ? loc.getWeekInfo() : loc.weekInfo;
      if (info && info.firstDay >= 1 && info.firstDay <= 7) return info.firstDay;
    } catch (e) {
      // an unknown tag: the table below
    }
    return FIRST_DAY_BY_LANGUAGE[String(locale).slice(0, 2).toLowerCase()] || 1;
  }

  // The first day of the week holding `iso`.
  function weekStartOf(iso) {
    const d = plannedDay(iso) || parseIso(P.todayIsoDate());
    const weekday = d.getDay() === 0 ? 7 : d.getDay();
    return addDays(isoOf(d), -((weekday - firstDayOfWeek() + 7) % 7));
  }

  function todayIso() {
    return P.todayIsoDate();
  }

  // --- Model ------------------------------------------------------------------------------------

  let weekStart = '';
  let focusName = ''; // the card that keeps the keyboard over a re-render

  function weekDays() {
    return Array.from({ length: 7 }, (_, i) => addDays(weekStart, i));
  }

  function menuTotals(menu) {
    return P.computeMenuTotals(menu);
  }

  function sumTotals(menus) {
    const sum = Object.fromEntries(TOTAL_KEYS.map((k) => [k, 0]));
    for (const m of menus) {
      const t = menuTotals(m);
      for (const k of TOTAL_KEYS) sum[k] += Number.isFinite(Number(t[k])) ? Number(t[k]) : 0;
    }
    return sum;
  }

  function byName(a, b) {
    return String(a.name).localeCompare(String(b.name), P.displayLocale(), { numeric: true });
  }

  // The menus of each day of the shown week, and those without a usable date (never dropped).
  function plan() {
    const days = new Map(weekDays().map((d) => [d, []]));
    const undated = [];
    for (const menu of state.menus) {
      const date = String(menu.date || '').trim();
      if (!plannedDay(date)) undated.push(menu);
      else if (days.has(date)) days.get(date).push(menu);
    }
    for (const list of days.values()) list.sort(byName);
    undated.sort(byName);
    return { days, undated };
  }

  // --- Rendering --------------------------------------------------------------------------------

  function fmt(value, digits) {
    return N.formatNumber(value, P.displayLocale(), digits);
  }

  function splitText(totals) {
    return N.formatSplitShort(totals, P.t, P.displayLocale()) || P.t('nutrition.noEnergy', 'No energy yet');
  }

  function splitBar(totals) {
    const split = N.energySplit(totals);
    if (!split) return '';
    return '<span class="energy-split-bar week-split-bar" aria-hidden="true">' + N.SPLIT_PARTS
      .map((k) => '<span class="split-' + k + '" style="width:' + (split[k] * 100).toFixed(2) + '%"></span>').join('') + '</span>';
  }

  // Dates in the page's Latin digits, as every number shows them.
  function dateLocale() {
    return window.CorvaneNumbers.localeWithLatinDigits(P.displayLocale());
  }

  function cardHtml(menu, day) {
    const totals = menuTotals(menu);
    return '<div class="week-card" role="button" tabindex="-1" draggable="true" data-name="' + esc(menu.name) + '"' +
      (day ? ' data-day="' + esc(day) + '"' : '') + '>' +
      '<span class="week-card-name" dir="auto">' + esc(menu.name) + '</span>' +
      '<span class="week-card-kcal">' + esc(fmt(totals.kcal || 0, 0) + ' kcal') + '</span>' +
      '<span class="week-card-split">' + esc(splitText(totals)) + '</span>' + splitBar(totals) +
      '</div>';
  }

  function dayHtml(day, menus) {
    const d = parseIso(day);
    const loc = dateLocale();
    const weekday = d.toLocaleDateString(loc, { weekday: 'long' });
    const date = d.toLocaleDateString(loc, { day: 'numeric', month: 'short' });
    const isToday = day === todayIso();
    let html = '<section class="week-day' + (isToday ? ' is-today' : '') + (menus.length ? '' : ' is-empty') +
      '" data-day="' + day + '" aria-label="' + esc(weekday + ' ' + date) + '">' +
      '<header class="week-day-head"><span class="week-day-name">' + esc(weekday) + '</span>' +
      '<span class="week-day-date">' + esc(date) + '</span>' +
      (isToday ? '<span class="badge home-today-badge">' + esc(P.t('home.todayBadge', 'Today')) + '</span>' : '') + '</header>' +
      '<div class="week-day-menus">' + menus.map((m) => cardHtml(m, day)).join('') + '</div>';
    if (menus.length > 1) {
      const totals = sumTotals(menus);
      html += '<div class="week-day-total">' + esc(P.tFormat('week.dayTotal', { kcal: fmt(totals.kcal, 0) }, 'Day: {kcal} kcal')) + '</div>';
    }
    if (!menus.length) {
      html += '<div class="week-day-empty">' +
        '<button type="button" class="btn btn-sm btn-outline-primary" data-action="new">' +
        '<svg class="app-icon" aria-hidden="true"><use href="#iconPlus"/></svg> ' + esc(P.t('week.newForDay', 'New menu for this day')) + '</button>' +
        '<button type="button" class="btn btn-sm btn-outline-secondary" data-action="copy">' +
        '<svg class="app-icon" aria-hidden="true"><use href="#iconCopy"/></svg> ' + esc(P.t('week.copyFrom', 'Copy from…')) + '</button></div>';
    }
    return html + '</section>';
  }

  // The daily averages over the planned days and the week's totals, against the daily targets.
  function summaryHtml(days) {
    const planned = [...days.values()].filter((l) => l.length);
    if (!planned.length) return '<p class="week-empty-note">' + esc(P.t('week.nothingPlanned', 'No menu is dated in this week.')) + '</p>';
    const week = sumTotals(planned.flat());
    const avg = Object.fromEntries(TOTAL_KEYS.map((k) => [k, week[k] / planned.length]));
    const rows = N.targetRows(avg, state.targets);
    const loc = P.displayLocale();
    const amount = (v, unit) => unit === 'pct' ? N.formatShare(v / 100, loc) : unit === 'kcal' ? fmt(v, 0) + ' kcal' : fmt(v, 1) + ' g';
    const label = (k) => P.t('nutrition.' + k, k);
    let html = '<p class="week-summary-note">' + esc(P.tFormat('week.plannedDays', { count: planned.length },
      'Averages over the {count} day(s) with a menu')) + '</p>' +
      '<div class="week-summary-split">' + esc(P.t('nutrition.splitOfDay', 'Energy split, whole day')) + ': ' + esc(splitText(avg)) + splitBar(avg) + '</div>' +
      '<table class="table table-sm week-summary-table"><thead><tr>' +
      '<th scope="col">' + esc(P.t('targets.col.nutrient', 'Nutrient')) + '</th>' +
      '<th scope="col" class="num">' + esc(P.t('week.col.average', 'Daily average')) + '</th>' +
      '<th scope="col" class="num">' + esc(P.t('targets.col.target', 'Target')) + '</th>' +
      '<th scope="col" class="num">' + esc(P.t('week.col.total', 'Week total')) + '</th>' +
      '<th scope="col">' + esc(P.t('targets.col.status', 'Status')) + '</th></tr></thead><tbody>';
    for (const row of rows) {
      const flag = window.CorvaneTargets.flagText(row);
      const total = amount(week[row.key === 'sat_fat' ? 'satFat' : row.key] || 0, row.key === 'kcal' ? 'kcal' : 'g');
      html += '<tr data-target="' + esc(row.key) + '"' + (row.flag ? ' class="is-flagged"' : '') + '>' +
        '<th scope="row">' + esc(label(row.key)) + '</th>' +
        '<td class="num week-avg">' + esc(amount(row.actual, row.unit)) + '</td>' +
        '<td class="num">' + esc(window.CorvaneTargets.targetText(row)) + '</td>' +
        '<td class="num">' + esc(total) + '</td>' +
        '<td>' + (flag ? '<span class="target-flag"><svg class="app-icon" aria-hidden="true"><use href="#iconWarning"/></svg>' + esc(flag) + '</span>' : '') + '</td></tr>';
    }
    return html + '</tbody></table>';
  }

  function render() {
    if (!weekStart || $('weekPanel').hidden) return;
    const { days, undated } = plan();
    const hadFocus = $('weekPanel').contains(document.activeElement);
    $('weekGrid').innerHTML = [...days.entries()].map(([day, menus]) => dayHtml(day, menus)).join('');
    const loc = dateLocale();
    const first = parseIso(weekStart);
    const last = parseIso(addDays(weekStart, 6));
    const opts = { day: 'numeric', month: 'long', year: 'numeric' };
    $('weekRange').textContent = first.toLocaleDateString(loc, opts) + ' – ' + last.toLocaleDateString(loc, opts);
    $('weekUndated').hidden = !undated.length;
    $('weekUndatedList').innerHTML = undated.map((m) => cardHtml(m, '')).join('');
    $('weekSummaryBody').innerHTML = summaryHtml(days);
    // One card is in the Tab order (the focused one, else the first), as in a grid.
    const cards = allCards();
    const keep = cards.find((c) => c.dataset.name === focusName) || cards[0];
    if (keep) keep.tabIndex = 0;
    if (hadFocus && keep && keep.dataset.name === focusName && !P.anyModalShown()) keep.focus({ preventScroll: false });
  }

  function allCards() {
    return Array.from($('weekPanel').querySelectorAll('.week-card'));
  }

  function showWeekOf(iso) {
    weekStart = weekStartOf(iso);
    if (state.currentView !== 'workspace' || state.workspaceFocus !== 'week') P.showWorkspaceView('week');
    else render();
  }

  function showPanel() {
    if (!weekStart) weekStart = weekStartOf(todayIso());
    render();
    const first = allCards()[0];
    if (first && !P.anyModalShown()) first.focus({ preventScroll: true });
    else if (!P.anyModalShown()) $('btnWeekToday').focus({ preventScroll: true });
  }

  // --- Moving and copying -----------------------------------------------------------------------

  // Asks before a menu joins a day that has one already; true to go on.
  async function confirmBusyDay(day, name) {
    const others = (plan().days.get(day) || []).filter((m) => m.name !== name);
    if (!others.length) return true;
    return P.showConfirm(P.tFormat('week.dayTaken', { day: P.formatLongDate(day), names: others.map((m) => m.name).join(', ') },
      '{day} already has {names}. Put this menu there as well?'), {
      title: P.t('week.dayTakenTitle', 'Day already planned'),
      okLabel: P.t('week.dayTakenOk', 'Put it there'),
    });
  }

  // Gives the menu `name` the date `day` through the menu save (its file checked against the one read).
  // opts.ask false: no question when the day has a menu already (a day holds several); opts.undoTo:
  // the date the toast's Undo gives back; opts.quiet: no toast.
  async function moveMenu(name, day, opts) {
    const o = opts || {};
    const menu = (state.menus || []).find((m) => m.name === name);
    if (!menu || menu.date === day) return;
    if (o.ask !== false && !(await confirmBusyDay(day, name))) return;
    let stored;
    try {
      stored = await Api.call('get_menu', name);
    } catch (err) {
      console.error('get_menu failed:', err);
    }
    if (T.isApiError(stored)) {
      P.toastApiError(stored);
      await P.refreshData();
      return;
    }
    if (!stored || typeof stored !== 'object') {
      P.toast(P.t('toast.loadFailed', 'Loading failed'), 'error');
      return;
    }
    stored.date = day;
    const saved = await P.callForText('save_menu', stored, name, false);
    focusName = saved || name;
    await P.refreshData();
    if (!saved || o.quiet) return;
    const text = P.tFormat('week.moved', { name: saved, day: P.formatLongDate(day) }, '“{name}” moved to {day}');
    if (!o.undoTo) {
      P.toast(text, 'success');
      return;
    }
    // One toast for the steps of one menu: each step's toast takes the place of the one before.
    const before = $('weekMoveToast');
    if (before) before.remove();
    P.actionToast(text, {
      id: 'weekMoveToast',
      buttonId: 'btnWeekMoveUndo',
      label: P.t('toast.undo', 'Undo'),
      timeoutMs: UNDO_MS,
      onAction: async () => {
        keyMove = null;
        await moveMenu(saved, o.undoTo, { ask: false, quiet: true });
        if (o.undoTo < weekStart || o.undoTo > addDays(weekStart, 6)) showWeekOf(o.undoTo);
        else render();
      },
    });
  }

  // Alt+Left/Right steps a menu a day at a time without asking at each full day it passes (a day
  // holds several menus); the toast's Undo puts it back where the steps began. `keyMove` is the
  // menu stepped last and its date before the first step, while its Undo stands.
  const UNDO_MS = 10000;
  let keyMove = null;

  async function stepMenu(name, from, to) {
    if (!keyMove || keyMove.name !== name || Date.now() - keyMove.at > UNDO_MS) keyMove = { name, date: from, at: 0 };
    keyMove.at = Date.now();
    await moveMenu(name, to, { ask: false, undoTo: keyMove.date });
  }

  async function copyMenu(name, day) {
    if (!(await confirmBusyDay(day, ''))) return;
    const copy = await window.CorvaneMenuCopy.duplicateMenu(name, day);
    if (copy) focusName = copy;
    render();
  }

  // --- Copy from… -------------------------------------------------------------------------------

  function openCopyFrom(day) {
    const menus = (state.menus || []).slice().sort((a, b) => String(b.date || '').localeCompare(String(a.date || '')) || byName(a, b));
    if (!menus.length) {
      P.toast(P.t('week.noMenus', 'There is no menu to copy yet'), 'info');
      return;
    }
    $('weekCopyDay').textContent = P.formatLongDate(day);
    $('weekCopySource').innerHTML = menus.map((m) => '<option value="' + esc(m.name) + '">' + esc(m.name) +
      (m.date ? ' · ' + esc(m.date) : '') + '</option>').join('');
    $('weekCopyModal').dataset.day = day;
    P.hook('syncThemeToSecondarySurfaces');
    window.bootstrap.Modal.getOrCreateInstance($('weekCopyModal')).show();
  }

  async function acceptCopyFrom() {
    const day = $('weekCopyModal').dataset.day;
    const name = $('weekCopySource').value;
    window.bootstrap.Modal.getOrCreateInstance($('weekCopyModal')).hide();
    await P.modalClosed('weekCopyModal');
    if (day && name) await copyMenu(name, day);
  }

  // --- Keyboard ---------------------------------------------------------------------------------

  // Left and right follow the page's direction: in a right-to-left language the next day is on the left.
  function dayStep(key) {
    const rtl = getComputedStyle($('weekGrid')).direction === 'rtl';
    const forward = key === 'ArrowRight' ? 1 : -1;
    return rtl ? -forward : forward;
  }

  function focusCard(card) {
    if (!card) return;
    for (const c of allCards()) c.tabIndex = c === card ? 0 : -1;
    focusName = card.dataset.name;
    card.focus();
  }

  function onKey(e) {
    const card = e.target.closest && e.target.closest('.week-card');
    if (!card) return;
    const name = card.dataset.name;
    const day = card.dataset.day;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      openMenu(name);
      return;
    }
    const horizontal = e.key === 'ArrowLeft' || e.key === 'ArrowRight';
    if (e.altKey && !e.ctrlKey && !e.metaKey && horizontal) {
      e.preventDefault();
      if (!day) return;
      const target = addDays(day, dayStep(e.key));
      focusName = name;
      if (e.shiftKey) copyMenu(name, target);
      else stepMenu(name, day, target).then(() => {
        // A move past the week's edge follows the menu into the next or previous week.
        if (target < weekStart || target > addDays(weekStart, 6)) showWeekOf(target);
      });
      return;
    }
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const cards = allCards();
    if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault();
      const inColumn = Array.from(card.parentElement.querySelectorAll('.week-card'));
      const i = inColumn.indexOf(card) + (e.key === 'ArrowDown' ? 1 : -1);
      focusCard(inColumn[i]);
    } else if (horizontal && day) {
      e.preventDefault();
      const step = dayStep(e.key);
      for (let d = addDays(day, step), n = 0; n < 7; d = addDays(d, step), n++) {
        const next = cards.find((c) => c.dataset.day === d);
        if (next) {
          focusCard(next);
          break;
        }
      }
    } else if (e.key === 'Home' || e.key === 'End') {
      e.preventDefault();
      focusCard(e.key === 'Home' ? cards[0] : cards[cards.length - 1]);
    }
  }

  function openMenu(name) {
    state.selectedMenuName = name;
    focusName = name;
    window.CorvaneHome.touchRecentMenu(name);
    window.CorvaneMenus.openMenuEditor(false);
  }

  // --- Drag and drop ----------------------------------------------------------------------------

  function wireDrag() {
    const panel = $('weekPanel');
    panel.addEventListener('dragstart', (e) => {
      const card = e.target.closest && e.target.closest('.week-card');
      if (!card) return;
      e.dataTransfer.setData(DRAG_TYPE, card.dataset.name);
      e.dataTransfer.effectAllowed = 'copyMove';
      card.classList.add('is-dragged');
    });
    panel.addEventListener('dragend', (e) => {
      const card = e.target.closest && e.target.closest('.week-card');
      if (card) card.classList.remove('is-dragged');
      for (const d of panel.querySelectorAll('.week-day.is-drop')) d.classList.remove('is-drop');
    });
    $('weekGrid').addEventListener('dragover', (e) => {
      const day = e.target.closest && e.target.closest('.week-day');
      if (!day || !Array.from(e.dataTransfer.types || []).includes(DRAG_TYPE)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = e.ctrlKey ? 'copy' : 'move';
      for (const d of $('weekGrid').querySelectorAll('.week-day.is-drop')) if (d !== day) d.classList.remove('is-drop');
      day.classList.add('is-drop');
    });
    $('weekGrid').addEventListener('dragleave', (e) => {
      const day = e.target.closest && e.target.closest('.week-day');
      if (day && !day.contains(e.relatedTarget)) day.classList.remove('is-drop');
    });
    $('weekGrid').addEventListener('drop', (e) => {
      const day = e.target.closest && e.target.closest('.week-day');
      const name = e.dataTransfer.getData(DRAG_TYPE);
      if (!day || !name) return;
      e.preventDefault();
      day.classList.remove('is-drop');
      if (e.ctrlKey) copyMenu(name, day.dataset.day);
      else moveMenu(name, day.dataset.day);
    });
  }

  function printWeek() {
    if (window.CorvanePrint && typeof window.CorvanePrint.printWeek === 'function') window.CorvanePrint.printWeek(weekStart);
  }

  function wire() {
    $('homeTileWeek').addEventListener('click', () => showWeekOf(weekStart || todayIso()));
    $('btnWeekPrev').addEventListener('click', () => showWeekOf(addDays(weekStart, -7)));
    $('btnWeekNext').addEventListener('click', () => showWeekOf(addDays(weekStart, 7)));
    $('btnWeekToday').addEventListener('click', () => showWeekOf(todayIso()));
    $('btnPrintWeek').addEventListener('click', printWeek);
    $('btnWeekCopyOk').addEventListener('click', acceptCopyFrom);
    $('weekCopyModal').addEventListener('shown.bs.modal', () => $('weekCopySource').focus());
    const panel = $('weekPanel');
    panel.addEventListener('keydown', onKey);
    panel.addEventListener('click', (e) => {
      const action = e.target.closest('[data-action]');
      const day = e.target.closest('.week-day');
      if (action && day && action.dataset.action === 'new') window.CorvaneMenus.openMenuEditor(true, { date: day.dataset.day });
      else if (action && day && action.dataset.action === 'copy') openCopyFrom(day.dataset.day);
    });
    panel.addEventListener('dblclick', (e) => {
      const card = e.target.closest('.week-card');
      if (card) openMenu(card.dataset.name);
    });
    panel.addEventListener('focusin', (e) => {
      const card = e.target.closest && e.target.closest('.week-card');
      if (card) focusName = card.dataset.name;
    });
    wireDrag();
  }

  P.hooks.showWeekPanel = showPanel;
  P.hooks.renderWeek = render;

  window.CorvaneWeek = { wire, showWeekOf, weekStartOf, firstDayOfWeek, render, currentWeekStart: () => weekStart };
})();
