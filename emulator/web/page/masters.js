// The Master plug-ins pane: the scene's Tessarune instances, Add, Remove and
// Open editor for the one chosen.
import { $ } from './dom.js';
import { send } from './net.js';
import { state } from './state.js';

let chosenInstance = null;

export function renderMasters(change) {
  if (change && !change.parts.has('instances')) return;
  const instances = state.instances || [];
  if (!instances.some((instance) => instance.index === chosenInstance)) {
    chosenInstance = instances.length > 0 ? instances[0].index : null;
  }
  const list = $('master-list');
  list.replaceChildren(...instances.map((instance) => {
    const row = document.createElement('li');
    row.dataset.instance = instance.index;
    row.textContent = `${instance.index}. Tessarune: ${instance.name}`;
    if (instance.index === chosenInstance) row.classList.add('chosen');
    return row;
  }));
  $('remove-master-button').disabled = chosenInstance === null;
  $('open-editor-button').disabled = chosenInstance === null;
}

$('master-list').addEventListener('click', (event) => {
  const row = event.target.closest('li[data-instance]');
  if (!row) return;
  chosenInstance = Number(row.dataset.instance);
  renderMasters();
});
$('add-master-button').addEventListener('click', () => send({ type: 'add-master' }));
$('remove-master-button').addEventListener('click', () => {
  if (chosenInstance !== null) send({ type: 'remove-master', instance: chosenInstance });
});
$('open-editor-button').addEventListener('click', () => {
  if (chosenInstance !== null) send({ type: 'open-editor', instance: chosenInstance });
});
