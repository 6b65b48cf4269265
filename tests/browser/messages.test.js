// The message window: old messages stay readable, but the latest action's
// outcome stands out (marked latest, the others earlier) and is scrolled
// into view; a failure has its own colour.
'use strict';
const { test, expect } = require('./support');

const line = (page, text) => page.locator('#messages .message', { hasText: text });

test('the latest action\'s messages stand out and earlier ones are dimmed', async ({ app }) => {
  // A refusal: the page's own message, an error.
  await app.locator('#picker-file').fill('');
  await app.locator('#picker-open').click();
  const refusal = line(app, 'Name an exported .xml file');
  await expect(refusal).toHaveClass(/\blatest\b/);
  await expect(refusal).toHaveClass(/\berror\b/);

  await app.getByRole('button', { name: 'Save' }).click();
  const saved = line(app, 'Saved hero.lws (text)');
  await expect(saved).toHaveClass(/\blatest\b/);
  await expect(saved).not.toHaveClass(/\berror\b/);
  await expect(saved).toBeInViewport();
  await expect(refusal).toHaveClass(/\bearlier\b/);
  await expect(refusal).not.toHaveClass(/\blatest\b/);
  await expect(refusal).toHaveClass(/\berror\b/);
  const weight = (locator) => locator.evaluate((node) => Number(getComputedStyle(node).fontWeight));
  await expect.poll(async () => (await weight(saved)) - (await weight(refusal))).toBeGreaterThan(0);

  // The next action, even one that says nothing, leaves it earlier too.
  await app.locator('#item-filter').click();
  await expect(saved).toHaveClass(/\bearlier\b/);
  await expect(app.locator('#messages .message.latest')).toHaveCount(0);
});
