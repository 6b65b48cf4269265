// The panes laid out for the screen at hand: the Picker pane and the Items
// column take the widths their splitters are dragged to (a double click
// gives back the default, arrow keys step it), and fold away with the
// buttons in their bars, the side panes to a strip that shows their
// title, the side column's sections to their bars. What the user chose is
// remembered across reloads (page_store.js); the Schematic takes the rest.
import { $ } from './dom.js';
import { remember, remembered } from './page_store.js';

const KEY = 'layout';
const MIN_WIDTH = 180;
// What a splitter always leaves the Schematic.
const SCHEMATIC_ROOM = 320;
const KEY_STEP = 24;

const layout = remembered(KEY, { widths: {}, collapsed: {} });
layout.widths = Object.assign({}, layout.widths);
layout.collapsed = Object.assign({}, layout.collapsed);

const save = () => remember(KEY, layout);

function paneName(pane) {
  return pane.getAttribute('aria-label') || (pane.id === 'side' ? 'Items' : pane.id);
}

function applyWidth(pane) {
  const width = layout.widths[pane.id];
  pane.style.flexBasis = Number.isFinite(width) ? `${width}px` : '';
}

function applyFolded(pane) {
  const folded = layout.collapsed[pane.id] === true;
  const sideways = pane.classList.contains('collapsible');
  pane.classList.toggle('collapsed', folded);
  const name = pane.id === 'side' ? 'the Items pane' : `the ${paneName(pane)}`;
  for (const button of document.querySelectorAll(`[data-collapses="${pane.id}"]`)) {
    button.setAttribute('aria-expanded', String(!folded));
    button.textContent = sideways ? (folded ? '\u2039' : '\u203A') : (folded ? '\u25B8' : '\u25BE');
    const verb = folded ? (sideways ? 'Expand' : 'Unfold') : (sideways ? 'Collapse' : 'Fold');
    button.title = button.ariaLabel = `${verb} ${name}`;
  }
  // A folded pane's splitter has nothing to resize.
  for (const splitter of document.querySelectorAll(`.splitter[data-resizes="${pane.id}"]`)) {
    splitter.classList.toggle('idle', folded);
  }
}

// The widest the pane may be: what it has and what the Schematic can spare.
function widest(pane) {
  const schematic = $('schematic-pane').getBoundingClientRect().width;
  return Math.max(MIN_WIDTH, pane.getBoundingClientRect().width + schematic - SCHEMATIC_ROOM);
}

function setWidth(pane, width) {
  layout.widths[pane.id] = Math.round(Math.max(MIN_WIDTH, Math.min(widest(pane), width)));
  applyWidth(pane);
}

function wireSplitter(splitter) {
  const pane = $(splitter.dataset.resizes);
  splitter.tabIndex = 0;
  let drag = null;
  splitter.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || pane.classList.contains('collapsed')) return;
    event.preventDefault();
    splitter.setPointerCapture(event.pointerId);
    splitter.classList.add('dragging');
    drag = { x: event.clientX, width: pane.getBoundingClientRect().width, most: widest(pane) };
  });
  splitter.addEventListener('pointermove', (event) => {
    if (!drag) return;
    // The pane is on the splitter's right: dragging left widens it.
    const width = Math.max(MIN_WIDTH, Math.min(drag.most, drag.width - (event.clientX - drag.x)));
    layout.widths[pane.id] = Math.round(width);
    applyWidth(pane);
  });
  const end = () => {
    if (!drag) return;
    drag = null;
    splitter.classList.remove('dragging');
    save();
  };
  splitter.addEventListener('pointerup', end);
  splitter.addEventListener('pointercancel', end);
  splitter.addEventListener('dblclick', () => {
    delete layout.widths[pane.id];
    applyWidth(pane);
    save();
  });
  splitter.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    const width = pane.getBoundingClientRect().width;
    setWidth(pane, width + (event.key === 'ArrowLeft' ? KEY_STEP : -KEY_STEP));
    save();
  });
}

function wireFolding(button) {
  const pane = $(button.dataset.collapses);
  button.addEventListener('click', () => {
    layout.collapsed[pane.id] = !pane.classList.contains('collapsed');
    applyFolded(pane);
    save();
  });
}

// Lays the panes out as remembered and wires their splitters and buttons.
export function startLayout() {
  for (const splitter of document.querySelectorAll('.splitter[data-resizes]')) {
    applyWidth($(splitter.dataset.resizes));
    wireSplitter(splitter);
  }
  const folding = new Set([...document.querySelectorAll('[data-collapses]')].map((b) => b.dataset.collapses));
  for (const id of folding) applyFolded($(id));
  for (const button of document.querySelectorAll('[data-collapses]')) wireFolding(button);
}
