// The Picker pane: the picker as the animator gets it, beside the Schematic.
// The server lays it out afresh (the open editor's export, or an exported
// file the pane opened); the pane draws the buttons of one tab at their
// places and colours, the selected items' buttons in their selection
// colour, and marks the buttons whose name no scene item has. A click runs
// the button's selectByName in the session (Shift adds to the selection).
// It also lists the rows of the open editor's tab, marking missing items.
import { $ } from './dom.js';
import { pageMessage } from './messages.js';
import { send } from './net.js';
import { itemById, state } from './state.js';

const pickerPane = $('picker');
const pickerTabs = $('picker-tabs');
const pickerPage = $('picker-page');
const pickerNote = $('picker-note');
const PICKER_MARGIN = 8;
let pickerTab = ''; // the name of the tab shown
// The pane's width, kept as it changes rather than read while rendering.
let paneWidth = pickerPane.clientWidth;

const rgb = (c) => `rgb(${c.map((v) => Math.max(0, Math.min(255, v))).join(',')})`;

// What the pane was last drawn from: most pushed states (a panel redrawn,
// a message) leave it as it is, and rebuilding its nodes would cost the
// panel's drawing a frame.
let pickerDrawnFrom = '';
let tabItemsDrawnFrom = '';

// The parts of the state the pane shows.
const PANE_PARTS = ['picker', 'selection', 'items', 'editorItems', 'panel'];

export function renderPickerPane(change) {
  if (change && !PANE_PARTS.some((part) => change.parts.has(part))) return;
  const picker = state.picker;
  renderTabItems();
  const from = JSON.stringify([picker, state.selection, pickerTab, paneWidth]);
  if (from === pickerDrawnFrom) return;
  pickerDrawnFrom = from;
  const source = !picker ? '' : picker.source === 'file' ? picker.file : 'the open editor\u2019s export';
  $('picker-source').textContent = source;
  $('picker-live').hidden = !picker || picker.source !== 'file';
  if (!picker || picker.error || picker.tabs.length === 0) {
    pickerTabs.replaceChildren();
    pickerPage.replaceChildren();
    pickerPage.style.width = pickerPage.style.height = '0';
    pickerNote.hidden = false;
    pickerNote.textContent = !picker ? 'Open an editor, or an exported file, to see its picker.'
      : picker.error ? picker.error : 'The picker has no tabs.';
    return;
  }
  pickerNote.hidden = true;
  let shown = picker.tabs.findIndex((tab) => tab.name === pickerTab);
  if (shown < 0) shown = 0;
  pickerTab = picker.tabs[shown].name;

  pickerTabs.replaceChildren(...picker.tabs.map((tab, index) => {
    const header = document.createElement('button');
    header.type = 'button';
    header.className = index === shown ? 'tab shown' : 'tab';
    header.textContent = tab.name || '(unnamed)';
    header.addEventListener('click', () => { pickerTab = tab.name; renderPickerPane(); });
    return header;
  }));

  const selected = new Set((state.selection || []).map((id) => itemById(id)).filter(Boolean).map((item) => item.name));
  let width = 0, height = 0;
  const buttons = picker.tabs[shown].buttons.map((b, index) => {
    const node = document.createElement('button');
    node.type = 'button';
    node.className = `pick${b.broken ? ' broken' : ''}${selected.has(b.name) && !b.broken ? ' selected' : ''}`;
    node.dataset.itemName = b.name;
    node.dataset.tab = shown;
    node.dataset.button = index;
    node.textContent = b.text;
    node.title = b.broken ? (b.name ? `No item named \u201c${b.name}\u201d in the scene` : 'Its item is gone from the scene')
      : b.name;
    Object.assign(node.style, {
      left: `${PICKER_MARGIN + b.x}px`, top: `${PICKER_MARGIN + b.y}px`,
      width: `${b.w}px`, height: `${b.h}px`,
      background: rgb(node.classList.contains('selected') ? b.scol : b.ncol),
    });
    width = Math.max(width, b.x + b.w);
    height = Math.max(height, b.y + b.h);
    return node;
  });
  pickerPage.style.width = `${width + 2 * PICKER_MARGIN}px`;
  pickerPage.style.height = `${height + 2 * PICKER_MARGIN}px`;
  // A page wider than the pane is shown smaller, so the whole tab is in sight.
  const room = paneWidth;
  pickerPage.style.zoom = room > 0 ? String(Math.min(1, room / (width + 2 * PICKER_MARGIN))) : '1';
  pickerPage.replaceChildren(...buttons);
}

pickerPage.addEventListener('click', (event) => {
  const node = event.target.closest('button.pick');
  if (!node) return;
  send({ type: 'click-picker', tab: Number(node.dataset.tab), button: Number(node.dataset.button), add: event.shiftKey });
});

$('picker-open').addEventListener('click', async () => {
  const file = $('picker-file').value.trim();
  if (!file) { pageMessage('Name an exported .xml file of the content folder'); return; }
  const answer = await send({ type: 'open-picker', file });
  if (answer.ok) pickerTab = '';
});

$('picker-file').addEventListener('keydown', (event) => {
  if (event.key === 'Enter') $('picker-open').click();
});

$('picker-live').addEventListener('click', () => send({ type: 'open-picker' }));

// The rows of the open editor's item list; an item gone from the scene is
// marked missing.
function renderTabItems() {
  const rows = state.editorItems || [];
  $('tab-items-pane').hidden = !(state.panel && state.panel.open);
  const from = JSON.stringify(rows);
  if (from === tabItemsDrawnFrom) return;
  tabItemsDrawnFrom = from;
  $('tab-item-rows').replaceChildren(...rows.map((row) => {
    const node = document.createElement('li');
    node.dataset.row = row.row;
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = row.name || '(no name)';
    node.append(name);
    if (row.missing) {
      node.className = 'missing';
      node.title = 'This item is not in the scene: its button selects nothing';
      const mark = document.createElement('span');
      mark.className = 'mark';
      mark.textContent = 'missing';
      node.append(mark);
    }
    return node;
  }));
}

new ResizeObserver(() => {
  if (pickerPane.clientWidth === paneWidth) return;
  paneWidth = pickerPane.clientWidth;
  if (state) renderPickerPane();
}).observe(pickerPane);
