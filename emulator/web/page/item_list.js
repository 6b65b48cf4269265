// The Items pane's list: the items in scene order with their types, or
// those whose name the filter field holds; a click selects, Shift-click
// adds, Ctrl-click toggles the item in or out of the selection, and the
// Schematic view scrolls to the item. The selection is the Schematic's.
import { $ } from './dom.js';
import { nameMatcher } from './name_filter.js';
import { revealItem } from './schematic.js';
import { selectItems, toggleItem, togglesSelection } from './selection.js';
import { state } from './state.js';

const itemList = $('item-list');
const itemRows = $('item-rows');
const filterField = $('item-filter');
const ROW_H = 18; // the item list's row height, as style.css sets it

// The indices (in the state's items) of the rows listed, made again only
// when the items or the filter changed.
let listed = null;
let listedFrom = null;
let listedFilter = '';

function listedRows(items) {
  if (listed && listedFrom === items && listedFilter === filterField.value) return listed;
  listedFrom = items;
  listedFilter = filterField.value;
  const matches = nameMatcher(listedFilter);
  listed = [];
  for (let index = 0; index < items.length; index++) {
    if (!matches || matches(items[index].name)) listed.push(index);
  }
  return listed;
}

// The list holds rows only for the part in sight (scenes hold thousands of
// items); a spacer gives the list its full height.
export function renderItemList(change) {
  if (change && !change.parts.has('items') && !change.parts.has('selection')) return;
  const items = state.items || [];
  const rowsOf = listedRows(items);
  const selection = new Set(state.selection || []);
  const total = rowsOf.length;
  $('item-count').textContent = filterField.value.trim() ? `${total} of ${items.length}` : '';
  itemRows.parentElement.style.height = `${total * ROW_H}px`;
  const first = Math.max(0, Math.floor(itemList.scrollTop / ROW_H) - 10);
  const last = Math.min(total, first + Math.ceil((itemList.clientHeight || 600) / ROW_H) + 20);
  itemRows.style.transform = `translateY(${first * ROW_H}px)`;
  const rows = [];
  for (let at = first; at < last; at++) {
    const item = items[rowsOf[at]];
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
  if (total === 0 && items.length > 0) {
    const none = document.createElement('li');
    none.className = 'empty';
    none.textContent = 'No item\u2019s name holds that.';
    rows.push(none);
  }
  itemRows.replaceChildren(...rows);
}

let listFrame = 0;
itemList.addEventListener('scroll', () => {
  if (!listFrame && state) listFrame = requestAnimationFrame(() => { listFrame = 0; renderItemList(); });
});

filterField.addEventListener('input', () => {
  itemList.scrollTop = 0;
  if (state) renderItemList();
});

itemList.addEventListener('click', (event) => {
  const row = event.target.closest('li[data-id]');
  if (!row) return;
  const id = row.dataset.id;
  if (togglesSelection(event)) toggleItem(id); else selectItems([id], event.shiftKey);
  revealItem(id);
});
