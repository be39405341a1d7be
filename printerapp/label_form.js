// The "Print a label" page's script: asks for the preview as the user
// types (the form's fields, a moment after the last key, to the preview
// URL), shows its reason when it cannot be drawn, and keeps the link to the
// design up to date. With a batch's table (uploaded or pasted) it sends the
// form with the table and asks for the labels' count too. Without the
// script the Preview button does the same.
(function() {
  const form = document.getElementById('label-form');
  const image = document.getElementById('label-preview');
  const reason = document.getElementById('preview-reason');
  const link = document.getElementById('design-link');
  const linkReason = document.getElementById('link-reason');
  const count = document.getElementById('label-count');
  const table = document.getElementById('table');
  const tableFile = document.getElementById('tablefile');
  // PAPPL takes at most 1023 bytes of a request's URI.
  const maxUri = 1023;
  let timer = null, asked = 0;

  // The design's fields as a query: all but the session, the copies and
  // the buttons, an unchecked box left out as a form leaves it out.
  function query() {
    const fields = new URLSearchParams();
    for (const field of form.elements) {
      if (!field.name || field.name === 'session' || field.name === 'copies' || field.type === 'submit') continue;
      if (field.type === 'file' || field.name === 'table') continue;
      if (field.type === 'checkbox' && !field.checked) continue;
      fields.set(field.name, field.value);
    }
    return fields.toString();
  }
  function hasTable() {
    return table.value.trim() !== '' || tableFile.files.length > 0;
  }
  // What the preview shown is of: the design and its table.
  function shownKey() {
    if (!hasTable()) return query();
    const file = tableFile.files.length > 0 ? tableFile.files[0] : null;
    return query() + '\n' + table.value + '\n' + (file ? file.name + ' ' + file.size + ' ' + file.lastModified : '');
  }
  window.labelFormQuery = shownKey;

  // The design and its table as a multipart form (PAPPL keeps its fields
  // whole and the file as a file), `want` "count" for the labels' count.
  function batchBody(want) {
    const body = new FormData(form);
    body.delete('session');
    body.delete('copies');
    body.delete('action');
    if (want) body.set('want', want);
    return body;
  }

  function updateLink(shown) {
    const uri = image.dataset.page + '?' + shown;
    const fits = uri.length <= maxUri;
    link.hidden = !fits;
    if (fits) link.href = uri;
    linkReason.textContent = fits ? '' : 'The design is too long for a link.';
  }

  function updateCount(number) {
    if (!hasTable()) {
      count.hidden = true;
      return Promise.resolve();
    }
    return fetch(image.dataset.base, {method: 'POST', body: batchBody('count'), cache: 'no-store'}).then(function(answer) {
      return answer.ok ? answer.text() : '';
    }).then(function(text) {
      if (number !== asked) return;
      count.textContent = text.trim();
      count.hidden = text.trim() === '';
    });
  }

  function update() {
    const shown = shownKey();
    const number = ++asked;
    updateLink(query());
    // The count first, then the preview: the preview shown says both are.
    // PAPPL reads a form only of exactly this type, without a charset.
    const request = hasTable() ? {method: 'POST', body: batchBody(''), cache: 'no-store'}
                               : {method: 'POST', body: query(), cache: 'no-store',
                                  headers: {'Content-Type': 'application/x-www-form-urlencoded'}};
    updateCount(number).then(function() {
      return fetch(image.dataset.base, request);
    }).then(function(answer) {
      if (number !== asked) return;
      if (answer.ok) {
        return answer.blob().then(function(blob) {
          if (number !== asked) return;
          if (image.src.startsWith('blob:')) URL.revokeObjectURL(image.src);
          image.src = URL.createObjectURL(blob);
          image.hidden = false;
          reason.textContent = '';
          form.dataset.shown = shown;
        });
      }
      return answer.text().then(function(text) {
        if (number !== asked) return;
        image.hidden = true;
        reason.textContent = text;
        form.dataset.shown = shown;
      });
    });
  }
  function later() {
    clearTimeout(timer);
    timer = setTimeout(update, 300);
  }
  form.addEventListener('input', later);
  form.addEventListener('change', later);
  updateLink(query());
  // The page as served shows the preview of its fields (or why there is
  // none) already.
  if (!image.hidden || reason.textContent) form.dataset.shown = shownKey();
})();
