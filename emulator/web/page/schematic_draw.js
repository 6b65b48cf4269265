// The Schematic view's pixels: each item a box coloured by its type at its
// Schematic place (Y up), lines to parents, the selection outlined, items
// the name filter leaves out dimmed, and, at a zoom where they can be read,
// the names (cut to the box) and a padlock on locked items. Drawn on a canvas in the view's coordinates, and only what
// is in sight: a scene of 50,000 items is one pass over a list, where as
// elements it was 150,000 nodes for the browser to style, lay out and paint.

// Schematic units to view pixels at zoom 1, and the size of an item's box.
export const UNIT = 64;
export const BOX_W = 84;
export const BOX_H = 22;
// Below this zoom a name would be under about 5 pixels high.
export const READABLE_ZOOM = 0.45;
// Below this zoom a box's outline would be under a quarter of a pixel.
const OUTLINED_ZOOM = 0.25;
const CORNER = 3;

export const viewX = (item) => item.x * UNIT;
export const viewY = (item) => -item.y * UNIT;

// The colours are the theme's, from style.css.
let colours = null;

function theme(element) {
  if (colours) return colours;
  const style = getComputedStyle(element);
  const read = (name) => style.getPropertyValue(name).trim();
  colours = {
    object: read('--object'), light: read('--light'), camera: read('--camera'), bone: read('--bone'),
    outline: read('--schematic-outline'), link: read('--schematic-link'), label: read('--schematic-label'),
    lock: read('--schematic-lock'),
    selected: read('--accent'), primary: read('--schematic-primary'),
  };
  return colours;
}

// A name wider than its box is cut to fit, with an ellipsis; the item's
// element holds the whole name as its tooltip. Widths are measured once per
// name, at the label's size in view units.
const LABEL_FONT = '11px "DejaVu Sans", sans-serif';
const measure = document.createElement('canvas').getContext('2d');
measure.font = LABEL_FONT;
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

// The padlock, in view units about the box's centre.
const LOCK = new Path2D(`M${BOX_W / 2 - 11} ${-BOX_H / 2 - 1}h8v6h-8z m1.5 0v-2.5a2.5 2.5 0 0 1 5 0v2.5`);

// Colours as the bytes of one pixel of ImageData (R, G, B, A in memory
// order), for the pixel painter.
const pixelColours = new Map();

function pixelColour(colour, alpha) {
  const key = `${colour} ${alpha}`;
  let value = pixelColours.get(key);
  if (value === undefined) {
    measure.fillStyle = colour;
    const hex = measure.fillStyle; // "#rrggbb"
    const [r, g, b] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
    value = ((Math.round(alpha * 255) << 24) | (b << 16) | (g << 8) | r) >>> 0;
    pixelColours.set(key, value);
  }
  return value;
}

// Far out, boxes are a few pixels and tens of thousands are in sight: they
// and their links are written straight into the canvas's pixels, where a
// drawing call each costs several times as much. A view point p is at the
// device pixel d + scale × p.
// Each canvas's pixels, kept between drawings, as they are shown: a frame
// of the drag then allocates nothing for the collector to clear up, and a
// region can be painted again on its own.
const images = new WeakMap();

function canvasImage(context) {
  const width = context.canvas.width, height = context.canvas.height;
  let kept = images.get(context.canvas);
  if (!kept || kept.image.width !== width || kept.image.height !== height) {
    const image = context.createImageData(width, height);
    kept = {
      image,
      boxes: new Float32Array(width * height), links: new Float32Array(width * height),
      kinds: new Uint8Array(width * height),
    };
    images.set(context.canvas, kept);
  }
  return kept;
}

// The item kinds the painters tell apart: a type, missing or not, dimmed
// or not, and the opacity of each.
const TYPES = ['object', 'light', 'camera', 'bone'];
const MISSING_ALPHA = 0.5;
const FADED_ALPHA = 0.2;
const kindOf = (record) => 4 * Math.max(0, TYPES.indexOf(record.item.type)) + (record.item.missing ? 1 : 0) +
  (record.faded ? 2 : 0);
const KIND_ALPHAS = [1, MISSING_ALPHA, FADED_ALPHA, MISSING_ALPHA * FADED_ALPHA];

// Paints the device pixels of `box` ({x0, y0, x1, y1}, ends excluded). The
// boxes and links add the share of each pixel they cover, and the pixel
// takes their colours by those shares: tens of thousands of boxes a pixel
// or two in size then show as an even field, not as rows that rounding
// merges or drops.
function paintPixels(context, { shown, shownCount, links, linkCount, view, c, box }) {
  const width = context.canvas.width;
  const { image, boxes, links: lines, kinds } = canvasImage(context);
  const { x0, y0, x1, y1 } = box;
  const { scale, dx, dy } = view;
  const cover = (share, x, y) => {
    if (x >= x0 && x < x1 && y >= y0 && y < y1) lines[y * width + x] += share;
  };
  // A line a pixel wide, shared between the two pixels across it at each
  // step along it.
  for (let i = 0; i < linkCount; i += 4) {
    const ax = dx + scale * links[i], ay = dy + scale * links[i + 1];
    const bx = dx + scale * links[i + 2], by = dy + scale * links[i + 3];
    const along = Math.max(Math.abs(bx - ax), Math.abs(by - ay));
    const steps = Math.max(1, Math.ceil(along));
    const flat = Math.abs(bx - ax) >= Math.abs(by - ay);
    for (let step = 0; step <= steps; step++) {
      const t = step / steps;
      const x = ax + (bx - ax) * t - 0.5, y = ay + (by - ay) * t - 0.5;
      const across = flat ? y : x, low = Math.floor(across), part = across - low;
      const at = Math.round(flat ? x : y);
      if (flat) {
        cover(1 - part, at, low);
        cover(part, at, low + 1);
      } else {
        cover(1 - part, low, at);
        cover(part, low + 1, at);
      }
    }
  }
  const w = scale * BOX_W, h = scale * BOX_H;
  for (let i = 0; i < shownCount; i++) {
    const record = shown[i];
    const kind = kindOf(record);
    const left = dx + scale * record.vx - w / 2, top = dy + scale * record.vy - h / 2;
    const right = left + w, bottom = top + h;
    for (let y = Math.max(y0, Math.floor(top)), end = Math.min(y1, Math.ceil(bottom)); y < end; y++) {
      const rowShare = Math.min(bottom, y + 1) - Math.max(top, y);
      for (let x = Math.max(x0, Math.floor(left)), stop = Math.min(x1, Math.ceil(right)); x < stop; x++) {
        const at = y * width + x;
        boxes[at] += rowShare * (Math.min(right, x + 1) - Math.max(left, x));
        kinds[at] = kind;
      }
    }
  }
  // Each pixel: the links' colour by their share, the boxes' over it by theirs.
  const rgb = (colour) => {
    const value = pixelColour(colour, 1);
    return [value & 255, (value >>> 8) & 255, (value >>> 16) & 255];
  };
  const [lr, lg, lb] = rgb(c.link);
  const palette = TYPES.flatMap((type) => KIND_ALPHAS.map((alpha) => [...rgb(c[type]), alpha]));
  const bytes = image.data;
  for (let y = y0; y < y1; y++) {
    for (let at = y * width + x0, stop = y * width + x1; at < stop; at++) {
      const line = Math.min(1, lines[at]), share = boxes[at];
      lines[at] = boxes[at] = 0;
      if (line === 0 && share === 0) {
        bytes[4 * at + 3] = 0;
        continue;
      }
      const [r, g, b, opacity] = palette[kinds[at]];
      const alpha = Math.min(1, share) * opacity;
      const under = line * (1 - alpha);
      const out = alpha + under;
      bytes[4 * at] = Math.round((r * alpha + lr * under) / out);
      bytes[4 * at + 1] = Math.round((g * alpha + lg * under) / out);
      bytes[4 * at + 2] = Math.round((b * alpha + lb * under) / out);
      bytes[4 * at + 3] = Math.round(out * 255);
    }
  }
  context.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
}

// Closer in, fewer are in sight, drawn as paths: one per colour, the fills,
// then the outlines over them.
function paintPaths(context, { shown, links, linkCount, zoom, c }) {
  context.beginPath();
  for (let i = 0; i < linkCount; i += 4) {
    context.moveTo(links[i], links[i + 1]);
    context.lineTo(links[i + 2], links[i + 3]);
  }
  context.lineWidth = 1.5 / zoom;
  context.strokeStyle = c.link;
  context.stroke();

  const fills = new Map();
  const outlined = [], dashed = [];
  for (const record of shown) {
    const kind = kindOf(record);
    if (!fills.has(kind)) fills.set(kind, []);
    fills.get(kind).push(record);
    if (!record.selected && !record.faded) (record.item.missing ? dashed : outlined).push(record);
  }
  for (const [kind, group] of fills) {
    const type = TYPES[Math.floor(kind / 4)];
    outline(context, zoom, group, () => {
      context.globalAlpha = KIND_ALPHAS[kind % 4];
      context.fillStyle = c[type] || c.object;
      context.fill();
      context.globalAlpha = 1;
    });
  }
  context.strokeStyle = c.outline;
  context.lineWidth = 1;
  if (zoom >= OUTLINED_ZOOM) outline(context, zoom, outlined, () => context.stroke());
  context.setLineDash([3, 2]);
  outline(context, zoom, dashed, () => context.stroke());
  context.setLineDash([]);
}

// One path of the boxes of `records`, then `paint()`.
function outline(context, zoom, records, paint) {
  if (records.length === 0) return;
  const round = zoom * CORNER >= 0.5;
  context.beginPath();
  for (const record of records) {
    const x = record.vx - BOX_W / 2, y = record.vy - BOX_H / 2;
    if (round) context.roundRect(x, y, BOX_W, BOX_H, CORNER); else context.rect(x, y, BOX_W, BOX_H);
  }
  paint();
}

// Below this size on screen a box is painted as pixels.
const PIXEL_BOX_W = 12;

// The links in sight (x1, y1, x2, y2 each) and the records drawn, kept
// between drawings for the same reason as the pixels.
let links = new Float64Array(0);
const shownBuffer = [];

// Draws on `context` (its canvas at `ratio` device pixels a CSS pixel)
// what `records` show under `camera` ({x, y, zoom}: view point
// p is at camera + zoom × p), in `region` ({left, top, right, bottom} in view
// units) alone when one is given, else everywhere. A record is {item, vx,
// vy (its place in view units), parent (the parent's record, or null),
// selected, primary, dragged, faded (dimmed by the name filter)}, in scene order; those whose `dragged` is
// `dragged` are drawn, with the links to their parents when either end is
// dragged, or for `dragged` false when neither is. Answers how many items
// were drawn.
export function drawSchematic(context, { ratio, camera, records, dragged, region = null }) {
  const c = theme(context.canvas);
  const zoom = camera.zoom;
  const scale = ratio * zoom;
  // What is painted, in device pixels, and in view units with room for a
  // box beyond it (an item just outside reaches in).
  const deviceX = (x) => ratio * camera.x + scale * x, deviceY = (y) => ratio * camera.y + scale * y;
  const box = { x0: 0, y0: 0, x1: context.canvas.width, y1: context.canvas.height };
  if (region) {
    box.x0 = Math.max(box.x0, Math.floor(deviceX(region.left)) - 2);
    box.y0 = Math.max(box.y0, Math.floor(deviceY(region.top)) - 2);
    box.x1 = Math.min(box.x1, Math.ceil(deviceX(region.right)) + 2);
    box.y1 = Math.min(box.y1, Math.ceil(deviceY(region.bottom)) + 2);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return 0;
  }
  const left = (box.x0 / ratio - camera.x) / zoom - BOX_W, right = (box.x1 / ratio - camera.x) / zoom + BOX_W;
  const top = (box.y0 / ratio - camera.y) / zoom - BOX_H, bottom = (box.y1 / ratio - camera.y) / zoom + BOX_H;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.save();
  context.beginPath();
  context.rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  context.clip();
  context.clearRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);

  if (links.length < 4 * records.length) links = new Float64Array(4 * records.length);
  let linkCount = 0;
  for (let i = 0; i < records.length; i++) {
    const record = records[i];
    const parent = record.parent;
    if (!parent || (record.dragged || parent.dragged) !== dragged) continue;
    const x1 = record.vx, y1 = record.vy, x2 = parent.vx, y2 = parent.vy;
    if ((x1 < left && x2 < left) || (x1 > right && x2 > right) || (y1 < top && y2 < top) || (y1 > bottom && y2 > bottom)) {
      continue;
    }
    links[linkCount++] = x1;
    links[linkCount++] = y1;
    links[linkCount++] = x2;
    links[linkCount++] = y2;
  }
  let shownCount = 0;
  for (let i = 0; i < records.length; i++) {
    const record = records[i];
    if (record.dragged === dragged && record.vx > left && record.vx < right && record.vy > top && record.vy < bottom) {
      shownBuffer[shownCount++] = record;
    }
  }
  shownBuffer.length = shownCount;
  const shown = shownBuffer;

  if (zoom * BOX_W < PIXEL_BOX_W) {
    const view = { scale, dx: ratio * camera.x, dy: ratio * camera.y };
    paintPixels(context, { shown, shownCount, links, linkCount, view, c, box });
  }
  context.setTransform(scale, 0, 0, scale, ratio * camera.x, ratio * camera.y);
  if (zoom * BOX_W >= PIXEL_BOX_W) paintPaths(context, { shown, links, linkCount, zoom, c });

  // The selection stays visible at any zoom.
  context.lineWidth = Math.max(2.5, 1.5 / zoom);
  context.strokeStyle = c.selected;
  outline(context, zoom, shown.filter((r) => r.selected && !r.primary), () => context.stroke());
  context.strokeStyle = c.primary;
  outline(context, zoom, shown.filter((r) => r.primary), () => context.stroke());

  if (zoom >= READABLE_ZOOM) {
    context.font = LABEL_FONT;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    context.fillStyle = c.label;
    for (const record of shown) if (!record.faded) context.fillText(fittedName(record.item.name), record.vx, record.vy);
    context.fillStyle = context.strokeStyle = c.lock;
    context.lineWidth = 1.3;
    for (const record of shown) {
      if (!record.item.locked || record.faded) continue;
      const x = record.vx, y = record.vy;
      context.setTransform(scale, 0, 0, scale, ratio * (camera.x + zoom * x), ratio * (camera.y + zoom * y));
      context.fill(LOCK);
      context.stroke(LOCK);
    }
  }
  context.restore();
  return shown.length;
}
