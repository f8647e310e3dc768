// Where a food is used: the menus whose meals list it (for the food editor and the delete question)
// and the state of a menu item's food against the catalogue (gone, or its copied values changed).
// Nothing here touches the document, so node's test runner loads this file as it is and the page as
// a plain script (window.CorvaneFoodUsage).
(function (root) {
  'use strict';

  // The most menu names a usage text lists.
  const LISTED_NAMES = 5;

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // The names of the menus any of whose meals lists the food `id`, in the menus' order.
  function menusUsingFood(menus, id) {
    const key = text(id);
    const out = [];
    for (const menu of menus || []) {
      const meals = menu && menu.meals && typeof menu.meals === 'object' ? menu.meals : {};
      const used = Object.values(meals).some((items) => Array.isArray(items) && items.some((it) => it && text(it.food_id) === key));
      if (used) out.push(text(menu.name));
    }
    return out;
  }

  // The names as a usage text lists them: at most five, then an ellipsis.
  function listedNames(names) {
    const shown = names.slice(0, LISTED_NAMES).join(', ');
    return names.length > LISTED_NAMES ? shown + ', …' : shown;
  }

  // The state of a menu item's food: 'missing' when the catalogue has no food of that id, 'changed'
  // when the menu keeps a copy whose values differ from the catalogue's (as `signature` compares
  // them), else ''.
  function itemFoodState(menuFoods, catalogue, id, signature) {
    const key = text(id);
    const current = (catalogue || []).find((f) => f && text(f.id) === key);
    if (!current) return 'missing';
    const copy = (menuFoods || []).find((f) => f && text(f.id) === key);
    return copy && signature(copy) !== signature(current) ? 'changed' : '';
  }

  const api = { LISTED_NAMES, menusUsingFood, listedNames, itemFoodState };
  root.CorvaneFoodUsage = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
