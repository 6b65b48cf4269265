// The scene bar: the scene's file and form, the unsaved mark, Undo and Redo
// (named for the step they would take; also Ctrl+Z, Ctrl+Shift+Z and
// Ctrl+Y), Save, Open…, the last export's download link and the message
// window.
import { $, onDialogButtons } from './dom.js';
import { renderMessages } from './messages.js';
import { send } from './net.js';
import { state } from './state.js';

export function renderSceneBar(change) {
  if (!['scene', 'messages', 'download'].some((part) => change.parts.has(part))) return;
  const scene = state.scene || {};
  $('scene-file').textContent = scene.file || '(no scene)';
  $('scene-form').textContent = scene.form ? `${scene.form} form` : '';
  $('scene-dirty').hidden = !scene.dirty;
  document.title = `${scene.dirty ? '● ' : ''}${scene.file || 'Tessarune'} · Tessarune`;
  renderHistoryButton($('undo-button'), 'Undo', scene.undo);
  renderHistoryButton($('redo-button'), 'Redo', scene.redo);
  renderMessages(state.messages || []);

  const link = $('download');
  if (state.download) {
    link.href = state.download.url;
    link.download = state.download.name;
    link.textContent = `Download ${state.download.name}`;
    link.hidden = false;
  } else {
    link.hidden = true;
  }
}

function renderHistoryButton(button, word, step) {
  button.disabled = !step;
  button.title = step ? `${word} ${step}` : `Nothing to ${word.toLowerCase()}`;
}

$('undo-button').addEventListener('click', () => send({ type: 'undo' }));
$('redo-button').addEventListener('click', () => send({ type: 'redo' }));

// A text field keeps its own undo; an open dialog takes no keys of the page.
const typing = (target) => target && (target.isContentEditable || target.closest('input, textarea, select'));

document.addEventListener('keydown', (event) => {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
  const key = event.key.toLowerCase();
  if (key !== 'z' && key !== 'y') return;
  const redo = key === 'y' || event.shiftKey;
  if (document.querySelector('dialog[open]') || typing(event.target)) return;
  event.preventDefault();
  // Held down, it steps on as the key repeats, until there is no step left.
  if (!$(redo ? 'redo-button' : 'undo-button').disabled) send({ type: redo ? 'redo' : 'undo' });
});

$('save-button').addEventListener('click', () => send({ type: 'save' }));

$('open-button').addEventListener('click', () => {
  const list = $('open-files');
  list.replaceChildren();
  for (const file of (state && state.files) || []) {
    const option = document.createElement('option');
    option.value = option.textContent = file;
    list.append(option);
  }
  if (list.options.length > 0) list.selectedIndex = 0;
  $('open-error').textContent = '';
  $('open-dialog').showModal();
});

onDialogButtons($('open-dialog'), async (ok) => {
  if (!ok) return true;
  const file = $('open-files').value;
  if (!file) return false;
  const answer = await send({ type: 'open', file, quiet: true });
  $('open-error').textContent = answer.ok ? '' : answer.message || 'The scene could not be opened';
  return answer.ok;
});
