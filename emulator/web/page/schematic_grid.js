// Where things are in the Schematic view: a grid of cells over the view's
// units, each listing the records whose box, or whose link to its parent,
// reaches into it. Drawing a region again (the items a click selected, the
// place a drag lifted its items from) then looks at the records near it, not
// at every record of a large scene.
import { BOX_H, BOX_W } from './schematic_draw.js';

const CELL_W = 4 * BOX_W;
const CELL_H = 8 * BOX_H;
// Cell numbers are kept to this far from the origin, so that one number
// names a cell.
const REACH = 1 << 20;

// A record that covers more cells than this (a link across the scene) is
// listed apart and taken as near to every region; a region larger than this
// is all of the view.
const MOST_CELLS = 4096;

const clampCell = (n) => Math.max(-REACH, Math.min(REACH - 1, n));
const cellKey = (cx, cy) => (cx + REACH) * 2 * REACH + (cy + REACH);

// What a record covers, in view units: its box, and its link when it has a parent.
function extentOf(record) {
  let left = record.vx - BOX_W / 2, right = record.vx + BOX_W / 2;
  let top = record.vy - BOX_H / 2, bottom = record.vy + BOX_H / 2;
  if (record.parent) {
    left = Math.min(left, record.parent.vx);
    right = Math.max(right, record.parent.vx);
    top = Math.min(top, record.parent.vy);
    bottom = Math.max(bottom, record.parent.vy);
  }
  return { left, top, right, bottom };
}

// Visits the cells `extent` reaches into; false, visiting none, when they are too many.
function eachCell(extent, visit) {
  const x0 = clampCell(Math.floor(extent.left / CELL_W)), x1 = clampCell(Math.floor(extent.right / CELL_W));
  const y0 = clampCell(Math.floor(extent.top / CELL_H)), y1 = clampCell(Math.floor(extent.bottom / CELL_H));
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > MOST_CELLS) return false;
  for (let cx = x0; cx <= x1; cx++) for (let cy = y0; cy <= y1; cy++) visit(cellKey(cx, cy));
  return true;
}

export class SchematicGrid {
  constructor() {
    this.cells = new Map();
    this.wide = new Set(); // records taken as near to every region
    this.all = [];
  }

  // Every record of `records` ({vx, vy, parent, index}, in scene order),
  // the old ones forgotten.
  fill(records) {
    this.cells = new Map();
    this.wide = new Set();
    this.all = records;
    for (const record of records) this.add(record);
  }

  add(record) {
    record.cells = [];
    const listed = eachCell(extentOf(record), (key) => {
      let cell = this.cells.get(key);
      if (!cell) this.cells.set(key, cell = new Set());
      cell.add(record);
      record.cells.push(key);
    });
    if (!listed) this.wide.add(record);
  }

  // After the record or its parent moved.
  update(record) {
    for (const key of record.cells || []) {
      const cell = this.cells.get(key);
      if (cell) cell.delete(record);
    }
    this.wide.delete(record);
    this.add(record);
  }

  // The records whose box or link reaches into `region` ({left, top, right,
  // bottom}), and perhaps a few more, in scene order.
  near(region) {
    const found = new Set(this.wide);
    const listed = eachCell(region, (key) => {
      const cell = this.cells.get(key);
      if (cell) for (const record of cell) found.add(record);
    });
    if (!listed) return this.all;
    return [...found].sort((a, b) => a.index - b.index);
  }
}
