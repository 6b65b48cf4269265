// The Items pane's list: the items in scene order with their types; a click
// selects, Shift-click adds. The selection is the Schematic's.
import { $ } from './dom.js';
import { send } from './net.js';
import { state } from './state.js';

const itemList = $('item-list');
const itemRows = $('item-rows');
const ROW_H = 18; // the item list's row height, as style.css sets it

// The list holds rows only for the part in sight (scenes hold thousands of
// items); a spacer gives the list its full height.
export function renderItemList(change) {
  if (change && !change.parts.has('items') && !change.parts.has('selection')) return;
  const items = state.items || [];
  const selection = new Set(state.selection || []);
  const total = items.length;
  itemRows.parentElement.style.height = `${total * ROW_H}px`;
  const first = Math.max(0, Math.floor(itemList.scrollTop / ROW_H) - 10);
  const last = Math.min(total, first + Math.ceil((itemList.clientHeight || 600) / ROW_H) + 20);
  itemRows.style.transform = `translateY(${first * ROW_H}px)`;
  const rows = [];
  for (let index = first; index < last; index++) {
    const item = items[index];
    const row = document.createElement('li');
    row.dataset.id = item.id;
    if (selection.has(item.id)) row.className = 'selected';
    const type = document.createElement('span');
    type.className = 'type';
    type.textContent = item.type;
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = item.name;
    row.append(type, name);
    rows.push(row);
  }
  itemRows.replaceChildren(...rows);
}

let listFrame = 0;
itemList.addEventListener('scroll', () => {
  if (!listFrame && state) listFrame = requestAnimationFrame(() => { listFrame = 0; renderItemList(); });
});

itemList.addEventListener('click', (event) => {
  const row = event.target.closest('li[data-id]');
  if (row) send({ type: 'select', ids: [row.dataset.id], add: event.shiftKey });
});
