// The Picker pane: the picker as the animator gets it, beside the Schematic.
// The server lays it out afresh: while an editor is open, that editor's
// export, and the pane turns to the editor's current tab whenever that
// changes; without one, the export of the instance chosen in the pane; or
// an exported file the pane opened. The pane draws the buttons of one tab at
// their places and colours (the selected items' buttons in their selection
// colour, those whose name no scene item has marked), fitted to the pane or
// at the scale 1:1 and the wheel (about the pointer) set; a drag on the
// background scrolls. A click runs the button's selectByName in the session
// (Shift adds) and scrolls the Schematic to the item. The pane also lists
// the rows of the open editor's tab, marking missing items.
import { $ } from './dom.js';
import { pageMessage } from './messages.js';
import { send } from './net.js';
import { revealItem } from './schematic.js';
import { itemById, state } from './state.js';

const view = $('picker-view');
const sizer = $('picker-sizer');
const pickerTabs = $('picker-tabs');
const pickerPage = $('picker-page');
const pickerNote = $('picker-note');
const instanceChoice = $('picker-instance');
const PICKER_MARGIN = 8;
const MIN_SCALE = 0.1;
const MAX_SCALE = 8;
// Fit never blows a small tab up past this.
const MAX_FIT = 3;

let shownTab = { index: 0, name: '' }; // the tab shown
let editorTabSeen = null; // the editor's current tab, as the pane last turned to it
let zoom = 'fit'; // 'fit', or the scale the user set
let scale = 1; // the scale shown
let pageSize = { width: 0, height: 0 }; // the tab's, unscaled

const rgb = (c) => `rgb(${c.map((v) => Math.max(0, Math.min(255, v))).join(',')})`;

// What the pane was last drawn from: most pushed states (a panel redrawn,
// a message) leave it as it is, and rebuilding its nodes would cost the
// panel's drawing a frame.
let pickerDrawnFrom = '';
let tabItemsDrawnFrom = '';
let instancesDrawnFrom = '';

// The parts of the state the pane shows.
const PANE_PARTS = ['picker', 'selection', 'items', 'editorItems', 'panel', 'instances'];

const pickerInstances = () => (state.instances || []).filter((instance) => !instance.server || instance.server === 'Tessarune');

export function renderPickerPane(change) {
  if (change && !PANE_PARTS.some((part) => change.parts.has(part))) return;
  const picker = state.picker;
  renderTabItems();
  renderInstances(picker);
  const from = JSON.stringify([picker, state.selection, shownTab.name]);
  if (from === pickerDrawnFrom) return;
  pickerDrawnFrom = from;
  $('picker-source').textContent = !picker ? '' : picker.source === 'file' ? picker.file
    : picker.source === 'editor' ? 'of the open editor' : '';
  $('picker-live').hidden = !picker || picker.source !== 'file';
  if (!picker || picker.error || picker.tabs.length === 0) {
    editorTabSeen = null;
    pickerTabs.replaceChildren();
    pickerPage.replaceChildren();
    pageSize = { width: 0, height: 0 };
    applyZoom();
    pickerNote.hidden = false;
    pickerNote.textContent = picker ? picker.error || 'The picker has no tabs.'
      : pickerInstances().length === 0 ? 'The scene holds no picker: add a master plug-in, or open an exported file.'
        : 'Exporting\u2026';
    return;
  }
  pickerNote.hidden = true;
  const tabs = picker.tabs;
  // The editor's current tab, whenever it is another than the pane last followed.
  const editorTab = picker.source === 'editor' && Number.isInteger(picker.tab) && tabs[picker.tab] ? picker.tab : null;
  if (editorTab !== null && editorTab !== editorTabSeen) shownTab = { index: editorTab, name: tabs[editorTab].name };
  editorTabSeen = editorTab;
  // Else the tab shown stays, found by its place or else by its name.
  let shown = shownTab.index;
  if (!tabs[shown] || tabs[shown].name !== shownTab.name) shown = tabs.findIndex((tab) => tab.name === shownTab.name);
  if (shown < 0) shown = Math.min(shownTab.index, tabs.length - 1);
  shownTab = { index: shown, name: tabs[shown].name };

  pickerTabs.replaceChildren(...tabs.map((tab, index) => {
    const header = document.createElement('button');
    header.type = 'button';
    header.className = `tab${index === shown ? ' shown' : ''}${index === editorTab ? ' editor' : ''}`;
    header.textContent = tab.name || '(unnamed)';
    header.dataset.tab = index;
    if (index === editorTab) header.title = 'The editor\u2019s current tab';
    header.setAttribute('role', 'tab');
    header.setAttribute('aria-selected', String(index === shown));
    header.addEventListener('click', () => {
      shownTab = { index, name: tab.name };
      renderPickerPane();
    });
    return header;
  }));

  const selected = new Set((state.selection || []).map((id) => itemById(id)).filter(Boolean).map((item) => item.name));
  let width = 0, height = 0;
  const buttons = tabs[shown].buttons.map((b, index) => {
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
  pageSize = { width: width + 2 * PICKER_MARGIN, height: height + 2 * PICKER_MARGIN };
  pickerPage.style.width = `${pageSize.width}px`;
  pickerPage.style.height = `${pageSize.height}px`;
  pickerPage.replaceChildren(...buttons);
  applyZoom();
}

// The instance chooser: the scene's pickers; while an editor is open the
// pane shows the editor's, and the chooser says which.
function renderInstances(picker) {
  const instances = pickerInstances();
  const from = JSON.stringify([instances.map((i) => [i.index, i.name]), picker && [picker.source, picker.instance, picker.chosen]]);
  if (from === instancesDrawnFrom) return;
  instancesDrawnFrom = from;
  instanceChoice.replaceChildren(...instances.map((instance) =>
    new Option(`${instance.index}. ${instance.name || '(unnamed)'}`, String(instance.index))));
  const editor = Boolean(picker && picker.source === 'editor');
  const shown = picker && (editor ? picker.instance : picker.source === 'file' ? picker.chosen : picker.instance);
  instanceChoice.value = shown ? String(shown) : instances.length > 0 ? String(instances[0].index) : '';
  instanceChoice.disabled = editor || instances.length === 0;
  instanceChoice.hidden = instances.length === 0;
  instanceChoice.title = editor ? 'While an editor is open the pane shows its picker'
    : 'The instance whose picker the pane shows while no editor is open';
}

instanceChoice.addEventListener('change', () => {
  const instance = Number(instanceChoice.value);
  if (instance > 0) send({ type: 'open-picker', instance });
});

// Zoom: the tab fitted into the pane, or at the scale set. The sizer takes
// the scaled size, so that the view scrolls over all of it.

const clampScale = (value) => Math.max(MIN_SCALE, Math.min(MAX_SCALE, value));

function fitScale() {
  if (pageSize.width === 0 || pageSize.height === 0) return 1;
  // A pixel to spare, so that rounding never brings out a scroll bar.
  const room = Math.min((view.clientWidth - 1) / pageSize.width, (view.clientHeight - 1) / pageSize.height);
  return clampScale(Math.min(MAX_FIT, room > 0 ? room : 1));
}

function applyZoom() {
  scale = zoom === 'fit' ? fitScale() : zoom;
  sizer.style.width = `${Math.floor(pageSize.width * scale)}px`;
  sizer.style.height = `${Math.floor(pageSize.height * scale)}px`;
  pickerPage.style.transform = `scale(${scale})`;
  pickerPage.dataset.scale = String(scale);
  $('picker-scale').textContent = pageSize.width > 0 ? `${Math.round(scale * 100)}%` : '';
  $('picker-fit').setAttribute('aria-pressed', String(zoom === 'fit'));
  $('picker-actual').setAttribute('aria-pressed', String(zoom !== 'fit' && Math.abs(zoom - 1) < 1e-9));
}

// Sets the scale, keeping the tab's point under (x, y) of the view where it is.
function zoomAbout(next, x, y) {
  const at = { x: (view.scrollLeft + x - sizer.offsetLeft) / scale, y: (view.scrollTop + y - sizer.offsetTop) / scale };
  zoom = next;
  applyZoom();
  view.scrollLeft = at.x * scale + sizer.offsetLeft - x;
  view.scrollTop = at.y * scale + sizer.offsetTop - y;
}

// Not passive: the wheel zooms the tab instead of scrolling the view.
view.addEventListener('wheel', (event) => {
  if (pageSize.width === 0) return;
  event.preventDefault();
  const bounds = view.getBoundingClientRect();
  zoomAbout(clampScale(scale * Math.exp(-event.deltaY * 0.0015)), event.clientX - bounds.left, event.clientY - bounds.top);
}, { passive: false });

$('picker-fit').addEventListener('click', () => {
  zoom = 'fit';
  applyZoom();
});

$('picker-actual').addEventListener('click', () => zoomAbout(1, view.clientWidth / 2, view.clientHeight / 2));

new ResizeObserver(() => { if (zoom === 'fit') applyZoom(); }).observe(view);

// A drag on the background scrolls the view.
let panning = null;
view.addEventListener('pointerdown', (event) => {
  if (event.button !== 0 || event.target.closest('button')) return;
  panning = { x: event.clientX, y: event.clientY, left: view.scrollLeft, top: view.scrollTop };
  view.setPointerCapture(event.pointerId);
  view.classList.add('panning');
});
view.addEventListener('pointermove', (event) => {
  if (!panning) return;
  view.scrollLeft = panning.left - (event.clientX - panning.x);
  view.scrollTop = panning.top - (event.clientY - panning.y);
});
const endPan = () => {
  panning = null;
  view.classList.remove('panning');
};
view.addEventListener('pointerup', endPan);
view.addEventListener('pointercancel', endPan);

// The first item of a name, as selectByName finds it.
const itemNamed = (name) => (state.items || []).find((item) => item.name === name);

pickerPage.addEventListener('click', (event) => {
  const node = event.target.closest('button.pick');
  if (!node) return;
  send({ type: 'click-picker', tab: Number(node.dataset.tab), button: Number(node.dataset.button), add: event.shiftKey });
  const item = itemNamed(node.dataset.itemName);
  if (item) revealItem(item.id);
});

$('picker-open').addEventListener('click', async () => {
  const file = $('picker-file').value.trim();
  if (!file) { pageMessage('Name an exported .xml file of the content folder'); return; }
  const answer = await send({ type: 'open-picker', file });
  if (answer.ok) shownTab = { index: 0, name: '' };
});

$('picker-file').addEventListener('keydown', (event) => {
  if (event.key === 'Enter') $('picker-open').click();
});

$('picker-live').addEventListener('click', () => send({ type: 'open-picker' }));

// The rows the open editor's item list shows, each in its place; an ID no
// item of the scene has is listed by the ID and marked missing.
function renderTabItems() {
  const rows = state.editorItems || [];
  $('tab-items-pane').hidden = !(state.panel && state.panel.open);
  const from = JSON.stringify(rows);
  if (from === tabItemsDrawnFrom) return;
  tabItemsDrawnFrom = from;
  $('tab-item-rows').replaceChildren(...rows.map((row) => {
    const node = document.createElement('li');
    node.dataset.row = row.row;
    if (row.id) node.dataset.id = row.id;
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = row.name || (row.missing && row.id ? row.id : '(no name)');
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
