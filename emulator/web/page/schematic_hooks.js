// The Schematic's elements: one per item, laid over the drawn view and
// painting nothing themselves, so that the page's tests and tools find each
// item as an element (data-item-id, its name as its text, its classes), the
// browser shows the item's name as its tooltip, and a click lands on it.
// They are SVG boxes in view units on one sheet that the camera moves as a
// whole, grouped in nested viewports each just around its items: the
// browser looks for the element under the pointer only in the viewports
// that hold the point, where among 50,000 boxes it took milliseconds on
// every move. A large scene gets its elements in slices while the page is
// idle, none while a gesture is under way.
import { $ } from './dom.js';
import { BOX_H, BOX_W, viewX, viewY } from './schematic_draw.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
// Items per slice, each slice one group.
const SLICE = 250;
// Scenes up to this many items get every element at once.
const AT_ONCE = 2000;
// The sheet reaches this far beyond the items' boxes, a group's viewport
// just around its own (so that a point lies in few of them); an element
// moved beyond makes them grow.
const SHEET_ROOM = 4 * BOX_W;
const GROUP_ROOM = 1;

const layer = $('schematic-hooks');
const sheet = document.createElementNS(SVG_NS, 'svg');
layer.append(sheet);
let sheetExtent = null;
let waiting = []; // records without an element yet, in scene order
let sliceTimer = 0;
let paused = false;

const escapeMarkup = (text) => String(text).replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
const boxLeft = (item) => viewX(item) - BOX_W / 2;
const boxTop = (item) => viewY(item) - BOX_H / 2;

// `record.classes()` gives the element's class attribute.
function markup(record) {
  const item = record.item;
  return `<rect data-item-id="${escapeMarkup(item.id)}" class="${record.classes()}" ` +
    `x="${boxLeft(item)}" y="${boxTop(item)}" width="${BOX_W}" height="${BOX_H}">` +
    `<title>${escapeMarkup(item.name)}</title></rect>`;
}

// The view units `records`' boxes cover, with `room` to spare.
function extentOf(records, room) {
  let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
  for (const record of records) {
    left = Math.min(left, boxLeft(record.item));
    top = Math.min(top, boxTop(record.item));
    right = Math.max(right, boxLeft(record.item) + BOX_W);
    bottom = Math.max(bottom, boxTop(record.item) + BOX_H);
  }
  if (records.length === 0) left = top = right = bottom = 0;
  return { left: left - room, top: top - room, right: right + room, bottom: bottom + room };
}

const holds = (extent, item) => boxLeft(item) >= extent.left && boxTop(item) >= extent.top &&
  boxLeft(item) + BOX_W <= extent.right && boxTop(item) + BOX_H <= extent.bottom;

// The sheet covers every box: the browser looks for elements only on it.
function fitSheet(records) {
  sheetExtent = extentOf(records, SHEET_ROOM);
  fitViewport(sheet, sheetExtent, true);
}

// A group's viewport covers its own boxes, in the sheet's units.
function fitGroup(group) {
  group.extent = extentOf(group.records, GROUP_ROOM);
  fitViewport(group.node, group.extent, false);
}

// `node` shows the view units of `extent`, placed by its style in the layer
// (the sheet) or by its attributes in the sheet (a group).
function fitViewport(node, { left, top, right, bottom }, styled) {
  const place = { left, top, width: right - left, height: bottom - top };
  if (styled) {
    for (const [name, value] of Object.entries(place)) node.style[name] = `${value}px`;
  } else {
    node.setAttribute('x', left);
    node.setAttribute('y', top);
    node.setAttribute('width', place.width);
    node.setAttribute('height', place.height);
  }
  node.setAttribute('viewBox', `${left} ${top} ${place.width} ${place.height}`);
}

function buildSlice() {
  sliceTimer = 0;
  if (paused) return;
  const slice = waiting.splice(0, waiting.length <= AT_ONCE ? AT_ONCE : SLICE);
  const group = { node: document.createElementNS(SVG_NS, 'svg'), records: slice, extent: null };
  group.node.innerHTML = slice.map(markup).join('');
  let node = group.node.firstElementChild;
  for (const record of slice) {
    record.hook = node;
    record.group = group;
    node = node.nextElementSibling;
  }
  fitGroup(group);
  sheet.append(group.node);
  if (waiting.length > 0) sliceTimer = whenIdle(buildSlice);
}

// Between frames; a page in the background has no idle time, hence the timeout.
const whenIdle = (run) => requestIdleCallback(run, { timeout: 500 });

// Elements for `records` (in scene order) instead of those there were.
export function buildHooks(records) {
  cancelIdleCallback(sliceTimer);
  sliceTimer = 0;
  sheet.replaceChildren();
  for (const record of records) record.hook = record.group = null;
  fitSheet(records);
  waiting = records.slice();
  if (waiting.length > 0) buildSlice();
}

// While a gesture is under way no slice is built.
export function pauseHooks(pause) {
  paused = pause;
  if (!paused && waiting.length > 0 && !sliceTimer) sliceTimer = whenIdle(buildSlice);
}

export function placeHookLayer(camera) {
  layer.style.transform = `translate(${camera.x}px, ${camera.y}px) scale(${camera.zoom})`;
}

// `records`: every record, for the sheet to grow over when one leaves it.
export function moveHook(record, records) {
  if (!record.hook) return;
  if (!holds(sheetExtent, record.item)) fitSheet(records);
  if (!holds(record.group.extent, record.item)) fitGroup(record.group);
  record.hook.setAttribute('x', boxLeft(record.item));
  record.hook.setAttribute('y', boxTop(record.item));
}

export function classHook(record) {
  if (record.hook) record.hook.setAttribute('class', record.classes());
}

export function nameHook(record) {
  if (record.hook) record.hook.firstElementChild.textContent = record.item.name;
}
