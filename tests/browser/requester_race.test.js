// A requester opened by a click with a modifier held: the dialog takes the
// focus, the page lets the key go, and the answer must still reach the
// module at once (not after the key's action, which the server holds while
// the module waits in its requester).
'use strict';
const fs = require('fs');
const path = require('path');
const { test, expect, openEditor, control, centre, sessionState } = require('./support');

test('a Shift-click on Export is answered at once and the file is written', async ({ app, server }) => {
  await openEditor(app);
  const exportButton = centre(await control(app, 'Export'));
  await app.locator('#panel').click({ position: exportButton, modifiers: ['Shift'] });
  const dialog = app.locator('#file-dialog');
  await expect(dialog).toBeVisible();
  await dialog.locator('input').fill('shifted');
  await dialog.getByRole('button', { name: 'OK' }).click();
  await expect(dialog).toBeHidden();
  const written = path.join(server.content, 'shifted.xml');
  await expect.poll(() => fs.existsSync(written)).toBe(true);
  expect(fs.readFileSync(written, 'utf8')).toContain('charSelectPanel');
  await expect(app.locator('#download')).toHaveText('Download shifted.xml');
  await expect.poll(async () => (await sessionState(app)).messages.at(-1)).toBe('Exported shifted.xml');
  await expect.poll(async () => (await sessionState(app)).requester).toBeNull();
});
