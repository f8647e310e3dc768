// Follows the data files on disk: the program calls changed() after a burst of changes to the foods
// or menus folders; the lists are reloaded, a toast says how many items changed, and an open editor
// whose item changed shows its "changed on disk" bar. The program's own saves reload the lists
// themselves first, so they count as no change here.
(function () {
  'use strict';

  const P = window.CorvanePage;
  const state = P.state;
  let running = null;
  let again = false;

  // Identity of each listed item: key -> file hash (or the whole entry for an item without one).
  function identities(list, key) {
    const out = new Map();
    for (const item of Array.isArray(list) ? list : []) out.set(item[key], item.file_hash || JSON.stringify(item));
    return out;
  }

  function differences(before, after) {
    let n = 0;
    for (const [key, id] of after) if (before.get(key) !== id) n++;
    for (const key of before.keys()) if (!after.has(key)) n++;
    return n;
  }

  async function refresh() {
    const foods = identities(state.foods, 'id');
    const menus = identities(state.menus, 'name');
    await P.refreshData();
    window.CorvaneDiskWatch.refreshes++;
    const changedFoods = differences(foods, identities(state.foods, 'id'));
    const changedMenus = differences(menus, identities(state.menus, 'name'));
    if (changedFoods > 0) P.toast(P.tFormat('disk.foodsChanged', { n: changedFoods }, '{n} foods changed on disk'), 'info');
    if (changedMenus > 0) P.toast(P.tFormat('disk.menusChanged', { n: changedMenus }, '{n} menus changed on disk'), 'info');
    P.hook('checkFoodEditorAgainstDisk');
    P.hook('checkMenuEditorAgainstDisk');
  }

  // Called by the program; a call during a refresh runs one more refresh after it.
  function changed() {
    if (running) {
      again = true;
      return running;
    }
    running = (async () => {
      try {
        do {
          again = false;
          await refresh();
        } while (again);
      } catch (err) {
        console.error('disk refresh failed:', err);
      } finally {
        running = null;
      }
    })();
    return running;
  }

  window.CorvaneDiskWatch = { changed, refreshes: 0 };
})();
