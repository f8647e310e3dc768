// The page's two lists kept in step with the native side by changes: get_changes answers what was
// added, changed or removed since the versions the page holds, and this file applies that to the
// lists it last gave out. Unchanged items stay the same objects; a list with no change stays the
// same array, so caches keyed by the list keep working. Without the operation, or when an answer
// does not fit what the page holds, the whole lists are loaded as before.
(function () {
  'use strict';

  const Api = window.CorvaneApi;
  const KEYS = { foods: 'id', menus: 'name' };

  // What the page holds per list: { version, list, index: Map key -> position }; null when unknown.
  let held = { foods: null, menus: null };

  function indexOf(list, key) {
    const index = new Map();
    for (let i = 0; i < list.length; i++) index.set(list[i][key], i);
    return index;
  }

  // One list brought up to date with its part of the answer: { list, changed } where changed is
  // the set of keys added or changed (null: everything may have changed); null when the part does
  // not fit what the page holds.
  function applyPart(name, part) {
    const key = KEYS[name];
    if (!part || typeof part !== 'object') return null;
    if (Array.isArray(part.all)) return { version: part.version, list: part.all, index: indexOf(part.all, key), changed: null };
    const prev = held[name];
    if (!prev || !Array.isArray(part.changed) || !Array.isArray(part.removed)) return null;
    const changed = new Set(part.changed.map((item) => item[key]));
    if (!changed.size && !part.removed.length && !Array.isArray(part.keys)) {
      return { version: part.version, list: prev.list, index: prev.index, changed };
    }
    let list;
    if (Array.isArray(part.keys)) {
      // Items were added, removed or moved: the answer gives the new order of keys.
      const byKey = new Map();
      for (const item of prev.list) byKey.set(item[key], item);
      for (const gone of part.removed) byKey.delete(gone);
      for (const item of part.changed) byKey.set(item[key], item);
      list = new Array(part.keys.length);
      for (let i = 0; i < part.keys.length; i++) {
        const item = byKey.get(part.keys[i]);
        if (item === undefined) return null;
        list[i] = item;
      }
      return { version: part.version, list, index: indexOf(list, key), changed };
    }
    if (part.removed.length) return null; // a removal always changes the order of keys
    list = prev.list.slice();
    for (const item of part.changed) {
      const at = prev.index.get(item[key]);
      if (at === undefined) return null;
      list[at] = item;
    }
    return { version: part.version, list, index: prev.index, changed };
  }

  function versions() {
    const out = {};
    for (const name of Object.keys(KEYS)) if (held[name]) out[name] = held[name].version;
    return out;
  }

  // The whole lists the old way, for a native side without get_changes.
  async function loadWhole() {
    const foods = await Api.call('get_foods');
    const menus = await Api.call('get_menus');
    held = { foods: null, menus: null };
    return { foods: Array.isArray(foods) ? foods : [], menus: Array.isArray(menus) ? menus : [], changed: { foods: null, menus: null } };
  }

  // Loads run one after another: each applies its answer to what the one before left, and a later
  // load never lands before an earlier one.
  let queue = Promise.resolve();

  // The current lists: { foods, menus, changed: { foods, menus } } (see applyPart for changed), and
  // error, the native side's "ERROR:" answer, when a data folder has gone.
  // Rejects when the native call fails; the held lists then stay as they were.
  function load() {
    const run = queue.then(loadNow, loadNow);
    queue = run.catch(() => {});
    return run;
  }

  async function loadNow() {
    if (!Api.has('get_changes')) return loadWhole();
    for (let attempt = 0; attempt < 2; attempt++) {
      const answer = await Api.call('get_changes', attempt === 0 ? versions() : null);
      if (typeof answer === 'string' && answer.startsWith('ERROR:')) {
        // A data folder went away while the program runs: empty lists, and the error that names it.
        held = { foods: null, menus: null };
        return { foods: [], menus: [], changed: { foods: null, menus: null }, error: answer };
      }
      if (answer === null || typeof answer !== 'object') {
        // The folders could not be read: the page shows nothing rather than a stale list.
        held = { foods: null, menus: null };
        return { foods: [], menus: [], changed: { foods: null, menus: null } };
      }
      const foods = applyPart('foods', answer.foods);
      const menus = applyPart('menus', answer.menus);
      if (!foods || !menus) {
        held = { foods: null, menus: null }; // an answer that does not fit: ask for everything
        continue;
      }
      held = { foods, menus };
      stats.byChanges += foods.changed && menus.changed ? 1 : 0;
      stats.whole += foods.changed && menus.changed ? 0 : 1;
      return { foods: foods.list, menus: menus.list, changed: { foods: foods.changed, menus: menus.changed } };
    }
    throw new Error('get_changes: answers do not fit the lists');
  }

  // How the loads went (for tests and benchmarks): answers by changes, and with a whole list.
  const stats = { byChanges: 0, whole: 0 };

  // Forgets what the page holds: the next load takes the whole lists.
  function forget() {
    held = { foods: null, menus: null };
  }

  window.CorvaneRefresh = { load, forget, versions, stats };
})();
