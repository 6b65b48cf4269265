// Browser tests of `tessarune serve`: Playwright's runner driving the
// system's Chromium (Debian's `chromium` package) headless; no browser is
// ever downloaded. Each test starts its own server (tests/browser/support.js).
'use strict';
const fs = require('fs');
const path = require('path');
const { defineConfig } = require('@playwright/test');

function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error(`none of ${names.join(', ')} on PATH: run scripts/setup`);
}

// Chromium's sandbox cannot start as root; elsewhere it stays on.
const rootOnly = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];

module.exports = defineConfig({
  testDir: 'tests/browser',
  outputDir: 'build/browser-tests',
  timeout: 60_000,
  expect: { timeout: 10_000 },
  workers: Number(process.env.TESSARUNE_BROWSER_WORKERS || 4),
  reporter: [['list']],
  use: {
    headless: true,
    viewport: { width: 1400, height: 800 },
    acceptDownloads: true,
    launchOptions: {
      executablePath: process.env.TESSARUNE_CHROMIUM || findOnPath(['chromium', 'chromium-browser']),
      args: [
        ...rootOnly,
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
      ],
    },
  },
});
