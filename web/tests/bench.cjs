// Measures the page in headless Chromium: its size; the time from files
// chosen to map shown and of one cut, for the 3.3 MB sample; and the 1.1 GiB
// 64-image file opened and cut, with the peak memory of the page's renderer
// (its worker included). A benchmark, not a test: it prints figures.
//
//   cmake --build --preset web && node web/tests/bench.cjs
// (from the project root; it uses build/web and its native programs).
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');

const root = path.resolve(__dirname, '..', '..');
const build = path.join(root, 'build', 'web');
const { chromium } = require(path.join(build, 'web', 'npm', 'node_modules', 'playwright-core'));
const page_ = path.join(build, 'd88cut.html');
const RUNS = 7;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The resident memory, in MiB, of each of Chromium's renderer processes.
function renderers() {
  const memory = new Map();
  for (const pid of fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      memory.set(pid, Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024);
    } catch {
      // gone meanwhile
    }
  }
  return memory;
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'd88bench-'));
  const generator = path.join(build, 'web', 'native', 'sampledisk', 'make_sample_disks');
  spawnSync(generator, [work]);
  spawnSync(generator, ['--large', work]);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
  });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const blank = renderers();
  await page.goto(pathToFileURL(page_).href);
  await page.waitForTimeout(1000); // the worker compiles the module meanwhile, as while a user chooses
  // The page's renderer, which also runs its worker: the one the page made grow.
  let renderer = null;
  let growth = -Infinity;
  for (const [pid, mib] of renderers()) {
    if (mib - (blank.get(pid) || 0) > growth) [renderer, growth] = [pid, mib - (blank.get(pid) || 0)];
  }
  const pageMiB = () => renderers().get(renderer) || 0;

  const count = (key) => page.evaluate((k) => Number(document.body.dataset[k] || 0), key);
  async function open(file) {
    const before = await count('inspections');
    const started = Date.now();
    await page.setInputFiles('#files', file);
    await page.waitForFunction((n) => Number(document.body.dataset.inspections || 0) > n, before, { timeout: 600000 });
    return { wall: Date.now() - started, page: Number(await page.evaluate(() => document.body.dataset.mapMs)) };
  }
  async function cut(program) {
    const before = await count('runs');
    await page.click(`#run-${program}`);
    await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, before, { timeout: 600000 });
    return Number(await page.evaluate(() => document.body.dataset.cutMs));
  }

  console.log(`page: ${fs.statSync(page_).size} bytes (${(fs.statSync(page_).size / 1024).toFixed(0)} KiB)`);
  const sample = path.join(work, 'orvencut-sample.d88');
  const maps = [];
  const walls = [];
  const cuts = [];
  for (let i = 0; i < RUNS; i++) {
    const { wall, page: inPage } = await open(i % 2 ? path.join(work, 'telpcut-sample.d88') : sample);
    if (i % 2 === 0) {
      maps.push(inPage);
      walls.push(wall);
      cuts.push(await cut('orvencut'));
    }
  }
  console.log(`3.3 MB sample, files chosen to map shown: median ${median(maps)} ms in the page ` +
    `(${median(walls)} ms with the browser driver), of ${maps.length} runs`);
  console.log(`3.3 MB sample, one orvencut cut: median ${median(cuts)} ms, of ${cuts.length} runs`);

  const before = pageMiB();
  let peak = before;
  const sampler = setInterval(() => { peak = Math.max(peak, pageMiB()); }, 20);
  const large = await open(path.join(work, 'large-64.d88'));
  const largeCut = await cut('orvencut');
  clearInterval(sampler);
  peak = Math.max(peak, pageMiB());
  const status = await page.textContent('#status');
  console.log(`1.1 GiB, 64 images: map in ${large.page} ms, cut in ${largeCut} ms ("${status}")`);
  console.log(`the page's renderer (page and worker): ${before.toFixed(0)} MiB resident before, ` +
    `peak ${peak.toFixed(0)} MiB while the 1.1 GiB file was opened and cut ` +
    `(a blank page's renderer: ${(blank.get(renderer) || 0).toFixed(0)} MiB)`);
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
