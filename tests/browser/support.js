// Shared steps of the browser tests: a `tessarune serve` of its own for each
// test (on a copy of the scene in a fresh content directory, port 0, the URL
// read from its first line of output), and the page actions several tests
// repeat: opening the editor, using its controls, answering requesters.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const base = require('@playwright/test');

const { expect } = base;
const root = path.resolve(__dirname, '../..');
const cli = process.env.TESSARUNE_CLI || path.join(root, 'build/debug/bin/tessarune');
const examples = path.join(root, 'examples');

// Starts a server on a copy of `scene` (a file under examples/), or on a
// scene of that name holding `text`, in a new content directory; resolves
// once its URL is printed.
async function startServer(scene = 'hero.lws', text = null) {
  const content = fs.mkdtempSync(path.join(os.tmpdir(), 'tessarune-page-'));
  if (text === null) fs.copyFileSync(path.join(examples, scene), path.join(content, scene));
  else fs.writeFileSync(path.join(content, scene), text);
  const scenePath = path.join(content, scene);
  const child = spawn(cli, ['serve', scenePath, '--port', '0', '--content', content], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`no URL from tessarune serve\n${stderr}`)), 20_000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const end = out.indexOf('\n');
      if (end >= 0) {
        clearTimeout(timer);
        resolve(out.slice(0, end).trim());
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`tessarune serve ended (${code})\n${stderr}`));
    });
  });
  const parsed = new URL(url);
  return {
    url,
    origin: parsed.origin,
    port: Number(parsed.port),
    token: parsed.searchParams.get('token'),
    content,
    scene: scenePath,
    stderr: () => stderr,
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
      fs.rmSync(content, { recursive: true, force: true });
    },
  };
}

// `server`: a running server; `app`: a page logged in to it with the scene shown.
const test = base.test.extend({
  server: async ({}, use) => {
    const server = await startServer();
    await use(server);
    await server.stop();
  },
  app: async ({ page, server }, use) => {
    await openApp(page, server);
    await use(page);
  },
});

async function openApp(page, server) {
  await page.goto(server.url);
  await expect(page).toHaveURL(`${server.origin}/`); // the token left the address bar
  await expect(page.locator('#scene-file')).toHaveText(path.basename(server.scene));
}

// The session's state as the page's own cookie reads it.
async function sessionState(page) {
  const response = await page.request.get(new URL('/api/state', page.url()).href);
  expect(response.ok()).toBeTruthy();
  return response.json();
}

// Waits until the canvas shows the panel's latest frame.
async function panelDrawn(page) {
  await expect.poll(async () => {
    const state = await sessionState(page);
    const drawn = await page.locator('#panel').getAttribute('data-frame');
    return state.panel && state.panel.open && String(state.panel.frame) === drawn;
  }).toBe(true);
}

async function openEditor(page) {
  await page.getByRole('button', { name: 'Open editor' }).click();
  await expect(page.locator('#panel')).toBeVisible();
  await panelDrawn(page);
}

// A control of the open panel by label; "Label#N" is the N-th of that label.
async function control(page, ref) {
  const [label, nth] = ref.split('#');
  const controls = (await sessionState(page)).panel.controls.filter((c) => c.label === label);
  const found = controls[nth ? Number(nth) - 1 : 0];
  expect(found, `control ${ref}`).toBeTruthy();
  return found;
}

const centre = (c) => ({ x: Math.floor(c.x + c.w / 2), y: Math.floor(c.y + c.h / 2) });

async function clickPanel(page, position, options = {}) {
  await page.locator('#panel').click(Object.assign({ position }, options));
}

async function pressControl(page, ref) {
  await clickPanel(page, centre(await control(page, ref)));
}

// Types into an edit or number field as a user does: click, type, Enter.
async function typeInto(page, ref, text) {
  await pressControl(page, ref);
  const input = page.locator('#field-input');
  await expect(input).toBeVisible();
  await input.fill(text);
  await input.press('Enter');
  await expect(input).toBeHidden();
  await panelDrawn(page);
}

// Drags on the panel with the button held, in `steps` moves.
async function dragPanel(page, from, to, steps = 1) {
  const box = await page.locator('#panel').boundingBox();
  await page.mouse.move(box.x + from.x, box.y + from.y);
  await page.mouse.down();
  await page.mouse.move(box.x + to.x, box.y + to.y, { steps });
  await page.mouse.up();
  await panelDrawn(page);
}

async function panelPixel(page, point) {
  return page.locator('#panel').evaluate((canvas, { x, y }) =>
    Array.from(canvas.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)), point);
}

async function panelPixels(page) {
  return page.locator('#panel').evaluate((canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 0;
    for (let i = 0; i < data.length; i++) hash = (hash * 31 + data[i]) >>> 0;
    return hash;
  });
}

// Presses Export, answers the file dialog with `name`, and returns the bytes
// of the file the page then offers for download.
async function exportFromPanel(page, name = 'picker.xml') {
  await pressControl(page, 'Export');
  const dialog = page.locator('#file-dialog');
  await expect(dialog).toBeVisible();
  await dialog.locator('input').fill(name);
  await dialog.getByRole('button', { name: 'OK' }).click();
  await expect(dialog).toBeHidden();
  const link = page.locator('#download');
  await expect(link).toHaveText(`Download ${name}`);
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  return fs.readFileSync(await download.path());
}

// Saves through the scene bar and returns what `tessarune info` reads back.
async function saveAndRead(page, server) {
  const saved = page.waitForResponse((response) => response.url().endsWith('/api/action') &&
    JSON.parse(response.request().postData()).type === 'save');
  await page.getByRole('button', { name: 'Save' }).click();
  expect(await (await saved).json()).toMatchObject({ ok: true });
  await expect(page.locator('#scene-dirty')).toBeHidden();
  return execFileSync(cli, ['info', server.scene]).toString();
}

module.exports = {
  test, expect, cli, examples, startServer, openApp, sessionState, panelDrawn, openEditor,
  control, centre, clickPanel, pressControl, typeInto, dragPanel, panelPixel, panelPixels,
  exportFromPanel, saveAndRead,
};
