// The Picker pane: the open editor's picker as its export lays it out now,
// played against the session; an exported file opened from the content
// folder; buttons whose item is not in the scene.
'use strict';
const fs = require('fs');
const path = require('path');
const { test, expect, sessionState, openEditor } = require('./support');

const button = (page, name) => page.locator(`#picker [data-item-name="${name}"]`);
// Where the pane places the buttons of `names`, read in one go (the pane is
// redrawn whenever the state changes).
const places = (page, names) => page.locator('#picker').evaluate((pane, wanted) => wanted.map((name) => {
  const node = pane.querySelector(`[data-item-name="${name}"]`);
  return node ? { x: node.offsetLeft, y: node.offsetTop } : null;
}), names);

test('a click on a button of the Picker pane selects its item', async ({ app }, testInfo) => {
  await openEditor(app);
  await expect(button(app, 'Chest')).toBeVisible();
  await button(app, 'Chest').click();
  await expect(app.locator('[data-item-id="10000002"]')).toHaveClass(/selected/);
  await expect(app.locator('#item-list li.selected')).toHaveText([/Chest/]);
  await expect(button(app, 'Chest')).toHaveClass(/selected/);
  // Its selection colour, the Body tab's scol (0, 255, 0).
  await expect(button(app, 'Chest')).toHaveCSS('background-color', 'rgb(0, 255, 0)');
  // Shift adds to the selection; a plain click replaces it.
  await button(app, 'Head').click({ modifiers: ['Shift'] });
  await expect.poll(async () => (await sessionState(app)).selection).toEqual(['10000002', '10000003']);
  await expect(button(app, 'Head')).toHaveClass(/selected/);
  await app.screenshot({ path: testInfo.outputPath('picker.png') });
  await button(app, 'Hips').click();
  await expect.poll(async () => (await sessionState(app)).selection).toEqual(['10000001']);
  await expect(button(app, 'Chest')).not.toHaveClass(/selected/);
  await expect(button(app, 'Chest')).toHaveCSS('background-color', 'rgb(255, 255, 255)');
  // Another tab of the picker, with colours of its own.
  await app.locator('#picker-tabs button', { hasText: 'Hands' }).click();
  await expect(button(app, 'Hand L')).toHaveCSS('background-color', 'rgb(255, 200, 120)');
  await expect(button(app, 'Chest')).toHaveCount(0);
});

test('moving an item in the Schematic view moves its button in the Picker pane', async ({ app }) => {
  await openEditor(app);
  await expect(button(app, 'Hand L')).toBeVisible();
  const [before, others] = await places(app, ['Hand L', 'Chest']);
  const hand = app.locator('[data-item-id="10000005"]');
  const box = await hand.boundingBox();
  await app.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await app.mouse.down();
  await app.mouse.move(box.x + box.width / 2 + 160, box.y + box.height / 2 + 80, { steps: 5 });
  await app.mouse.up();
  // The tab's buttons are fitted to the tab afresh, so the others may move
  // too; the moved item's button goes right and down of where it was beside
  // them, as the item went in the Schematic.
  await expect.poll(async () => {
    const [after, chest] = await places(app, ['Hand L', 'Chest']);
    return [after.x - chest.x > before.x - others.x, after.y - chest.y > before.y - others.y];
  }).toEqual([true, true]);
});

// A picker written by hand: Chest exists, "Tail" is in no scene.
const handWritten = '<?xml version="1.0" encoding="Shift_JIS" ?>\n<docroot>\n' +
  '<category type="charSelectPanel" format="1.0">\n<charactor name="Hero" top="">\n' +
  '<tab name="Spine" image="">\n' +
  '<item><button x="10" y="10" w="60" h="20" ncol="10,20,30" scol="200,0,0">Chest</button>' +
  '<command>selectByName "Chest"</command></item>\n' +
  '<item><button x="10" y="40" w="60" h="20" ncol="10,20,30" scol="200,0,0">Tail</button>' +
  '<command>selectByName "Tail"</command></item>\n' +
  '</tab>\n</charactor>\n</category>\n</docroot>\n';

test('the Picker pane opens an exported file of the content folder and plays it', async ({ app, server }) => {
  fs.writeFileSync(path.join(server.content, 'spine.xml'), handWritten);
  fs.writeFileSync(path.join(server.content, 'bad.xml'), '<docroot>\n<oops>\n');
  const open = async (name) => {
    await app.locator('#picker-file').fill(name);
    await app.locator('#picker-open').click();
  };
  // Names outside the folder and malformed files are refused with a message.
  await open('../spine.xml');
  await expect(app.locator('#messages .message.page').last()).toContainText('..');
  await open('bad.xml');
  await expect(app.locator('#messages .message.page').last()).toContainText('bad.xml:');
  // The pane still shows the instance's picker, as before the refusals.
  await expect(app.locator('#picker-source')).toHaveText('');
  await expect(button(app, 'Hero_Root')).toBeVisible();

  await open('spine.xml');
  await expect(app.locator('#picker-source')).toHaveText('spine.xml');
  await expect(button(app, 'Tail')).toHaveClass(/broken/);
  await expect(button(app, 'Chest')).not.toHaveClass(/broken/);
  await expect(button(app, 'Chest')).toHaveCSS('background-color', 'rgb(10, 20, 30)');
  await button(app, 'Chest').click();
  await expect(app.locator('[data-item-id="10000002"]')).toHaveClass(/selected/);
  await expect(button(app, 'Chest')).toHaveCSS('background-color', 'rgb(200, 0, 0)');
  // A button naming no item selects nothing, and Layout says so.
  await button(app, 'Tail').click();
  await expect(app.locator('#messages')).toContainText('no item named "Tail"');
  expect((await sessionState(app)).selection).toEqual(['10000002']);
  // Back to the open editor's picker.
  await openEditor(app);
  await app.locator('#picker-live').click();
  await expect(button(app, 'Hero_Root')).toBeVisible();
  await expect(button(app, 'Tail')).toHaveCount(0);
});
