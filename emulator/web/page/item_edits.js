// Scene edits on the selection, from the Items pane's buttons: Add Null…,
// Rename…, Parent… and Delete (also the Delete key). The session makes each
// edit as Layout does, or refuses it with a reason that the dialog or the
// message window shows. Items are named by ID, and a deletion renumbers the
// items after it: an edit whose items no longer carry the names the dialog
// showed is not sent.
import { $, onDialogButtons } from './dom.js';
import { pageMessage } from './messages.js';
import { send } from './net.js';
import { itemById, state } from './state.js';

// A deletion's dialog names this many items, then counts the rest.
const NAMED_ITEMS = 12;

const editDialog = $('item-dialog');
const nameField = $('item-dialog-name');
const parentField = $('item-dialog-parent');
const deleteDialog = $('delete-dialog');

const items = () => (state && state.items) || [];
const selected = () => ((state && state.selection) || []).map(itemById).filter(Boolean);

export function renderItemEdits(change) {
  if (!change.parts.has('items') && !change.parts.has('selection')) return;
  const count = selected().length;
  $('rename-button').disabled = count !== 1;
  $('parent-button').disabled = count !== 1;
  $('delete-button').disabled = count === 0;
  $('mirror-button').disabled = count === 0;
}

// Whether every {id, name} still names the same item in the state now.
function unchanged(chosen) {
  return chosen.every(({ id, name }) => itemById(id) && itemById(id).name === name);
}

const itemLabel = (item) => `${item.name} (${item.type})`;

// The edit dialog: a name field, a parent chooser, or both. `build(name,
// parent)` gives the action; `chosen` the items it names, checked again
// before it is sent.
let edit = null;

function openEditDialog({ title, name = null, parent = undefined, exclude = null, chosen, build }) {
  $('item-dialog-title').textContent = title;
  $('item-dialog-error').textContent = '';
  $('item-dialog-name-row').hidden = name === null;
  nameField.value = name === null ? '' : name;
  $('item-dialog-parent-row').hidden = parent === undefined;
  parentField.replaceChildren();
  if (parent !== undefined) {
    const none = new Option('(none)', '');
    const others = items().filter((item) => item.id !== exclude).map((item) => new Option(itemLabel(item), item.id));
    parentField.replaceChildren(none, ...others);
    parentField.value = parent || '';
  }
  edit = { chosen, build };
  editDialog.showModal();
  if (name !== null) nameField.select(); else parentField.focus();
}

onDialogButtons(editDialog, async (ok) => {
  if (!ok || !edit) return true;
  const parent = parentField.value || null;
  const parentItem = parent && items().find((item) => item.id === parent);
  const chosen = [...edit.chosen, ...(parentItem ? [{ id: parent, name: parentItem.name }] : [])];
  if (!unchanged(chosen)) {
    pageMessage('The scene changed meanwhile: choose the items again');
    return true;
  }
  const answer = await send(Object.assign(edit.build(nameField.value, parent), { quiet: true }));
  if (!answer.ok) $('item-dialog-error').textContent = answer.message || 'The edit was refused';
  return answer.ok;
});

$('add-null-button').addEventListener('click', () => openEditDialog({
  title: 'Add Null',
  name: 'Null',
  parent: null,
  chosen: [],
  build: (name, parent) => (parent ? { type: 'add-null', name, parent } : { type: 'add-null', name }),
}));

$('rename-button').addEventListener('click', () => {
  const [item] = selected();
  if (!item) return;
  openEditDialog({
    title: `Rename \u201c${item.name}\u201d`,
    name: item.name,
    chosen: [{ id: item.id, name: item.name }],
    build: (name) => ({ type: 'rename-item', id: item.id, name }),
  });
});

$('parent-button').addEventListener('click', () => {
  const [item] = selected();
  if (!item) return;
  openEditDialog({
    title: `Parent of \u201c${item.name}\u201d`,
    parent: item.parent,
    exclude: item.id,
    chosen: [{ id: item.id, name: item.name }],
    build: (name, parent) => ({ type: 'parent-item', id: item.id, parent }),
  });
});

// The deletion's confirmation names the items, and says which pickers lose
// buttons: those whose instance uses one of them.
let doomed = [];

function confirmDelete() {
  doomed = selected().map((item) => ({ id: item.id, name: item.name, type: item.type }));
  if (doomed.length === 0) return;
  $('delete-title').textContent = doomed.length === 1 ? `Delete \u201c${doomed[0].name}\u201d?`
    : `Delete ${doomed.length} items?`;
  const names = doomed.slice(0, NAMED_ITEMS).map((item) => {
    const row = document.createElement('li');
    row.textContent = itemLabel(item);
    return row;
  });
  if (doomed.length > NAMED_ITEMS) {
    const rest = document.createElement('li');
    rest.textContent = `and ${doomed.length - NAMED_ITEMS} more`;
    names.push(rest);
  }
  $('delete-names').replaceChildren(...names);
  const ids = new Set(doomed.map((item) => item.id));
  const notes = [];
  for (const instance of (state && state.instances) || []) {
    const used = (instance.uses || []).filter((id) => ids.has(id)).length;
    if (used === 0) continue;
    const picker = instance.name ? `The picker \u201c${instance.name}\u201d` : `The picker of instance ${instance.index}`;
    notes.push(`${picker} loses its buttons for ${used === 1 && doomed.length === 1 ? 'it' : `${used} of them`}.`);
  }
  if (doomed.some((item) => item.type === 'object') && items().some((item) => item.type === 'bone')) {
    notes.push('An object\u2019s bones are deleted with it.');
  }
  $('delete-note').replaceChildren(...notes.map((text) => {
    const line = document.createElement('p');
    line.textContent = text;
    return line;
  }));
  deleteDialog.showModal();
  $('delete-ok').focus();
}

onDialogButtons(deleteDialog, async (ok) => {
  if (!ok || doomed.length === 0) return true;
  if (!unchanged(doomed)) {
    pageMessage('The scene changed meanwhile: choose the items again');
    return true;
  }
  // A refusal ("line 17: the ProxyPick block holds …") goes to the message window.
  send({ type: 'delete-items', ids: doomed.map((item) => item.id) });
  return true;
});

$('delete-button').addEventListener('click', confirmDelete);

// What moved, and what was left alone, comes back in the message window.
$('mirror-button').addEventListener('click', () => {
  const chosen = selected();
  if (chosen.length > 0) send({ type: 'mirror-items', ids: chosen.map((item) => item.id) });
});

// The Delete key, unless it is typing (a text field) or the editor panel's.
const takesDelete = (target) => target && (target.isContentEditable || target.closest('input, textarea, select, #panel'));

document.addEventListener('keydown', (event) => {
  if (event.key !== 'Delete' || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
  if (document.querySelector('dialog[open]') || takesDelete(event.target)) return;
  event.preventDefault();
  confirmDelete();
});
