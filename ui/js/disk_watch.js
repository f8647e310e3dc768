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

  function differences(before, after, mine) {
    let n = 0;
    for (const [key, id] of after) if (before.get(key) !== id && !mine.has(key)) n++;
    for (const key of before.keys()) if (!after.has(key) && !mine.has(key)) n++;
    return n;
  }

  // Items the page itself wrote since the last reload by the watch: their change on disk is the
  // program's own, whenever the page's own reload of the lists happens to finish.
  const own = { foods: new Set(), menus: new Set() };
  const Api = window.CorvaneApi;
  const call = Api.call;
  const WRITES = {
    save_food: (args, answer) => ['foods', [args[1], answer]],
    delete_food: (args) => ['foods', [args[0]]],
    save_menu: (args, answer) => ['menus', [args[1], answer]],
    delete_menu: (args) => ['menus', [args[0]]],
    realign_menu_foods: (args) => ['menus', [args[0]]],
    trash_food: (args) => ['foods', [args[0]]],
    trash_menu: (args) => ['menus', [args[0]]],
  };
  Api.call = async (name, ...args) => {
    const answer = await call(name, ...args);
    if (name === 'undo_delete' && typeof answer === 'string' && answer.startsWith('OK:')) {
      // The answer names the food id or menu name put back; either list may hold it.
      own.foods.add(answer.slice(3).trim());
      own.menus.add(answer.slice(3).trim());
    } else if (WRITES[name]) {
      const [list, keys] = WRITES[name](args, answer);
      for (const key of keys) if (typeof key === 'string' && key && !key.startsWith('ERROR:')) own[list].add(key.trim());
    }
    return answer;
  };

  // The lists as the last reload of any kind left them: a reload the page makes after its own save
  // moves this on, so only what changed since then counts as changed on disk. Only the lists are
  // kept here; their identities are made when a change on disk is compared with them.
  let baseline = null;
  const reload = P.refreshData;
  P.refreshData = async (...args) => {
    await reload(...args);
    baseline = { foods: state.foods, menus: state.menus };
  };

  async function refresh() {
    if (!baseline) baseline = { foods: state.foods, menus: state.menus };
    // Only the tables whose list changed are drawn again: after the program's own save nothing
    // moves under the user.
    await reload({ changedOnly: true });
    // Compared with the baseline as it stands now: a reload after an own save that finished
    // meanwhile has already moved it on.
    const before = baseline;
    baseline = { foods: state.foods, menus: state.menus };
    window.CorvaneDiskWatch.refreshes++;
    const changedFoods = before.foods === state.foods ? 0 : differences(identities(before.foods, 'id'), identities(state.foods, 'id'), own.foods);
    const changedMenus = before.menus === state.menus ? 0 : differences(identities(before.menus, 'name'), identities(state.menus, 'name'), own.menus);
    own.foods.clear();
    own.menus.clear();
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

  // Shows or updates the bar inside an open editor that says its item changed on disk. opts: prefix
  // (the element ids' prefix, "food" or "menu"), modal (the editor's id), text, hash (the disk's
  // identity, kept on the bar for onKeep), canReload, onReload(), onKeep(hash).
  function showEditorBar(opts) {
    const $ = (id) => document.getElementById(id);
    const id = opts.prefix + 'DiskBar';
    let bar = $(id);
    if (!bar) {
      bar = document.createElement('div');
      bar.id = id;
      bar.className = 'alert alert-warning d-flex align-items-center gap-2 py-2 disk-changed-bar';
      bar.setAttribute('role', 'status');
      bar.innerHTML =
        `<span class="me-auto" id="${id}Text"></span>` +
        `<button type="button" class="btn btn-sm btn-primary" id="${opts.prefix}DiskReload"></button>` +
        `<button type="button" class="btn btn-sm btn-outline-dark" id="${opts.prefix}DiskKeep"></button>`;
      $(opts.modal).querySelector('.modal-body').prepend(bar);
      $(opts.prefix + 'DiskReload').addEventListener('click', () => opts.onReload());
      $(opts.prefix + 'DiskKeep').addEventListener('click', () => {
        opts.onKeep(bar.dataset.hash);
        bar.hidden = true;
      });
    }
    bar.dataset.hash = opts.hash;
    $(id + 'Text').textContent = opts.text;
    $(opts.prefix + 'DiskReload').textContent = P.t('disk.reload', 'Reload');
    $(opts.prefix + 'DiskReload').hidden = !opts.canReload;
    $(opts.prefix + 'DiskKeep').textContent = P.t('disk.keepEditing', 'Keep editing');
    bar.hidden = false;
  }

  window.CorvaneDiskWatch = { changed, showEditorBar, refreshes: 0 };
})();
