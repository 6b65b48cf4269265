// The scene bar: the scene's file and form, the unsaved mark, Save, Open…,
// the last export's download link and the message window.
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
