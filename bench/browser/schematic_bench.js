// The Schematic view with a scene of 50,000 items (node
// bench/browser/schematic_bench.js [ITEMS] [RUNS]): the page's first full
// paint of the view, from navigation to the first frame that shows every
// item, and the time of one drag step of one item, from the pointer event to
// the frame that shows it, both taken with the browser's own clock
// (performance.now and event time stamps). Exits non-zero when the first
// paint's median or the drag steps' 99th percentile misses its target.
'use strict';
const { serve, launch, summary, machineLoad } = require('./browser_bench');

const count = Number(process.argv[2] || 50000);
const runs = Number(process.argv[3] || 5);
const TARGET_FIRST_PAINT_MS = 1000;
// Two frames at 60 Hz: a drag that keeps up with the pointer.
const TARGET_DRAG_P99_MS = 33;

// Nulls in a grid, each the child of the one before it in its row.
function sceneText(n) {
  const lines = ['LWSC', '5', ''];
  for (let i = 0; i < n; i++) {
    const id = (0x10000000 + i).toString(16).toUpperCase();
    lines.push(`AddNullObject ${id} Null ${i}`);
    if (i % 100 !== 0) lines.push(`ParentItem ${(0x10000000 + i - 1).toString(16).toUpperCase()}`);
    lines.push(`SchematicPosition ${((i % 100) * 1.5).toFixed(6)} ${(-Math.floor(i / 100)).toFixed(6)}`);
  }
  return `${lines.join('\n')}\n`;
}

// Runs in the page before its own script: records when the view is first
// drawn with `count` items and the frame after that has been produced.
function watchFirstPaint(n) {
  window.benchFirstPaint = new Promise((resolve) => {
    document.addEventListener('schematicdraw', (event) => {
      if (event.detail.items < n) return;
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
    }, { capture: true });
  });
}

(async () => {
  const server = await serve('many.lws', sceneText(count));
  const browser = await launch();
  const loadBefore = machineLoad();
  const paints = [];
  const steps = [];
  try {
    for (let run = 0; run < runs; run++) {
      const context = await browser.newContext({ viewport: { width: 1400, height: 800 } });
      const page = await context.newPage();
      await page.addInitScript(watchFirstPaint, count);
      await page.goto(server.url);
      paints.push(await page.evaluate(() => window.benchFirstPaint));

      // Drag the first item of the middle row by 60 steps of 2 pixels.
      const id = (0x10000000 + Math.floor(count / 2 / 100) * 100).toString(16).toUpperCase();
      const node = page.locator(`[data-item-id="${id}"]`);
      await node.waitFor();
      const box = await node.boundingBox();
      await page.evaluate(() => {
        window.benchSteps = [];
        window.addEventListener('pointermove', (event) => {
          const started = event.timeStamp;
          requestAnimationFrame(() => setTimeout(() => window.benchSteps.push(performance.now() - started), 0));
        }, { capture: true });
      });
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (let step = 1; step <= 60; step++) {
        await page.mouse.move(x + 2 * step, y + step);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
      }
      await page.mouse.up();
      steps.push(...(await page.evaluate(() => window.benchSteps)).slice(1));
      await context.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  console.log(`Schematic view, ${count} items, ${runs} page loads (load average ${loadBefore} before, ` +
    `${machineLoad()} after):`);
  const paint = summary('first full paint', paints);
  const drag = summary('drag step (pointer event to frame)', steps);
  const paintMet = paint.median <= TARGET_FIRST_PAINT_MS;
  const dragMet = drag.p99 <= TARGET_DRAG_P99_MS;
  console.log(`first paint: p50 ${paint.median.toFixed(0)} ms (target at most ${TARGET_FIRST_PAINT_MS} ms): ` +
    `${paintMet ? 'ok' : 'MISSED'}`);
  console.log(`drag step: p99 ${drag.p99.toFixed(2)} ms (target at most ${TARGET_DRAG_P99_MS} ms): ` +
    `${dragMet ? 'ok' : 'MISSED'}`);
  process.exit(paintMet && dragMet ? 0 : 1);
})().catch((error) => { console.error(error); process.exit(1); });
