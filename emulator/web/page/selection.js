// Changes the panes make to Layout's item selection: replacing it, adding
// to it, and Ctrl-click's toggle of one item in or out of it, each sent as
// one select action. The selection's order is Layout's: an item toggled in
// comes last, and one toggled out leaves the others in their order.
import { send } from './net.js';
import { state } from './state.js';

export function selectItems(ids, add) { return send({ type: 'select', ids, add }); }

export function toggleItem(id) {
  const selection = (state && state.selection) || [];
  if (!selection.includes(id)) return selectItems([id], true);
  return selectItems(selection.filter((other) => other !== id), false);
}

// A click's modifier for a toggle: Ctrl, or Command on a Mac.
export const togglesSelection = (event) => event.ctrlKey || event.metaKey;
