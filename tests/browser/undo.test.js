// Undo and redo in the page: the scene bar's buttons name the step they
// would take, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y step through the history, the
// unsaved mark goes once the session is back where the file is, and the
// scene saved after undoing everything is the original byte for byte.
'use strict';
const fs = require('fs');
const {
  test, expect, sessionState, openEditor, control, clickPanel, pressControl, typeInto, dragPanel, panelDrawn,
} = require('./support');

const undoButton = (page) => page.locator('#undo-button');
const redoButton = (page) => page.locator('#redo-button');

// Drags Hand L in the Schematic view, as a user does.
async function dragHand(page) {
  const hand = page.locator('[data-item-id="10000005"]');
  const box = await hand.boundingBox();
  await hand.click();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 90, box.y + box.height / 2 + 30, { steps: 5 });
  await page.mouse.up();
  await expect.poll(async () => (await sessionState(page)).items.find((i) => i.id === '10000005').x).toBeGreaterThan(3);
}

// The keys go to the page, not to a text field.
async function keys(page, chord) {
  await page.locator('#scene-file').click();
  await page.keyboard.press(chord);
}

test('undoing every change gives back the saved scene byte for byte', async ({ app, server }) => {
  const original = fs.readFileSync(server.scene);
  await expect(undoButton(app)).toBeDisabled();
  await openEditor(app);
  await typeInto(app, 'Button Width', '31');
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Type Button Width');
  await pressControl(app, 'Add');
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Press Add');
  await dragPanel(app, { x: 30, y: 91 }, { x: 30, y: 127 });
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Drag in the lists');
  await dragHand(app);
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Move Hand L');
  await expect(app.locator('#scene-dirty')).toBeVisible();

  await keys(app, 'Control+z');
  await expect(redoButton(app)).toHaveAttribute('title', 'Redo Move Hand L');
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Drag in the lists');
  await expect.poll(async () => (await sessionState(app)).items.find((i) => i.id === '10000005').x).toBe(3);
  await undoButton(app).click();
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Press Add');
  await keys(app, 'Control+z');
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Type Button Width');
  await undoButton(app).click();
  await expect(undoButton(app)).toBeDisabled();
  await expect(undoButton(app)).toHaveAttribute('title', 'Nothing to undo');
  await expect(app.locator('#scene-dirty')).toBeHidden();
  // The editor stayed open on the picker; a click on the first tab, which
  // changes nothing a save writes, is no step.
  await clickPanel(app, { x: 30, y: 91 });
  await expect.poll(async () => (await control(app, 'Tab Name')).value).toBe('Body');
  await expect.poll(async () => (await control(app, 'Button Width')).value).toBe('14');
  await expect(undoButton(app)).toBeDisabled();

  // Redo by both chords, then back again.
  await keys(app, 'Control+Shift+z');
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Type Button Width');
  await expect.poll(async () => (await control(app, 'Button Width')).value).toBe('31');
  await expect(app.locator('#scene-dirty')).toBeVisible();
  await keys(app, 'Control+y');
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Press Add');
  await expect(redoButton(app)).toHaveAttribute('title', 'Redo Drag in the lists');
  await keys(app, 'Control+z');
  await keys(app, 'Control+z');
  await expect(undoButton(app)).toBeDisabled();
  await expect(app.locator('#scene-dirty')).toBeHidden();
  await panelDrawn(app);

  const saved = app.waitForResponse((response) => response.url().endsWith('/api/action') &&
    JSON.parse(response.request().postData()).type === 'save');
  await app.getByRole('button', { name: 'Save' }).click();
  expect(await (await saved).json()).toMatchObject({ ok: true });
  expect(fs.readFileSync(server.scene).equals(original)).toBe(true);
});

test('a change after an undo leaves nothing to redo', async ({ app }) => {
  await openEditor(app);
  await typeInto(app, 'Width', '500');
  await typeInto(app, 'Left', '20');
  await undoButton(app).click();
  await expect(redoButton(app)).toHaveAttribute('title', 'Redo Type Left');
  await typeInto(app, 'Margin Top', '30');
  await expect(redoButton(app)).toBeDisabled();
  await expect(undoButton(app)).toHaveAttribute('title', 'Undo Type Margin Top');
});
