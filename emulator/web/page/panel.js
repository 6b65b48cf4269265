// The editor panel: the session's framebuffer on a canvas, drawn from the
// boxes that changed as the server pushes them (panel_stream.js); mouse
// presses, moves and releases and the modifier keys go to the panel, and a
// text box laid over an edit or number field types into it.
import { $ } from './dom.js';
import { send } from './net.js';
import { followPanelStream } from './panel_stream.js';
import { state } from './state.js';

const canvas = $('panel');
const context = canvas.getContext('2d');
const fieldInput = $('field-input');
let drawnFrame = -1; // -1: nothing drawn yet

export function renderPanel(change) {
  if (!change.parts.has('panel')) return;
  const open = Boolean(state.panel && state.panel.open);
  $('panel-frame').hidden = !open;
  $('panel-close').hidden = !open;
  $('panel-none').hidden = open;
  if (!open) closeField(false);
}

// A message brings the panel's size and the boxes after the frame drawn; a
// new size (a new panel) comes with a box of the whole panel.
function draw(message) {
  if (message.width > 0 && (canvas.width !== message.width || canvas.height !== message.height)) {
    canvas.width = message.width;
    canvas.height = message.height;
  }
  for (const rect of message.rects) context.putImageData(new ImageData(rect.rgba, rect.w, rect.h), rect.x, rect.y);
  if (message.frame === drawnFrame) return;
  drawnFrame = message.frame;
  canvas.dataset.frame = drawnFrame;
  canvas.dispatchEvent(new CustomEvent('paneldraw', { detail: { frame: drawnFrame } }));
}

followPanelStream(() => Math.max(0, drawnFrame), draw);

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
