// Latency of the editor panel in the page, under load (node
// bench/browser/panel_bench.js [PRESSES] [BUSY]): from a mouse press on the
// panel to the browser having drawn the changed pixels, over loopback, in
// Chromium, while BUSY processes of the bench's own (default 4) spin on
// cores of their own, as other work on the machine would. Each press picks
// the other of two tab rows, so every one changes the panel; the time runs
// from the pointer event's time stamp to the page's "paneldraw" of the
// first frame holding the change, both on the browser's own clock. Exits
// non-zero when the median or the 99th percentile misses its target.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { serve, launch, summary, machineLoad, root } = require('./browser_bench');

const presses = Number(process.argv[2] || 200);
const busy = Number(process.argv[3] === undefined ? 4 : process.argv[3]);
// One frame at 60 Hz is the floor a user can see; the targets are below it
// for the median and within two frames for the worst presses.
const TARGET_P50_MS = 12;
const TARGET_P99_MS = 30;
// Tab rows of the editor's tab list, as the session scripts click them.
const ROWS = [{ x: 30, y: 91 }, { x: 30, y: 109 }];

function startLoad(count) {
  const spinners = [];
  for (let i = 0; i < count; i++) spinners.push(spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  return () => spinners.forEach((child) => child.kill('SIGKILL'));
}

(async () => {
  const server = await serve('hero.lws', fs.readFileSync(path.join(root, 'examples/hero.lws')));
  const browser = await launch();
  const stopLoad = startLoad(busy);
  const loadBefore = machineLoad();
  const times = [];
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 800 } });
    await page.goto(server.url);
    await page.getByRole('button', { name: 'Open editor' }).click();
    await page.locator('#panel[data-frame]').waitFor();
    const box = await page.locator('#panel').boundingBox();
    await page.evaluate(() => {
      const canvas = document.getElementById('panel');
      window.benchPress = (resolveFrame) => new Promise((resolve) => {
        let pressed = null;
        const onDown = (event) => { pressed = event.timeStamp; };
        const onDraw = () => {
          if (pressed === null) return;
          canvas.removeEventListener('pointerdown', onDown, true);
          canvas.removeEventListener('paneldraw', onDraw);
          resolve(performance.now() - pressed);
        };
        canvas.addEventListener('pointerdown', onDown, true);
        canvas.addEventListener('paneldraw', onDraw);
        resolveFrame();
      });
    });
    for (let i = 0; i < presses; i++) {
      const row = ROWS[i % 2];
      await page.evaluate(() => new Promise((ready) => { window.benchResult = window.benchPress(ready); }));
      await page.mouse.move(box.x + row.x, box.y + row.y);
      await page.mouse.down();
      times.push(await page.evaluate(() => window.benchResult));
      await page.mouse.up();
      // The release's own frame, if it has one, is drawn before the next press.
      await page.waitForFunction(async () => {
        const state = await (await fetch('/api/state')).json();
        return String(state.panel.frame) === document.getElementById('panel').dataset.frame;
      }, null, { polling: 10 });
    }
  } finally {
    stopLoad();
    await browser.close();
    await server.stop();
  }
  console.log(`Editor panel over loopback, ${presses} presses, ${busy} busy processes beside it ` +
    `(load average ${loadBefore} before, ${machineLoad()} after):`);
  const { median, p99 } = summary('mouse press to changed pixels drawn', times);
  const met = median <= TARGET_P50_MS && p99 <= TARGET_P99_MS;
  console.log(`panel press: p50 ${median.toFixed(2)} ms (target at most ${TARGET_P50_MS} ms), ` +
    `p99 ${p99.toFixed(2)} ms (target at most ${TARGET_P99_MS} ms): ${met ? 'ok' : 'MISSED'}`);
  process.exit(met ? 0 : 1);
})().catch((error) => { console.error(error); process.exit(1); });
