// What the browser benchmarks share: a `tessarune serve` on a scene in a
// fresh folder, Debian's Chromium headless through Playwright, and the
// summary of a list of timings.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { chromium } = require('playwright-core');
const config = require('../../playwright.config.js');

const root = path.resolve(__dirname, '../..');
// The release build unless told otherwise (TESSARUNE_CLI names the
// executable): the sanitizers of the debug build would dominate what is
// measured.
const cli = process.env.TESSARUNE_CLI ||
  [path.join(root, 'build/release/bin/tessarune'), path.join(root, 'build/debug/bin/tessarune')]
    .find((file) => fs.existsSync(file));

// Serves `sceneText` (written as NAME in a temporary folder); resolves with
// the URL and a stop function.
async function serve(name, sceneText) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessarune-bench-'));
  const scene = path.join(folder, name);
  fs.writeFileSync(scene, sceneText);
  const child = spawn(cli, ['serve', scene, '--port', '0', '--content', folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(out.split('\n')[0].trim());
    });
    child.on('exit', (code) => reject(new Error(`tessarune serve ended (${code})`)));
  });
  return {
    url,
    async stop() {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

async function launch() {
  return chromium.launch(config.use.launchOptions);
}

// The one-minute load average, for the figures' context.
function machineLoad() {
  return fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
}

function summary(label, values, unit = 'ms') {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const f = (v) => v.toFixed(2);
  console.log(`${label}: n=${sorted.length} median=${f(at(0.5))} ${unit} p99=${f(at(0.99))} ${unit} max=${f(sorted[sorted.length - 1])} ${unit}`);
  return { median: at(0.5), p99: at(0.99), max: sorted[sorted.length - 1] };
}

module.exports = { cli, serve, launch, summary, machineLoad, root };
