// The scene as the page handles it: moving items in the Schematic view,
// saving and reopening, exporting, and two pages on one session.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const {
  test, expect, cli, sessionState, openEditor, typeInto, control, exportFromPanel, saveAndRead,
  panelPixels, panelDrawn,
} = require('./support');

// The <button> line of one item in an exported picker.
const buttonOf = (xml, name) => {
  const lines = xml.toString('latin1').split('\r\n');
  const at = lines.findIndex((line) => line.includes(`selectByName "${name}"`));
  return lines.slice(Math.max(0, at - 3), at).find((line) => line.includes('<button'));
};

test('moving an item in the Schematic view moves its button in the export', async ({ app, server }) => {
  await openEditor(app);
  const before = await exportFromPanel(app, 'before.xml');
  const hand = app.locator('[data-item-id="10000005"]');
  const box = await hand.boundingBox();
  await hand.click(); // select it
  await app.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await app.mouse.down();
  await app.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2 + 40, { steps: 5 });
  await app.mouse.up();
  await expect.poll(async () => {
    const item = (await sessionState(app)).items.find((i) => i.id === '10000005');
    return item.x > 3 && item.y < 3;
  }).toBe(true);
  const after = await exportFromPanel(app, 'after.xml');
  expect(buttonOf(before, 'Hand L')).toBeTruthy();
  expect(buttonOf(after, 'Hand L')).not.toEqual(buttonOf(before, 'Hand L'));
  // The position is saved as a SchematicPosition line with six decimals.
  await saveAndRead(app, server);
  const moved = (await sessionState(app)).items.find((i) => i.id === '10000005');
  const text = fs.readFileSync(server.scene, 'latin1');
  expect(text).toContain(`AddNullObject 10000005 Hand L\nParentItem 10000004\nSchematicPosition ${moved.x.toFixed(6)} ${moved.y.toFixed(6)}\n`);
});

test('a saved picker comes back after reopening the scene and reloading the page', async ({ app, server }) => {
  await openEditor(app);
  await typeInto(app, 'Character Name', 'Saved Hero');
  await typeInto(app, 'Width', '321');
  const shown = await panelPixels(app);
  await saveAndRead(app, server);
  // Open… reads the saved file from disk again.
  await app.getByRole('button', { name: 'Open…' }).click();
  const dialog = app.getByRole('dialog');
  await dialog.getByRole('listbox').selectOption(path.basename(server.scene));
  await dialog.getByRole('button', { name: 'OK' }).click();
  await expect(dialog).toBeHidden();
  await app.reload();
  await openEditor(app);
  expect((await control(app, 'Character Name')).value).toBe('Saved Hero');
  expect((await control(app, 'Width')).value).toBe('321');
  expect(await panelPixels(app)).toBe(shown);
});

test('the exported file is the one tessarune export writes', async ({ app, server }) => {
  await openEditor(app);
  const downloaded = await exportFromPanel(app, 'hero.xml');
  expect(fs.readFileSync(path.join(server.content, 'hero.xml')).equals(downloaded)).toBe(true);
  const reference = path.join(server.content, 'reference.xml');
  execFileSync(cli, ['export', server.scene, reference]);
  expect(fs.readFileSync(reference).equals(downloaded)).toBe(true);
});

test('a second page sees the first one\'s changes', async ({ app, context, server }) => {
  const second = await context.newPage();
  await second.goto(`${server.origin}/`);
  await openEditor(app);
  await expect(second.locator('#panel')).toBeVisible();
  await app.locator('[data-item-id="10000003"]').click();
  await expect(second.locator('[data-item-id="10000003"]')).toHaveClass(/selected/);
  await expect(second.locator('#item-list li.selected')).toHaveText([/Head/]);
  await typeInto(app, 'Tab Name', 'Torso');
  await panelDrawn(second);
  expect(await panelPixels(second)).toBe(await panelPixels(app));
  await expect(second.locator('#scene-dirty')).toBeVisible();
});
