// The start with what the first screen needs: the home view is drawn from a summary (counts and the
// recent items, get_home) so the window can show before the whole lists arrive; they are loaded
// right after. Until then a view that needs them shows a loading row, never an empty table or a
// wrong count.
(function () {
  'use strict';

  const P = window.CorvanePage;
  const Api = window.CorvaneApi;
  const state = P.state;
  const esc = (s) => String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

  // The home summary while the lists are on their way; null once they are here (or never asked).
  state.homeSummary = null;
  state.listsLoading = false;

  // The home view from the summary. False when there is none (an older native side, or the
  // folders could not be read): the caller then loads the lists first, as before.
  async function showHome() {
    if (!Api.has('get_home') || !Api.has('get_changes')) return false;
    let summary = null;
    try {
      const recent = window.CorvaneHome.recentLists();
      summary = await Api.call('get_home', recent.foodIds, recent.menuNames);
    } catch (err) {
      console.error('get_home failed:', err);
    }
    if (!summary || !Array.isArray(summary.food_groups) || !Array.isArray(summary.foods) || !Array.isArray(summary.menus)) return false;
    state.homeSummary = summary;
    state.listsLoading = true;
    P.hook('renderFoodsTable');
    P.hook('renderMenusTable');
    P.hook('renderHomeDashboard');
    return true;
  }

  // Loads the whole lists (after showHome); the views draw them as they arrive.
  async function loadLists() {
    try {
      await P.refreshData();
    } finally {
      if (state.listsLoading) {
        // The load failed before it drew anything: leave the loading state for what it has.
        listsArrived();
        P.hook('renderFoodsTable');
        P.hook('renderMenusTable');
        P.hook('renderHomeDashboard');
      }
    }
  }

  // Called by the page's refresh as soon as it holds the lists, before it draws them.
  function listsArrived() {
    state.listsLoading = false;
    state.homeSummary = null;
    // An open menu editor's food list was waiting for them.
    if (document.getElementById('menuModal').classList.contains('show')) P.hook('renderMenuFoodList');
  }

  // The foods count and validated count the home view shows, from the summary's groups.
  function homeFoodCounts() {
    let count = 0;
    let validated = 0;
    for (const group of state.homeSummary.food_groups) {
      if (!P.foodVisibleForWorkingNations(group)) continue;
      count += group.count;
      if (group.validated === true) validated += group.count;
    }
    return { count, validated };
  }

  // While the lists are on their way: fills `body` with one loading row of `columns` cells and
  // answers true; answers false (and leaves `body` alone) once they are here.
  function showLoading(body, columns) {
    if (!state.listsLoading) return false;
    body.innerHTML = '<tr class="list-loading" aria-busy="true"><td colspan="' + columns + '">' +
      '<span class="spinner-border spinner-border-sm me-2" aria-hidden="true"></span>' +
      esc(P.t('list.loading', 'Loading…')) + '</td></tr>';
    return true;
  }

  window.CorvaneFirstScreen = { showHome, loadLists, listsArrived, homeFoodCounts, showLoading };
})();
