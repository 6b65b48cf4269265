// The editor panel: the session's framebuffer on a canvas, kept up to date
// from the rectangles that changed since the frame drawn last; mouse presses,
// moves and releases and the modifier keys go to the panel, and a text box
// laid over an edit or number field types into it.
import { $ } from './dom.js';
import { pageMessage } from './messages.js';
import { send } from './net.js';
import { state } from './state.js';

const canvas = $('panel');
const context = canvas.getContext('2d');
const fieldInput = $('field-input');
let drawnFrame = -1; // -1: nothing drawn yet, fetch the whole panel
let panelLoading = false;
let answersAwaited = 0; // panel actions sent whose answers will bring boxes
let panelAgain = false;

// A panel action's answer brings the boxes it changed after the frame drawn
// as it went out; they are drawn at once, without a further request.
const panelExchange = {
  since() {
    const since = drawnFrame >= 0 ? drawnFrame : null;
    if (since !== null) answersAwaited += 1;
    return since;
  },
  answered(answer, since) {
    if (since !== null) answersAwaited -= 1;
    if (!drawAnswered(answer.panel, since) || (state && state.panel && state.panel.frame > drawnFrame)) {
      refreshPanel();
    }
  },
};

const sendToPanel = (action) => send(action, panelExchange);

export function renderPanel() {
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
      sendToPanel({ type: 'key', action: now[key] ? 'down' : 'up', key });
    }
  }
}

function releaseKeys() {
  for (const key of Object.keys(heldKeys)) {
    if (heldKeys[key]) {
      heldKeys[key] = false;
      sendToPanel({ type: 'key', action: 'up', key });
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
    sendToPanel({ type: 'mouse', action: 'down', x, y, buttons: 1 });
  }
});

canvas.addEventListener('pointermove', (event) => {
  if (pressed !== 'mouse') return;
  const { x, y } = panelPoint(event);
  sendToPanel({ type: 'mouse', action: 'move', x, y, buttons: panelButtons });
});

canvas.addEventListener('pointerup', (event) => {
  if (event.button !== 0 || !pressed) return;
  syncKeys(event);
  const { x, y } = panelPoint(event);
  if (pressed === 'mouse') {
    panelButtons = 0;
    sendToPanel({ type: 'mouse', action: 'up', x, y, buttons: 0 });
  } else {
    const control = controlAt(x, y);
    if (control && control.ref === pressed.ref) activate(control);
  }
  pressed = null;
});

canvas.addEventListener('pointercancel', () => {
  if (pressed === 'mouse') sendToPanel({ type: 'mouse', action: 'up', x: 0, y: 0, buttons: 0 });
  panelButtons = 0;
  pressed = null;
});

const isPressable = (control) => ['check', 'button', 'area'].includes(control.kind);

function activate(control) {
  if (control.kind === 'check') {
    const on = control.value === '1' || control.value === 'true';
    sendToPanel({ type: 'set-value', label: control.ref, value: on ? '0' : '1' });
  } else {
    sendToPanel({ type: 'press', label: control.ref });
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
    sendToPanel({ type: 'set-value', label: control.ref, value: fieldInput.value });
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
