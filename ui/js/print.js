// Printing a day's menu or a week: the page lays out a print-only section (ui/print.css shows it on
// paper and nothing else), asks the native side to print the page, then removes the section.
(function () {
  'use strict';

  const T = window.CorvaneText;
  const N = window.CorvaneNutrition;
  const Api = window.CorvaneApi;
  const P = window.CorvanePage;
  const state = P.state;
  const esc = T.escapeHtml;
  const AREA_ID = 'corvanePrintArea';

  // The eight values of a line: [food key, totals key, column string id, fallback]; each column's
  // decimals are nutrition.js's COLUMN_DIGITS, the same as the editor's meal table.
  const VALUES = [
    ['kcal', 'kcal', 'menus.col.kcal', 'Kcal'],
    ['proteins', 'proteins', 'menus.col.proteins', 'Proteins'],
    ['total_carbs', 'carbs', 'menus.col.carbs', 'Carbs'],
    ['total_fat', 'fats', 'menus.col.fats', 'Fats'],
    ['saturated_fat', 'satFat', 'menus.col.satFat', 'Sat. fat'],
    ['sugars', 'sugars', 'menus.col.sugars', 'Sugars'],
    ['fibers', 'fibers', 'menus.col.fibers', 'Fiber'],
    ['salt', 'salt', 'menus.col.salt', 'Salt'],
  ];

  let printing = false;

  function locale() {
    return window.CorvaneI18n ? window.CorvaneI18n.locale() : 'en';
  }

  // A value of a column with `digits` decimals in the interface language's form (Latin digits, as
  // on screen); a value too small for the column reads "< 0.1".
  function num(value, digits) {
    return window.CorvaneNumbers.formatStep(value, digits, locale());
  }

  // The quantity column's decimals: whole grams unless a line of the table has a fraction.
  function qtyDigits(items) {
    return items.every((item) => Number.isInteger(Number(item.quantity)) || !Number.isFinite(Number(item.quantity))) ? 0 : 1;
  }

  function mealItems(menu, key) {
    const meals = menu && menu.meals && typeof menu.meals === 'object' ? menu.meals : {};
    return (Array.isArray(meals[key]) ? meals[key] : []).filter((i) => i);
  }

  function valueCells(totals) {
    return VALUES.map((v) => '<td class="num">' + esc(num(totals[v[1]], N.COLUMN_DIGITS[v[1]])) + '</td>').join('');
  }

  function headRow(firstId, firstFallback) {
    return (
      '<tr><th scope="col">' + esc(P.t(firstId, firstFallback)) + '</th>' +
      '<th scope="col" class="num">' + esc(P.t('menu.meal.col.qty', 'Qty (g)')) + '</th>' +
      VALUES.map((v) => '<th scope="col" class="num">' + esc(P.t(v[2], v[3])) + '</th>').join('') +
      '</tr>'
    );
  }

  // The values of one line, scaled from per 100 g to its quantity.
  function lineTotals(food, qty) {
    const out = {};
    const f = (typeof qty === 'number' && Number.isFinite(qty) ? qty : 0) / 100;
    for (const v of VALUES) {
      const value = food ? food[v[0]] : 0;
      out[v[1]] = (typeof value === 'number' && Number.isFinite(value) ? value : 0) * f;
    }
    return out;
  }

  function dateLine(menu) {
    const date = String((menu && menu.date) || '').trim();
    return date ? '<p class="print-date">' + esc(P.formatLongDate(date)) + '</p>' : '';
  }

  // One day: title and date, a table per meal with its total, the day's total, the split and notes.
  function dayHtml(menu) {
    const parts = ['<section class="print-day">', '<h1 dir="auto">' + esc(menu.name || '') + '</h1>', dateLine(menu)];
    const qty = (item) => Number(item.quantity);
    for (const meal of P.mealTypes()) {
      const items = mealItems(menu, meal.key);
      if (items.length === 0) continue;
      parts.push('<h2>' + esc(meal.label) + '</h2>');
      parts.push('<table class="print-table"><thead>' + headRow('print.food', 'Food') + '</thead><tbody>');
      const qd = qtyDigits(items);
      for (const item of items) {
        const food = T.getMenuFood(menu, item.food_id, state.foods);
        const name = food ? P.foodDisplayName(food) : String(item.food_id || '');
        parts.push(
          '<tr><td dir="auto">' + esc(name) + '</td><td class="num">' + esc(num(qty(item), qd)) + '</td>' +
            valueCells(lineTotals(food, qty(item))) + '</tr>',
        );
      }
      const mealTotals = T.computeMealTotals(menu, meal.key, state.foods);
      const grams = items.reduce((sum, item) => sum + (Number.isFinite(qty(item)) ? qty(item) : 0), 0);
      parts.push(
        '</tbody><tfoot><tr><th scope="row">' + esc(P.t('print.mealTotal', 'Meal total')) + '</th><td class="num">' +
          esc(num(grams, qd)) + '</td>' + valueCells(mealTotals) + '</tr></tfoot></table>',
      );
    }
    const totals = P.computeMenuTotals(menu);
    parts.push('<h2>' + esc(P.t('print.dayTotal', 'Day total')) + '</h2>');
    parts.push(
      '<table class="print-table print-day-total"><thead><tr>' +
        VALUES.map((v) => '<th scope="col" class="num">' + esc(P.t(v[2], v[3])) + '</th>').join('') +
        '</tr></thead><tbody><tr>' + valueCells(totals) + '</tr></tbody></table>',
    );
    const split = N.formatSplitLine(totals, P.t, locale());
    if (split) parts.push('<p class="print-split">' + esc(split) + '</p>');
    parts.push(targetsHtml(totals, P.t('print.dayAgainstTargets', 'The day against the targets'), P.t('targets.col.day', 'Day')));
    const notes = String((menu && menu.notes) || '').trim();
    if (notes) {
      parts.push('<h2>' + esc(P.t('food.field.notes', 'Notes')) + '</h2><p class="print-notes" dir="auto">' + esc(notes) + '</p>');
    }
    parts.push('</section>');
    return parts.join('');
  }

  // The totals against the daily targets: nutrient, value, target with its direction and the status
  // (marked in words where a direction is missed, so it reads in black and white).
  function targetsHtml(totals, title, valueHeading) {
    const TG = window.CorvaneTargets;
    if (!TG) return '';
    const rows = N.targetRows(totals, state.targets);
    const head = [[P.t('targets.col.nutrient', 'Nutrient'), ''], [valueHeading, 'num'], [P.t('targets.col.target', 'Target'), 'num'],
      [P.t('targets.col.status', 'Status'), '']];
    return '<section class="print-targets"><h2>' + esc(title) + '</h2><table class="print-table print-targets-table"><thead><tr>' +
      head.map(([text, cls]) => '<th scope="col"' + (cls ? ' class="' + cls + '"' : '') + '>' + esc(text) + '</th>').join('') +
      '</tr></thead><tbody>' +
      rows.map((row) => {
        const flag = TG.flagText(row);
        return '<tr data-target="' + esc(row.key) + '"' + (flag ? ' class="is-flagged"' : '') + '><th scope="row">' +
          esc(P.t('nutrition.' + row.key, row.key)) + '</th><td class="num">' + esc(TG.amount(row.actual, row.unit, true)) + '</td>' +
          '<td class="num">' + esc(TG.targetText(row)) + '</td><td>' + esc(TG.statusText(row)) +
          (flag ? ' <strong class="print-flag">⚠\u00a0' + esc(flag) + '</strong>' : '') + '</td></tr>';
      }).join('') + '</tbody></table></section>';
  }

  // The week's daily averages (over the days with a menu) against the targets, with their split.
  function weekTargetsHtml(days) {
    const planned = days.filter((day) => day.menus.length);
    if (!planned.length) return '';
    const sum = {};
    for (const day of planned) {
      for (const menu of day.menus) {
        const tot = P.computeMenuTotals(menu);
        for (const k of Object.keys(tot)) sum[k] = (sum[k] || 0) + (Number.isFinite(tot[k]) ? tot[k] : 0);
      }
    }
    const avg = Object.fromEntries(Object.keys(sum).map((k) => [k, sum[k] / planned.length]));
    const title = P.tFormat('print.weekAgainstTargets', { count: planned.length },
      'The week against the targets: daily averages over {count, plural, one {# day} other {# days}} with a menu');
    const split = N.formatSplitLine(avg, P.t, locale());
    return targetsHtml(avg, title, P.t('print.col.average', 'Daily average')).replace('</section>',
      (split ? '<p class="print-split">' + esc(split) + '</p>' : '') + '</section>');
  }

  // --- Weeks ------------------------------------------------------------------------------------

  function isoOf(date) {
    const p = (n) => String(n).padStart(2, '0');
    return date.getFullYear() + '-' + p(date.getMonth() + 1) + '-' + p(date.getDate());
  }

  // The seven ISO dates from `mondayIso` on; null when it is not a date.
  function weekDates(mondayIso) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(mondayIso || '').trim());
    if (!m) return null;
    const first = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12, 0, 0);
    if (Number.isNaN(first.getTime()) || first.getDate() !== Number(m[3])) return null;
    const out = [];
    for (let i = 0; i < 7; i++) out.push(isoOf(new Date(first.getFullYear(), first.getMonth(), first.getDate() + i, 12)));
    return out;
  }

  // The week's days with every menu dated on each (more than one: all, in list order).
  function weekDays(dates) {
    return dates.map((iso) => ({ iso, menus: state.menus.filter((menu) => menu && String(menu.date || '').trim() === iso) }));
  }

  function shortDay(iso) {
    const [y, mo, d] = iso.split('-').map(Number);
    try {
      return new Date(y, mo - 1, d, 12).toLocaleDateString(window.CorvaneNumbers.localeWithLatinDigits(locale()), { weekday: 'short', day: 'numeric', month: 'numeric' });
    } catch (e) {
      return iso;
    }
  }

  function weekTitle(dates) {
    return P.tFormat('print.weekTitle', { from: P.formatLongDate(dates[0]), to: P.formatLongDate(dates[6]) }, 'Week {from} – {to}');
  }

  // The compact week: meals down, days across; each cell lists foods and grams, then each day's
  // energy and split. A day with two menus shows both, each under its name.
  function weekTableHtml(days, dates) {
    const cell = (day, meal) =>
      day.menus
        .map((menu) => {
          const lines = mealItems(menu, meal.key).map((item) => {
            const food = T.getMenuFood(menu, item.food_id, state.foods);
            const name = food ? P.foodDisplayName(food) : String(item.food_id || '');
            return '<div dir="auto">' + esc(name) + ' ' + esc(num(Number(item.quantity), 0)) + '\u00a0g</div>';
          });
          return lines.join('');
        })
        .join('<hr>');
    const rows = [];
    rows.push(
      '<tr><th scope="col"></th>' +
        days
          .map(
            (day) =>
              '<th scope="col">' + esc(shortDay(day.iso)) +
              day.menus.map((menu) => '<div class="print-menu-name" dir="auto">' + esc(menu.name || '') + '</div>').join('') +
              (day.menus.length ? '' : '<div class="print-menu-name">' + esc(P.t('print.noMenu', 'No menu')) + '</div>') +
              '</th>',
          )
          .join('') +
        '</tr>',
    );
    for (const meal of P.mealTypes()) {
      if (!days.some((day) => day.menus.some((menu) => mealItems(menu, meal.key).length))) continue;
      rows.push('<tr><th scope="row">' + esc(meal.label) + '</th>' + days.map((day) => '<td>' + cell(day, meal) + '</td>').join('') + '</tr>');
    }
    const totalsOf = (day) => day.menus.map((menu) => P.computeMenuTotals(menu));
    rows.push(
      '<tr class="print-week-total"><th scope="row">' + esc(P.t('print.dayTotal', 'Day total')) + '</th>' +
        days
          .map((day) => {
            const list = totalsOf(day);
            return '<td>' + list.map((tot) => '<div>' + esc(num(tot.kcal, 0)) + '\u00a0kcal</div>' + splitShort(tot)).join('<hr>') + '</td>';
          })
          .join('') +
        '</tr>',
    );
    return (
      '<section class="print-week"><h1>' + esc(weekTitle(dates)) + '</h1>' +
      '<table class="print-table print-week-table">' + rows.join('') + '</table></section>' + weekTargetsHtml(days)
    );
  }

  function splitShort(totals) {
    const text = N.formatSplitShort(totals, P.t, locale());
    return text ? '<div class="print-split-short">' + esc(text) + '</div>' : '';
  }

  // One day per page: each dated menu of the week as a day of its own, in date order.
  function weekPagesHtml(days) {
    return days.flatMap((day) => day.menus.map((menu) => dayHtml(menu))).join('') + weekTargetsHtml(days);
  }

  // --- Printing ---------------------------------------------------------------------------------

  // Puts `html` into the print-only section, prints the page and removes the section again. Answers
  // true when printed; a cancelled dialog answers false quietly, a failure tells the user.
  async function printHtml(html) {
    if (printing) return false;
    if (!Api.has('print_page')) {
      P.toast(P.tFormat('print.failed', { error: 'print_page' }, 'Printing failed: {error}'), 'error');
      return false;
    }
    printing = true;
    const area = document.createElement('div');
    area.id = AREA_ID;
    area.className = 'print-area';
    area.setAttribute('lang', locale());
    // Paper in Arabic reads right to left, whatever the screen does.
    area.setAttribute('dir', /^ar\b/.test(locale()) ? 'rtl' : 'ltr');
    area.innerHTML = html;
    document.body.appendChild(area);
    document.documentElement.classList.add('corvane-printing');
    try {
      const result = await Api.call('print_page');
      if (result === 'OK') return true;
      if (result === 'CANCELLED') return false;
      const detail = String(result || '').replace(/^ERROR:\s*/, '');
      P.toast(P.tFormat('print.failed', { error: detail }, 'Printing failed: {error}'), 'error');
      return false;
    } catch (err) {
      console.error('print_page failed:', err);
      P.toast(P.tFormat('print.failed', { error: String((err && err.message) || err) }, 'Printing failed: {error}'), 'error');
      return false;
    } finally {
      area.remove();
      document.documentElement.classList.remove('corvane-printing');
      printing = false;
    }
  }

  // Prints a menu as it is given (the editor passes its draft, unsaved changes included).
  function printMenuObject(menu) {
    if (!menu) return Promise.resolve(false);
    return printHtml(dayHtml(menu));
  }

  // Prints the menu `name` of the menus list.
  function printMenu(name) {
    const menu = state.menus.find((m) => m && m.name === name);
    if (!menu) {
      P.toast(P.tFormat('error.menu_not_found', { name }, 'Menu not found: {name}'), 'error');
      return Promise.resolve(false);
    }
    return printMenuObject(menu);
  }

  // Prints the week from `mondayIso`: layout 'pages' (one day per page) or 'table' (compact week
  // table); without a layout the user chooses in a small dialog.
  async function printWeek(mondayIso, layout) {
    const dates = weekDates(mondayIso);
    if (!dates) return false;
    const chosen = layout === 'pages' || layout === 'table' ? layout : await chooseLayout();
    if (!chosen) return false;
    const days = weekDays(dates);
    if (!days.some((day) => day.menus.length)) {
      P.toast(P.t('print.weekEmpty', 'No menus in this week'), 'error');
      return false;
    }
    return printHtml(chosen === 'table' ? weekTableHtml(days, dates) : weekPagesHtml(days));
  }

  // The layout dialog, made on first use: one day per page or the compact table. Answers the
  // choice, or '' when the user closed the dialog.
  function chooseLayout() {
    const el = P.lazyModal(
      'printWeekModal',
      'modal-sm',
      '<div class="modal-header"><h2 id="printWeekModalTitle" class="modal-title h5" data-i18n="print.week.title"></h2>' +
        '<button type="button" class="btn-close" data-bs-dismiss="modal" data-i18n-aria-label="common.close"></button></div>' +
        '<div class="modal-body">' +
        '<div class="form-check"><input class="form-check-input" type="radio" name="printWeekLayout" id="printWeekPages" value="pages" checked>' +
        '<label class="form-check-label" for="printWeekPages" data-i18n="print.week.pages"></label></div>' +
        '<div class="form-check"><input class="form-check-input" type="radio" name="printWeekLayout" id="printWeekTable" value="table">' +
        '<label class="form-check-label" for="printWeekTable" data-i18n="print.week.table"></label></div>' +
        '</div><div class="modal-footer">' +
        '<button type="button" class="btn btn-secondary" data-bs-dismiss="modal" data-i18n="common.cancel"></button>' +
        '<button type="button" class="btn btn-primary" id="btnPrintWeekGo" data-i18n="print.week.print"></button>' +
        '</div>',
    );
    const texts = {
      'print.week.title': 'Print the week',
      'print.week.pages': 'One day per page',
      'print.week.table': 'Compact week table',
      'print.week.print': 'Print',
      'common.cancel': 'Cancel',
      'common.close': 'Close',
    };
    for (const node of el.querySelectorAll('[data-i18n]')) node.textContent = P.t(node.getAttribute('data-i18n'), texts[node.getAttribute('data-i18n')]);
    for (const node of el.querySelectorAll('[data-i18n-aria-label]')) node.setAttribute('aria-label', P.t('common.close', 'Close'));
    P.hook('syncThemeToSecondarySurfaces');
    return new Promise((resolve) => {
      let answer = '';
      const go = el.querySelector('#btnPrintWeekGo');
      const modal = window.bootstrap.Modal.getOrCreateInstance(el);
      const onGo = () => {
        const checked = el.querySelector('input[name="printWeekLayout"]:checked');
        answer = checked ? checked.value : 'pages';
        modal.hide();
      };
      go.addEventListener('click', onGo);
      el.addEventListener(
        'hidden.bs.modal',
        () => {
          go.removeEventListener('click', onGo);
          resolve(answer);
        },
        { once: true },
      );
      modal.show();
    });
  }

  function wire() {
    const menusButton = document.getElementById('btnPrintMenu');
    if (menusButton) menusButton.addEventListener('click', () => state.selectedMenuName && printMenu(state.selectedMenuName));
    const editorButton = document.getElementById('btnPrintMenuEditor');
    // The editor prints what it shows: the name and date fields and the meals, saved or not.
    if (editorButton) {
      editorButton.addEventListener('click', () => {
        const M = window.CorvaneMenus;
        printMenuObject(M && M.readMenuDraftFromEditor ? M.readMenuDraftFromEditor() : state.menuDraft);
      });
    }
  }

  window.CorvanePrint = { printMenu, printWeek, printMenuObject };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wire);
  else wire();
})();
