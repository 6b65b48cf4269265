// The page laid out for big rigs: panes resized and folded (remembered
// across reloads), the editor as a window over the Schematic that moves,
// the name filters, Ctrl-click's toggle, names shown on hover where the view
// draws none, and the Schematic scrolled to an item picked elsewhere.
'use strict';
const { test, expect, sessionState, openEditor } = require('./support');

const widthOf = async (page, selector) => (await page.locator(selector).boundingBox()).width;
const item = (page, id) => page.locator(`[data-item-id="${id}"]`);
const selection = async (page) => (await sessionState(page)).selection;

// Where an item's element stands in the Schematic view: its centre, and
// whether that is inside the view.
async function inView(page, id) {
  const view = await page.locator('#schematic').boundingBox();
  const box = await item(page, id).boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  return x > view.x && x < view.x + view.width && y > view.y && y < view.y + view.height;
}

// Turns the wheel over the middle of the Schematic view.
async function zoomSchematic(page, deltaY, times = 1) {
  const view = await page.locator('#schematic').boundingBox();
  await page.mouse.move(view.x + view.width / 2, view.y + view.height / 2);
  for (let i = 0; i < times; i++) await page.mouse.wheel(0, deltaY);
}

test('panes keep the sizes and folds they were given across a reload', async ({ app }) => {
  const picker = await widthOf(app, '#picker-pane');
  const splitter = await app.locator('.splitter[data-resizes="picker-pane"]').boundingBox();
  await app.mouse.move(splitter.x + splitter.width / 2, splitter.y + 200);
  await app.mouse.down();
  await app.mouse.move(splitter.x + splitter.width / 2 - 120, splitter.y + 200, { steps: 4 });
  await app.mouse.up();
  await expect.poll(async () => Math.abs(await widthOf(app, '#picker-pane') - picker - 120)).toBeLessThanOrEqual(1);
  const widened = await widthOf(app, '#picker-pane');

  // The Items column folds to a strip, and its sections with it.
  await app.locator('[data-collapses="side"]').click();
  await expect(app.locator('#side')).toHaveClass(/collapsed/);
  await expect(app.locator('#item-list')).toBeHidden();
  await expect(app.locator('#master-list')).toBeHidden();
  await expect.poll(() => widthOf(app, '#side')).toBeLessThan(40);
  // The Master plug-ins section folds on its own.
  await app.locator('[data-collapses="side"]').click();
  await app.locator('[data-collapses="masters-pane"]').click();
  await expect(app.locator('#master-list')).toBeHidden();
  await expect(app.locator('#item-list')).toBeVisible();

  await app.reload();
  await expect(app.locator('[data-item-id="10000002"]')).toHaveCount(1);
  await expect.poll(() => widthOf(app, '#picker-pane')).toBe(widened);
  await expect(app.locator('#side')).not.toHaveClass(/collapsed/);
  await expect(app.locator('#masters-pane')).toHaveClass(/collapsed/);
  await expect(app.locator('#master-list')).toBeHidden();
  await app.locator('[data-collapses="picker-pane"]').click();
  await app.reload();
  await expect(app.locator('#picker-pane')).toHaveClass(/collapsed/);
  await expect(app.locator('#picker-view')).toBeHidden();
  // A double click on the splitter gives the default width back.
  await app.locator('[data-collapses="picker-pane"]').click();
  await app.locator('.splitter[data-resizes="picker-pane"]').dblclick();
  await expect.poll(() => widthOf(app, '#picker-pane')).toBe(picker);
});

test('the editor is a window over the Schematic that moves and stays where it was left', async ({ app }) => {
  await openEditor(app);
  const view = await app.locator('#schematic').boundingBox();
  const before = await app.locator('#editor-pane').boundingBox();
  expect(before.x).toBeGreaterThanOrEqual(view.x);
  expect(before.x + before.width).toBeLessThanOrEqual(view.x + view.width);
  // The view fits the items into the part the window leaves: none is under it.
  for (const id of ['10000000', '10000005', '1000000D']) {
    const box = await item(app, id).boundingBox();
    expect(box.x + box.width <= before.x || box.x >= before.x + before.width).toBe(true);
  }
  const bar = app.locator('#editor-pane .window-bar');
  const grip = await bar.boundingBox();
  await app.mouse.move(grip.x + 60, grip.y + grip.height / 2);
  await app.mouse.down();
  await app.mouse.move(grip.x + 60 - 250, grip.y + grip.height / 2 + 40, { steps: 5 });
  await app.mouse.up();
  await expect.poll(async () => {
    const box = await app.locator('#editor-pane').boundingBox();
    return [Math.round(box.x - before.x), Math.round(box.y - before.y)];
  }).toEqual([-250, 40]);
  await app.reload();
  await expect(app.locator('#panel')).toBeVisible();
  await expect.poll(async () => {
    const box = await app.locator('#editor-pane').boundingBox();
    return [Math.round(box.x - before.x), Math.round(box.y - before.y)];
  }).toEqual([-250, 40]);
  await app.locator('#panel-close').click();
  await expect(app.locator('#editor-pane')).toBeHidden();
});

test('Ctrl-click toggles an item in or out of the selection', async ({ app }) => {
  await item(app, '10000002').click();
  await item(app, '10000003').click({ modifiers: ['Control'] });
  await expect.poll(() => selection(app)).toEqual(['10000002', '10000003']);
  await item(app, '10000002').click({ modifiers: ['Control'] });
  await expect.poll(() => selection(app)).toEqual(['10000003']);
  await expect(item(app, '10000002')).not.toHaveClass(/selected/);
  // The same in the Items list.
  const row = (name) => app.locator('#item-rows li', { hasText: name });
  await row('Hand L').click({ modifiers: ['Control'] });
  await expect.poll(() => selection(app)).toEqual(['10000003', '10000005']);
  await row('Head').click({ modifiers: ['Control'] });
  await expect.poll(() => selection(app)).toEqual(['10000005']);
  await expect(app.locator('#item-rows li.selected')).toHaveText([/Hand L/]);
});

test('the name filters list and show only the items whose name holds the text', async ({ app }) => {
  await app.locator('#item-filter').fill('hand');
  await expect(app.locator('#item-rows li')).toHaveText([/Hand L/, /Hand R/]);
  await expect(app.locator('#item-count')).toHaveText(/^2 of \d+$/);
  await app.locator('#item-filter').fill('hand r');
  await expect(app.locator('#item-rows li')).toHaveText([/Hand R/]);
  await app.locator('#item-filter').fill('');
  await expect.poll(() => app.locator('#item-rows li').count()).toBeGreaterThan(10);

  // The Schematic dims the others and leaves them to the pointer; Fit all
  // fits the ones it shows.
  const handBefore = await item(app, '10000005').boundingBox();
  await app.locator('#schematic-filter').fill('hand');
  await expect(item(app, '10000002')).toHaveClass(/faded/);
  await expect(item(app, '10000005')).not.toHaveClass(/faded/);
  await app.getByRole('button', { name: 'Fit all' }).click();
  await expect.poll(async () => (await item(app, '10000005').boundingBox()).width).toBeGreaterThan(handBefore.width);
  await item(app, '10000007').click();
  await expect.poll(() => selection(app)).toEqual(['10000007']);
  await app.locator('#schematic-filter').fill('');
  await expect(item(app, '10000002')).not.toHaveClass(/faded/);
});

test('where names are too small to read, the one under the pointer is shown', async ({ app }) => {
  const label = app.locator('#schematic-label');
  await zoomSchematic(app, 600, 3);
  await expect.poll(async () => (await item(app, '10000005').boundingBox()).width).toBeLessThan(30);
  const small = await item(app, '10000005').boundingBox();
  await app.mouse.move(small.x + small.width / 2, small.y + small.height / 2);
  await expect(label).toBeVisible();
  await expect(label).toHaveText('Hand L');
  await app.mouse.move(small.x + small.width / 2 + 300, small.y - 200);
  await expect(label).toBeHidden();
});

test('an item picked in the Items list or the Picker pane is scrolled into the Schematic', async ({ app }) => {
  // Close in on the middle of the view, so that the far items leave it.
  await zoomSchematic(app, -500, 3);
  await expect.poll(() => inView(app, '1000000D')).toBe(false);
  await app.locator('#item-rows li', { hasText: 'HeroBody' }).click();
  await expect.poll(() => inView(app, '1000000D')).toBe(true);
  await expect.poll(() => selection(app)).toEqual(['1000000D']);

  await expect.poll(() => inView(app, '10000007')).toBe(false);
  await app.locator('#picker [data-item-name="Hand R"]').click();
  await expect.poll(() => inView(app, '10000007')).toBe(true);
  await expect.poll(() => selection(app)).toEqual(['10000007']);
  await expect(item(app, '10000007')).toHaveClass(/selected/);
});
