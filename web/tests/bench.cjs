// Measures the page in Debian's Chromium and Firefox ESR: its size; the time
// from files chosen to map shown and of one cut, for the 3.3 MB sample; the
// time to a verdict on 300 MB of random bytes, and on 1 GiB of zeros and a
// disk padded with zeros to 1 GiB (beside native d88info's, with how often
// the progress line moves); the 1.1 GiB 64-image file's
// map and cut; and the memory of the page's renderer (its worker included)
// above a blank page's. A benchmark, not a test: it prints figures and the
// targets they are held to. It writes a 300 MB file and a sparse 1.1 GiB
// file to the temporary folder, and removes them.
//
//   cmake --build --preset web && node web/tests/bench.cjs
// (from the project root; it uses build/web and its native programs).
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');

const root = path.resolve(__dirname, '..', '..');
const PAGE_KIB = 400;
const build = path.join(root, 'build', 'web');
const puppeteer = require(path.join(build, 'web', 'npm', 'node_modules', 'puppeteer-core'));
const pagePath = path.join(build, 'd88cut.html');
const RUNS = 7;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const BROWSERS = [
  {
    name: 'Chromium',
    launch: () => puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'] }),
    content: (cmdline) => cmdline.includes('--type=renderer'),
  },
  {
    name: 'Firefox',
    launch: () => puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true }),
    content: (cmdline) => cmdline.includes('-contentproc') && cmdline.includes('tab'),
  },
];

// The resident memory, in MiB, of each of the browser's content processes.
function contentProcesses(isContent) {
  const memory = new Map();
  for (const pid of fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      if (!isContent(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'))) continue;
      memory.set(pid, Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024);
    } catch {
      // gone meanwhile
    }
  }
  return memory;
}

let failures = 0;
function report(what, value, unit, target) {
  const within = value <= target;
  if (!within) failures++;
  console.log(`  ${what}: ${value} ${unit} (target ${target} ${unit}${within ? '' : ', MISSED'})`);
}

async function measure(kind, files) {
  const browser = await kind.launch();
  const page = await browser.newPage();
  // Puppeteer sends a screen orientation override beside the size, which
  // Firefox ESR 140 (Debian 12's bookworm main) does not know: there the
  // size alone is set, as the page tests set it.
  const size = { width: 1280, height: 800 };
  try {
    await page.setViewport(size);
  } catch (error) {
    if (!String(error).includes('setScreenOrientationOverride')) throw error;
    await page.mainFrame().browsingContext.setViewport({ viewport: size, devicePixelRatio: null });
  }
  const blank = contentProcesses(kind.content);
  await page.goto(pathToFileURL(pagePath).href);
  await new Promise((resolve) => setTimeout(resolve, 1000)); // the worker compiles meanwhile, as while a user chooses
  // The page's content process: the one the page made grow.
  let renderer = null;
  let growth = -Infinity;
  for (const [pid, mib] of contentProcesses(kind.content)) {
    const grew = mib - (blank.get(pid) || 0);
    if (grew > growth) [renderer, growth] = [pid, grew];
  }
  const rendererMiB = () => contentProcesses(kind.content).get(renderer) || 0;
  // A blank page's renderer: the largest content process before the page.
  const blankMiB = Math.max(0, ...blank.values());

  const count = (key) => page.evaluate((k) => Number(document.body.dataset[k] || 0), key);
  async function open(file) {
    await page.evaluate(() => document.getElementById('clear').click());
    const before = await count('inspections');
    const started = Date.now();
    await (await page.$('#files')).uploadFile(file);
    await page.waitForFunction((n) => Number(document.body.dataset.inspections || 0) > n, { timeout: 600000 }, before);
    return { wall: Date.now() - started, inPage: Number(await page.evaluate(() => document.body.dataset.mapMs)) };
  }
  async function cut(program) {
    const before = await count('runs');
    await page.click(`#run-${program}`);
    await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, { timeout: 600000 }, before);
    return Number(await page.evaluate(() => document.body.dataset.cutMs));
  }

  console.log(kind.name);
  const maps = [];
  const cuts = [];
  for (let i = 0; i < RUNS; i++) {
    maps.push((await open(files.sample)).inPage);
    cuts.push(await cut('orvencut'));
  }
  report(`3.3 MB sample, files chosen to map shown, median of ${RUNS}`, median(maps), 'ms', 150);
  report(`3.3 MB sample, one orvencut cut, median of ${RUNS}`, median(cuts), 'ms', 100);

  let peak = rendererMiB();
  const sampler = setInterval(() => { peak = Math.max(peak, rendererMiB()); }, 20);
  const random = await open(files.random);
  const verdict = await page.$eval('#file-list .facts', (element) => element.textContent);
  report(`300 MB of random bytes, to its verdict ("${verdict}")`, random.inPage, 'ms', 3000);
  const large = await open(files.large);
  report('1.1 GiB, 64 images: the map', large.inPage, 'ms', 1000);
  const largeCut = await cut('orvencut');
  clearInterval(sampler);
  peak = Math.max(peak, rendererMiB());
  console.log(`  1.1 GiB, 64 images: one orvencut cut in ${largeCut} ms`);
  report('the renderer (page and worker), its peak above the blank page\'s', Math.round(peak - blankMiB), 'MiB', 200);
  // The scans of 1 GiB come last: the browser keeps each block a
  // synchronous read gives until the scan ends (a bare loop of
  // FileReaderSync reads over 1 GiB peaks about as high in Chromium), so
  // their peak is said, not held to the target above.
  peak = rendererMiB();
  const scanSampler = setInterval(() => { peak = Math.max(peak, rendererMiB()); }, 20);
  // 1 GiB files whose verdict needs every byte read: zeros, and a disk
  // padded with zeros. Progress counts the file's own bytes and moves at
  // least once a second.
  for (const [what, file] of [['1 GiB of zeros', files.zeros], ['a disk padded with zeros to 1 GiB', files.padded]]) {
    await page.evaluate(() => {
      window.progressSeen = [];
      const joined = document.getElementById('joined');
      window.progressWatch?.disconnect();
      window.progressWatch = new MutationObserver(() => window.progressSeen.push([performance.now(), joined.textContent]));
      window.progressWatch.observe(joined, { childList: true, characterData: true, subtree: true });
    });
    const opened = await open(file);
    const seen = await page.evaluate(() => window.progressSeen.filter(([, text]) => /MiB of/.test(text)));
    let gap = 0;
    for (let i = 1; i < seen.length; i++) gap = Math.max(gap, seen[i][0] - seen[i - 1][0]);
    const totals = [...new Set(seen.map(([, text]) => text.match(/of ([\d.]+) MiB/)?.[1]))];
    const facts = await page.$eval('#file-list .facts', (element) => element.textContent);
    report(`${what}, to its verdict and map ("${facts.slice(0, 60)}...")`, opened.inPage, 'ms', 3000);
    console.log(`  ${what}: ${seen.length} progress lines, the longest wait between two ${Math.round(gap)} ms, of ${totals.join(', ')} MiB; the renderer's peak so far ${Math.round(peak - blankMiB)} MiB above the blank page's`);
    if (totals.some((total) => Number(total) > 1024.1)) {
      console.log('  progress counts more than the file: MISSED');
      failures++;
    }
  }
  clearInterval(scanSampler);
  await browser.close();
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'd88bench-'));
  try {
    const generator = path.join(build, 'web', 'native', 'sampledisk', 'make_sample_disks');
    spawnSync(generator, [work]);
    spawnSync(generator, ['--large', work]);
    const random = path.join(work, 'random.bin');
    const out = fs.openSync(random, 'w');
    for (let i = 0; i < 300; i++) fs.writeSync(out, crypto.randomBytes(1 << 20));
    fs.closeSync(out);
    // The page carries the reader of every format, d88info's listing and
    // every word of the programs and the page in two languages: 400 KiB,
    // about a photo's worth, opens at once from a disk.
    const size = fs.statSync(pagePath).size;
    console.log(`page: ${size} bytes (${(size / 1024).toFixed(0)} KiB; target ${PAGE_KIB} KiB${size <= PAGE_KIB * 1024 ? '' : ', MISSED'})`);
    if (size > PAGE_KIB * 1024) failures++;
    const zeros = path.join(work, 'zeros.bin');
    fs.closeSync(fs.openSync(zeros, 'w'));
    fs.truncateSync(zeros, 1 << 30);
    const padded = path.join(work, 'padded.d88');
    fs.copyFileSync(path.join(work, 'telpcut-sample.d88'), padded);
    fs.truncateSync(padded, 1 << 30);
    // Native d88info on the same files, for the figures beside the page's.
    for (const [what, file] of [['1 GiB of zeros', zeros], ['a disk padded with zeros to 1 GiB', padded]]) {
      const started = process.hrtime.bigint();
      spawnSync(path.join(build, 'web', 'native', 'info', 'd88info'), ['-s', file]);
      console.log(`native d88info -s, ${what}: ${Number((process.hrtime.bigint() - started) / 1000000n)} ms`);
    }
    for (const kind of BROWSERS) {
      await measure(kind, { sample: path.join(work, 'orvencut-sample.d88'), random, large: path.join(work, 'large-64.d88'), zeros, padded });
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(failures ? `${failures} target(s) missed` : 'every target met');
  // A missed target fails the run, as a failed test would.
  if (failures) process.exitCode = 1;
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
