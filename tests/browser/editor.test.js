// The editor panel in the page: opening it on the example scene, typing into
// its fields, the colour dialog, the selection from the Schematic view and a
// drag in the tab list, each checked through what the page shows or what the
// saved scene holds.
'use strict';
const {
  test, expect, sessionState, openEditor, control, centre, pressControl, typeInto, dragPanel,
  panelPixel, saveAndRead, panelDrawn,
} = require('./support');

// Tab rows of the editor's tab list are clicked at y 91 (row 0) and 127 (row 2).
const TAB_ROW = (row) => ({ x: 30, y: 91 + 18 * row });

const tabNames = (info) => [...info.matchAll(/^ {2}tab: name "([^"]*)"/gm)].map((m) => m[1]);
// The item names of each tab, in order, as `tessarune info` lists them.
const tabItems = (info) => info.split(/^ {2}tab: /m).slice(1).map((tab) =>
  [...tab.matchAll(/^ {6}id \d+ {2}\([0-9A-F]{8} (.*)\)$/gm)].map((m) => m[1]));

test('opens the editor on the example scene', async ({ app }, testInfo) => {
  await openEditor(app);
  await expect(app.locator('#panel')).toHaveJSProperty('width', 454);
  await expect(app.locator('#panel')).toHaveJSProperty('height', 540);
  // The rows the editor's item list shows: the first 12 of the Body tab's 13.
  const rows = (await sessionState(app)).editorItems.map((row) => row.name);
  expect(rows).toHaveLength(12);
  expect(rows[0]).toBe('Hero_Root');
  // The panel is drawn: the Character Name field shows the picker's name in
  // dark text on the light field, so its rectangle holds more than one colour.
  const name = await control(app, 'Character Name');
  expect(new Set(await Promise.all([0, 4, 8, 12, 16, 20].map((dx) =>
    panelPixel(app, { x: name.x + 4 + dx, y: centre(name).y }).then(String)))).size).toBeGreaterThan(1);
  await app.screenshot({ path: process.env.TESSARUNE_SCREENSHOT || testInfo.outputPath('page.png') });
});

test('adds a tab and types its name', async ({ app, server }) => {
  await openEditor(app);
  await pressControl(app, 'Add');
  await typeInto(app, 'Tab Name', 'Feet');
  expect((await control(app, 'Tab Name')).value).toBe('Feet');
  expect(tabNames(await saveAndRead(app, server))).toEqual(['Body', 'Hands', 'Mesh', 'Feet']);
});

test('a number field clamps what is typed', async ({ app }) => {
  await openEditor(app);
  await typeInto(app, 'Width', '5000');
  expect((await control(app, 'Width')).value).toBe('1024');
  // Opening the field again shows the stored value; Escape leaves it.
  await pressControl(app, 'Width');
  await expect(app.locator('#field-input')).toHaveValue('1024');
  await app.locator('#field-input').fill('7');
  await app.locator('#field-input').press('Escape');
  await expect(app.locator('#field-input')).toBeHidden();
  expect((await control(app, 'Width')).value).toBe('1024');
});

test('picks a colour in the dialog and shows it in the swatch', async ({ app }) => {
  await openEditor(app);
  const swatch = centre(await control(app, 'Normal Color'));
  expect(await panelPixel(app, swatch)).toEqual([255, 255, 255]);
  await pressControl(app, 'Normal Color');
  const dialog = app.getByRole('dialog');
  await expect(dialog).toBeVisible();
  await expect(dialog.locator('#color-input')).toHaveValue('#ffffff');
  await dialog.locator('#color-input').fill('#1080fe');
  await dialog.getByRole('button', { name: 'OK' }).click();
  await expect(dialog).toBeHidden();
  await panelDrawn(app);
  await expect.poll(() => panelPixel(app, swatch)).toEqual([16, 128, 254]);
  // Cancel leaves the colour as it is.
  await pressControl(app, 'Normal Color');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(dialog).toBeHidden();
  await panelDrawn(app);
  expect(await panelPixel(app, swatch)).toEqual([16, 128, 254]);
});

test('adds the items selected in the Schematic view', async ({ app, server }) => {
  await openEditor(app);
  await app.locator('[data-item-id="10000001"]').click();
  await app.locator('[data-item-id="10000002"]').click({ modifiers: ['Shift'] });
  await expect(app.locator('#item-list li.selected')).toHaveText([/Hips/, /Chest/]);
  expect((await sessionState(app)).selection).toEqual(['10000001', '10000002']);
  await pressControl(app, 'Add Select Item');
  await panelDrawn(app);
  const body = tabItems(await saveAndRead(app, server))[0];
  expect(body).toHaveLength(15);
  expect(body.slice(13)).toEqual(['Hips', 'Chest']);
});

test('a Shift-drag on the background draws a box whose items join the selection', async ({ app }) => {
  await app.locator('[data-item-id="10000003"]').click(); // Head
  const chest = await app.locator('[data-item-id="10000002"]').boundingBox();
  const hips = await app.locator('[data-item-id="10000001"]').boundingBox();
  const cx = chest.x + chest.width / 2;
  const chestY = chest.y + chest.height / 2;
  const hipsY = hips.y + hips.height / 2;
  // From the gap between Head and Chest to below Hips, narrower than a box:
  // it holds the centres of Chest and Hips and of nothing else.
  const step = hipsY - chestY;
  await app.keyboard.down('Shift');
  await app.mouse.move(cx - 0.3 * chest.width, chestY - step / 3);
  await app.mouse.down();
  await app.mouse.move(cx + 0.3 * chest.width, hipsY + 0.4 * step, { steps: 4 });
  await expect(app.locator('#marquee')).toBeVisible();
  await app.mouse.up();
  await app.keyboard.up('Shift');
  await expect(app.locator('#marquee')).toBeHidden();
  await expect.poll(async () => (await sessionState(app)).selection).toEqual(['10000003', '10000001', '10000002']);
  await expect(app.locator('#item-list li.selected')).toHaveText([/Hips/, /Chest/, /Head/]);
});

test('drags a tab in the tab list', async ({ app, server }) => {
  await openEditor(app);
  await dragPanel(app, TAB_ROW(0), TAB_ROW(2), 2);
  expect(tabNames(await saveAndRead(app, server))).toEqual(['Hands', 'Mesh', 'Body']);
});
