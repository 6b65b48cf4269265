// Requesters: the module waits inside its call (the file requester, the
// colour picker) until the page answers with its dialog.
import { $, onDialogButtons } from './dom.js';
import { send } from './net.js';
import { state } from './state.js';

let shownRequester = '';

export function renderRequester(change) {
  if (!change.parts.has('requester')) return;
  const requester = state.requester;
  const key = requester ? JSON.stringify(requester) : '';
  if (key === shownRequester) return;
  shownRequester = key;
  const colorDialog = $('color-dialog');
  const fileDialog = $('file-dialog');
  if (colorDialog.open) colorDialog.close();
  if (fileDialog.open) fileDialog.close();
  if (!requester) return;
  if (requester.kind === 'color') {
    $('color-title').textContent = requester.title || 'Color';
    const hex = `#${[requester.r, requester.g, requester.b]
      .map((c) => Number(c).toString(16).padStart(2, '0')).join('')}`;
    $('color-current').style.backgroundColor = hex;
    $('color-current').title = `${requester.r} ${requester.g} ${requester.b}`;
    $('color-input').value = hex;
    colorDialog.showModal();
  } else if (requester.kind === 'file') {
    $('file-title').textContent = requester.title || 'File';
    $('file-name').value = requester.name || '';
    $('file-error').textContent = '';
    fileDialog.showModal();
    $('file-name').select();
  }
}

onDialogButtons($('color-dialog'), async (ok) => {
  let answer;
  if (ok) {
    const hex = $('color-input').value;
    const [r, g, b] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
    answer = await send({ type: 'answer', kind: 'color', r, g, b });
  } else {
    answer = await send({ type: 'answer', cancel: true });
  }
  return answer.ok;
});

onDialogButtons($('file-dialog'), async (ok) => {
  const answer = ok
    ? await send({ type: 'answer', kind: 'file', name: $('file-name').value, quiet: true })
    : await send({ type: 'answer', cancel: true });
  if (!answer.ok) $('file-error').textContent = answer.message || 'The name was refused';
  return answer.ok;
});

