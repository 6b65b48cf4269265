// The Schematic view: every item as a box at its Schematic place (Y up),
// with its name, a padlock on locked items and lines to parents, drawn by
// schematic_draw.js, with an element per item from schematic_hooks.js. A
// press on an item selects it and, once it travels, drags the selection's
// unlocked items; Ctrl-click toggles an item in or out of the selection; on
// the background a press pans, or with Shift draws a box whose items are
// added to the selection. Items whose name the filter field does not hold
// are dimmed and left alone by the pointer. Where names are too small to
// read, the one under the pointer is shown over its box. The editor window
// floats over the view: Fit all fits the items into the part it leaves, and
// the view keeps them fitted there until it is panned or zoomed. Other panes
// scroll the view to an item (revealItem). The drag alone moves boxes ahead
// of the server's answer: the items a press would drag are lifted onto a
// canvas of their own over the view, so that each step draws only them, and
// what changes in the view (a selection, a drop) is drawn again only where
// it changed, found through schematic_grid.js.
import { $ } from './dom.js';
import { editorWindowRect, onEditorWindow } from './editor_window.js';
import { nameMatcher } from './name_filter.js';
import { send } from './net.js';
import { BOX_H, BOX_W, READABLE_ZOOM, UNIT, drawSchematic, viewX, viewY } from './schematic_draw.js';
import { SchematicGrid } from './schematic_grid.js';
import { buildHooks, classHook, moveHook, nameHook, pauseHooks, placeHookLayer } from './schematic_hooks.js';
import { toggleItem, togglesSelection } from './selection.js';
import { state, stateReached } from './state.js';

// Pointer travel, in screen pixels, before a press becomes a drag.
const DRAG_SLOP = 3;

const box = $('schematic');
const viewCanvas = $('schematic-canvas');
const dragCanvas = $('schematic-drag');
const viewContext = viewCanvas.getContext('2d');
const dragContext = dragCanvas.getContext('2d');
const marquee = $('marquee');
const hoverLabel = $('schematic-label');
const filterField = $('schematic-filter');

// id -> record (newRecord), and the records in scene order.
let records = new Map();
let ordered = [];
const grid = new SchematicGrid();
let itemOrder = '';
let shownSelection = [];
let camera = { x: 0, y: 0, zoom: 1 }; // screen = camera + zoom × view point
let cameraPlaced = false;
// Whether the camera shows the items as Fit all placed them: it then
// follows what covers the view (the editor window) and the view's size.
let cameraFitted = false;
let matches = null; // the filter's test of a name, or null
let size = { width: 0, height: 0, ratio: 1 };

let dragging = null; // ids lifted for a drag, while a press on an item lasts
let heldPlaces = new Set(); // ids whose place the page shows ahead of the server

// `parent`: the parent's record, or null; `children`: the records whose
// parent it is; `dragged` while a drag moves it; `vx`, `vy`: the item's place
// in view units, kept with the item by place().
function newRecord(item, index) {
  const record = {
    item, index, vx: 0, vy: 0, parent: null, children: [], selected: false, primary: false, dragged: false, hook: null,
    faded: Boolean(matches && !matches(item.name)),
  };
  place(record, item);
  record.classes = () => `item ${record.item.type}${record.item.locked ? ' locked' : ''}` +
    `${record.item.missing ? ' missing' : ''}${record.selected ? ' selected' : ''}${record.primary ? ' primary' : ''}` +
    `${record.faded ? ' faded' : ''}`;
  return record;
}

export function renderSchematic(change) {
  const touchesItems = change.parts.has('items');
  if (!touchesItems && !change.parts.has('selection')) return;
  const items = state.items || [];
  if (!cameraPlaced && items.length > 0) {
    measureBox();
    fitAll(items);
    cameraPlaced = true;
  }
  let rebuild = false;
  if (touchesItems) {
    const indices = change.items === null ? items.keys() : change.items;
    rebuild = change.items === null && orderOf(items) !== itemOrder;
    if (!rebuild) {
      for (const index of indices) {
        const record = ordered[index];
        const item = items[index];
        if (!record || record.item.id !== item.id || record.item.parent !== item.parent) rebuild = true;
        if (rebuild) break;
        updateItem(record, item);
      }
    }
    if (rebuild) build(items);
  }
  if (touchesItems) {
    if (rebuild) renderSelection();
    drawSoon();
  } else {
    // A new selection redraws its items and the last one's alone: in a
    // large scene a click must not cost a drawing of the whole view.
    const changed = renderSelection();
    if (changed.length <= REDRAWN_ALONE) drawView(regionOf(changed)); else drawSoon();
    if (draggedRecords.length > 0) drawDragged();
  }
}

// At most this many items are drawn again on their own, not the whole view.
const REDRAWN_ALONE = 200;

// The view units that `records`' boxes and their links cover.
function regionOf(records) {
  const region = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  const cover = (record) => {
    region.left = Math.min(region.left, record.vx - BOX_W);
    region.right = Math.max(region.right, record.vx + BOX_W);
    region.top = Math.min(region.top, record.vy - BOX_H);
    region.bottom = Math.max(region.bottom, record.vy + BOX_H);
  };
  for (const record of records) {
    cover(record);
    if (record.parent) cover(record.parent);
    for (const child of record.children) cover(child);
  }
  return region;
}

function place(record, item) {
  record.item = item;
  record.vx = viewX(item);
  record.vy = viewY(item);
}

const orderOf = (items) => items.map((item) => `${item.id}\n${item.parent}`).join('\n');

function build(items) {
  records = new Map();
  ordered = items.map((item, index) => newRecord(item, index));
  for (const record of ordered) records.set(record.item.id, record);
  for (const record of ordered) {
    record.parent = (record.item.parent && records.get(record.item.parent)) || null;
    if (record.parent) record.parent.children.push(record);
  }
  itemOrder = orderOf(items);
  shownSelection = [];
  grid.fill(ordered);
  buildHooks(ordered);
}

// Brings one record up to date, touching only what changed.
function updateItem(record, item) {
  const old = record.item;
  const moved = old.x !== item.x || old.y !== item.y;
  // The drag owns this item's place until the drop is answered.
  place(record, moved && heldPlaces.has(item.id) ? Object.assign({}, item, { x: old.x, y: old.y }) : item);
  if (old.name !== item.name) nameHook(record);
  const faded = Boolean(matches && !matches(item.name));
  if (old.type !== item.type || old.locked !== item.locked || old.missing !== item.missing || faded !== record.faded) {
    record.faded = faded;
    classHook(record);
  }
  if (moved && !heldPlaces.has(item.id)) placed(record);
}

// A record's item is at a new place: its element and where the grid lists
// it and its children follow.
function placed(record) {
  moveHook(record, ordered);
  grid.update(record);
  for (const child of record.children) grid.update(child);
}

// Answers the records whose look changed.
function renderSelection() {
  const ids = state.selection || [];
  const before = new Map();
  for (const id of shownSelection) {
    const record = records.get(id);
    if (!record) continue;
    before.set(record, `${record.selected} ${record.primary}`);
    record.selected = record.primary = false;
  }
  ids.forEach((id, index) => {
    const record = records.get(id);
    if (!record) return;
    if (!before.has(record)) before.set(record, `${record.selected} ${record.primary}`);
    record.selected = true;
    record.primary = index === 0;
  });
  shownSelection = ids;
  const changed = [];
  for (const [record, was] of before) {
    if (was === `${record.selected} ${record.primary}`) continue;
    classHook(record);
    changed.push(record);
  }
  return changed;
}

// Drawing

let drawFrame = 0;

function drawSoon() {
  if (!drawFrame) drawFrame = requestAnimationFrame(() => { drawFrame = 0; drawView(); });
}

// `region`, in view units, when only it changed.
function drawView(region = null) {
  if (region && !(region.left <= region.right)) return; // nothing changed
  const count = drawSchematic(viewContext, Object.assign({
    camera, records: region ? grid.near(region) : ordered, region, dragged: false,
  }, size));
  if (!region) viewCanvas.dispatchEvent(new CustomEvent('schematicdraw', { detail: { items: count } }));
}

// The dragged items and the links that end at one of them.
function drawDragged() {
  drawSchematic(dragContext, Object.assign({
    camera, records: draggedRecords, dragged: true,
  }, size));
}

function measureBox() {
  const ratio = window.devicePixelRatio || 1;
  const width = box.clientWidth || 600, height = box.clientHeight || 400;
  if (width === size.width && height === size.height && ratio === size.ratio) return false;
  size = { width, height, ratio };
  for (const canvas of [viewCanvas, dragCanvas]) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
  }
  return true;
}

new ResizeObserver(() => {
  if (!measureBox()) return;
  if (cameraFitted) fitAll(); else drawSoon();
}).observe(box);

// Camera

function applyCamera() {
  placeHookLayer(camera);
  showHover(null);
  drawSoon();
}

// Below this size a part of the view beside the editor window is too
// small to fit the items into.
const ROOM_MIN = 120;

// The part of the view (box pixels) that the editor window leaves free:
// the largest of the parts beside, above and below it, or the whole view
// when it covers none of it or leaves too little.
function freeArea() {
  const { width, height } = size;
  const whole = { left: 0, top: 0, right: width, bottom: height };
  const covered = editorWindowRect();
  if (!covered) return whole;
  const bounds = box.getBoundingClientRect();
  const c = {
    left: covered.left - bounds.left, right: covered.right - bounds.left,
    top: covered.top - bounds.top, bottom: covered.bottom - bounds.top,
  };
  if (c.right <= 0 || c.left >= width || c.bottom <= 0 || c.top >= height) return whole;
  const parts = [
    { left: 0, top: 0, right: c.left, bottom: height },
    { left: c.right, top: 0, right: width, bottom: height },
    { left: 0, top: 0, right: width, bottom: c.top },
    { left: 0, top: c.bottom, right: width, bottom: height },
  ];
  let best = whole, most = 0;
  for (const part of parts) {
    const w = part.right - part.left, h = part.bottom - part.top;
    if (w >= ROOM_MIN && h >= ROOM_MIN && w * h > most) {
      best = part;
      most = w * h;
    }
  }
  return best;
}

// Fits the items (those the filter shows, when it shows any) into the
// part of the view the editor window leaves.
function fitAll(items = state ? state.items || [] : []) {
  const shown = matches ? items.filter((item) => matches(item.name)) : items;
  if (shown.length > 0) items = shown;
  const area = freeArea();
  const width = area.right - area.left, height = area.bottom - area.top;
  const cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  if (items.length === 0) {
    camera = { x: cx, y: cy, zoom: 1 };
  } else {
    let left = Infinity, right = -Infinity, top = Infinity, bottom = -Infinity;
    for (const item of items) {
      left = Math.min(left, viewX(item)); right = Math.max(right, viewX(item));
      top = Math.min(top, viewY(item)); bottom = Math.max(bottom, viewY(item));
    }
    left -= BOX_W; right += BOX_W; top -= BOX_H * 2; bottom += BOX_H * 2;
    const zoom = Math.min(4, width / (right - left), height / (bottom - top));
    camera = {
      zoom,
      x: cx - zoom * (left + right) / 2,
      y: cy - zoom * (top + bottom) / 2,
    };
  }
  cameraFitted = true;
  applyCamera();
}

$('fit-button').addEventListener('click', () => fitAll());

// The editor window came or went: a fitted view fits the items again.
onEditorWindow(() => { if (cameraFitted && cameraPlaced) fitAll(); });

// Scrolls the view, at its zoom, so that the item stands in the middle of
// the part the editor window leaves, unless it is in sight there already.
export function revealItem(id) {
  const record = records.get(id);
  if (!record) return;
  const area = freeArea();
  const x = camera.x + camera.zoom * record.vx, y = camera.y + camera.zoom * record.vy;
  const halfW = camera.zoom * BOX_W / 2 + 8, halfH = camera.zoom * BOX_H / 2 + 8;
  if (x - halfW >= area.left && x + halfW <= area.right && y - halfH >= area.top && y + halfH <= area.bottom) return;
  camera.x = (area.left + area.right) / 2 - camera.zoom * record.vx;
  camera.y = (area.top + area.bottom) / 2 - camera.zoom * record.vy;
  cameraFitted = false;
  applyCamera();
}

// The filter field: items whose name it does not hold are dimmed.
filterField.addEventListener('input', () => {
  matches = nameMatcher(filterField.value);
  for (const record of ordered) {
    const faded = Boolean(matches && !matches(record.item.name));
    if (faded === record.faded) continue;
    record.faded = faded;
    classHook(record);
  }
  drawSoon();
});

// Where names are too small to be read, the one under the pointer is shown.
function showHover(record) {
  if (!record || camera.zoom >= READABLE_ZOOM) {
    hoverLabel.hidden = true;
    return;
  }
  hoverLabel.textContent = record.item.name;
  hoverLabel.style.left = `${camera.x + camera.zoom * record.vx}px`;
  hoverLabel.style.top = `${camera.y + camera.zoom * (record.vy - BOX_H / 2) - 3}px`;
  hoverLabel.hidden = false;
}

box.addEventListener('pointerleave', () => showHover(null));

// Passive: the view is no page to scroll, and a listener that may block
// scrolling has the browser record every element under it for its regions.
box.addEventListener('wheel', (event) => {
  const point = pointerIn(event);
  const factor = Math.exp(-event.deltaY * 0.0015);
  const zoom = Math.min(20, Math.max(0.02, camera.zoom * factor));
  // The point under the pointer stays where it is.
  camera.x = point.x - (point.x - camera.x) * zoom / camera.zoom;
  camera.y = point.y - (point.y - camera.y) * zoom / camera.zoom;
  camera.zoom = zoom;
  cameraFitted = false;
  applyCamera();
}, { passive: true });

function pointerIn(event) {
  const bounds = box.getBoundingClientRect();
  return { x: event.clientX - bounds.left, y: event.clientY - bounds.top };
}

// The topmost item under a screen point that the filter shows: the last
// drawn, as the elements are stacked.
function itemAt(point) {
  const x = (point.x - camera.x) / camera.zoom, y = (point.y - camera.y) / camera.zoom;
  const near = grid.near({ left: x - BOX_W / 2, right: x + BOX_W / 2, top: y - BOX_H / 2, bottom: y + BOX_H / 2 });
  for (let index = near.length - 1; index >= 0; index--) {
    const record = near[index];
    if (record.faded) continue;
    if (Math.abs(x - record.vx) <= BOX_W / 2 && Math.abs(y - record.vy) <= BOX_H / 2) return record;
  }
  return null;
}

// Pointer gestures on the Schematic: a press on an item selects it and, once
// it travels, drags the selection's unlocked items; on the background it pans,
// or with Shift draws a box whose items are added to the selection.

let gesture = null;
let draggedRecords = [];

// Where the press was, in the box and on the screen: the box does not
// move under a gesture, so later points follow from the screen's alone,
// without asking for the layout on every move.
let pressAt = null;

box.addEventListener('pointerdown', (event) => {
  if (event.button !== 0) return;
  const start = pointerIn(event);
  pressAt = { x: start.x, y: start.y, clientX: event.clientX, clientY: event.clientY };
  const hit = itemAt(start);
  box.setPointerCapture(event.pointerId);
  pauseHooks(true);
  showHover(null);
  if (hit) {
    const id = hit.item.id;
    const wasSelected = hit.selected;
    if (togglesSelection(event)) {
      toggleItem(id);
      gesture = { kind: 'none', start };
      return;
    }
    if (event.shiftKey) {
      if (!wasSelected) select([id], true);
      gesture = { kind: 'none', start };
      return;
    }
    if (!wasSelected) select([id], false);
    const ids = wasSelected ? [...shownSelection] : [id];
    gesture = { kind: 'item', start, id, wasSelected, ids, moved: false };
    lift(gesture);
  } else if (event.shiftKey) {
    gesture = { kind: 'box', start };
  } else {
    gesture = { kind: 'pan', start, camera: Object.assign({}, camera), moved: false };
  }
});

box.addEventListener('pointermove', (event) => {
  if (!gesture) {
    if (camera.zoom < READABLE_ZOOM) showHover(itemAt(pointerIn(event))); else if (!hoverLabel.hidden) showHover(null);
    return;
  }
  const point = { x: pressAt.x + event.clientX - pressAt.clientX, y: pressAt.y + event.clientY - pressAt.clientY };
  const dx = point.x - gesture.start.x;
  const dy = point.y - gesture.start.y;
  const far = Math.abs(dx) > DRAG_SLOP || Math.abs(dy) > DRAG_SLOP;
  if (gesture.kind === 'pan') {
    if (!gesture.moved && !far) return;
    gesture.moved = true;
    camera.x = gesture.camera.x + dx;
    camera.y = gesture.camera.y + dy;
    cameraFitted = false;
    applyCamera();
  } else if (gesture.kind === 'item') {
    if (!gesture.moved) {
      if (!far) return;
      // The drag owns the items' places until the drop is answered.
      gesture.moved = true;
      heldPlaces = dragging;
    }
    dragTo(gesture, dx / camera.zoom / UNIT, -dy / camera.zoom / UNIT);
  } else if (gesture.kind === 'box') {
    drawMarquee(gesture.start, point);
  }
});

box.addEventListener('pointerup', (event) => endGesture(event, true));
box.addEventListener('pointercancel', (event) => endGesture(event, false));

function endGesture(event, finished) {
  if (!gesture) return;
  const g = gesture;
  gesture = null;
  pauseHooks(false);
  if (g.kind === 'pan' && !g.moved && finished) {
    select([], false);
  } else if (g.kind === 'item') {
    if (g.moved) {
      endDrag(g, finished);
    } else {
      putDown();
      if (finished && g.wasSelected && shownSelection.length > 1) select([g.id], false);
    }
  } else if (g.kind === 'box') {
    marquee.hidden = true;
    if (finished) selectInBox(g.start, pointerIn(event));
  }
}

// A press on an item lifts the items a drag would move onto the drag
// canvas, where they look as they did: the first step of a drag then only
// moves them, and a press that does not travel puts them back.
function lift(g) {
  // Only the selection's unlocked items follow; a locked item stays put.
  g.from = new Map();
  for (const id of g.ids) {
    const record = records.get(id);
    if (record && !record.item.locked) g.from.set(id, { x: record.item.x, y: record.item.y });
  }
  dragging = new Set(g.from.keys());
  // What the drag canvas draws: the dragged items and their children (whose
  // links to them follow), found once rather than on every step.
  const drawnRecords = new Set();
  for (const id of dragging) {
    const record = records.get(id);
    record.dragged = true;
    drawnRecords.add(record);
    for (const child of record.children) drawnRecords.add(child);
  }
  draggedRecords = [...drawnRecords];
  // The view loses the lifted items and their links: only where they were
  // is drawn again.
  drawView(regionOf(draggedRecords));
  drawDragged();
}

function putDown() {
  const lifted = draggedRecords;
  for (const record of lifted) record.dragged = false;
  dragging = null;
  draggedRecords = [];
  dragContext.clearRect(0, 0, dragCanvas.width, dragCanvas.height);
  drawView(regionOf(lifted));
}

// The dragged items' elements stay where they were until the drop: moving
// them on every step would have the browser redo their groups each frame.
function dragTo(g, dx, dy) {
  for (const [id, from] of g.from) {
    const record = records.get(id);
    place(record, Object.assign({}, record.item, { x: from.x + dx, y: from.y + dy }));
  }
  drawDragged();
}

async function endDrag(g, finished) {
  const moves = [];
  for (const [id, from] of g.from) {
    const record = records.get(id);
    if (!finished) {
      place(record, Object.assign({}, record.item, from));
    } else if (record.item.x !== from.x || record.item.y !== from.y) {
      moves.push({ id, x: round6(record.item.x), y: round6(record.item.y) });
    }
  }
  const sent = moves.length > 0 ? send({ type: 'move-items', moves }) : null;
  // The dropped items go back into the view, drawn where they now are.
  const dropped = draggedRecords;
  for (const record of dropped) record.dragged = false;
  dragging = null;
  draggedRecords = [];
  for (const record of dropped) grid.update(record);
  dragContext.clearRect(0, 0, dragCanvas.width, dragCanvas.height);
  drawView(regionOf(dropped));
  // The places stay as dropped until the state that holds them is shown.
  if (sent) await stateReached((await sent).version || 0);
  const held = [...heldPlaces].map((id) => records.get(id)).filter(Boolean);
  heldPlaces = new Set();
  const before = regionOf(held);
  for (const record of held) {
    const item = (state.items || [])[record.index];
    if (item && item.id === record.item.id) {
      place(record, item);
      placed(record);
    }
  }
  // The server keeps six decimals of a place: the boxes may settle a little.
  const after = regionOf(held);
  drawView({
    left: Math.min(before.left, after.left), top: Math.min(before.top, after.top),
    right: Math.max(before.right, after.right), bottom: Math.max(before.bottom, after.bottom),
  });
}

// Scene files keep six decimals; the page sends what will be stored.
const round6 = (value) => Math.round(value * 1e6) / 1e6;

function drawMarquee(a, b) {
  marquee.hidden = false;
  marquee.style.left = `${Math.min(a.x, b.x)}px`;
  marquee.style.top = `${Math.min(a.y, b.y)}px`;
  marquee.style.width = `${Math.abs(a.x - b.x)}px`;
  marquee.style.height = `${Math.abs(a.y - b.y)}px`;
}

function selectInBox(a, b) {
  const left = Math.min(a.x, b.x), right = Math.max(a.x, b.x);
  const top = Math.min(a.y, b.y), bottom = Math.max(a.y, b.y);
  const ids = [];
  for (const record of ordered) {
    const x = camera.x + camera.zoom * record.vx;
    const y = camera.y + camera.zoom * record.vy;
    if (x >= left && x <= right && y >= top && y <= bottom && !record.selected && !record.faded) ids.push(record.item.id);
  }
  if (ids.length > 0) select(ids, true);
}

function select(ids, add) { return send({ type: 'select', ids, add }); }

measureBox();
applyCamera();
