// Scene edits from the Items pane: a deletion through its confirmation, the
// picker following it in the Picker pane and the export; a deletion refused
// for another plug-in's block; Add Null…, Rename… and Parent… dialogs.
'use strict';
const fs = require('fs');
const path = require('path');
const { test, expect, examples, startServer, openApp, sessionState, openEditor, exportFromPanel } =
  require('./support');

const button = (page, name) => page.locator(`#picker [data-item-name="${name}"]`);
const row = (page, name) => page.locator('#item-rows li', { hasText: name });

// The names of the selected items, as the session has them now.
async function selectedNames(page) {
  const state = await sessionState(page);
  const names = new Map(state.items.map((item) => [item.id, item.name]));
  return state.selection.map((id) => names.get(id));
}

async function itemNamed(page, name) {
  return (await sessionState(page)).items.find((item) => item.name === name);
}

test('deleting an item takes its button out of the Picker pane and the export', async ({ app }, testInfo) => {
  await openEditor(app);
  await expect(button(app, 'Head')).toBeVisible();
  await row(app, 'Head').click();
  await expect.poll(() => selectedNames(app)).toEqual(['Head']);
  // The Delete key asks first, naming the item and the picker that uses it.
  await app.keyboard.press('Delete');
  const dialog = app.locator('#delete-dialog');
  await expect(dialog).toBeVisible();
  await expect(dialog.locator('#delete-names')).toHaveText('Head (object)');
  await expect(dialog.locator('#delete-note')).toHaveText('The picker \u201cHero\u201d loses its buttons for it.');
  await app.screenshot({ path: testInfo.outputPath('delete-dialog.png') });
  await dialog.getByRole('button', { name: 'Delete' }).click();
  await expect(dialog).toBeHidden();

  await expect.poll(async () => (await itemNamed(app, 'Head')) || null).toBeNull();
  await expect(button(app, 'Head')).toHaveCount(0);
  await expect(app.locator('#scene-dirty')).toBeVisible();
  // The items after Head were renumbered; each button still selects its own item.
  for (const name of ['Hips', 'Hand L', 'Eye Target']) {
    await button(app, name).click();
    await expect.poll(() => selectedNames(app)).toEqual([name]);
    await expect(button(app, name)).toHaveClass(/selected/);
    await expect(app.locator('#item-rows li.selected')).toHaveText([new RegExp(name)]);
  }

  const exported = (await exportFromPanel(app)).toString();
  expect(exported).toContain('selectByName "Eye Target"');
  expect(exported).not.toContain('"Head"');
});

test('a deletion that would change an ID another plug-in holds is refused', async ({ page }) => {
  // ProxyPick's block holds Eye Target's ID, which deleting any earlier object changes.
  const hero = fs.readFileSync(path.join(examples, 'hero.lws'), 'utf8');
  const text = hero.replace('\nAddNullObject 10000000 Hero_Root',
    '\nPlugin MasterHandler 2 ProxyPick\n1\n1000000C\n0\nEndPlugin\n\nAddNullObject 10000000 Hero_Root');
  const server = await startServer('proxy.lws', text);
  try {
    await openApp(page, server);
    await row(page, 'Hips').click();
    await expect.poll(() => selectedNames(page)).toEqual(['Hips']);
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    await page.locator('#delete-dialog').getByRole('button', { name: 'Delete' }).click();
    await expect(page.locator('#messages .message.page').last())
      .toContainText('the ProxyPick block holds the ID 1000000C, which the deletion would change');
    expect(await itemNamed(page, 'Hips')).toMatchObject({ id: '10000001' });
    expect((await sessionState(page)).scene.dirty).toBe(false);
    await expect(page.locator('#scene-dirty')).toBeHidden();
  } finally {
    await server.stop();
  }
});

test('Add Null, Rename and Parent edit the scene through their dialogs', async ({ app }) => {
  const dialog = app.locator('#item-dialog');
  const ok = dialog.getByRole('button', { name: 'OK' });
  const hips = await itemNamed(app, 'Hips');

  await app.getByRole('button', { name: 'Add Null…' }).click();
  await expect(dialog.locator('#item-dialog-name')).toHaveValue('Null');
  await dialog.locator('#item-dialog-name').fill('Ctrl');
  await dialog.locator('#item-dialog-parent').selectOption(hips.id);
  await ok.click();
  await expect(dialog).toBeHidden();
  // The new null is selected, as in Layout.
  await expect.poll(() => selectedNames(app)).toEqual(['Ctrl']);
  expect(await itemNamed(app, 'Ctrl')).toMatchObject({ type: 'object', parent: hips.id });
  await expect(app.locator('#scene-dirty')).toBeVisible();

  await app.getByRole('button', { name: 'Rename…' }).click();
  await expect(dialog.locator('#item-dialog-name')).toHaveValue('Ctrl');
  // A name the session refuses keeps the dialog open with the reason.
  await dialog.locator('#item-dialog-name').fill(' Ctrl');
  await ok.click();
  await expect(dialog.locator('#item-dialog-error')).toHaveText('a name cannot begin or end with a blank');
  await dialog.locator('#item-dialog-name').fill('Ctrl Main');
  await ok.click();
  await expect(dialog).toBeHidden();
  await expect(row(app, 'Ctrl Main')).toHaveClass(/selected/);

  await app.getByRole('button', { name: 'Parent…' }).click();
  await expect(dialog.locator('#item-dialog-parent')).toHaveValue(hips.id);
  await dialog.locator('#item-dialog-parent').selectOption('');
  await ok.click();
  await expect(dialog).toBeHidden();
  await expect.poll(async () => (await itemNamed(app, 'Ctrl Main')).parent).toBeNull();
});
