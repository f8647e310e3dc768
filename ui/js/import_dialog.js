// The import of a food table: the native file chooser, then a dialog with a preview of the first
// rows, one column choice per food field (with its unit), the nations and names language, and a dry
// run's counts that follow every change; the import runs on the native side while a progress bar
// polls it, and ends in a toast with "Undo import". Also the CSV export of the foods view.
(function () {
  'use strict';

  const P = window.CorvanePage;
  const T = window.CorvaneText;
  const Api = window.CorvaneApi;
  const $ = (id) => document.getElementById(id);

  const UNDO_MS = 15000;
  const POLL_MS = 150;

  // The fields in the order the dialog lists them: page key, label string id (or a name language).
  const NAME_LANGS = [
    ['en', 'English'], ['it', 'Italiano'], ['fr', 'Français'], ['de', 'Deutsch'], ['sp', 'Español'],
    ['pt', 'Português'], ['ru', 'Русский'], ['zh', '中文'], ['ja', '日本語'], ['ar', 'العربية'], ['hi', 'हिन्दी'],
  ];
  const FIELDS = [
    ...NAME_LANGS.map(([code, label]) => ({ key: 'name_' + code, label: () => P.t('foods.col.name', 'Name') + ' (' + label + ')' })),
    { key: 'brand', label: () => P.t('foods.col.brand', 'Brand') },
    { key: 'kcal', label: () => P.t('foods.col.kcal', 'Kcal'), units: ['kcal', 'kJ'] },
    { key: 'total_fat', label: () => P.t('foods.col.fat', 'Fat'), units: ['g', 'mg', 'ug'] },
    { key: 'saturated_fat', label: () => P.t('foods.col.satFat', 'Sat. fat'), units: ['g', 'mg', 'ug'] },
    { key: 'proteins', label: () => P.t('foods.col.proteins', 'Proteins'), units: ['g', 'mg', 'ug'] },
    { key: 'total_carbs', label: () => P.t('foods.col.carbs', 'Carbs'), units: ['g', 'mg', 'ug'] },
    { key: 'sugars', label: () => P.t('foods.col.sugars', 'Sugars'), units: ['g', 'mg', 'ug'] },
    { key: 'fibers', label: () => P.t('foods.col.fibers', 'Fiber'), units: ['g', 'mg', 'ug'] },
    { key: 'salt', label: () => P.t('foods.col.salt', 'Salt'), units: ['g', 'mg', 'ug', 'sodium-g', 'sodium-mg'] },
    { key: 'default_quantity', label: () => P.t('foods.col.defaultQuantity', 'Default qty (g)') },
    { key: 'validated', label: () => P.t('foods.col.validated', 'Validated') },
    { key: 'vegan', label: () => P.t('foods.col.vegan', 'Vegan') },
    { key: 'vegetarian', label: () => P.t('foods.col.vegetarian', 'Vegetarian') },
    { key: 'vegetarian_fish', label: () => P.t('foods.col.vegetarianFish', 'Vegetarian + fish') },
    { key: 'nation_codes', label: () => P.t('foods.col.nations', 'Nations') },
    { key: 'notes', label: () => P.t('food.field.notes', 'Notes') },
  ];
  const UNIT_LABELS = { ug: 'µg', 'sodium-g': () => P.t('import.unit.sodiumG', 'sodium (g)'), 'sodium-mg': () => P.t('import.unit.sodiumMg', 'sodium (mg)') };

  let header = [];
  let previewTimer = 0;
  let previewSeq = 0;
  let running = false;

  function unitLabel(u) {
    const l = UNIT_LABELS[u];
    return typeof l === 'function' ? l() : l || u;
  }

  function option(value, text, selected) {
    const o = document.createElement('option');
    o.value = value;
    o.textContent = text;
    if (selected) o.selected = true;
    return o;
  }

  // The names language the page starts with: the interface language when it names foods.
  function defaultNamesLang() {
    let code = (P.displayLocale ? P.displayLocale() : 'en').toLowerCase().split('-')[0];
    if (code === 'es') code = 'sp';
    return NAME_LANGS.some(([c]) => c === code) ? code : 'en';
  }

  function renderPreview(preview) {
    const table = $('importPreviewTable');
    table.replaceChildren();
    const head = table.createTHead().insertRow();
    header.forEach((h, i) => {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = h || '#' + (i + 1);
      head.appendChild(th);
    });
    const body = table.createTBody();
    for (const row of preview.rows) {
      const tr = body.insertRow();
      header.forEach((_, i) => {
        const td = tr.insertCell();
        td.textContent = row[i] === undefined ? '' : row[i];
        td.dir = 'auto';
      });
    }
    $('importFormat').textContent = P.tFormat('import.format', {
      delimiter: preview.delimiter === '\t' ? 'tab' : preview.delimiter,
      encoding: preview.encoding,
      rows: preview.rows.length,
    }, 'Delimiter {delimiter}, {encoding}; first {rows} rows');
  }

  // One row per field: a column select (or "not imported") and, for numbers, a unit select.
  function renderMapping(guessed) {
    const host = $('importMapping');
    host.replaceChildren();
    const byField = new Map(guessed.map((m) => [m.field, m]));
    // The guessed fields first, for the user to confirm; the others below them in their usual order.
    const ordered = FIELDS.filter((f) => byField.has(f.key)).concat(FIELDS.filter((f) => !byField.has(f.key)));
    for (const f of ordered) {
      const row = document.createElement('div');
      row.className = 'import-map-row';
      const label = document.createElement('label');
      label.htmlFor = 'importMap-' + f.key;
      label.textContent = f.label();
      label.className = 'col-form-label-sm';
      const col = document.createElement('select');
      col.id = 'importMap-' + f.key;
      col.className = 'form-select form-select-sm';
      col.dataset.field = f.key;
      const g = byField.get(f.key);
      col.appendChild(option('-1', P.t('import.notImported', '(not imported)'), !g));
      header.forEach((h, i) => col.appendChild(option(String(i), (i + 1) + ': ' + (h || ''), g && g.column === i)));
      row.append(label, col);
      if (f.units) {
        const unit = document.createElement('select');
        unit.id = 'importUnit-' + f.key;
        unit.className = 'form-select form-select-sm import-unit';
        unit.setAttribute('aria-label', f.label() + ' ' + P.t('import.unit', 'unit'));
        for (const u of f.units) unit.appendChild(option(u, unitLabel(u), g ? g.unit === u : u === f.units[0]));
        row.appendChild(unit);
      }
      host.appendChild(row);
    }
  }

  function renderNations() {
    const select = $('importNations');
    select.replaceChildren();
    const all = (P.state.allNations || []).slice().sort((a, b) => P.formatNationLabel(a).localeCompare(P.formatNationLabel(b)));
    for (const n of all) select.appendChild(option(String(n.code), P.formatNationLabel(n), false));
  }

  function options(withMap) {
    const map = withMap
      ? FIELDS.map((f) => ({
          field: f.key,
          column: Number($('importMap-' + f.key).value),
          unit: f.units ? $('importUnit-' + f.key).value : '',
        })).filter((m) => m.column >= 0)
      : null;
    return {
      names: $('importNamesLang').value,
      nations: Array.from($('importNations').selectedOptions).map((o) => o.value),
      map,
    };
  }

  function renderSummary(result) {
    const out = $('importSummary');
    const skipped = $('importSkipped');
    skipped.replaceChildren();
    const hasName = FIELDS.some((f) => f.key.startsWith('name_') && Number($('importMap-' + f.key).value) >= 0);
    $('btnImportRun').disabled = !hasName || !result.summary;
    if (!hasName) {
      out.textContent = P.t('import.needName', 'Choose the column of the names to import.');
      return;
    }
    if (!result.summary) {
      out.textContent = result.error || '';
      return;
    }
    const s = result.summary;
    let text = P.tFormat('import.dryRun', { added: s.added, updated: s.updated, skipped: s.skipped },
      'Will add {added}, update {updated} and skip {skipped} row(s).');
    if (s.traces) text += ' ' + P.tFormat('import.traces', { count: s.traces }, '{count} trace value(s) read as 0.');
    out.textContent = text;
    for (const k of s.first_skipped) {
      const li = document.createElement('li');
      li.textContent = P.tFormat('import.skippedLine', { line: k.line, reason: k.reason }, 'Line {line}: {reason}');
      skipped.appendChild(li);
    }
  }

  async function refreshPreview(withMap) {
    const seq = ++previewSeq;
    let result;
    try {
      result = await Api.call('preview_import', options(withMap));
    } catch (err) {
      console.error('preview_import failed:', err);
      return null;
    }
    if (seq !== previewSeq) return null;  // a newer change is on its way
    if (T.isApiError(result)) {
      P.toastApiError(result);
      return null;
    }
    return result;
  }

  function schedulePreview() {
    clearTimeout(previewTimer);
    previewTimer = setTimeout(async () => {
      const result = await refreshPreview(true);
      if (result) renderSummary(result);
    }, 200);
  }

  function setRunning(on) {
    running = on;
    $('importProgressRow').hidden = !on;
    for (const el of $('importModal').querySelectorAll('select, #btnImportRun, .btn-close')) el.disabled = on;
    $('btnImportCancel').textContent = P.t('common.cancel', 'Cancel');
  }

  function showProgress(p) {
    const pct = Math.round(Math.min(1, p.fraction || 0) * 100);
    const bar = $('importProgressBar');
    bar.style.width = pct + '%';
    bar.parentElement.setAttribute('aria-valuenow', String(pct));
    $('importProgressText').textContent = P.tFormat('import.progress', { rows: p.rows || 0 }, 'Importing… {rows} rows read');
  }

  function undoToast(message) {
    P.actionToast(message, {
      id: 'importToast',
      buttonId: 'btnUndoImport',
      label: P.t('import.undo', 'Undo import'),
      timeoutMs: UNDO_MS,
      onAction: async () => {
        const result = await P.callForText('undo_import');
        if (!result) return;
        let counts = { removed: 0, restored: 0 };
        try {
          counts = JSON.parse(result.slice(3));
        } catch (_) { /* the counts are only for the toast */ }
        await P.refreshData();
        P.toast(P.tFormat('import.undone', counts, 'Import undone: {removed} removed, {restored} restored'), 'success');
      },
    });
  }

  async function runImport() {
    if (running) return;
    setRunning(true);
    showProgress({ fraction: 0, rows: 0 });
    const poll = setInterval(async () => {
      try {
        const p = await Api.call('get_import_progress');
        if (running && p && p.running) showProgress(p);
      } catch (_) { /* the next poll tries again */ }
    }, POLL_MS);
    let result;
    try {
      result = await Api.call('import_foods', options(true));
    } catch (err) {
      console.error('import_foods failed:', err);
      result = null;
    }
    clearInterval(poll);
    setRunning(false);
    if (!result || T.isApiError(result)) {
      if (result) P.toastApiError(result);
      else P.toast(P.t('toast.loadFailed', 'Loading failed'), 'error');
      return;
    }
    showProgress({ fraction: 1, rows: 0 });
    bootstrap.Modal.getOrCreateInstance($('importModal')).hide(); // eslint-disable-line no-undef
    await P.refreshData();
    const id = result.cancelled ? 'import.cancelled' : 'import.done';
    const message = P.tFormat(id, { added: result.added, updated: result.updated, skipped: result.skipped },
      result.cancelled ? 'Import cancelled: {added} added, {updated} updated' : 'Imported: {added} added, {updated} updated, {skipped} skipped');
    if (result.added + result.updated > 0) undoToast(message);
    else P.toast(message, 'info');
  }

  async function openImport() {
    let chosen;
    try {
      chosen = await Api.call('choose_import_file');
    } catch (err) {
      console.error('choose_import_file failed:', err);
      return;
    }
    if (chosen === 'CANCELLED' || !chosen) return;
    if (T.isApiError(chosen)) {
      P.toastApiError(chosen);
      return;
    }
    $('importFileName').textContent = chosen.file;
    const names = $('importNamesLang');
    names.replaceChildren(...NAME_LANGS.map(([c, l]) => option(c, l, c === defaultNamesLang())));
    renderNations();
    const result = await refreshPreview(false);
    if (!result) return;
    header = result.preview.header;
    renderPreview(result.preview);
    renderMapping(result.preview.guessed);
    renderSummary(result);
    setRunning(false);
    bootstrap.Modal.getOrCreateInstance($('importModal')).show(); // eslint-disable-line no-undef
  }

  async function exportFoods(shownOnly) {
    const list = shownOnly ? window.CorvaneFoods.shownFoods() : null;
    const result = await P.callForText('export_foods_csv', list ? list.map((f) => f.id) : null);
    if (!result || result === 'CANCELLED') return;
    const count = list ? list.length : (P.state.foods || []).length;
    P.toast(P.tFormat('export.done', { count }, 'Exported {count} food(s)'), 'success');
  }

  function wire() {
    $('btnImportFoods').addEventListener('click', openImport);
    $('btnExportFoodsShown').addEventListener('click', () => exportFoods(true));
    $('btnExportFoodsAll').addEventListener('click', () => exportFoods(false));
    $('importModal').addEventListener('change', (e) => {
      if (e.target.tagName === 'SELECT' && !running) schedulePreview();
    });
    $('btnImportRun').addEventListener('click', runImport);
    $('btnImportCancel').addEventListener('click', () => {
      if (running) {
        Api.call('cancel_import').catch(() => {});
        return;
      }
      bootstrap.Modal.getOrCreateInstance($('importModal')).hide(); // eslint-disable-line no-undef
    });
    // The dialog cannot be dismissed while the import runs (Cancel stops it first).
    $('importModal').addEventListener('hide.bs.modal', (e) => {
      if (running) e.preventDefault();
    });
    $('importModal').addEventListener('shown.bs.modal', () => P.hook('syncThemeToSecondarySurfaces'));
  }

  window.CorvaneImport = { wire, openImport, exportFoods };
})();
