// Arrange and Mirror in the page: the Schematic laid out from the rig's pose
// as the chosen view shows it, and a side mirrored onto the other; both
// reach the saved scene.
'use strict';
const fs = require('fs');
const path = require('path');
const { test, expect, startServer, openApp, sessionState, saveAndRead } = require('./support');

const posedRig = fs.readFileSync(path.join(__dirname, '..', 'scripts', 'posed_rig.lws'), 'utf8');
const row = (page, name) => page.locator('#item-rows li', { hasText: name });

async function placeOf(page, name) {
  const item = (await sessionState(page)).items.find((each) => each.name === name);
  return item ? [Math.round(item.x * 1e6) / 1e6, Math.round(item.y * 1e6) / 1e6] : null;
}

test('Arrange places the selection as the view shows the pose, and Mirror the other side', async ({ page }) => {
  const server = await startServer('posed.lws', posedRig);
  try {
    await openApp(page, server);
    for (const name of ['Hips', 'Head', 'Hand_L', 'Hand_R']) await row(page, name).click({ modifiers: ['Shift'] });
    await expect.poll(async () => (await sessionState(page)).selection.length).toBe(4);
    // From the front her left hand (-X) stands on the viewer's right.
    await page.locator('#arrange-view').selectOption('front');
    await page.getByRole('button', { name: 'Arrange' }).click();
    await expect.poll(() => placeOf(page, 'Hand_L')).toEqual([2.571429, 5.142857]);
    await expect.poll(() => placeOf(page, 'Hand_R')).toEqual([-2.571429, 5.142857]);
    await expect.poll(() => placeOf(page, 'Head')).toEqual([0, 7.285714]);
    await expect(page.locator('#scene-dirty')).toBeVisible();

    // Mirror Hand_L with Hips, which has no counterpart, as the centre line.
    await row(page, 'Hips').click();
    await row(page, 'Hand_L').click({ modifiers: ['Shift'] });
    await expect.poll(async () => (await sessionState(page)).selection.length).toBe(2);
    await page.getByRole('button', { name: 'Mirror' }).click();
    await expect(page.locator('#messages')).toContainText('Mirrored about X = 0: moved "Hand_R"; no counterpart: "Hips"');
    await expect.poll(() => placeOf(page, 'Hand_R')).toEqual([-2.571429, 5.142857]);

    const info = await saveAndRead(page, server);
    expect(fs.readFileSync(server.scene, 'utf8')).toContain('SchematicPosition 2.571429 5.142857');
    expect(info).toContain('Hand_R');
  } finally {
    await server.stop();
  }
});
