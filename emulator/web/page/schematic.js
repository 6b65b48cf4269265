// The Schematic view: every item as a box at its Schematic place (Y up),
// with its name, a padlock on locked items and lines to parents. A press on
// an item selects it and, once it travels, drags the selection's unlocked
// items; on the background it pans, or with Shift draws a box whose items are
// added to the selection. The drag alone moves boxes ahead of the server's
// answer, so that dragging stays smooth.
import { $ } from './dom.js';
import { send } from './net.js';
import { refreshState, state } from './state.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
// Schematic units to SVG pixels at zoom 1, and the size of an item's box.
const UNIT = 64;
const BOX_W = 84;
const BOX_H = 22;
// Pointer travel, in screen pixels, before a press becomes a drag.
const DRAG_SLOP = 3;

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

// id -> { item, node (its box), label and lock (while drawn, else null) }
let records = new Map();
let itemOrder = '';
let itemsInOrder = [];
let selection = new Set();
let camera = { x: 0, y: 0, zoom: 1 }; // screen = camera + zoom * svg coordinates
let cameraPlaced = false;

const svgX = (item) => item.x * UNIT;
const svgY = (item) => -item.y * UNIT;

export function renderSchematic() {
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

function select(ids, add) { return send({ type: 'select', ids, add }); }

applyCamera();
