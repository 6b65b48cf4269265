// The page of `tessarune serve`. It shows the session the server holds (scene
// bar, Schematic view, item list, master plug-ins, the editor panel and the
// requesters) and turns what the user does into actions. The server is the
// only owner of the session: the page never guesses a result, it sends an
// action and redraws from the next state (the Schematic drag alone moves its
// boxes ahead of the answer, so that dragging stays smooth).
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
// Schematic units to SVG pixels at zoom 1, and the size of an item's box.
const UNIT = 64;
const BOX_W = 84;
const BOX_H = 22;
// Pointer travel, in screen pixels, before a press becomes a drag.
const DRAG_SLOP = 3;

const $ = (id) => document.getElementById(id);

// Talking to the server

// Actions go out one at a time, in the order the user made them, so that a
// mouse down, its moves and its up reach the session in that order. Every
// move is sent: the module sees the path the pointer took, as in Layout.
const outbox = [];
let sending = false;

function send(action) {
  return new Promise((resolve) => {
    outbox.push({ action, resolve });
    pump();
  });
}

async function pump() {
  if (sending) return;
  sending = true;
  while (outbox.length > 0) {
    const { action, resolve } = outbox.shift();
    const panelAction = action.type === 'mouse' || action.type === 'key' || action.type === 'press' ||
      action.type === 'set-value';
    // A panel action's answer brings the boxes it changed, drawn at once.
    const since = panelAction && drawnFrame >= 0 ? drawnFrame : null;
    if (since !== null) answersAwaited += 1;
    const answer = await post(action, since);
    if (since !== null) answersAwaited -= 1;
    if (!answer.ok && answer.message && !action.quiet) pageMessage(answer.message);
    if (answer.version !== undefined && answer.version > shownVersion) refreshState();
    if (panelAction && (!drawAnswered(answer.panel, since) ||
        (state && state.panel && state.panel.frame > drawnFrame))) {
      refreshPanel();
    }
    resolve(answer);
  }
  sending = false;
}

async function post(action, since = null) {
  const body = Object.assign({}, action);
  delete body.quiet;
  try {
    const response = await fetch(since === null ? '/api/action' : `/api/action?since=${since}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) return { ok: false, message: text.trim() || `HTTP ${response.status}` };
    return JSON.parse(text);
  } catch (error) {
    return { ok: false, message: `The server did not answer (${error.message})` };
  }
}

// State

let state = null;
let shownVersion = -1;
let stateLoading = false;
let stateAgain = false;

async function refreshState() {
  if (stateLoading) { stateAgain = true; return; }
  stateLoading = true;
  do {
    stateAgain = false;
    try {
      const response = await fetch('/api/state', { cache: 'no-store' });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const next = await response.json();
      if (next.version >= shownVersion) {
        state = next;
        shownVersion = next.version;
        render();
      }
    } catch (error) {
      pageMessage(`The state could not be read (${error.message})`);
    }
  } while (stateAgain);
  stateLoading = false;
}

function listenForUpdates() {
  const updates = new EventSource('/api/updates');
  updates.onmessage = (event) => {
    let version;
    try { version = JSON.parse(event.data).version; } catch { return; }
    if (version > shownVersion) refreshState();
  };
  // After a lost connection the browser reconnects by itself; whatever
  // changed meanwhile is picked up by reading the state again.
  updates.onopen = () => refreshState();
}

function render() {
  renderSceneBar();
  renderItems();
  renderMasters();
  renderPanel();
  renderRequester();
  if (typeof renderPickerPane === 'function') renderPickerPane(); // picker_pane.js
}

// Scene bar and message window

let shownMessages = 0;

function renderSceneBar() {
  const scene = state.scene || {};
  $('scene-file').textContent = scene.file || '(no scene)';
  $('scene-form').textContent = scene.form ? `${scene.form} form` : '';
  $('scene-dirty').hidden = !scene.dirty;
  document.title = `${scene.dirty ? '● ' : ''}${scene.file || 'Tessarune'} · Tessarune`;

  const messages = state.messages || [];
  if (messages.length < shownMessages) {
    for (const node of [...$('messages').querySelectorAll('.module')]) node.remove();
    shownMessages = 0;
  }
  for (; shownMessages < messages.length; shownMessages++) {
    addMessage(messages[shownMessages], 'module');
  }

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

// Messages the page itself has to show (refused actions, lost connection).
function pageMessage(text) { addMessage(text, 'page'); }

function addMessage(text, kind) {
  const box = $('messages');
  const line = document.createElement('div');
  line.className = `message ${kind}`;
  line.textContent = text;
  box.append(line);
  box.scrollTop = box.scrollHeight;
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

// Runs `decide(ok)` on OK or Cancel (Escape counts as Cancel) and closes the
// dialog only when it answers true, so a refused answer keeps it open.
function onDialogButtons(dialog, decide) {
  const form = dialog.querySelector('form');
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const ok = event.submitter ? event.submitter.value === 'ok' : true;
    if (await decide(ok)) dialog.close();
  });
  dialog.addEventListener('cancel', async (event) => {
    event.preventDefault();
    if (await decide(false)) dialog.close();
  });
}

// Items: the Schematic view and the item list share one record per item.

const svg = $('schematic');
const view = $('schematic-view');
const itemLayer = $('schematic-items');
const labelLayer = $('schematic-labels');
// The lines to parents are one path each for the view and the overlay:
// one element of thousands of segments draws far quicker than thousands of lines.
const links = $('schematic-links');
const overlayLinks = $('schematic-overlay-links');
// While a drag is under way the dragged items and their links live in a
// second SVG over the first, so that each step repaints only them.
const overlay = $('schematic-overlay');
const overlayView = $('schematic-overlay-view');
const itemList = $('item-list');
const itemRows = $('item-rows');
const ROW_H = 18; // the item list's row height, as style.css sets it

// id -> { item, node (its box), label and lock (while drawn, else null) }
let records = new Map();
let itemOrder = '';
let itemsInOrder = [];
let selection = new Set();
let camera = { x: 0, y: 0, zoom: 1 }; // screen = camera + zoom * svg coordinates
let cameraPlaced = false;

const svgX = (item) => item.x * UNIT;
const svgY = (item) => -item.y * UNIT;

function renderItems() {
  const items = state.items || [];
  const order = items.map((item) => `${item.id}\n${item.parent}`).join('\n');
  if (!cameraPlaced && items.length > 0) {
    // Placed before the items are built, so that names too small to read
    // are never laid out.
    fitAll(items);
    cameraPlaced = true;
  }
  if (order !== itemOrder) {
    buildItems(items);
    itemOrder = order;
  } else {
    linksMoved = labelsMoved = false;
    for (const item of items) updateItem(records.get(item.id), item);
    if (linksMoved) drawLinks();
    if (labelsMoved) drawLabels();
  }
  itemsInOrder = items;
  renderSelection();
  renderItemList();
}

const escapeMarkup = (text) => String(text).replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);

const itemClass = (item) =>
  `item ${item.type}${item.locked ? ' locked' : ''}${item.missing ? ' missing' : ''}`;

// The lock mark is a drawn padlock.
const lockPath = (x, y) => `M${x + BOX_W / 2 - 11} ${y - BOX_H / 2 - 1}h8v6h-8z` +
  `m1.5 0v-2.5a2.5 2.5 0 0 1 5 0v2.5`;

// Each item is one element, its box, placed by its coordinates and holding
// the name as its text, in a <title> (which the browser shows as the box's
// tooltip, and a <rect> does not draw). One element an item,
// and no transform of its own, keeps a scene of thousands quick to build and
// to paint. The visible names and lock marks are drawn in a layer of their
// own, only for the items in sight and only at a zoom where they can be read.
function itemMarkup(item) {
  const x = svgX(item), y = svgY(item);
  return `<rect data-item-id="${escapeMarkup(item.id)}" class="${itemClass(item)}" ` +
    `x="${x - BOX_W / 2}" y="${y - BOX_H / 2}"><title>${escapeMarkup(item.name)}</title></rect>`;
}

// The whole view is written as one piece of markup: for thousands of items
// the parser builds it far faster than element-by-element calls would.
function buildItems(items) {
  records = new Map();
  const markup = [];
  for (const item of items) {
    records.set(item.id, { item, node: null, label: null, lock: null });
    markup.push(itemMarkup(item));
  }
  labelLayer.replaceChildren();
  itemLayer.innerHTML = markup.join('');
  let node = itemLayer.firstElementChild;
  for (const record of records.values()) {
    record.node = node;
    node = node.nextElementSibling;
  }
  drawLinks();
  drawLabels();
  shownSelection = [];
}

// Brings one item's node and links up to date, touching only what changed.
function updateItem(record, item) {
  const old = record.item;
  const node = record.node;
  if (old.name !== item.name) {
    node.firstElementChild.textContent = item.name;
    if (record.label) record.label.textContent = fittedName(item.name);
  }
  if (old.locked !== item.locked) labelsMoved = true;
  if (old.type !== item.type || old.locked !== item.locked || old.missing !== item.missing) {
    node.setAttribute('class', itemClass(item));
    if (selection.has(item.id)) shownSelection = [...shownSelection, item.id];
  }
  const moved = old.x !== item.x || old.y !== item.y;
  if (moved && heldPlaces.has(item.id)) {
    // The drag owns this item's place until the drop is answered.
    record.item = Object.assign({}, item, { x: old.x, y: old.y });
    return;
  }
  record.item = item;
  if (moved) moveNode(record);
}

function moveNode(record) {
  const x = svgX(record.item), y = svgY(record.item);
  record.node.setAttribute('x', x - BOX_W / 2);
  record.node.setAttribute('y', y - BOX_H / 2);
  if (record.label) {
    record.label.setAttribute('x', x);
    record.label.setAttribute('y', y);
  }
  if (record.lock) record.lock.setAttribute('d', lockPath(x, y));
  linksMoved = true;
  labelsMoved = true;
}

let labelsMoved = false;
let labelFrame = 0;

// A name wider than its box is cut to fit, with an ellipsis; the box's
// tooltip holds the whole name. Widths are measured once per name.
const measure = document.createElement('canvas').getContext('2d');
measure.font = '11px "DejaVu Sans", sans-serif'; // .label in style.css
const fittedNames = new Map();

function fittedName(name) {
  let fitted = fittedNames.get(name);
  if (fitted !== undefined) return fitted;
  const room = BOX_W - 8;
  fitted = name;
  if (measure.measureText(name).width > room) {
    const chars = [...name];
    while (chars.length > 1 && measure.measureText(`${chars.join('')}…`).width > room) chars.pop();
    fitted = `${chars.join('')}…`;
  }
  fittedNames.set(name, fitted);
  return fitted;
}

// Names and lock marks for the items in sight, at a readable zoom; called
// again whenever the camera or the items move.
function drawLabels() {
  const readable = camera.zoom >= READABLE_ZOOM;
  const width = svg.clientWidth || 600;
  const height = svg.clientHeight || 400;
  const margin = BOX_W * camera.zoom;
  const added = [];
  for (const record of records.values()) {
    if (dragging && dragging.has(record.item.id)) continue;
    const sx = camera.x + camera.zoom * svgX(record.item);
    const sy = camera.y + camera.zoom * svgY(record.item);
    const shown = readable && sx > -margin && sx < width + margin && sy > -margin && sy < height + margin;
    if (shown && !record.label) {
      record.label = document.createElementNS(SVG_NS, 'text');
      record.label.setAttribute('class', 'label');
      record.label.textContent = fittedName(record.item.name);
      added.push(record.label);
    } else if (!shown && record.label) {
      record.label.remove();
      record.label = null;
    }
    const locked = shown && record.item.locked;
    if (locked && !record.lock) {
      record.lock = document.createElementNS(SVG_NS, 'path');
      record.lock.setAttribute('class', 'lock');
      added.push(record.lock);
    } else if (!locked && record.lock) {
      record.lock.remove();
      record.lock = null;
    }
    if (shown) {
      const x = svgX(record.item), y = svgY(record.item);
      if (record.label.getAttribute('x') !== String(x) || record.label.getAttribute('y') !== String(y)) {
        record.label.setAttribute('x', x);
        record.label.setAttribute('y', y);
      }
      if (record.lock) record.lock.setAttribute('d', lockPath(x, y));
    }
  }
  if (added.length > 0) labelLayer.append(...added);
}

function drawLabelsSoon() {
  if (!labelFrame) labelFrame = requestAnimationFrame(() => { labelFrame = 0; drawLabels(); });
}

let linksMoved = false;
let draggedLinks = null; // [child, parent] records of the links a drag moves

// Links that touch a dragged item are drawn in the overlay, the rest in the view.
function drawLinks(overlayOnly = false) {
  if (overlayOnly && dragging && draggedLinks) {
    overlayLinks.setAttribute('d', draggedLinks.map(([child, parent]) =>
      `M${svgX(child.item)} ${svgY(child.item)}L${svgX(parent.item)} ${svgY(parent.item)}`).join(''));
    return;
  }
  const still = [];
  const moving = [];
  for (const { item } of records.values()) {
    const parent = item.parent && records.get(item.parent);
    if (!parent) continue;
    const dragged = dragging && (dragging.has(item.id) || dragging.has(item.parent));
    if (overlayOnly && !dragged) continue;
    (dragged ? moving : still).push(
      `M${svgX(item)} ${svgY(item)}L${svgX(parent.item)} ${svgY(parent.item)}`);
  }
  if (!overlayOnly) links.setAttribute('d', still.join(''));
  overlayLinks.setAttribute('d', moving.join(''));
}

let shownSelection = [];

function renderSelection() {
  const ids = state.selection || [];
  selection = new Set(ids);
  for (const id of shownSelection) {
    const record = records.get(id);
    if (record) record.node.classList.remove('selected', 'primary');
  }
  ids.forEach((id, index) => {
    const record = records.get(id);
    if (!record) return;
    record.node.classList.add('selected');
    if (index === 0) record.node.classList.add('primary');
  });
  shownSelection = ids;
}

// The item list holds rows only for the part in sight (scenes hold
// thousands of items); a spacer gives the list its full height.
function renderItemList() {
  const total = itemsInOrder.length;
  itemRows.parentElement.style.height = `${total * ROW_H}px`;
  const first = Math.max(0, Math.floor(itemList.scrollTop / ROW_H) - 10);
  const last = Math.min(total, first + Math.ceil((itemList.clientHeight || 600) / ROW_H) + 20);
  itemRows.style.transform = `translateY(${first * ROW_H}px)`;
  const rows = [];
  for (let index = first; index < last; index++) {
    const item = itemsInOrder[index];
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
  if (!listFrame) listFrame = requestAnimationFrame(() => { listFrame = 0; renderItemList(); });
});

function select(ids, add) { return send({ type: 'select', ids, add }); }

itemList.addEventListener('click', (event) => {
  const row = event.target.closest('li[data-id]');
  if (row) select([row.dataset.id], event.shiftKey);
});

// Camera

// Below this zoom a name would be under about 5 pixels high.
const READABLE_ZOOM = 0.45;

function applyCamera() {
  const transform = `translate(${camera.x} ${camera.y}) scale(${camera.zoom})`;
  view.setAttribute('transform', transform);
  overlayView.setAttribute('transform', transform);
  drawLabelsSoon();
}

function fitAll(items = itemsInOrder) {
  const width = svg.clientWidth || 600;
  const height = svg.clientHeight || 400;
  if (items.length === 0) {
    camera = { x: width / 2, y: height / 2, zoom: 1 };
  } else {
    let left = Infinity, right = -Infinity, top = Infinity, bottom = -Infinity;
    for (const item of items) {
      left = Math.min(left, svgX(item)); right = Math.max(right, svgX(item));
      top = Math.min(top, svgY(item)); bottom = Math.max(bottom, svgY(item));
    }
    left -= BOX_W; right += BOX_W; top -= BOX_H * 2; bottom += BOX_H * 2;
    const zoom = Math.min(4, width / (right - left), height / (bottom - top));
    camera = {
      zoom,
      x: width / 2 - zoom * (left + right) / 2,
      y: height / 2 - zoom * (top + bottom) / 2,
    };
  }
  applyCamera();
}

$('fit-button').addEventListener('click', () => fitAll());

svg.addEventListener('wheel', (event) => {
  event.preventDefault();
  const point = pointerIn(svg, event);
  const factor = Math.exp(-event.deltaY * 0.0015);
  const zoom = Math.min(20, Math.max(0.02, camera.zoom * factor));
  // The point under the pointer stays where it is.
  camera.x = point.x - (point.x - camera.x) * zoom / camera.zoom;
  camera.y = point.y - (point.y - camera.y) * zoom / camera.zoom;
  camera.zoom = zoom;
  applyCamera();
}, { passive: false });

function pointerIn(element, event) {
  const box = element.getBoundingClientRect();
  return { x: event.clientX - box.left, y: event.clientY - box.top };
}

// Pointer gestures on the Schematic: a press on an item selects it and, once
// it travels, drags the selection's unlocked items; on the background it pans,
// or with Shift draws a box whose items are added to the selection.

let gesture = null;
let dragging = null; // ids being dragged, while a drag is under way
let heldPlaces = new Set(); // ids whose place the page shows ahead of the server

// Where the press was, in the view and on the screen: the view does not
// move under a gesture, so later points follow from the screen's alone,
// without asking for the view's layout on every move.
let pressAt = null;

svg.addEventListener('pointerdown', (event) => {
  if (event.button !== 0) return;
  const start = pointerIn(svg, event);
  pressAt = { x: start.x, y: start.y, clientX: event.clientX, clientY: event.clientY };
  const node = event.target.closest('[data-item-id]');
  svg.setPointerCapture(event.pointerId);
  if (node) {
    const id = node.dataset.itemId;
    const wasSelected = selection.has(id);
    if (event.shiftKey) {
      if (!wasSelected) select([id], true);
      gesture = { kind: 'none', start };
      return;
    }
    if (!wasSelected) select([id], false);
    const ids = wasSelected ? [...selection] : [id];
    gesture = { kind: 'item', start, id, wasSelected, ids, moved: false };
  } else if (event.shiftKey) {
    gesture = { kind: 'box', start };
  } else {
    gesture = { kind: 'pan', start, camera: Object.assign({}, camera), moved: false };
  }
});

svg.addEventListener('pointermove', (event) => {
  if (!gesture) return;
  const point = { x: pressAt.x + event.clientX - pressAt.clientX, y: pressAt.y + event.clientY - pressAt.clientY };
  const dx = point.x - gesture.start.x;
  const dy = point.y - gesture.start.y;
  const far = Math.abs(dx) > DRAG_SLOP || Math.abs(dy) > DRAG_SLOP;
  if (gesture.kind === 'pan') {
    if (!gesture.moved && !far) return;
    gesture.moved = true;
    camera.x = gesture.camera.x + dx;
    camera.y = gesture.camera.y + dy;
    applyCamera();
  } else if (gesture.kind === 'item') {
    if (!gesture.moved) {
      if (!far) return;
      beginDrag(gesture);
    }
    dragTo(gesture, dx / camera.zoom / UNIT, -dy / camera.zoom / UNIT);
  } else if (gesture.kind === 'box') {
    drawMarquee(gesture.start, point);
  }
});

svg.addEventListener('pointerup', (event) => endGesture(event, true));
svg.addEventListener('pointercancel', (event) => endGesture(event, false));

function endGesture(event, finished) {
  if (!gesture) return;
  const g = gesture;
  gesture = null;
  if (g.kind === 'pan' && !g.moved && finished) {
    select([], false);
  } else if (g.kind === 'item') {
    if (g.moved) {
      endDrag(g, finished);
    } else if (finished && g.wasSelected && selection.size > 1) {
      select([g.id], false);
    }
  } else if (g.kind === 'box') {
    $('marquee').setAttribute('hidden', '');
    if (finished) selectInBox(g.start, pointerIn(svg, event));
  }
}

function beginDrag(g) {
  g.moved = true;
  // Only the selection's unlocked items follow; a locked item stays put.
  g.from = new Map();
  for (const id of g.ids) {
    const record = records.get(id);
    if (record && !record.item.locked) g.from.set(id, { x: record.item.x, y: record.item.y });
  }
  dragging = new Set(g.from.keys());
  heldPlaces = dragging;
  // The links that follow the drag, found once rather than on every step.
  draggedLinks = [];
  for (const record of records.values()) {
    const parent = record.item.parent && records.get(record.item.parent);
    if (parent && (dragging.has(record.item.id) || dragging.has(record.item.parent))) {
      draggedLinks.push([record, parent]);
    }
  }
  // The dragged nodes and every link that ends at one of them move over;
  // each node's place in the view is kept to put it back.
  for (const id of dragging) {
    const record = records.get(id);
    record.home = record.node.nextSibling;
    overlayView.append(record.node);
    if (record.label) overlayView.append(record.label);
    if (record.lock) overlayView.append(record.lock);
  }
  drawLinks();
  overlay.classList.add('active');
}

function dragTo(g, dx, dy) {
  for (const [id, from] of g.from) {
    const record = records.get(id);
    record.item = Object.assign({}, record.item, { x: from.x + dx, y: from.y + dy });
    moveNode(record);
  }
  drawLinks(true);
}

async function endDrag(g, finished) {
  const moves = [];
  for (const [id, from] of g.from) {
    const record = records.get(id);
    if (!finished) {
      record.item = Object.assign({}, record.item, from);
      moveNode(record);
    } else if (record.item.x !== from.x || record.item.y !== from.y) {
      moves.push({ id, x: round6(record.item.x), y: round6(record.item.y) });
    }
  }
  for (const id of g.from.keys()) {
    const record = records.get(id);
    itemLayer.insertBefore(record.node, record.home && record.home.parentNode === itemLayer ? record.home : null);
    record.home = null;
    if (record.label) labelLayer.append(record.label);
    if (record.lock) labelLayer.append(record.lock);
  }
  overlay.classList.remove('active');
  const sent = moves.length > 0 ? send({ type: 'move-items', moves }) : null;
  dragging = null;
  draggedLinks = null;
  drawLinks();
  drawLabels();
  if (sent) await sent;
  heldPlaces = new Set();
  refreshState();
}

// Scene files keep six decimals; the page sends what will be stored.
const round6 = (value) => Math.round(value * 1e6) / 1e6;

function drawMarquee(a, b) {
  const box = $('marquee');
  box.removeAttribute('hidden'); // an SVG element has no .hidden property
  box.setAttribute('x', Math.min(a.x, b.x));
  box.setAttribute('y', Math.min(a.y, b.y));
  box.setAttribute('width', Math.abs(a.x - b.x));
  box.setAttribute('height', Math.abs(a.y - b.y));
}

function selectInBox(a, b) {
  const left = Math.min(a.x, b.x), right = Math.max(a.x, b.x);
  const top = Math.min(a.y, b.y), bottom = Math.max(a.y, b.y);
  const ids = [];
  for (const [id, { item }] of records) {
    const x = camera.x + camera.zoom * svgX(item);
    const y = camera.y + camera.zoom * svgY(item);
    if (x >= left && x <= right && y >= top && y <= bottom && !selection.has(id)) ids.push(id);
  }
  if (ids.length > 0) select(ids, true);
}

// Master plug-ins

let chosenInstance = null;

function renderMasters() {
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

// The editor panel: the session's framebuffer on a canvas, kept up to date
// from the rectangles that changed since the frame drawn last.

const canvas = $('panel');
const context = canvas.getContext('2d');
const fieldInput = $('field-input');
let drawnFrame = -1; // -1: nothing drawn yet, fetch the whole panel
let panelLoading = false;
let answersAwaited = 0; // panel actions sent whose answers will bring boxes
let panelAgain = false;

function renderPanel() {
  const panel = state.panel;
  const open = Boolean(panel && panel.open);
  $('panel-frame').hidden = !open;
  $('panel-close').hidden = !open;
  $('panel-none').hidden = open;
  if (!open) {
    drawnFrame = -1;
    closeField(false);
    return;
  }
  if (canvas.width !== panel.width || canvas.height !== panel.height) {
    canvas.width = panel.width;
    canvas.height = panel.height;
    drawnFrame = -1;
  }
  // While a panel action is out, its answer brings the new boxes.
  if (panel.frame !== drawnFrame && answersAwaited === 0) refreshPanel();
}

async function refreshPanel() {
  if (!state || !state.panel || !state.panel.open) return;
  if (panelLoading) { panelAgain = true; return; }
  panelLoading = true;
  do {
    panelAgain = false;
    try {
      await drawChanges();
    } catch (error) {
      drawnFrame = -1;
      pageMessage(`The panel could not be drawn (${error.message})`);
    }
  } while (panelAgain);
  panelLoading = false;
}

const decodeBase64 = Uint8Array.fromBase64 ? (text) => Uint8Array.fromBase64(text) : (text) => {
  const chars = atob(text);
  const bytes = new Uint8Array(chars.length);
  for (let i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
  return bytes;
};

// Draws the boxes of an action's answer when they follow the frame drawn;
// false when they could not be used and the panel must be asked for.
function drawAnswered(changes, since) {
  if (!changes || since === null || drawnFrame !== since) return false;
  if (!state || !state.panel || !state.panel.open) return false;
  for (const rect of changes.rects) {
    const bytes = decodeBase64(rect.rgba);
    context.putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer), rect.w, rect.h), rect.x, rect.y);
  }
  if (changes.rects.length === 0 && changes.frame === drawnFrame) return true;
  drawn(changes.frame);
  return true;
}

function drawn(frame) {
  drawnFrame = Math.max(drawnFrame, frame);
  canvas.dataset.frame = drawnFrame;
  canvas.dispatchEvent(new CustomEvent('paneldraw', { detail: { frame: drawnFrame } }));
}

async function drawChanges() {
  const base = drawnFrame;
  let frame, rects;
  if (drawnFrame < 0) {
    frame = state.panel.frame;
    rects = [{ x: 0, y: 0, url: '/api/panel/full.png' }];
  } else {
    const response = await fetch(`/api/panel/changes?since=${drawnFrame}`, { cache: 'no-store' });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    ({ frame, rects } = await response.json());
  }
  if (drawnFrame !== base) { panelAgain = true; return; } // an answer drew meanwhile
  if (rects.length === 0) { drawnFrame = Math.max(drawnFrame, frame); return; }
  const pictures = await Promise.all(rects.map(async (rect) => {
    const response = await fetch(rect.url, { cache: 'no-store' });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return createImageBitmap(await response.blob());
  }));
  if (drawnFrame !== base) { // older pixels than those drawn: ask again
    pictures.forEach((picture) => picture.close());
    panelAgain = true;
    return;
  }
  rects.forEach((rect, index) => {
    context.drawImage(pictures[index], rect.x, rect.y);
    pictures[index].close();
  });
  drawn(frame);
}

$('panel-close').addEventListener('click', () => send({ type: 'close-panel' }));

// The control under a panel point, with the name the server knows it by:
// a label that several controls share is told apart as "Label#N".
function controlAt(x, y) {
  const controls = (state && state.panel && state.panel.controls) || [];
  for (let index = 0; index < controls.length; index++) {
    const c = controls[index];
    if (x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h) {
      return Object.assign({ ref: controlRef(controls, index) }, c);
    }
  }
  return null;
}

function controlRef(controls, index) {
  const label = controls[index].label;
  const same = controls.filter((c) => c.label === label);
  if (same.length < 2) return label;
  return `${label}#${controls.slice(0, index + 1).filter((c) => c.label === label).length}`;
}

// Modifier keys as the session last heard them; brought in line with every
// mouse event and every key press while the panel has the focus.
const heldKeys = { ctrl: false, alt: false, shift: false };

function syncKeys(event) {
  const now = { ctrl: event.ctrlKey, alt: event.altKey, shift: event.shiftKey };
  for (const key of Object.keys(heldKeys)) {
    if (now[key] !== heldKeys[key]) {
      heldKeys[key] = now[key];
      send({ type: 'key', action: now[key] ? 'down' : 'up', key });
    }
  }
}

function releaseKeys() {
  for (const key of Object.keys(heldKeys)) {
    if (heldKeys[key]) {
      heldKeys[key] = false;
      send({ type: 'key', action: 'up', key });
    }
  }
}

const panelPoint = (event) => ({ x: Math.round(event.offsetX), y: Math.round(event.offsetY) });
let pressed = null; // what the held mouse button went down on
let panelButtons = 0;

canvas.addEventListener('pointerdown', (event) => {
  if (event.button !== 0) return;
  event.preventDefault();
  canvas.focus();
  canvas.setPointerCapture(event.pointerId);
  syncKeys(event);
  const { x, y } = panelPoint(event);
  const control = controlAt(x, y);
  if (control && (control.kind === 'edit' || control.kind === 'number')) {
    pressed = null;
    openField(control);
  } else if (control && isPressable(control)) {
    pressed = control;
  } else {
    pressed = 'mouse';
    panelButtons = 1;
    send({ type: 'mouse', action: 'down', x, y, buttons: 1 });
  }
});

canvas.addEventListener('pointermove', (event) => {
  if (pressed !== 'mouse') return;
  const { x, y } = panelPoint(event);
  send({ type: 'mouse', action: 'move', x, y, buttons: panelButtons });
});

canvas.addEventListener('pointerup', (event) => {
  if (event.button !== 0 || !pressed) return;
  syncKeys(event);
  const { x, y } = panelPoint(event);
  if (pressed === 'mouse') {
    panelButtons = 0;
    send({ type: 'mouse', action: 'up', x, y, buttons: 0 });
  } else {
    const control = controlAt(x, y);
    if (control && control.ref === pressed.ref) activate(control);
  }
  pressed = null;
});

canvas.addEventListener('pointercancel', () => {
  if (pressed === 'mouse') send({ type: 'mouse', action: 'up', x: 0, y: 0, buttons: 0 });
  panelButtons = 0;
  pressed = null;
});

const isPressable = (control) => ['check', 'button', 'area'].includes(control.kind);

function activate(control) {
  if (control.kind === 'check') {
    const on = control.value === '1' || control.value === 'true';
    send({ type: 'set-value', label: control.ref, value: on ? '0' : '1' });
  } else {
    send({ type: 'press', label: control.ref });
  }
}

canvas.addEventListener('keydown', (event) => { if (!event.repeat) syncKeys(event); });
canvas.addEventListener('keyup', syncKeys);
canvas.addEventListener('blur', releaseKeys);

// Typing into edit and number fields: an input laid over the field's active
// rectangle. Enter or leaving it sets the value (the control's event fires in
// the session); Escape puts the field back as it was.

let field = null;

function openField(control) {
  closeField(false);
  field = control;
  fieldInput.value = control.value || '';
  fieldInput.inputMode = control.kind === 'number' ? 'numeric' : 'text';
  fieldInput.dataset.label = control.ref;
  fieldInput.style.left = `${control.x}px`;
  fieldInput.style.top = `${control.y}px`;
  fieldInput.style.width = `${control.w}px`;
  fieldInput.style.height = `${control.h}px`;
  fieldInput.hidden = false;
  // Focused once the pointer press that opened it is over.
  requestAnimationFrame(() => { fieldInput.focus(); fieldInput.select(); });
}

function closeField(commit) {
  if (!field) return;
  const control = field;
  field = null;
  fieldInput.hidden = true;
  if (commit && fieldInput.value !== (control.value || '')) {
    send({ type: 'set-value', label: control.ref, value: fieldInput.value });
  }
}

fieldInput.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') {
    event.preventDefault();
    closeField(true);
    canvas.focus();
  } else if (event.key === 'Escape') {
    event.preventDefault();
    closeField(false);
    canvas.focus();
  }
});
fieldInput.addEventListener('blur', () => closeField(true));

// Requesters: the module waits inside its call until the page answers.

let shownRequester = '';

function renderRequester() {
  const requester = state.requester;
  const key = requester ? JSON.stringify(requester) : '';
  if (key === shownRequester) return;
  shownRequester = key;
  const colorDialog = $('color-dialog');
  const fileDialog = $('file-dialog');
  if (colorDialog.open) colorDialog.close();
  if (fileDialog.open) fileDialog.close();
  if (!requester) return;
  if (requester.kind === 'color') {
    $('color-title').textContent = requester.title || 'Color';
    const hex = `#${[requester.r, requester.g, requester.b]
      .map((c) => Number(c).toString(16).padStart(2, '0')).join('')}`;
    $('color-current').style.backgroundColor = hex;
    $('color-current').title = `${requester.r} ${requester.g} ${requester.b}`;
    $('color-input').value = hex;
    colorDialog.showModal();
  } else if (requester.kind === 'file') {
    $('file-title').textContent = requester.title || 'File';
    $('file-name').value = requester.name || '';
    $('file-error').textContent = '';
    fileDialog.showModal();
    $('file-name').select();
  }
}

onDialogButtons($('color-dialog'), async (ok) => {
  let answer;
  if (ok) {
    const hex = $('color-input').value;
    const [r, g, b] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
    answer = await send({ type: 'answer', kind: 'color', r, g, b });
  } else {
    answer = await send({ type: 'answer', cancel: true });
  }
  return answer.ok;
});

onDialogButtons($('file-dialog'), async (ok) => {
  const answer = ok
    ? await send({ type: 'answer', kind: 'file', name: $('file-name').value, quiet: true })
    : await send({ type: 'answer', cancel: true });
  if (!answer.ok) $('file-error').textContent = answer.message || 'The name was refused';
  return answer.ok;
});

applyCamera();
listenForUpdates();
refreshState();
