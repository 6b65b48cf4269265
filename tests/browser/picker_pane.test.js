// The Picker pane on its own: an instance's picker shown without an editor
// (the instance chosen in the pane), the editor's current tab followed while
// one is open, and its zoom (Fit, 1:1 and the wheel about the pointer).
'use strict';
const { test, expect, sessionState, openEditor, clickPanel } = require('./support');

const button = (page, name) => page.locator(`#picker [data-item-name="${name}"]`);
const shownTab = (page) => page.locator('#picker-tabs .tab.shown');
const scaleOf = async (page) => Number(await page.locator('#picker-page').getAttribute('data-scale'));
// Rows of the editor's tab list, panel coordinates (row 0 is the first tab).
const TAB_ROW = (row) => ({ x: 30, y: 91 + 18 * row });

test('without an editor the pane shows the chosen instance\'s picker', async ({ app }) => {
  await expect(button(app, 'Chest')).toBeVisible();
  await expect(app.locator('#editor-pane')).toBeHidden();
  expect((await sessionState(app)).picker.source).toBe('instance');
  // Its buttons play as the editor's do.
  await button(app, 'Chest').click();
  await expect.poll(async () => (await sessionState(app)).selection).toEqual(['10000002']);
  await expect(button(app, 'Chest')).toHaveClass(/selected/);

  // A second instance, chosen in the pane.
  await app.getByRole('button', { name: 'Add', exact: true }).click();
  const chooser = app.locator('#picker-instance');
  await expect(chooser.locator('option')).toHaveCount(2);
  await chooser.selectOption('2');
  await expect(shownTab(app)).toHaveText('New_Tab');
  await expect(button(app, 'Chest')).toHaveCount(0);
  await chooser.selectOption('1');
  await expect(shownTab(app)).toHaveText('Body');
  await expect(button(app, 'Chest')).toBeVisible();
  expect((await sessionState(app)).messages).toEqual([]);
});

test('while an editor is open the pane follows its current tab', async ({ app }) => {
  await app.locator('#picker-tabs .tab', { hasText: 'Mesh' }).click();
  await expect(shownTab(app)).toHaveText('Mesh');
  await openEditor(app);
  await expect(app.locator('#picker-instance')).toBeDisabled();
  await expect(app.locator('#picker-source')).toHaveText('of the open editor');
  // The editor opens on its first tab, and the pane turns to it.
  await expect(shownTab(app)).toHaveText('Body');
  await expect(app.locator('#picker-tabs .tab.editor')).toHaveText('Body');
  for (const [row, name] of [[1, 'Hands'], [2, 'Mesh'], [0, 'Body']]) {
    await clickPanel(app, TAB_ROW(row));
    await expect(shownTab(app)).toHaveText(name);
    await expect(app.locator('#picker-tabs .tab.editor')).toHaveText(name);
  }
  // A tab picked in the pane stays until the editor's tab changes again.
  await app.locator('#picker-tabs .tab', { hasText: 'Hands' }).click();
  await expect(shownTab(app)).toHaveText('Hands');
  await clickPanel(app, TAB_ROW(2));
  await expect(shownTab(app)).toHaveText('Mesh');
});

test('the pane zooms with Fit, 1:1 and the wheel about the pointer', async ({ app }) => {
  await expect(button(app, 'Chest')).toBeVisible();
  await expect(app.locator('#picker-fit')).toHaveAttribute('aria-pressed', 'true');
  const fitted = await scaleOf(app);
  // Fit shows the whole tab: the Body tab's last button is in the view.
  const view = await app.locator('#picker-view').boundingBox();
  const page = await app.locator('#picker-page').boundingBox();
  expect(page.width).toBeLessThanOrEqual(view.width + 1);
  expect(page.height).toBeLessThanOrEqual(view.height + 1);

  await app.locator('#picker-actual').click();
  await expect.poll(() => scaleOf(app)).toBe(1);
  await expect(app.locator('#picker-scale')).toHaveText('100%');
  await expect(app.locator('#picker-fit')).toHaveAttribute('aria-pressed', 'false');

  // The wheel zooms in about the pointer: the button under it stays under it.
  const chest = await button(app, 'Chest').boundingBox();
  const pointer = { x: chest.x + chest.width / 2, y: chest.y + chest.height / 2 };
  await app.mouse.move(pointer.x, pointer.y);
  await app.mouse.wheel(0, -400);
  await expect.poll(() => scaleOf(app)).toBeGreaterThan(1.5);
  await expect.poll(async () => {
    const box = await button(app, 'Chest').boundingBox();
    return box.x <= pointer.x && pointer.x <= box.x + box.width && box.y <= pointer.y && pointer.y <= box.y + box.height;
  }).toBe(true);
  await expect.poll(async () => (await button(app, 'Chest').boundingBox()).width).toBeGreaterThan(chest.width * 1.5);

  await app.locator('#picker-fit').click();
  await expect.poll(() => scaleOf(app)).toBeCloseTo(fitted, 5);
  await expect(app.locator('#picker-fit')).toHaveAttribute('aria-pressed', 'true');
});
