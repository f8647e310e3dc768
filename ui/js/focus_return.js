// Where the keyboard goes when a dialog closes: back to the control the user was on before it
// opened (or, when a dialog over another closes, to the control last used in the one below), and
// never to the page body or a dialog's outer box. The views' own targets stand in when the
// control is gone (the first-run prompt, a view that changed meanwhile).
(function () {
  'use strict';

  const P = window.CorvanePage;
  const state = P.state;

  // The control focused when each dialog began to open, and the last control used inside each.
  const openedFrom = new WeakMap();
  const lastInside = new WeakMap();

  function usable(el) {
    if (!el || !el.isConnected || el === document.body || el.classList.contains('modal')) return false;
    if (el.closest('[hidden]') || el.disabled) return false;
    const modal = el.closest('.modal');
    if (modal && !modal.classList.contains('show')) return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 || r.height > 0;
  }

  function firstControl(root) {
    return Array.from(
      root.querySelectorAll('input:not([type="hidden"]), select, textarea, button, [tabindex]:not([tabindex="-1"])'),
    ).find(usable);
  }

  // The place the shown view gives the keyboard: the panel's table, or the home tile of the view
  // the user came from.
  function viewTarget() {
    if (state.currentView === 'workspace') {
      return document.querySelector(state.workspaceFocus === 'menus' ? '#menusTable tbody' : '#foodsTable tbody');
    }
    return document.getElementById('homeTileFoods');
  }

  function restore(closed) {
    const now = document.activeElement;
    if (usable(now) && !closed.contains(now)) return;
    const shown = document.querySelectorAll('.modal.show');
    const below = shown.length ? shown[shown.length - 1] : null;
    const from = openedFrom.get(closed);
    let target;
    if (below) {
      target = [lastInside.get(below), from].find((el) => usable(el) && below.contains(el)) || firstControl(below);
    } else {
      target = [from, viewTarget()].find(usable);
    }
    if (target) target.focus({ preventScroll: true });
  }

  function wire() {
    document.addEventListener('focusin', (e) => {
      const modal = e.target.closest ? e.target.closest('.modal') : null;
      if (modal && e.target !== modal) lastInside.set(modal, e.target);
    });
    // Escape in a dialog that closes only through the page (the editors, the first-run prompt)
    // would have Bootstrap shake it and focus its outer box; the keyboard stays where it is.
    document.addEventListener('hidePrevented.bs.modal', (e) => e.preventDefault());
    document.addEventListener('show.bs.modal', (e) => {
      const from = document.activeElement;
      if (from && !e.target.contains(from)) openedFrom.set(e.target, from);
    });
    // After the dialog's own handlers have run, so a handler that chose a place keeps it.
    document.addEventListener('hidden.bs.modal', (e) => setTimeout(() => restore(e.target), 0));
  }

  // Puts the keyboard on the shown view when it is nowhere (after the first-run prompt, which has
  // no control to go back to).
  function settle() {
    if (!usable(document.activeElement) && !P.anyModalShown()) {
      const target = viewTarget();
      if (target) target.focus({ preventScroll: true });
    }
  }

  window.CorvaneFocusReturn = { wire, settle, viewTarget };
})();
