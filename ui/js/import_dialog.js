// The import of a food table: the native file chooser, then a dialog with how the file is read
// (delimiter, quote, header line: guessed by the native side, changeable), the presets that fit the
// file, a preview of the first rows, one column choice per food field (with its unit), the source,
// the names language, the nations and the update rules, and a dry run's summary that follows every
// change; the import runs on the native side while a progress bar polls it, and ends in a toast with
// "Undo import". The last import stays undoable from the foods view for as long as its record
// exists. Also the CSV export of the foods view.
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
    { key: 'source_code', label: () => P.t('food.field.sourceCode', 'Code in the source') },
    { key: 'kcal', label: () => P.t('foods.col.kcal', 'Kcal'), units: ['kcal', 'kJ'] },
    { key: 'total_fat', label: () => P.t('foods.col.fat', 'Fat'), units: ['g', 'mg', 'ug'] },
    { key: 'saturated_fat', label: () => P.t('foods.col.satFat', 'Sat. fat'), units: ['g', 'mg', 'ug'] },
    { key: 'proteins', label: () => P.t('foods.col.proteins', 'Proteins'), units: ['g', 'mg', 'ug'] },
    { key: 'total_carbs', label: () => P.t('foods.col.carbs', 'Carbs'), units: ['g', 'mg', 'ug'], available: true },
    { key: 'sugars', label: () => P.t('foods.col.sugars', 'Sugars'), units: ['g', 'mg', 'ug'] },
    { key: 'fibers', label: () => P.t('foods.col.fibers', 'Fiber'), units: ['g', 'mg', 'ug'] },
    { key: 'salt', label: () => P.t('foods.col.salt', 'Salt'), units: ['g', 'mg', 'ug', 'sodium-g', 'sodium-mg'] },
    { key: 'default_quantity', label: () => P.t('foods.col.defaultQuantity', 'Default qty (g)') },
    { key: 'refuse_pct', label: () => P.t('food.field.refusePct', 'Refuse (%)') },
    { key: 'validated', label: () => P.t('foods.col.validated', 'Validated') },
    { key: 'vegan', label: () => P.t('foods.col.vegan', 'Vegan') },
    { key: 'vegetarian', label: () => P.t('foods.col.vegetarian', 'Vegetarian') },
    { key: 'vegetarian_fish', label: () => P.t('foods.col.vegetarianFish', 'Vegetarian + fish') },
    { key: 'nation_codes', label: () => P.t('foods.col.nations', 'Nations') },
    { key: 'notes', label: () => P.t('food.field.notes', 'Notes') },
  ];
  const UNIT_LABELS = { ug: 'µg', 'sodium-g': () => P.t('import.unit.sodiumG', 'sodium (g)'), 'sodium-mg': () => P.t('import.unit.sodiumMg', 'sodium (mg)') };

  // The delimiters and quotes offered by name; any other single character goes through "other".
  const DELIMITERS = [',', ';', 'tab', '|', '^'];
  const QUOTES = ['"', "'", '~', 'none'];

  let header = [];
  // Without a header line the columns are named by number; the choices then show the first row's
  // cells so the user sees what each column holds.
  let sampleRow = null;
  let previewTimer = 0;
  let previewSeq = 0;
  let running = false;
  // Whether the reader settings go from the dialog's controls; until the user changes one (and
  // after a preset is picked) the native side detects them or takes the preset's.
  let readerFromControls = false;
  // The nations of the foods the dry run says would be hidden.
  let hiddenNations = [];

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

  // The names language the dialog starts with: the one the native side proposes for the file's
  // headings (English for English headings), else English.
  function defaultNamesLang(proposed) {
    let code = String(proposed || 'en').toLowerCase();
    if (code === 'es') code = 'sp';
    return NAME_LANGS.some(([c]) => c === code) ? code : 'en';
  }

  // --- Reader settings --------------------------------------------------------------------------

  // Shows a delimiter or quote in its select, or as "other" with the character in the text field.
  function showChar(selectId, otherId, value, named) {
    const select = $(selectId);
    const known = named.includes(value);
    select.value = known ? value : 'other';
    $(otherId).hidden = known;
    $(otherId).value = known ? '' : value;
  }

  function showReader(preview) {
    const delimiter = preview.delimiter === '\t' ? 'tab' : String(preview.delimiter || ',');
    showChar('importDelimiter', 'importDelimiterOther', delimiter, DELIMITERS);
    showChar('importQuote', 'importQuoteOther', preview.quote ? String(preview.quote) : 'none', QUOTES);
    $('importHeader').checked = preview.has_header !== false;
  }

  function chosenChar(selectId, otherId) {
    const v = $(selectId).value;
    return v === 'other' ? $(otherId).value : v;
  }

  // The reader's options as the dialog's controls give them (none while the native side decides).
  function readerOptions() {
    if (!readerFromControls) return {};
    return {
      delimiter: chosenChar('importDelimiter', 'importDelimiterOther'),
      quote: chosenChar('importQuote', 'importQuoteOther'),
      header: $('importHeader').checked,
    };
  }

  function renderPresets(presets, chosen) {
    const list = Array.isArray(presets) ? presets : [];
    const select = $('importPreset');
    select.replaceChildren(option('', P.t('import.presetNone', '(none: choose the columns)'), !chosen));
    for (const p of list) select.appendChild(option(p.id, p.name || p.id, p.id === chosen));
    $('importPresetRow').hidden = !list.length && !chosen;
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
    showReader(preview);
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
      header.forEach((h, i) => {
        const shown = sampleRow ? sampleRow[i] || '' : h || '';
        col.appendChild(option(String(i), (i + 1) + ': ' + shown, g && g.column === i));
      });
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
      if (f.available) {
        // Tables that give available carbohydrate leave the fibre out; the import adds it back, so
        // the stored carbohydrate keeps its meaning (fibre included).
        const extra = document.createElement('div');
        extra.className = 'form-check import-map-extra';
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.className = 'form-check-input';
        box.id = 'importAvailable-' + f.key;
        box.checked = !!(g && g.available);
        const boxLabel = document.createElement('label');
        boxLabel.className = 'form-check-label small';
        boxLabel.htmlFor = box.id;
        boxLabel.textContent = P.t('import.excludesFibre', 'This column excludes fibre (available carbohydrate): add the fibre to it');
        extra.append(box, boxLabel);
        host.appendChild(extra);
      }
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
      ? FIELDS.map((f) => {
          const m = { field: f.key, column: Number($('importMap-' + f.key).value), unit: f.units ? $('importUnit-' + f.key).value : '' };
          if (f.available) m.available = $('importAvailable-' + f.key).checked;
          return m;
        }).filter((m) => m.column >= 0)
      : null;
    const out = Object.assign({
      names: $('importNamesLang').value,
      nations: Array.from($('importNations').selectedOptions).map((o) => o.value),
      map,
      update_same_name: $('importUpdateSameName').checked,
      sentence_case: $('importSentenceCase').checked,
      keep_no_energy: $('importKeepNoEnergy').checked,
    }, readerOptions());
    // A blank source leaves the preset's (or none).
    if ($('importSource').value.trim()) out.source = $('importSource').value.trim();
    if ($('importPreset').value) out.preset = $('importPreset').value;
    return out;
  }

  function fieldLabel(key) {
    const f = FIELDS.find((x) => x.key === key);
    return f ? f.label() : key;
  }

  function listItem(text) {
    const li = document.createElement('li');
    li.textContent = text;
    li.dir = 'auto';
    return li;
  }

  // Names joined for a sentence, at most `shown` of them, with how many more there are.
  function someNames(names, total, shown = 10) {
    const list = names.slice(0, shown).join(', ');
    const more = total - Math.min(shown, names.length);
    return more > 0 ? list + ' ' + P.tFormat('import.andMore', { count: more }, 'and {count} more') : list;
  }

  // The parts of the summary beyond the counts: empty cells per field, foods without energy, the
  // foods a same-name update would change, and the imported foods the working nations would hide.
  function renderDetails(s) {
    const measured = Object.entries(s.not_measured || {}).filter(([, n]) => n > 0);
    $('importNotMeasured').hidden = !measured.length;
    $('importNotMeasured').textContent = measured.length
      ? P.tFormat('import.notMeasured', { list: measured.map(([k, n]) => fieldLabel(k) + ' ' + n).join(', ') },
          'Not measured (empty cells, stored as 0 for now): {list}')
      : '';

    const none = s.no_energy || { count: 0, names: [] };
    $('importNoEnergyRow').hidden = !(none.count > 0) && !$('importKeepNoEnergy').checked;
    $('importNoEnergy').textContent = none.count > 0
      ? P.tFormat(none.skipped === false ? 'import.noEnergyKept' : 'import.noEnergySkipped',
          { count: none.count, names: someNames(none.names || [], none.count) },
          none.skipped === false ? '{count} food(s) without any energy value, imported: {names}' : '{count} food(s) without any energy value, skipped: {names}')
      : '';

    const same = Array.isArray(s.same_name) ? s.same_name : [];
    $('importSameNameRow').hidden = !same.length;
    $('importSameNameTitle').textContent = P.tFormat('import.sameNameList', { count: same.length }, 'Foods with the same name that will be updated ({count}):');
    $('importSameName').replaceChildren(...same.map((x) => listItem(P.tFormat('import.skippedLine', { line: x.line, reason: x.name }, 'Line {line}: {reason}'))));

    const hidden = s.hidden || { count: 0, nations: [] };
    hiddenNations = (hidden.nations || []).map(String).filter((c) => !(P.state.workingNationCodes || []).includes(c));
    $('importHiddenRow').hidden = !(hidden.count > 0) || !hiddenNations.length;
    const names = hiddenNations.map((c) => P.nationNameByCode(c) || c).join(', ');
    $('importHidden').textContent = P.tFormat('import.hidden', { count: hidden.count, nations: names },
      '{count} imported food(s) will not be listed: their nations ({nations}) are not among your working nations.');
    $('btnImportAddNation').textContent = P.tFormat('import.addNation', { nations: names }, 'Add {nations} to the working nations');
  }

  // Adds the nations of the hidden foods to the working nations (the settings file keeps them).
  async function addHiddenNations() {
    const state = P.state;
    const before = (state.workingNationCodes || []).slice();
    const codes = before.concat(hiddenNations.filter((c) => !before.includes(c)));
    if (codes.length === before.length) return;
    const opened = { working_nation_codes: before, display_language: state.displayLanguage };
    const ok = await P.callForText('save_app_settings', { working_nation_codes: codes, display_language: state.displayLanguage, opened });
    if (!ok) return;
    state.workingNationCodes = codes;
    P.recomputeNations();
    P.toast(P.t('import.nationAdded', 'Working nations updated'), 'success');
    await P.refreshData();
    schedulePreview();
  }

  function renderSummary(result) {
    const out = $('importSummary');
    const skipped = $('importSkipped');
    skipped.replaceChildren();
    const hasName = FIELDS.some((f) => f.key.startsWith('name_') && Number($('importMap-' + f.key).value) >= 0);
    $('btnImportRun').disabled = !hasName || !result.summary;
    if (!hasName) {
      out.textContent = P.t('import.needName', 'Choose the column of the names to import.');
      clearDetails();
      return;
    }
    if (!result.summary) {
      out.textContent = result.error || '';
      clearDetails();
      return;
    }
    const s = result.summary;
    let text = P.tFormat('import.dryRun', { added: s.added, updated: s.updated, skipped: s.skipped },
      'Will add {added}, update {updated} and skip {skipped} row(s).');
    if (s.unchanged) text += ' ' + P.tFormat('import.unchanged', { count: s.unchanged }, '{count} row(s) are already as stored (unchanged).');
    if (s.traces) text += ' ' + P.tFormat('import.traces', { count: s.traces }, '{count} trace value(s) read as 0.');
    out.textContent = text;
    const listed = Array.isArray(s.first_skipped) ? s.first_skipped : [];
    for (const k of listed) {
      skipped.appendChild(listItem(P.tFormat('import.skippedLine', { line: k.line, reason: k.reason }, 'Line {line}: {reason}')));
    }
    if (s.skipped > listed.length) {
      skipped.appendChild(listItem(P.tFormat('import.moreSkipped', { count: s.skipped - listed.length }, '… and {count} more skipped row(s)')));
    }
    renderDetails(s);
  }

  function clearDetails() {
    for (const id of ['importNotMeasured', 'importNoEnergyRow', 'importSameNameRow', 'importHiddenRow']) $(id).hidden = true;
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

  // The file read again with other reader settings (or a preset): new columns, new guesses.
  async function rereadFile() {
    clearTimeout(previewTimer);
    const result = await refreshPreview(false);
    if (!result) return;
    showFile(result);
  }

  function showFile(result) {
    header = result.preview.header;
    sampleRow = result.preview.has_header === false && result.preview.rows.length ? result.preview.rows[0] : null;
    renderPreview(result.preview);
    renderMapping(result.preview.guessed || []);
    renderSummary(result);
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
    for (const el of $('importModal').querySelectorAll('select, input, #btnImportRun, #btnImportAddNation, .btn-close')) el.disabled = on;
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
      onAction: () => undoImport(null),
    });
  }

  // --- The last import, undoable from the foods view ---------------------------------------------

  let lastImport = null;

  function formatTime(iso) {
    const d = new Date(iso);
    if (Number.isNaN(d.getTime())) return String(iso || '');
    try {
      return new Intl.DateTimeFormat(P.displayLocale(), { dateStyle: 'medium', timeStyle: 'short' }).format(d);
    } catch (_) {
      return d.toLocaleString();
    }
  }

  // Asks the native side for the import record and shows "Undo last import" while there is one.
  async function refreshLastImport() {
    let record = null;
    try {
      if (Api.has('get_last_import')) record = await Api.call('get_last_import');
    } catch (err) {
      console.error('get_last_import failed:', err);
    }
    lastImport = record && typeof record === 'object' && !T.isApiError(record) ? record : null;
    const bar = $('foodsLastImport');
    bar.hidden = !lastImport;
    if (!lastImport) return;
    $('foodsLastImportText').textContent = P.tFormat('import.last', {
      file: lastImport.file || '',
      time: formatTime(lastImport.time),
      added: lastImport.added || 0,
      updated: lastImport.updated || 0,
    }, 'Last import: {file}, {time} ({added} added, {updated} updated)');
  }

  // Shows what an undo did, where it stays until dismissed.
  function showUndoResult(counts) {
    const left = Array.isArray(counts.left) ? counts.left : [];
    let text = P.tFormat('import.undoneAll', {
      restored: counts.restored || 0,
      trashed: counts.trashed !== undefined ? counts.trashed : counts.removed || 0,
    }, 'Import undone: {restored} food(s) given back their earlier values, {trashed} added food(s) sent to the trash.');
    if (left.length) {
      text += ' ' + P.tFormat('import.undoLeft', { count: left.length, names: someNames(left.map((x) => x.name || x.id), left.length) },
        '{count} food(s) left as they are because they changed since the import: {names}');
    }
    $('foodsImportResultText').textContent = text;
    $('foodsImportResult').hidden = false;
    P.toast(text, left.length ? 'info' : 'success');
  }

  // Undoes the last import; `ask` names the record for a question first (from the foods view).
  async function undoImport(ask) {
    if (ask) {
      const yes = await P.showConfirm(
        P.tFormat('confirm.undoImport', { file: ask.file || '', time: formatTime(ask.time) },
          'Undo the import of {file} ({time})? The foods it added go to the trash; the foods it updated get their earlier values back, unless they changed since.'),
        { title: P.t('import.undoLast', 'Undo last import'), okLabel: P.t('import.undoLast', 'Undo last import') },
      );
      if (!yes) return;
    }
    const result = await P.callForText('undo_import');
    if (!result) {
      await refreshLastImport();
      return;
    }
    let counts = {};
    try {
      counts = JSON.parse(result.slice(3));
    } catch (_) { /* the counts are only for the message */ }
    document.getElementById('importToast')?.remove();
    await P.refreshData();
    await refreshLastImport();
    showUndoResult(counts);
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
    let message = P.tFormat(id, { added: result.added, updated: result.updated, skipped: result.skipped },
      result.cancelled ? 'Import cancelled: {added} added, {updated} updated' : 'Imported: {added} added, {updated} updated, {skipped} skipped');
    if (result.unchanged) message += ' ' + P.tFormat('import.unchanged', { count: result.unchanged }, '{count} row(s) are already as stored (unchanged).');
    if (result.added + result.updated > 0) undoToast(message);
    else P.toast(message, 'info');
    $('foodsImportResult').hidden = true;
    const changed = Array.isArray(result.changed_since) ? result.changed_since : [];
    if (changed.length) {
      $('foodsImportResultText').textContent = P.tFormat('import.changedSince', {
        count: changed.length, names: someNames(changed.map((x) => x.name || x.id), changed.length),
      }, '{count} food(s) were left alone because they were changed while the import ran: {names}');
      $('foodsImportResult').hidden = false;
    }
    await refreshLastImport();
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
    readerFromControls = false;
    for (const id of ['importUpdateSameName', 'importSentenceCase', 'importKeepNoEnergy']) $(id).checked = false;
    $('importSource').value = '';
    renderPresets([], '');
    const names = $('importNamesLang');
    names.replaceChildren(...NAME_LANGS.map(([c, l]) => option(c, l, c === 'en')));
    renderNations();
    const result = await refreshPreview(false);
    if (!result) return;
    names.value = defaultNamesLang(result.preview.names_lang);
    renderPresets(result.preview.presets, '');
    setRunning(false);
    showFile(result);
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
      if (running) return;
      const id = e.target.id;
      if (id === 'importDelimiter' || id === 'importQuote') {
        const other = id === 'importDelimiter' ? $('importDelimiterOther') : $('importQuoteOther');
        other.hidden = e.target.value !== 'other';
        if (!other.hidden) {
          other.focus();
          if (!other.value) return;  // read again once the character is typed
        }
      }
      if (['importDelimiter', 'importQuote', 'importDelimiterOther', 'importQuoteOther', 'importHeader'].includes(id)) {
        readerFromControls = true;
        rereadFile();
      } else if (id === 'importPreset') {
        // The preset brings its reader settings, source and columns; the user may change them after.
        readerFromControls = false;
        rereadFile();
      } else if (e.target.tagName === 'SELECT' || e.target.tagName === 'INPUT') {
        schedulePreview();
      }
    });
    $('btnImportAddNation').addEventListener('click', addHiddenNations);
    // The foods view asks for the import record each time it is shown, so "Undo last import" is
    // there after a restart and after another program's import.
    new MutationObserver(() => {
      if (!$('foodsPanel').hidden && !$('workspaceView').hidden) refreshLastImport();
    }).observe($('foodsPanel'), { attributes: true, attributeFilter: ['hidden'] });
    new MutationObserver(() => {
      if (!$('foodsPanel').hidden && !$('workspaceView').hidden) refreshLastImport();
    }).observe($('workspaceView'), { attributes: true, attributeFilter: ['hidden'] });
    $('btnUndoLastImport').addEventListener('click', () => undoImport(lastImport || {}));
    $('btnFoodsImportResultClose').addEventListener('click', () => {
      $('foodsImportResult').hidden = true;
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

  window.CorvaneImport = { wire, openImport, exportFoods, refreshLastImport };
})();
