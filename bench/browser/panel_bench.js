// Latency of the editor panel in the page (node bench/browser/panel_bench.js
// [CLICKS]): from a mouse press on the panel to the browser having drawn the
// changed pixels, over loopback, in Chromium. Each press picks the other of
// two tab rows, so every one changes the panel; the time runs from the
// pointer event's time stamp to the page's "paneldraw" of the first frame
// holding the change, both on the browser's own clock.
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch, summary, root } = require('./browser_bench');

const clicks = Number(process.argv[2] || 200);
// Tab rows of the editor's tab list, as the session scripts click them.
const ROWS = [{ x: 30, y: 91 }, { x: 30, y: 109 }];

(async () => {
  const server = await serve('hero.lws', fs.readFileSync(path.join(root, 'examples/hero.lws')));
  const browser = await launch();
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
    for (let i = 0; i < clicks; i++) {
      const row = ROWS[i % 2];
      const measured = page.evaluate(() => new Promise((ready) => {
        window.benchResult = window.benchPress(ready);
      }));
      await measured;
      await page.mouse.move(box.x + row.x, box.y + row.y);
      await page.mouse.down();
      times.push(await page.evaluate(() => window.benchResult));
      await page.mouse.up();
      // Let the release's own frame be drawn before the next press.
      await page.waitForFunction(async () => {
        const state = await (await fetch('/api/state')).json();
        return String(state.panel.frame) === document.getElementById('panel').dataset.frame;
      });
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  console.log(`Editor panel over loopback, ${clicks} presses:`);
  summary('mouse press to changed pixels drawn', times);
})().catch((error) => { console.error(error); process.exit(1); });
