// The dialog shown when a save finds its file changed (or deleted) on disk since the editor opened
// it: the fields that differ side by side, and three ways on: keep mine, take theirs, save a copy.
(function () {
  'use strict';

  const P = window.CorvanePage;
  const Api = window.CorvaneApi;
  const esc = (s) => P.escapeHtml(String(s === undefined || s === null ? '' : s));

  // The answer of a save: { ok: text }, { conflict: 'changed' | 'deleted' }, { taken: error text } when
  // another menu has the name, or null after a toast.
  async function callSave(name, ...args) {
    let result;
    try {
      result = await Api.call(name, ...args);
    } catch (err) {
      console.error(name + ' failed:', err);
      P.toast(P.t('toast.loadFailed', 'Loading failed'), 'error');
      return null;
    }
    const text = String(result === null || result === undefined ? '' : result).trim();
    if (text === 'ERROR:changed_on_disk') return { conflict: 'changed' };
    if (text === 'ERROR:deleted_on_disk') return { conflict: 'deleted' };
    // A name another menu has: the caller asks whether to replace that menu.
    if (text.startsWith('ERROR:menu_name_taken:')) return { taken: text };
    if (text.startsWith('ERROR:')) {
      P.toastApiError(text);
      return null;
    }
    return text ? { ok: text } : null;
  }

  function element() {
    return P.lazyModal(
      'conflictModal',
      'modal-lg modal-dialog-centered',
      '<div class="modal-header"><h2 id="conflictModalTitle" class="modal-title h6"></h2></div>' +
        '<div class="modal-body"><p id="conflictMessage"></p>' +
        '<div class="table-responsive"><table id="conflictTable" class="table table-sm conflict-table"><thead><tr>' +
        '<th scope="col"></th><th scope="col" id="conflictDiskHead"></th><th scope="col" id="conflictMineHead"></th>' +
        '</tr></thead><tbody></tbody></table></div></div>' +
        '<div class="modal-footer">' +
        '<button type="button" class="btn btn-secondary" id="conflictCancel"></button>' +
        '<button type="button" class="btn btn-outline-primary" id="conflictCopy"></button>' +
        '<button type="button" class="btn btn-outline-primary" id="conflictTheirs"></button>' +
        '<button type="button" class="btn btn-primary" id="conflictMine"></button>' +
        '</div>',
    );
  }

  // Asks what to do. `rows` are [label, on disk, in the editor] of the fields that differ; `deleted`
  // when the file is gone. Resolves 'mine', 'theirs', 'copy', or null (back to the editor).
  function ask(kind, rows, deleted) {
    const el = element();
    const $ = (id) => document.getElementById(id);
    $('conflictModalTitle').textContent = P.t('conflict.title', 'Changed on disk');
    $('conflictMessage').textContent = deleted
      ? P.t('conflict.deleted', 'The file was deleted on disk after you opened it. Keeping yours saves it again.')
      : kind === 'menu'
        ? P.t('conflict.changedMenu', 'This menu was changed on disk after you opened it.')
        : P.t('conflict.changedFood', 'This food was changed on disk after you opened it.');
    $('conflictDiskHead').textContent = P.t('conflict.onDisk', 'On disk');
    $('conflictMineHead').textContent = P.t('conflict.inEditor', 'In the editor');
    $('conflictTable').hidden = deleted || rows.length === 0;
    $('conflictTable').tBodies[0].innerHTML = rows
      .map((r) => '<tr><th scope="row">' + esc(r[0]) + '</th><td>' + esc(r[1]) + '</td><td>' + esc(r[2]) + '</td></tr>')
      .join('');
    $('conflictMine').textContent = P.t('conflict.keepMine', 'Keep mine');
    $('conflictTheirs').textContent = P.t('conflict.takeTheirs', 'Take theirs');
    $('conflictCopy').textContent = P.t('conflict.saveCopy', 'Save mine as a copy');
    $('conflictCancel').textContent = P.t('common.cancel', 'Cancel');
    const modal = window.bootstrap.Modal.getOrCreateInstance(el);
    return new Promise((resolve) => {
      let answer = null;
      const pick = (value) => () => {
        answer = value;
        modal.hide();
      };
      const buttons = { conflictMine: 'mine', conflictTheirs: 'theirs', conflictCopy: 'copy', conflictCancel: null };
      for (const [id, value] of Object.entries(buttons)) $(id).onclick = pick(value);
      // The keyboard goes back to the editor the question was asked from.
      const back = document.activeElement;
      el.addEventListener(
        'hidden.bs.modal',
        () => {
          if (back && back.isConnected && back !== document.body) back.focus({ preventScroll: true });
          resolve(answer);
        },
        { once: true },
      );
      el.addEventListener('shown.bs.modal', () => $('conflictCancel').focus(), { once: true });
      modal.show();
    });
  }

  // The rows of two values of an object that differ, as [label, disk, mine].
  function diffRows(disk, mine, fields) {
    const rows = [];
    for (const [key, label, show] of fields) {
      // No value, null and an empty list all mean "nothing".
      const none = (v) => (v === undefined || (Array.isArray(v) && v.length === 0) ? null : v);
      const a = none(disk ? disk[key] : undefined);
      const b = none(mine ? mine[key] : undefined);
      if (JSON.stringify(a) === JSON.stringify(b)) continue;
      const fmt = show || ((v) => (Array.isArray(v) ? v.join(', ') : v === undefined || v === null ? '' : String(v)));
      rows.push([label, fmt(a), fmt(b)]);
    }
    return rows;
  }

  // Made at once, like the page's other dialogs, so it is there to be found before it is first shown.
  element();

  window.CorvaneConflict = { callSave, ask, diffRows };
})();
