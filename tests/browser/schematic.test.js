// The Schematic view of a scene larger than the page builds at once: every
// item gets its element (data-item-id) in the end, each element lies on the
// box drawn for its item, and the elements follow a drag and a pan.
'use strict';
const { test, expect, startServer, openApp, sessionState } = require('./support');

const COLUMNS = 30;
const ROWS = 100;
const OBJECT_COLOUR = [111, 143, 184]; // --object in style.css

const idOf = (index) => (0x10000000 + index).toString(16).toUpperCase();

// Nulls in a grid, each the child of the one before it in its row.
function sceneText() {
  const lines = ['LWSC', '5', ''];
  for (let i = 0; i < COLUMNS * ROWS; i++) {
    lines.push(`AddNullObject ${idOf(i)} Null ${i}`);
    if (i % COLUMNS !== 0) lines.push(`ParentItem ${idOf(i - 1)}`);
    lines.push(`SchematicPosition ${((i % COLUMNS) * 1.5).toFixed(6)} ${(-Math.floor(i / COLUMNS)).toFixed(6)}`);
  }
  return `${lines.join('\n')}\n`;
}

// The centre of the item's element, on the page.
async function centreOf(page, index) {
  const box = await page.locator(`[data-item-id="${idOf(index)}"]`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// The colour the view shows at a point of the page.
function drawnAt(page, point) {
  return page.locator('#schematic-canvas').evaluate((canvas, { x, y }) => {
    const box = canvas.getBoundingClientRect();
    const ratio = canvas.width / box.width;
    const pixel = canvas.getContext('2d').getImageData(Math.floor((x - box.left) * ratio),
      Math.floor((y - box.top) * ratio), 1, 1).data;
    return [pixel[0], pixel[1], pixel[2]];
  }, point);
}

const large = test.extend({
  server: async ({}, use) => {
    const server = await startServer('grid.lws', sceneText());
    await use(server);
    await server.stop();
  },
});

// First, middle and last items, and one of each slice the page builds at a time.
const SAMPLED = [0, 1234, 1499, 2999];

large('every item of a large scene gets an element lying on its drawn box', async ({ page, server }) => {
  await openApp(page, server);
  await expect(page.locator('[data-item-id]')).toHaveCount(COLUMNS * ROWS);
  for (const index of SAMPLED) {
    const element = page.locator(`[data-item-id="${idOf(index)}"]`);
    await expect(element).toHaveText(`Null ${index}`);
    await expect(element).toHaveClass(/\bobject\b/);
    await expect.poll(async () => drawnAt(page, await centreOf(page, index))).toEqual(OBJECT_COLOUR);
  }
  // A click on a late item's element selects that item.
  await page.locator(`[data-item-id="${idOf(2999)}"]`).click();
  await expect.poll(async () => (await sessionState(page)).selection).toEqual([idOf(2999)]);
  await expect(page.locator(`[data-item-id="${idOf(2999)}"]`)).toHaveClass(/selected/);
});

large('a drag moves the item, its box and its element; a pan moves them all', async ({ page, server }) => {
  await openApp(page, server);
  await expect(page.locator('[data-item-id]')).toHaveCount(COLUMNS * ROWS);
  const index = 2345;
  const before = await centreOf(page, index);
  const placed = (await sessionState(page)).items[index];
  await page.mouse.move(before.x, before.y);
  await page.mouse.down();
  await page.mouse.move(before.x + 60, before.y + 40, { steps: 6 });
  await page.mouse.up();
  await expect.poll(async () => {
    const item = (await sessionState(page)).items[index];
    return item.x > placed.x && item.y < placed.y;
  }).toBe(true);
  await expect.poll(async () => {
    const after = await centreOf(page, index);
    return [Math.round(after.x - before.x), Math.round(after.y - before.y)];
  }).toEqual([60, 40]);
  // Drawn there, once no longer outlined as the selection: a click on the
  // background (between two rows) selects nothing.
  const moved = await centreOf(page, index);
  const other = await centreOf(page, 10);
  const below = await centreOf(page, 10 + COLUMNS);
  const start = { x: other.x, y: (other.y + below.y) / 2 };
  await page.mouse.click(start.x, start.y);
  await expect.poll(async () => (await sessionState(page)).selection).toEqual([]);
  await expect.poll(() => drawnAt(page, moved)).toEqual(OBJECT_COLOUR);

  // A pan drags the background: every element goes along, and the view with them.
  const middle = 50 * COLUMNS + COLUMNS / 2;
  const middleBefore = await centreOf(page, middle);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x - 30, start.y - 50, { steps: 5 });
  await page.mouse.up();
  for (const [i, from] of [[middle, middleBefore], [index, moved]]) {
    await expect.poll(async () => {
      const now = await centreOf(page, i);
      return [Math.round(now.x - from.x), Math.round(now.y - from.y)];
    }).toEqual([-30, -50]);
  }
  await expect.poll(async () => drawnAt(page, await centreOf(page, middle))).toEqual(OBJECT_COLOUR);
});
