// Deleting with Undo: a food or menu goes to the desktop's trash, and the toast that says so offers
// "Undo" for ten seconds. Where the data folder has no trash, a second question names the delete
// permanent before anything is removed.
(function () {
  'use strict';

  const P = window.CorvanePage;
  const T = window.CorvaneText;
  const Api = window.CorvaneApi;

  const UNDO_MS = 10000;

  // `deletedKey` is the food id or menu name deleted: an undo answering another one put the item
  // back as a copy (another program took its id or name meanwhile).
  function undoToast(message, token, restored, deletedKey) {
    P.actionToast(message, {
      label: P.t('toast.undo', 'Undo'),
      timeoutMs: UNDO_MS,
      onAction: async () => {
        const name = await P.callForText('undo_delete', token);
        if (!name) return;
        const value = name.startsWith('OK:') ? name.slice(3) : name;
        await P.refreshData();
        restored(value, value.trim() !== String(deletedKey).trim());
      },
    });
  }

  // Deletes one item (or several in one call). opts: trash and permanent (the two operations; a
  // function in place of permanent does the permanent delete itself), arg, name (shown in the
  // question), deleted (the toast text), restored(nameOrId, asCopy) (shows the item again; asCopy when
  // it came back under another id or name). True when deleted.
  async function remove(opts) {
    let result;
    try {
      result = await Api.call(opts.trash, opts.arg);
    } catch (err) {
      console.error(opts.trash + ' failed:', err);
      P.toast(P.t('toast.loadFailed', 'Loading failed'), 'error');
      return false;
    }
    result = String(result === null || result === undefined ? '' : result);
    if (result === 'ERROR:trash_unavailable') {
      await P.modalClosed('confirmModal');
      const sure = await P.showConfirm(
        P.tFormat('confirm.deletePermanently', { name: opts.name },
          'This folder has no trash: "{name}" cannot be restored once deleted. Delete it permanently?'),
        {
          title: P.t('confirm.deletePermanentlyTitle', 'No trash'),
          okLabel: P.t('confirm.deletePermanentlyOk', 'Delete permanently'),
        }
      );
      if (!sure) return false;
      const gone = typeof opts.permanent === 'function' ? await opts.permanent() : await P.callForText(opts.permanent, opts.arg);
      if (!gone) return false;
      await P.refreshData();
      P.toast(opts.deleted, 'success');
      return true;
    }
    if (T.isApiError(result) || !result.startsWith('OK:')) {
      P.toastApiError(result);
      return false;
    }
    await P.refreshData();
    undoToast(opts.deleted, result.slice(3), opts.restored, opts.arg);
    return true;
  }

  window.CorvaneUndo = { remove };
})();
