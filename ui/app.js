// The page's entry script: waits for the native bridge, shows what a few operations answer, then
// tells the native side that the page is ready to be shown.
(function () {
  'use strict';

  // Operations this page asks for when the native side offers them (none take arguments).
  const PROBES = ['get_foods', 'get_ui_strings'];

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function showAnswer(name, ok, value) {
    const card = el('div', 'card mb-2');
    const body = el('div', 'card-body');
    body.appendChild(el('h3', 'h6 card-title', name));
    let text;
    try {
      text = JSON.stringify(value, null, 2);
    } catch (e) {
      text = String(value);
    }
    const pre = el('pre', 'mb-0 small ' + (ok ? '' : 'text-danger'), text === undefined ? 'undefined' : text);
    pre.dataset.operation = name;
    body.appendChild(pre);
    card.appendChild(body);
    document.getElementById('answers').appendChild(card);
  }

  async function start() {
    const api = window.pywebview.api;
    const names = Object.keys(api);
    const list = document.getElementById('operations');
    names.forEach((name) => list.appendChild(el('li', 'list-inline-item badge text-bg-secondary', name)));

    for (const name of PROBES) {
      if (typeof api[name] !== 'function') continue;
      try {
        showAnswer(name, true, await api[name]());
      } catch (err) {
        console.error(name, err);
        showAnswer(name, false, err);
      }
    }

    const status = document.getElementById('status');
    status.textContent = 'Connected: ' + names.length + ' operations bound.';
    status.className = 'text-success';
    if (typeof api.app_ready === 'function') {
      try {
        await api.app_ready();
      } catch (err) {
        console.error('app_ready', err);
      }
    }
    document.body.dataset.ready = 'true';
  }

  // The native side fires this once the operations are in place under window.pywebview.api.
  window.addEventListener('pywebviewready', start, { once: true });
})();
