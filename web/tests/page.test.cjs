// The page in Debian's Chromium, driven by Playwright: every cut in the page
// must give exactly the files, messages and status of the native program on
// the same input, and the page must fetch nothing.
//
// Environment (set by web/CMakeLists.txt): D88_PAGE the page, D88_NATIVE the
// native build (programs and sample generator), D88_CHROMIUM the browser,
// D88_SCREENSHOT where the README's screenshot goes, NODE_PATH the npm
// packages.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { spawnSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const fflate = require('fflate');

const NATIVE = process.env.D88_NATIVE;
const shiftJis = new TextDecoder('shift_jis');

let browser;
let work;
let samples;

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'd88page-'));
  const made = spawnSync(path.join(NATIVE, 'sampledisk', 'make_sample_disks'), [work]);
  assert.equal(made.status, 0, String(made.stderr));
  samples = {
    orvencut: fs.readFileSync(path.join(work, 'orvencut-sample.d88')),
    telpcut: fs.readFileSync(path.join(work, 'telpcut-sample.d88')),
  };
  browser = await chromium.launch({
    executablePath: process.env.D88_CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// The native program run on `bytes`, named `name`, in a folder of its own,
// as a user would run it: {status, stdout, stderr, files: {name: bytes}}.
function runNative(program, name, bytes) {
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  fs.writeFileSync(path.join(folder, name), bytes);
  const done = spawnSync(path.join(NATIVE, 'extract', program), [name], { cwd: folder });
  const files = {};
  for (const entry of fs.readdirSync(folder)) {
    if (entry !== name) files[entry] = fs.readFileSync(path.join(folder, entry));
  }
  return {
    status: done.status,
    stdout: shiftJis.decode(done.stdout),
    stderr: shiftJis.decode(done.stderr),
    files,
  };
}

// A fresh page, with every request and every uncaught error it meets.
async function openPage(options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 800 }, ...options });
  const page = await context.newPage();
  page.requests = [];
  page.errors = [];
  page.on('request', (request) => page.requests.push(request.url()));
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.on('console', (message) => message.type() === 'error' && page.errors.push(message.text()));
  await page.goto(pathToFileURL(process.env.D88_PAGE).href);
  return page;
}

async function counter(page, name) {
  return Number(await page.evaluate((key) => document.body.dataset[key] || 0, name));
}

// Gives the page `files` ({name, bytes} or a path) and waits for its map.
async function load(page, files) {
  const before_ = await counter(page, 'inspections');
  await page.setInputFiles('#files', files.map((file) =>
    typeof file === 'string' ? file : { name: file.name, mimeType: 'application/octet-stream', buffer: file.bytes }));
  await page.waitForFunction((n) => Number(document.body.dataset.inspections || 0) > n, before_, { timeout: 120000 });
}

// Runs `program` in the page: {status, stdout, stderr, files: {name: bytes}},
// the files taken from the zip that the page offers.
async function runInPage(page, program) {
  const before_ = await counter(page, 'runs');
  await page.getByRole('button', { name: program }).click();
  await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, before_, { timeout: 120000 });
  const status = Number((await page.textContent('#status')).match(/exit status (\d+)/)[1]);
  const files = {};
  if (await page.getByRole('button', { name: /zip/ }).isVisible()) {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: /zip/ }).click(),
    ]);
    assert.equal(download.suggestedFilename(), `${program}-files.zip`);
    const zip = fflate.unzipSync(new Uint8Array(fs.readFileSync(await download.path())));
    for (const [name, bytes] of Object.entries(zip)) files[name] = Buffer.from(bytes);
  }
  return {
    status,
    stdout: await page.textContent('#stdout'),
    stderr: await page.textContent('#stderr'),
    files,
  };
}

function assertSameRun(got, want, what) {
  assert.equal(got.status, want.status, `${what}: status`);
  assert.equal(got.stdout, want.stdout, `${what}: standard output`);
  assert.equal(got.stderr, want.stderr, `${what}: standard error`);
  assert.deepEqual(Object.keys(got.files).sort(), Object.keys(want.files).sort(), `${what}: files`);
  for (const [name, bytes] of Object.entries(want.files)) {
    assert.ok(got.files[name].equals(bytes), `${what}: ${name} differs`);
  }
}

function assertCalm(page) {
  assert.deepEqual(page.errors, [], 'no uncaught error');
  const away = page.requests.filter((url) => !/^(file|data|blob):/.test(url));
  assert.deepEqual(away, [], 'no request leaves the page');
}

// The sample layout: image i starts at i * 832688; track t at 688 + t * 5200
// within it, record r of the track 1040 bytes after record r - 1.
function recordAt(image, track, r) {
  return image * 832688 + 688 + track * 5200 + (r - 1) * 1040;
}

test('the sample disks: the same files, messages and status as the native programs', async () => {
  const page = await openPage();
  for (const program of ['telpcut', 'orvencut']) {
    const name = `${program}-sample.d88`;
    await load(page, [{ name, bytes: samples[program] }]);
    const want = runNative(program, name, samples[program]);
    assert.equal(Object.keys(want.files).length, program === 'orvencut' ? 11 : 13);
    assertSameRun(await runInPage(page, program), want, name);
  }
  // The second image: the fourteen sectors of DRIVER.BIN's run are outlined.
  await page.getByRole('tab', { name: '1 DRIVER' }).click();
  assert.equal(await page.locator('#map .cell.read').count(), 14);
  // The README's picture: the sample loaded, after orvencut ran.
  await page.evaluate(() => window.scrollTo(0, 0));
  if (process.env.D88_SCREENSHOT) await page.screenshot({ path: process.env.D88_SCREENSHOT });
  assertCalm(page);
  await page.context().close();
});

test('a damaged disk right after a good one runs as a fresh process would', async () => {
  const damaged = Buffer.from(samples.orvencut);
  damaged[recordAt(1, 5, 3) + 2] = 9; // C2 H1 R3 of the second image is R9 now
  const page = await openPage();
  await load(page, [{ name: 'good.d88', bytes: samples.orvencut }]);
  await runInPage(page, 'orvencut');
  await load(page, [{ name: 'damaged.d88', bytes: damaged }]);
  const want = runNative('orvencut', 'damaged.d88', damaged);
  assert.equal(want.status, 1);
  assertSameRun(await runInPage(page, 'orvencut'), want, 'damaged.d88');
  assertCalm(page);
  await page.context().close();
});

test('separate disk files, given in any order, are joined in natural name order', async () => {
  const names = ['Disk 1.d88', 'Disk 2.d88', 'Disk 3.d88', 'Disk 10.d88'];
  const disks = names.map((name, i) => ({ name, bytes: samples.orvencut.subarray(i * 832688, (i + 1) * 832688) }));
  const page = await openPage();
  await load(page, [disks[3], disks[1], disks[0], disks[2]]);
  const listed = await page.locator('#file-list .name').allTextContents();
  assert.deepEqual(listed, names);
  const facts = await page.locator('#file-list .facts').allTextContents();
  assert.deepEqual(facts, names.map(() => '813.2 KiB, 1 image'));
  const got = await runInPage(page, 'orvencut');
  const want = runNative('orvencut', 'whole.d88', samples.orvencut);
  assert.deepEqual(Object.keys(got.files).sort(), Object.keys(want.files).sort());
  for (const [name, bytes] of Object.entries(want.files)) assert.ok(got.files[name].equals(bytes), name);
  assert.equal(got.status, 0);

  // Moved out of order, the disks give other files, as cat would.
  await page.getByRole('button', { name: 'Move Disk 2.d88 up' }).click();
  await page.waitForFunction(() => document.querySelector('#file-list .name').textContent === 'Disk 2.d88');
  await page.waitForFunction(() => !/Reading/.test(document.querySelector('#joined').textContent));
  const reordered = Buffer.concat([disks[1].bytes, disks[0].bytes, disks[2].bytes, disks[3].bytes]);
  assertSameRun(await runInPage(page, 'orvencut'), runNative('orvencut', 'joined.d88', reordered), 'reordered');
  assertCalm(page);
  await page.context().close();
});

test('a Japanese file name, and the marked sector on the map', async () => {
  const name = 'ディスク１.d88';
  const page = await openPage();
  await load(page, [{ name, bytes: samples.orvencut }]);
  assert.match(await page.textContent('#joined'), /^ディスク１\.d88 holds 4 disk images/);
  assertSameRun(await runInPage(page, 'orvencut'), runNative('orvencut', name, samples.orvencut), name);

  const marked = page.getByRole('img', { name: 'C0 H0 R3 N3: data CRC error (status 0xB0)', exact: true });
  assert.equal(await marked.count(), 1);
  assert.match(await marked.getAttribute('class'), /\berror\b/);
  const [markedColour, plainColour] = await Promise.all([
    marked.evaluate((cell) => getComputedStyle(cell).backgroundColor),
    page.getByRole('img', { name: 'C0 H0 R2 N3', exact: true }).evaluate((cell) => getComputedStyle(cell).backgroundColor),
  ]);
  assert.notEqual(markedColour, plainColour);

  // A sector that orvencut reads names the files it feeds.
  await page.getByRole('tab', { name: '3 DATA' }).click();
  const read = page.locator('#map [title^="C17 H1 R1 N3\\A "]'); // \A: a line feed in CSS
  assert.equal(await read.count(), 1);
  assert.equal(await read.getAttribute('title'),
    'C17 H1 R1 N3\norvencut: feeds MDAT7, MDAT8, MDAT9\norvencut: read for MDAT6, none of its bytes kept');
  assert.match(await read.getAttribute('class'), /\bread\b/);
  assertCalm(page);
  await page.context().close();
});

test('bad input: a clear message, the native messages, and a page ready for the next file', async () => {
  const text = Buffer.from('hello this is a text file\n'.repeat(240));
  const zeros = path.join(work, 'zeros.d88');
  fs.writeFileSync(zeros, Buffer.alloc(0));
  fs.truncateSync(zeros, 64 << 20);
  const cases = [
    { name: 'empty.d88', bytes: Buffer.alloc(0), joined: /not a D88 file: it holds no complete disk image/ },
    { name: 'notes.txt', bytes: text, joined: /holds 1 disk image/, note: /past the end of the file at 6240 bytes/ },
    { name: 'cut.d88', bytes: samples.telpcut.subarray(0, recordAt(0, 5, 1) + 16 + 100), joined: /holds 1 disk image/, note: /past the end of the file/ },
    { name: 'zeros.d88', file: zeros, joined: /holds 64 disk images/ },
  ];
  const page = await openPage();
  for (const c of cases) {
    await load(page, [c.file || { name: c.name, bytes: c.bytes }]);
    assert.match(await page.textContent('#joined'), c.joined, c.name);
    if (c.note) assert.match(await page.textContent('#facts'), c.note, c.name);
    const bytes = c.file ? fs.readFileSync(c.file) : c.bytes;
    for (const program of ['orvencut', 'telpcut']) {
      assertSameRun(await runInPage(page, program), runNative(program, c.name, bytes), `${program} on ${c.name}`);
    }
  }
  await load(page, [{ name: 'telpcut-sample.d88', bytes: samples.telpcut }]);
  assert.equal((await runInPage(page, 'telpcut')).status, 0);
  assertCalm(page);
  await page.context().close();
});
