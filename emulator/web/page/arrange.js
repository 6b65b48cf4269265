// Arrange: the Schematic laid out in one step from the rig's pose, as the
// chosen view shows it. The session arranges the selection, or every
// unlocked item when nothing is selected.
import { $ } from './dom.js';
import { send } from './net.js';
import { state } from './state.js';

export function renderArrange() {
  $('arrange-button').disabled = !state || !state.items || state.items.length === 0;
}

$('arrange-button').addEventListener('click', () => {
  send({ type: 'arrange-from-view', view: $('arrange-view').value });
});
