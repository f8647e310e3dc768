// The one door to the native side: the operations that the program binds under
// window.pywebview.api. Every other page script goes through here.
(function () {
  'use strict';

  // The native API object, or null while the native side has not installed it.
  function api() {
    if (typeof pywebview !== 'undefined' && pywebview && pywebview.api) return pywebview.api; // eslint-disable-line no-undef
    if (window.pywebview && window.pywebview.api) return window.pywebview.api;
    return null;
  }

  // True when the native side offers the operation `name`.
  function has(name) {
    const a = api();
    return !!a && typeof a[name] === 'function';
  }

  // Calls an operation; the promise rejects when there is no API or no such operation.
  function call(name, ...args) {
    const a = api();
    if (!a || typeof a[name] !== 'function') return Promise.reject(new Error(name + ': not available'));
    try {
      return Promise.resolve(a[name](...args));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  window.CorvaneApi = { api, has, call };
})();
