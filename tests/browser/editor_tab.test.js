// The Editor's tab list beside the editor: every row the editor's item list
// shows, read from the editor's data, so an ID no item of the scene has
// keeps its row, marked missing, and the rows after it stay in place.
'use strict';
const fs = require('fs');
const path = require('path');
const { test: base, expect, examples, startServer, openApp, openEditor, clickPanel, panelDrawn } = require('./support');

// The example scene with Chest (10000002) of the Body tab and the Mesh
// tab's only item replaced by IDs no item has.
const scene = fs.readFileSync(path.join(examples, 'hero.lws'), 'latin1')
  .replace('{ id 268435458 }', '{ id 268435999 }')
  .replace('{ id 268435469 }', '{ id 268436000 }');

const test = base.extend({
  server: async ({}, use) => {
    const server = await startServer('hero.lws', scene);
    await use(server);
    await server.stop();
  },
  app: async ({ page, server }, use) => {
    await openApp(page, server);
    await use(page);
  },
});

const rows = (page) => page.locator('#tab-item-rows li');
// Rows of the editor's tab list, panel coordinates (row 0 is the first tab).
const TAB_ROW = (row) => ({ x: 30, y: 91 + 18 * row });

test('a row whose item is missing is listed in its place, marked missing', async ({ app }) => {
  await openEditor(app);
  await expect(app.locator('#tab-items-pane')).toBeVisible();
  await expect(rows(app)).toHaveCount(12);
  await expect(rows(app).nth(1)).toHaveText('Hips');
  const missing = rows(app).nth(2);
  await expect(missing).toHaveClass(/missing/);
  await expect(missing).toHaveAttribute('data-id', '1000021F');
  await expect(missing).toContainText('missing');
  await expect(rows(app).nth(3)).toHaveText('Head');
  await expect(rows(app).nth(3)).not.toHaveClass(/missing/);
  await expect(app.locator('#tab-item-rows li.missing')).toHaveCount(1);

  // A tab whose only row is missing: the editor's list draws nothing there.
  await clickPanel(app, TAB_ROW(2));
  await panelDrawn(app);
  await expect(rows(app)).toHaveCount(1);
  await expect(rows(app).first()).toHaveClass(/missing/);
  await expect(rows(app).first()).toHaveAttribute('data-id', '10000220');

  await clickPanel(app, TAB_ROW(0));
  await expect(rows(app)).toHaveCount(12);
  await expect(rows(app).nth(0)).toHaveText('Hero_Root');
});
