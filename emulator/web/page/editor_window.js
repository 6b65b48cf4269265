// The editor panel as a window over the Schematic, as Layout's panels
// float: shown while an editor is open, moved by its bar, kept inside the
// workspace, and put back where it was last left (remembered across
// reloads); at first it stands at the Schematic's top right.
import { $ } from './dom.js';
import { send } from './net.js';
import { remember, remembered } from './page_store.js';
import { state } from './state.js';

const KEY = 'editor-window';
const MARGIN = 8;
// How much of the window's bar stays in the workspace, so it can be taken again.
const KEEP_BAR = 60;

const windowNode = $('editor-pane');
const workspace = $('workspace');
const bar = windowNode.querySelector('.window-bar');
// The current tab's settings to every other tab: the session drives the
// editor's own controls, so the module's rules apply; one undo step.
const settingsButton = document.createElement('button');
settingsButton.type = 'button';
settingsButton.id = 'settings-to-tabs';
settingsButton.textContent = 'Settings to all tabs';
settingsButton.title = "Give every other tab the current tab's sizes, margins, colours and flags";
bar.insertBefore(settingsButton, $('panel-close'));
settingsButton.addEventListener('click', () => send({ type: 'settings-to-tabs' }));

let place = remembered(KEY, { x: null, y: null }); // the window's corner in the workspace
let shown = false;
const watchers = [];

// `watch(open)` runs whenever the window is shown or hidden, after it is placed.
export function onEditorWindow(watch) { watchers.push(watch); }

// Where the window covers the page (client coordinates), or null while hidden.
export function editorWindowRect() {
  return shown ? windowNode.getBoundingClientRect() : null;
}

export function renderEditorWindow(change) {
  if (!change.parts.has('panel')) return;
  const open = Boolean(state.panel && state.panel.open);
  if (open === shown) return;
  shown = open;
  windowNode.hidden = !open;
  if (open) placeWindow();
  for (const watch of watchers) watch(open);
}

function defaultPlace() {
  const space = workspace.getBoundingClientRect();
  const view = $('schematic').getBoundingClientRect();
  return { x: view.right - space.left - windowNode.offsetWidth - MARGIN, y: view.top - space.top + MARGIN };
}

// Puts the window at `place` (or its default), inside the workspace.
function placeWindow() {
  const wanted = Number.isFinite(place.x) && Number.isFinite(place.y) ? place : defaultPlace();
  const at = clamped(wanted);
  windowNode.style.left = `${at.x}px`;
  windowNode.style.top = `${at.y}px`;
  return at;
}

function clamped({ x, y }) {
  const width = workspace.clientWidth, height = workspace.clientHeight;
  const w = windowNode.offsetWidth;
  return {
    x: Math.round(Math.max(Math.min(0, width - w), Math.min(x, width - Math.min(w, KEEP_BAR)))),
    y: Math.round(Math.max(0, Math.min(y, height - bar.offsetHeight))),
  };
}

let moving = null;

bar.addEventListener('pointerdown', (event) => {
  if (event.button !== 0 || event.target.closest('button')) return;
  event.preventDefault();
  bar.setPointerCapture(event.pointerId);
  windowNode.classList.add('moving');
  moving = { x: event.clientX, y: event.clientY, left: windowNode.offsetLeft, top: windowNode.offsetTop };
});

bar.addEventListener('pointermove', (event) => {
  if (!moving) return;
  const at = clamped({ x: moving.left + event.clientX - moving.x, y: moving.top + event.clientY - moving.y });
  windowNode.style.left = `${at.x}px`;
  windowNode.style.top = `${at.y}px`;
});

function endMove() {
  if (!moving) return;
  moving = null;
  windowNode.classList.remove('moving');
  place = { x: windowNode.offsetLeft, y: windowNode.offsetTop };
  remember(KEY, place);
}

bar.addEventListener('pointerup', endMove);
bar.addEventListener('pointercancel', endMove);
// A double click on the bar puts the window back at its first place.
bar.addEventListener('dblclick', (event) => {
  if (event.target.closest('button')) return;
  place = { x: null, y: null };
  remember(KEY, place);
  placeWindow();
});

// A smaller window of the browser keeps the editor in reach.
new ResizeObserver(() => { if (shown && !moving) placeWindow(); }).observe(workspace);
