// "Settings to all tabs" in the editor window's bar: the current tab's
// settings reach the other tab through the editor's own controls, in one
// undo step, and the current tab stays current.
'use strict';
const {
  test, expect, sessionState, openEditor, control, clickPanel, typeInto, panelDrawn, panelPixel, centre,
} = require('./support');

const value = async (page, ref) => (await control(page, ref)).value;
// hero.lws: "Body" is the first tab row, "Hands" the second.
const bodyRow = { x: 30, y: 91 };
const handsRow = { x: 30, y: 109 };

test('the current tab gives its settings to the other tab, undone in one step', async ({ app }) => {
  await openEditor(app);
  await typeInto(app, 'Button Width', '31');
  await app.getByRole('button', { name: 'Settings to all tabs' }).click();
  await expect(app.locator('#undo-button')).toHaveAttribute('title', 'Undo Settings to all tabs');
  await expect.poll(async () => (await sessionState(app)).messages.join('\n')).toContain('given to 2 tabs');
  // Body is still the tab shown.
  await expect.poll(() => value(app, 'Button Width')).toBe('31');
  await expect.poll(() => value(app, 'Width')).toBe('400');

  await clickPanel(app, handsRow);
  await expect.poll(() => value(app, 'Width')).toBe('400');
  await expect.poll(() => value(app, 'Button Width')).toBe('31');
  await expect.poll(() => value(app, 'Fit Text Size')).toBe('1');
  await panelDrawn(app);
  const swatch = centre(await control(app, 'Normal Color'));
  await expect.poll(() => panelPixel(app, swatch)).toEqual([255, 255, 255]);

  await app.locator('#undo-button').click();
  await expect(app.locator('#undo-button')).toHaveAttribute('title', 'Undo Type Button Width');
  await clickPanel(app, handsRow);
  await expect.poll(() => value(app, 'Width')).toBe('300');
  await expect.poll(() => value(app, 'Button Width')).toBe('20');
  await clickPanel(app, bodyRow);
  await expect.poll(() => value(app, 'Button Width')).toBe('31');
});
