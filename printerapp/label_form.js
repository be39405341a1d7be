// The "Print a label" page's script: asks for the preview as the user
// types (the form's fields, a moment after the last key, to the preview
// URL), shows its reason when it cannot be drawn, and keeps the link to the
// design up to date. Without the script the Preview button does the same.
(function() {
  const form = document.getElementById('label-form');
  const image = document.getElementById('label-preview');
  const reason = document.getElementById('preview-reason');
  const link = document.getElementById('design-link');
  const linkReason = document.getElementById('link-reason');
  // PAPPL takes at most 1023 bytes of a request's URI.
  const maxUri = 1023;
  let timer = null, asked = 0;

  // The design's fields as a query: all but the session, the copies and
  // the buttons, an unchecked box left out as a form leaves it out.
  function query() {
    const fields = new URLSearchParams();
    for (const field of form.elements) {
      if (!field.name || field.name === 'session' || field.name === 'copies' || field.type === 'submit') continue;
      if (field.type === 'checkbox' && !field.checked) continue;
      fields.set(field.name, field.value);
    }
    return fields.toString();
  }
  window.labelFormQuery = query;

  function updateLink(shown) {
    const uri = image.dataset.page + '?' + shown;
    const fits = uri.length <= maxUri;
    link.hidden = !fits;
    if (fits) link.href = uri;
    linkReason.textContent = fits ? '' : 'The design is too long for a link.';
  }

  function update() {
    const shown = query();
    const number = ++asked;
    updateLink(shown);
    // PAPPL reads a form only of exactly this type, without a charset.
    fetch(image.dataset.base, {method: 'POST', body: shown, cache: 'no-store',
                               headers: {'Content-Type': 'application/x-www-form-urlencoded'}}).then(function(answer) {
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
  if (!image.hidden || reason.textContent) form.dataset.shown = query();
})();
