// The session's state as the server last published it. It changes here
// only: read whole once, then kept up to date from the changes the update
// stream pushes (each event holds what changed after the version the page
// holds, so a click in a large scene does not bring the whole scene again).
// Every pane renders from it, in the order the panes were registered, and
// is told what changed: `change.parts`, the names of the top-level fields
// that changed, and `change.items`, null when the item list may differ
// anywhere, else the indices of the items that changed.
import { pageMessage } from './messages.js';

export let state = null;
let shownVersion = -1;
const renderers = [];
const waiting = []; // { version, resolve } of stateReached()
let behindTimer = 0;
let catchingUp = false;

// An action's answer names a version the stream should bring soon; if it
// has not within this time, the page asks for the changes itself.
const CATCH_UP_MS = 400;

export function onState(render) { renderers.push(render); }

// The panes render once per frame, from everything that changed since the
// last: a burst of updates costs one rendering, and an update never holds up
// the drawing of panel pixels that arrive just after it.
let unrendered = null;
let renderFrame = 0, renderTimer = 0;
const RENDER_LATEST_MS = 100; // when no frame comes (a page in the background)

function renderNow() {
  cancelAnimationFrame(renderFrame);
  clearTimeout(renderTimer);
  renderFrame = renderTimer = 0;
  const change = unrendered;
  unrendered = null;
  if (change) for (const render of renderers) render(change);
  for (let i = waiting.length - 1; i >= 0; i--) {
    if (waiting[i].version <= shownVersion) waiting.splice(i, 1)[0].resolve();
  }
}

function show(next, change) {
  state = next;
  shownVersion = next.version;
  if (unrendered === null) {
    unrendered = { parts: new Set(change.parts), items: change.items === null ? null : [...change.items] };
  } else {
    for (const part of change.parts) unrendered.parts.add(part);
    unrendered.items = unrendered.items === null || change.items === null ? null : unrendered.items.concat(change.items);
  }
  if (!renderFrame) renderFrame = requestAnimationFrame(renderNow);
  if (!renderTimer) renderTimer = setTimeout(renderNow, RENDER_LATEST_MS);
}

// Takes an answer of /api/state: the whole state, or the changes after a
// version (`since`) that the page holds or has passed.
function take(answer) {
  if (answer.since === undefined) {
    show(answer, { parts: new Set(Object.keys(answer)), items: null });
    return true;
  }
  if (state === null || answer.since > shownVersion) return false; // changes the page missed
  if (answer.version <= shownVersion) return true;
  const next = Object.assign({}, state);
  const parts = new Set();
  for (const [name, value] of Object.entries(answer)) {
    if (name === 'version' || name === 'since' || name === 'itemChanges') continue;
    next[name] = value;
    parts.add(name);
  }
  next.version = answer.version;
  let items = answer.items !== undefined ? null : [];
  if (answer.itemChanges) {
    next.items = state.items.slice();
    items = [];
    for (const { index, item } of answer.itemChanges) {
      next.items[index] = item;
      items.push(index);
    }
    parts.add('items');
  }
  show(next, { parts, items });
  return true;
}

async function read(since) {
  const response = await fetch(since === null ? '/api/state' : `/api/state?since=${since}`, { cache: 'no-store' });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.json();
}

// Reads what the page lacks: the changes after its version, or the whole
// state when it has none or the changes do not apply.
async function catchUp() {
  if (catchingUp) return;
  catchingUp = true;
  try {
    if (state === null || !take(await read(shownVersion))) take(await read(null));
  } catch (error) {
    pageMessage(`The state could not be read (${error.message})`);
  }
  catchingUp = false;
}

// An answer or an update named this version.
export function stateSeen(version) {
  if (version <= shownVersion || behindTimer) return;
  behindTimer = setTimeout(() => {
    behindTimer = 0;
    if (version > shownVersion) catchUp();
  }, CATCH_UP_MS);
}

// The state's items by ID, made again only when the items changed: panes
// that look items up on every selection would each walk a large scene.
let indexedItems = null;
let itemIndex = new Map();

export function itemById(id) {
  if (state && state.items !== indexedItems) {
    indexedItems = state.items;
    itemIndex = new Map((indexedItems || []).map((item) => [item.id, item]));
  }
  return itemIndex.get(id);
}

// Resolves once the panes show `version` or a later one.
export function stateReached(version) {
  if (version <= shownVersion && unrendered === null) return Promise.resolve();
  return new Promise((resolve) => waiting.push({ version, resolve }));
}

// Reads the whole state once, then follows the update stream, which sends
// the changes after the version read. After a lost connection the browser
// reconnects by itself and names the last version it got.
export async function startState() {
  await catchUp();
  const updates = new EventSource(`/api/updates?since=${Math.max(0, shownVersion)}`);
  updates.onmessage = (event) => {
    let answer;
    try { answer = JSON.parse(event.data); } catch { return; }
    if (!take(answer)) catchUp();
  };
}
