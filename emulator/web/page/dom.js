// DOM helpers the page's modules share.

export const $ = (id) => document.getElementById(id);

// Runs `decide(ok)` on OK or Cancel (Escape counts as Cancel) and closes the
// dialog only when it answers true, so a refused answer keeps it open.
export function onDialogButtons(dialog, decide) {
  const form = dialog.querySelector('form');
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const ok = event.submitter ? event.submitter.value === 'ok' : true;
    if (await decide(ok)) dialog.close();
  });
  dialog.addEventListener('cancel', async (event) => {
    event.preventDefault();
    if (await decide(false)) dialog.close();
  });
}
