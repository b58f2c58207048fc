// The page in Debian's Chromium and Firefox ESR, driven by puppeteer-core
// (Chromium over CDP, Firefox over WebDriver BiDi): every cut in the page
// must give exactly the files, messages and status of the native program
// on the same files, the page must say what each file is, draw every real
// disk so that it reads at a glance, and log nothing to the console.
//
// Environment (set by web/CMakeLists.txt): D88_PAGE the page, D88_NATIVE the
// native build (programs and sample generator), D88_CHROMIUM and
// D88_FIREFOX the browsers, D88_REAL_DISKS the real D88 files (cases that
// need them are skipped without), D88_SCREENSHOT where the README's
// screenshot goes, NODE_PATH the npm packages.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { spawnSync } = require('node:child_process');
const puppeteer = require('puppeteer-core');
const fflate = require('fflate');

const NATIVE = process.env.D88_NATIVE;
const REAL = process.env.D88_REAL_DISKS || '';
const REAL_OTHER = process.env.D88_REAL_OTHER || '';
const utf8 = new TextDecoder('utf-8');
const IMAGE = 832688; // the size of one image of the samples

const BROWSERS = [
  {
    name: 'Chromium',
    launch: () =>
      puppeteer.launch({
        executablePath: process.env.D88_CHROMIUM,
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
          '--disable-component-update', '--disable-sync', '--no-first-run'],
      }),
  },
  {
    name: 'Firefox',
    launch: () =>
      puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.D88_FIREFOX,
        headless: true,
        extraPrefsFirefox: { 'browser.shell.checkDefaultBrowser': false },
      }),
  },
];

let work;
let samples;

before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'd88page-'));
  const made = spawnSync(path.join(NATIVE, 'sampledisk', 'make_sample_disks'), [work]);
  assert.equal(made.status, 0, String(made.stderr));
  samples = {
    orvencut: fs.readFileSync(path.join(work, 'orvencut-sample.d88')),
    telpcut: fs.readFileSync(path.join(work, 'telpcut-sample.d88')),
  };
});

after(() => fs.rmSync(work, { recursive: true, force: true }));

// Files as {name, bytes} written to a folder of their own; their paths.
function written(files) {
  const folder = fs.mkdtempSync(path.join(work, 'in-'));
  return files.map(({ name, bytes }) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, bytes);
    return file;
  });
}

// The native program run on `files` ({name, bytes}), each named as given,
// in a folder of its own, in the locale `lang`, after `options`: {status,
// stdout, stderr, files: {name: bytes}}.
function runNative(program, files, lang = 'C.UTF-8', options = []) {
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  for (const { name, bytes } of files) fs.writeFileSync(path.join(folder, name), bytes);
  const env = { ...process.env, LANG: lang, LC_ALL: '', LC_MESSAGES: '' };
  const args = [...options, ...files.map((file) => file.name)];
  const done = spawnSync(path.join(NATIVE, 'extract', program), args, { cwd: folder, env });
  const out = {};
  for (const entry of fs.readdirSync(folder)) {
    if (!files.some((file) => file.name === entry)) out[entry] = fs.readFileSync(path.join(folder, entry));
  }
  return { status: done.status, stdout: utf8.decode(done.stdout), stderr: utf8.decode(done.stderr), files: out };
}

// The telpcut sample as a raw sector image: its 160 tracks of five
// 1,024-byte records, each record's data in the order of the tracks.
function rawScenario() {
  const parts = [];
  for (let track = 0; track < 160; track++) {
    for (let r = 1; r <= 5; r++) parts.push(samples.telpcut.subarray(recordAt(0, track, r) + 16, recordAt(0, track, r) + 16 + 1024));
  }
  return Buffer.concat(parts);
}

const disk = (n) => ({ name: `disk${n}.d88`, bytes: samples.orvencut.subarray((n - 1) * IMAGE, n * IMAGE) });

// The sample layout: image i starts at i * 832688; track t at 688 + t * 5200
// within it, record r of the track 1040 bytes after record r - 1.
function recordAt(image, track, r) {
  return image * IMAGE + 688 + track * 5200 + (r - 1) * 1040;
}

// Bytes that look random, the same on every run.
function noise(size, seed) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    bytes[i] = seed >>> 23;
  }
  return bytes;
}

// Waits until `predicate` holds in the page, for up to two minutes.
// page.waitForFunction builds its poller with Function(), which the page's
// Content-Security-Policy forbids where a browser holds automation to it
// (Firefox ESR 140); page.evaluate calls the function itself.
async function until(page, predicate, ...args) {
  const deadline = Date.now() + 120000;
  while (!(await page.evaluate(predicate, ...args))) {
    if (Date.now() > deadline) throw new Error(`the page never came to ${predicate}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Sets the page's size. Puppeteer sends a screen orientation override
// beside it, a WebDriver BiDi command that Firefox ESR 140 (Debian 12's
// bookworm main) does not know; there the size alone is set, with the
// standard command browsingContext.setViewport.
async function setViewport(page, size) {
  try {
    await page.setViewport(size);
  } catch (error) {
    if (!String(error).includes('setScreenOrientationOverride')) throw error;
    await page.mainFrame().browsingContext.setViewport({ viewport: size, devicePixelRatio: null });
    await until(page, (width) => window.innerWidth === width, size.width);
  }
}

for (const browserKind of BROWSERS) {
  describe(browserKind.name, () => {
    let browser;
    before(async () => {
      browser = await browserKind.launch();
    });
    after(async () => {
      await browser?.close();
    });

    // A fresh page, with every console message, uncaught error and request
    // it meets.
    async function openPage({ width = 1280, height = 800, language = 'en-US' } = {}) {
      const page = await browser.newPage();
      await setViewport(page, { width, height });
      // The browser's language, as the page and its worker are told it.
      await page.evaluateOnNewDocument((tag) => Object.defineProperty(navigator, 'language', { get: () => tag }), language);
      page.problems = [];
      page.requests = [];
      page.on('console', (message) => {
        if (['error', 'warn', 'warning', 'assert'].includes(message.type())) {
          page.problems.push(`console ${message.type()}: ${message.text()}`);
        }
      });
      page.on('pageerror', (error) => page.problems.push(`uncaught: ${error}`));
      page.on('request', (request) => page.requests.push(request.url()));
      await page.goto(pathToFileURL(process.env.D88_PAGE).href);
      // The page's words come from its worker: until then its buttons are
      // empty, and the words move them as they come, under a click.
      await until(page, () => document.getElementById('samples').textContent !== '');
      return page;
    }

    // No console error or warning, no uncaught error, nothing fetched.
    async function assertCalm(page) {
      assert.deepEqual(page.problems, [], 'the console stays clean');
      const away = page.requests.filter((url) => !/^(file|data|blob):/.test(url));
      assert.deepEqual(away, [], 'no request leaves the page');
      await page.close();
    }

    const counter = (page, key) => page.evaluate((k) => Number(document.body.dataset[k] || 0), key);

    async function waitFor(page, key, before_) {
      await until(page, (k, n) => Number(document.body.dataset[k] || 0) > n, key, before_);
    }

    // Chooses `files` ({name, bytes}) with the file control and waits for
    // the page to have read them.
    async function choose(page, files) {
      const before_ = await counter(page, 'inspections');
      const input = await page.$('#files');
      await input.uploadFile(...written(files));
      await waitFor(page, 'inspections', before_);
    }

    // Drops `files` on the page, as a file manager would.
    async function drop(page, files) {
      const before_ = await counter(page, 'inspections');
      await page.evaluate((list) => {
        const transfer = new DataTransfer();
        for (const { name, base64 } of list) {
          transfer.items.add(new File([Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0))], name));
        }
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, files.map(({ name, bytes }) => ({ name, base64: Buffer.from(bytes).toString('base64') })));
      await waitFor(page, 'inspections', before_);
    }

    // The map's cell of the sector `id` ("C0 H0 R1 N3"), named as it shows
    // (its R) and then by its ID.
    const cellAt = (id) => `#map [aria-label^="${/ R(\d+) /.exec(id)[1]}: ${id}"]`;

    const listed = (page) => page.$$eval('#file-list li', (items) =>
      items.map((item) => ({ name: item.querySelector('.name').textContent, facts: item.querySelector('.facts').textContent })));

    // Runs `program` in the page: {status, stdout, stderr, files: {name:
    // bytes}, words}, the files taken from the zip that the page offers.
    async function runInPage(page, program) {
      const before_ = await counter(page, 'runs');
      await page.click(`#run-${program}`);
      await waitFor(page, 'runs', before_);
      const status = Number(await page.$eval('#result', (element) => element.dataset.status));
      const files = {};
      // Every file written, those apart too, as the command line writes them.
      await page.evaluate(() => {
        for (const kind of ['partial', 'flagged', 'unvouched']) {
          const box = document.getElementById(`zip-${kind}`);
          if (!document.getElementById(`${kind}-block`).hidden && !box.checked) box.click();
        }
      });
      if (await page.$eval('#zip', (button) => !button.hidden)) {
        const base64 = await page.evaluate(async () => {
          const made = [];
          const original = URL.createObjectURL;
          URL.createObjectURL = (blob) => {
            made.push(blob);
            return original(blob);
          };
          document.getElementById('zip').click();
          URL.createObjectURL = original;
          const bytes = new Uint8Array(await made[0].arrayBuffer());
          let text = '';
          for (const byte of bytes) text += String.fromCharCode(byte);
          return btoa(text);
        });
        for (const [name, bytes] of Object.entries(fflate.unzipSync(Buffer.from(base64, 'base64')))) {
          files[name] = Buffer.from(bytes);
        }
      }
      return {
        status,
        stdout: await page.$eval('#stdout', (element) => element.textContent),
        stderr: await page.$eval('#stderr', (element) => element.textContent),
        words: await page.$eval('#status', (element) => element.textContent),
        files,
      };
    }

    // What each program will read, a line each, as the page says it before
    // a run.
    const planLines = (page) => page.$$eval('#plan-line p', (lines) => lines.map((line) => line.textContent));

    // A run that the program would refuse whatever it read: the page says
    // why before it, in the words the command line says it in (but that no
    // file was written, as nothing ran), and keeps its Run off with them.
    async function assertRefusedBefore(page, program, want) {
      assert.equal(want.status, 1, `${program} refuses it`);
      const shown = await page.$eval(`#run-${program}`, (button) => ({
        disabled: button.disabled,
        described: button.getAttribute('aria-describedby'),
        words: document.getElementById(button.getAttribute('aria-describedby') || 'none')?.textContent ?? '',
      }));
      assert.equal(shown.disabled, true, `${program}'s Run is off`);
      assert.equal(shown.described, `plan-${program}`, 'its reason describes it');
      const lines = want.stderr.split('\n');
      const first = lines.findIndex((line) => line.startsWith(`${program}: `) && !line.startsWith(`${program}: hint`));
      const block = [lines[first].slice(program.length + 2)];
      for (let i = first + 1; i < lines.length && lines[i].startsWith('    '); i++) block.push(lines[i]);
      const words = block.join('\n').replace('; no file written', '');
      assert.ok(shown.words.includes(`${program} would write nothing: ${words}`), `${shown.words}\n  lacks\n${words}`);
      assert.doesNotMatch(shown.words, /no file written/, 'nothing has run');
      return shown.words;
    }

    // The program run in the page as on the command line; or, where its Run
    // is off, refused before it as the command line refuses it.
    async function assertRunsAsNative(page, program, want, what) {
      if (await page.$eval(`#run-${program}`, (button) => button.disabled)) {
        await assertRefusedBefore(page, program, want);
      } else {
        assertSameRun(await runInPage(page, program), want, what);
      }
    }

    function assertSameRun(got, want, what) {
      assert.equal(got.status, want.status, `${what}: status`);
      assert.equal(got.stdout, want.stdout, `${what}: standard output`);
      assert.equal(got.stderr, want.stderr, `${what}: standard error`);
      assert.deepEqual(Object.keys(got.files).sort(), Object.keys(want.files).sort(), `${what}: files`);
      for (const [name, bytes] of Object.entries(want.files)) assert.ok(got.files[name].equals(bytes), `${what}: ${name}`);
    }

    it('the sample disks: the programs\' files, messages and status; the outline after a run', async () => {
      const page = await openPage();
      for (const program of ['telpcut', 'orvencut']) {
        const files = [{ name: `${program}-sample.d88`, bytes: samples[program] }];
        await page.click('#clear').catch(() => {});
        await choose(page, files);
        assert.equal(await page.$$eval('#map .cell.read', (cells) => cells.length), 0, 'no outline before a run');
        const want = runNative(program, files);
        assert.equal(Object.keys(want.files).length, program === 'orvencut' ? 11 : 13);
        const got = await runInPage(page, program);
        assertSameRun(got, want, program);
        assert.match(got.words, /Every file holds what the disk holds\./);
      }
      // After orvencut, the map shows its first image, the fourteen sectors
      // of DRIVER.BIN's run outlined, and the legend says so apart.
      assert.equal(await page.$eval('[role="tab"][aria-selected="true"]', (tab) => tab.textContent), '1 DRIVER');
      assert.equal(await page.$$eval('#map .cell.read', (cells) => cells.length), 14);
      assert.equal(await page.$eval('#read-legend', (legend) => !legend.hidden && legend.textContent.trim()), 'read by orvencut');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'result-title', 'the result takes the focus');
      const sentence = await page.$eval('#status p', (element) => element.getBoundingClientRect().bottom <= window.innerHeight);
      assert.ok(sentence, 'the sentence that says what the run did is in the window');
      if (browserKind.name === 'Chromium' && process.env.D88_SCREENSHOT) {
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.screenshot({ path: process.env.D88_SCREENSHOT });
      }
      await assertCalm(page);
    });

    it('the page says its version, and shows the licence and the notices of what it holds', async () => {
      const page = await openPage();
      assert.match(await page.$eval('footer', (footer) => footer.textContent), new RegExp(`d88cut ${process.env.D88_VERSION.replace(/\./g, '\\.')}`));
      // The link's words come from the worker, with the page's others.
      await until(page, () => document.getElementById('about-open').textContent !== '');
      await page.click('#about-open');
      const about = await page.$eval('#about', (dialog) => ({ open: dialog.open, text: dialog.textContent }));
      assert.ok(about.open);
      for (const words of ['MIT License', 'MinGW-w64 winpthreads', 'Emscripten', 'fflate']) assert.ok(about.text.includes(words), words);
      await page.click('#about-close');
      assert.equal(await page.$eval('#about', (dialog) => dialog.open), false);
      await assertCalm(page);
    });

    it('a file that is no D88 file stays in the list, marked, and out of the set', async () => {
      const page = await openPage();
      const text = { name: 'a-notes.txt', bytes: Buffer.from('This is not a disk image, only notes.\n'.repeat(100)) };
      const good = { name: 'telpcut-sample.d88', bytes: samples.telpcut };
      await choose(page, [good, text]);
      assert.deepEqual(await listed(page), [
        { name: 'a-notes.txt', facts: 'Left out: it does not look like a D88 file: it is a text file.' },
        { name: 'telpcut-sample.d88', facts: '813.2 KiB, D88 file, 1 disk image, whole' },
      ]);
      assert.match(await page.$eval('#joined', (element) => element.textContent), /^telpcut-sample\.d88 holds 1 disk image/);
      assertSameRun(await runInPage(page, 'telpcut'), runNative('telpcut', [good]), 'the good disk alone');

      // Taken out of the list, it is gone; the set is the same.
      await page.click('#file-list button[aria-label="Remove a-notes.txt"]');
      await until(page, () => document.querySelectorAll('#file-list li').length === 1);
      await until(page, () => !/Reading/.test(document.getElementById('joined').textContent));
      assert.equal((await listed(page))[0].name, 'telpcut-sample.d88');
      await assertCalm(page);
    });

    it('a PNG and random bytes are said to be what they are, with no map', async () => {
      const png = Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'), noise(6000, 5)]);
      const page = await openPage();
      await choose(page, [{ name: 'photo.png', bytes: png }, { name: 'noise.bin', bytes: noise(200000, 9) }]);
      const files = await listed(page);
      assert.deepEqual(files.map((file) => file.name), ['noise.bin', 'photo.png']);
      assert.match(files[0].facts, /^Left out: it does not look like a D88 file: its disk name, .* make no sense for a D88 image/);
      assert.equal(files[1].facts, 'Left out: it does not look like a D88 file: it is a PNG image.');
      assert.ok(await page.$eval('#disk-body', (element) => element.hidden), 'no map');
      assert.ok(await page.$eval('#run-orvencut', (button) => button.disabled), 'nothing to run on');
      await assertCalm(page);
    });

    it('a disk that its file cuts short says so on its row, in d88info\'s words', async () => {
      const page = await openPage();
      const short = { name: 'short.d88', bytes: disk(4).bytes.subarray(0, IMAGE - 3 * 5 * 1040 - 100) };
      await choose(page, [short]);
      const [row] = await listed(page);
      assert.equal(row.facts, '797.8 KiB, D88 file, 1 disk image, cut short in track 156, 3 tracks past the end');
      assert.ok(await page.$eval('#file-list li', (item) => item.classList.contains('damaged')));
      await assertCalm(page);
    });

    it('files dropped are added once each, by name; each result says where it came from', async () => {
      const page = await openPage();
      await choose(page, [disk(3), disk(1)]);
      await drop(page, [disk(4), disk(2), disk(1)]);
      assert.deepEqual((await listed(page)).map((file) => file.name), ['disk1.d88', 'disk2.d88', 'disk3.d88', 'disk4.d88']);
      const want = runNative('orvencut', [disk(1), disk(2), disk(3), disk(4)]);
      assert.match(want.stdout, /^joined 4 files, in this order: disk1\.d88 \(image 0 "SYSTEM"\), disk2\.d88 \(image 1 "DRIVER"\), /);
      assert.equal((await planLines(page))[0], 'orvencut reads image 1 "DRIVER" and image 3 "DATA".');
      // telpcut reads one disk, not four: said before any run.
      await assertRefusedBefore(page, 'telpcut', runNative('telpcut', [disk(1), disk(2), disk(3), disk(4)]));
      // In the order of their names, the disks wait for the user to say it
      // is theirs.
      assert.equal(await page.$eval('#run-orvencut', (button) => button.disabled), true);
      await page.click('#order-ok');
      assert.equal(await page.$eval('#order-check', (check) => check.hidden), true);
      assertSameRun(await runInPage(page, 'orvencut'), want, 'four disks');

      // Moved out of order, the disks give what the programs give on that
      // order, and the page says so before the run and on each file after.
      await page.click('#file-list button[aria-label="Move disk3.d88 up"]');
      await until(page, () => document.querySelectorAll('#file-list .name')[1].textContent === 'disk3.d88');
      await until(page, () => !/Reading/.test(document.getElementById('joined').textContent));
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Move disk3.d88 up');
      assert.equal((await planLines(page))[0], 'orvencut reads image 1 "PROGRAM" and image 3 "DATA".');
      // The numbers in the file names say another order: the page says
      // both before any run, as the programs would refuse it, each line a
      // sentence and nothing said written, and offers the numbers' order.
      assert.match(
        await page.$eval('#order-words', (words) => words.textContent),
        /^The numbers in the names put the disks in another order than the one given\n {4}in the order given: disk1\.d88 "SYSTEM", disk3\.d88 "PROGRAM", /,
      );
      assert.equal(await page.$eval('#run-orvencut', (button) => button.disabled), true);
      const refused = runNative('orvencut', [disk(1), disk(3), disk(2), disk(4)]);
      assert.equal(refused.status, 1);
      assert.match(refused.stderr, /in the order of their numbers: disk1\.d88 "SYSTEM", disk2\.d88 "DRIVER"/);
      const before_ = await counter(page, 'inspections');
      await page.click('#order-disks');
      await waitFor(page, 'inspections', before_);
      assert.deepEqual((await listed(page)).map((file) => file.name), ['disk1.d88', 'disk2.d88', 'disk3.d88', 'disk4.d88']);
      assert.equal(await page.$eval('#order-check', (check) => check.hidden), true);
      await assertCalm(page);
    });

    it('a file chosen again is read again where it is another: the same name with other bytes replaces it', async () => {
      const page = await openPage();
      const whole = disk(1);
      const cut = { name: 'disk1.d88', bytes: whole.bytes.subarray(0, 400000) };
      const [cutPath] = written([cut]);
      const input = await page.$('#files');
      const before_ = await counter(page, 'inspections');
      await input.uploadFile(cutPath);
      await waitFor(page, 'inspections', before_);
      assert.match((await listed(page))[0].facts, /cut short/);
      // The same file again: nothing to read anew.
      await input.uploadFile(cutPath);
      await until(page, () => document.getElementById('message').textContent !== '');
      assert.equal(await page.$eval('#message', (element) => element.textContent), 'disk1.d88 is in the list already, with the same bytes.');
      // A dump made again, saved under the same name: it replaces the first.
      await choose(page, [whole]);
      assert.deepEqual(await listed(page), [{ name: 'disk1.d88', facts: '813.2 KiB, D88 file, 1 disk image, whole' }]);
      assert.equal(
        await page.$eval('#message', (element) => element.textContent),
        'disk1.d88 was chosen again: it replaces the one read before, and is read anew.',
      );
      assert.deepEqual(await page.$eval('#message', (element) => element.className), 'info');
      assertSameRun(await runInPage(page, 'telpcut'), runNative('telpcut', [whole]), 'the file chosen again');
      await assertCalm(page);
    });

    it('the same disk under another name is left out; both samples show what telpcut reads', async () => {
      const page = await openPage();
      await choose(page, [disk(1), { name: 'copy of disk1.d88', bytes: disk(1).bytes }]);
      assert.deepEqual(await listed(page), [
        { name: 'copy of disk1.d88', facts: '813.2 KiB, D88 file, 1 disk image, whole' },
        { name: 'disk1.d88', facts: 'Left out: it is the same disk as copy of disk1.d88.' },
      ]);
      await page.click('#clear');
      await choose(page, [
        { name: 'orvencut-sample.d88', bytes: samples.orvencut },
        { name: 'telpcut-sample.d88', bytes: samples.telpcut },
      ]);
      // Five disks are no set of either program's: both say so before a run.
      const both = [
        { name: 'orvencut-sample.d88', bytes: samples.orvencut },
        { name: 'telpcut-sample.d88', bytes: samples.telpcut },
      ];
      for (const program of ['orvencut', 'telpcut']) await assertRefusedBefore(page, program, runNative(program, both));
      await assertCalm(page);
    });

    it('two dumps of one disk are offered as one disk: merged, saved, and cut as the clean set', async () => {
      const page = await openPage();
      // Disk 4 dumped twice, a sector read with an error in each: the first
      // record of track 32 in one, of track 35 in the other.
      const worn = (track) => {
        const bytes = Buffer.from(disk(4).bytes);
        const record = bytes.readUInt32LE(0x20 + 4 * track);
        bytes[record + 8] = 0xB0;
        bytes[record + 16 + 9] ^= 0xFF;
        return bytes;
      };
      const dumps = [{ name: 'disk4.d88', bytes: worn(32) }, { name: 'disk4 again.d88', bytes: worn(35) }];
      await choose(page, [disk(1), disk(2), disk(3), ...dumps]);
      const refused = (await listed(page)).find(({ facts }) => facts.startsWith('Left out'));
      assert.ok(refused, 'one dump is left out as the same disk');
      const before = await counter(page, 'inspections');
      await page.click('#file-list button.merge');
      await waitFor(page, 'inspections', before);
      await page.click('#order-ok').catch(() => {});
      assert.deepEqual((await listed(page)).map(({ name }) => name).sort(),
        ['disk1.d88', 'disk2.d88', 'disk3.d88', 'disk4 again-merged.d88'].sort());
      assert.match(await page.$eval('#merged-words', (element) => element.textContent),
        /^2 dumps merged: 798 sectors clean in every dump, 2 recovered, 0 still bad/);
      assert.equal(await page.$eval('#merged-save', (link) => link.download), 'disk4 again-merged.d88');
      // The map of the merged disk names the dump each recovered sector came from.
      const merged = (await listed(page)).findIndex(({ name }) => name === 'disk4 again-merged.d88');
      await page.evaluate((index) => document.querySelectorAll('[role="tab"]')[index]?.click(), merged);
      await until(page, () => document.querySelectorAll('#map .cell.merged').length === 2);
      const labels = await page.$$eval('#map .cell.merged', (cells) => cells.map((cell) => cell.getAttribute('aria-label')));
      assert.deepEqual(labels, [
        '1: C16 H0 R1 N3 (taken from disk4 again.d88, which read it well)',
        '1: C17 H1 R1 N3 (taken from disk4.d88, which read it well)',
      ]);
      const got = await runInPage(page, 'orvencut');
      const want = runNative('orvencut', [disk(1), disk(2), disk(3), disk(4)]);
      assert.equal(got.status, 0);
      for (const [name, bytes] of Object.entries(want.files)) assert.ok(got.files[name]?.equals(bytes), name);
      await assertCalm(page);
    });

    it('a raw image whose size fits two layouts: both offered, the one chosen read as --layout reads it', async () => {
      const page = await openPage();
      const raw = [{ name: 'scenario.img', bytes: rawScenario() }];
      assert.equal(raw[0].bytes.length, 819200);
      await choose(page, raw);
      assert.equal(await page.$eval('#layout-choice', (element) => element.hidden), false);
      const options = () => page.$$eval('#layout option', (items) => items.map((item) => [item.value, item.textContent]));
      const offered = [
        ['', 'the one that holds the sectors each program reads'],
        ['80x2x10x512', '80 × 2 × 10 × 512 (800 KB 2DD)'],
        ['80x2x5x1024', '80 × 2 × 5 × 1,024 (2DD)'],
      ];
      assert.deepEqual(await options(), offered);
      // Left to the programs, telpcut reads the layout that holds its sectors.
      const cells = () => page.$$eval('#map .cell', (all) => [all.length, all.filter((cell) => cell.classList.contains('read')).length]);
      assert.deepEqual(await cells(), [1600, 0], 'as d88info reads it: 80 × 2 × 10 × 512');
      assertSameRun(await runInPage(page, 'telpcut'), runNative('telpcut', raw), 'the programs choose');
      // The map is the layout telpcut read, its reads outlined, each cell
      // named so; a cell it reads says what it feeds, and where its data
      // is in the file.
      const [all, outlined] = await cells();
      assert.equal(all, 800, 'as telpcut reads it: 80 × 2 × 5 × 1,024');
      assert.ok(outlined > 0, 'its reads outlined');
      const read = await page.$eval('#map .cell.read', (cell) => cell.getAttribute('aria-label'));
      assert.match(read, /^\d: C\d+ H\d R\d N3, read by telpcut$/);
      await page.click('#map .cell.read');
      await until(page, () => document.querySelector('#detail .place')?.textContent !== '');
      const detail = await page.$eval('#detail', (element) => element.textContent);
      assert.match(detail, /1,024 bytes of data/);
      assert.match(detail, /telpcut reads it for LDAT1/);
      assert.match(await page.$eval('#detail .place', (element) => element.textContent), /^Its data is at byte [\d,]+ of scenario\.img, /);
      await page.select('#outline', '');
      await until(page, () => document.querySelectorAll('#map .cell').length === 1600);
      for (const layout of ['80x2x10x512', '80x2x5x1024']) {
        const before_ = await counter(page, 'inspections');
        await page.select('#layout', layout);
        await waitFor(page, 'inspections', before_);
        assert.deepEqual(await options(), offered, 'the choice stays offered');
        assert.equal(await page.$eval('#layout', (select) => select.value), layout);
        const [row] = await listed(page);
        assert.match(row.facts, layout === '80x2x5x1024' ? /5 × 1,024/ : /10 × 512/);
        assert.doesNotMatch(row.facts, / or /, 'read in one layout');
        // Read as 10 × 512, the disk holds none of telpcut's sectors.
        await assertRunsAsNative(page, 'telpcut', runNative('telpcut', raw, 'C.UTF-8', ['--layout', layout]), layout);
      }
      // With the file gone the choice goes too.
      await page.click('#clear');
      assert.equal(await page.$eval('#layout-choice', (element) => element.hidden), true);
      await assertCalm(page);
    });

    it('a worn dump: files with sectors read with an error are headlined as such, marked and kept out of the zip', async () => {
      const page = await openPage();
      // Track 1's five records marked as read with a data CRC error.
      const worn = Buffer.from(samples.telpcut);
      for (let r = 1; r <= 5; r++) worn[recordAt(0, 1, r) + 8] = 0xb0;
      const files = [{ name: 'worn.d88', bytes: worn }];
      await choose(page, files);
      const want = runNative('telpcut', files);
      assert.equal(want.status, 0);
      assert.match(want.stderr, /telpcut: warning: 3 of 13 files hold sectors dumped with errors\n$/);
      const got = await runInPage(page, 'telpcut');
      assertSameRun(got, want, 'a worn dump');
      const head = await page.$eval('#status p', (element) => ({ text: element.textContent, className: element.className }));
      assert.deepEqual(head, {
        text: 'telpcut wrote 13 files; 3 of them hold sectors that the dump marks as read with an error, listed apart.',
        className: 'warn',
      });
      const apart = await page.$$eval('#flagged-files li', (items) => items.map((item) => item.textContent));
      assert.deepEqual(apart.map((text) => text.split(' ')[0]), ['LDAT1', 'LDAT2', 'LDAT3']);
      assert.match(apart[0], / · 3 sectors read with an error$/);
      assert.match(apart[2], / · 1 sector read with an error$/);
      assert.equal(await page.$$eval('#outputs li', (items) => items.length), 10);
      // The zip takes them only when ticked (runInPage ticked them, as the
      // command line writes them all).
      const zip = () => page.$eval('#zip', (button) => button.textContent);
      assert.equal(await zip(), 'Download 13 files as zip (telpcut-files.zip)');
      await page.click('#zip-flagged');
      assert.equal(await zip(), 'Download 10 files as zip (telpcut-files.zip)');
      await assertCalm(page);
    });

    it('a long read counts the file\'s own bytes and can be stopped at any point', async () => {
      const page = await openPage();
      // 1 GiB of zeros, sparse: its verdict needs every byte read.
      const folder = fs.mkdtempSync(path.join(work, 'large-'));
      const large = path.join(folder, 'zeros.img');
      fs.closeSync(fs.openSync(large, 'w'));
      fs.truncateSync(large, 1 << 30);
      await (await page.$('#files')).uploadFile(large);
      await until(page, () => !document.getElementById('cancel').hidden && /MiB of/.test(document.getElementById('joined').textContent));
      assert.match(await page.$eval('#joined', (element) => element.textContent), /^Reading… [\d.]+ MiB of 1024\.0 MiB$/);
      await page.click('#cancel');
      assert.deepEqual(await listed(page), []);
      assert.equal(await page.$eval('#cancel', (button) => button.hidden), true);
      assert.match(await page.$eval('#joined', (element) => element.textContent), /^Reading stopped/);
      // The page goes on as before.
      await choose(page, [{ name: 'telpcut-sample.d88', bytes: samples.telpcut }]);
      assert.deepEqual(await listed(page), [{ name: 'telpcut-sample.d88', facts: '813.2 KiB, D88 file, 1 disk image, whole' }]);
      fs.rmSync(folder, { recursive: true, force: true });
      await assertCalm(page);
    });

    it('files that would hold no byte of the disk are not written, listed apart and left out of the zip', async () => {
      const page = await openPage();
      const two = [{ name: 'two.d88', bytes: Buffer.concat([disk(2).bytes, disk(4).bytes]) }];
      await choose(page, two);
      const want = runNative('orvencut', two);
      assert.equal(want.status, 1);
      assert.deepEqual(Object.keys(want.files), ['DRIVER.BIN']);
      const got = await runInPage(page, 'orvencut');
      assertSameRun(got, want, 'two disks of four in one file');
      assert.match(got.words, /orvencut wrote 1 file; 10 files not written, listed apart\./);
      assert.match(got.words, /The set has no image 3, which orvencut reads .*Choose every disk file of the set; they are read in the order shown\./);
      // DRIVER.BIN is cut from image 1 of a set of two disks: nothing tells
      // that it is the driver disk, and it is not listed as if it were.
      assert.equal(await page.$$eval('#outputs li', (items) => items.length), 0);
      const rows = await page.$$eval('#unvouched-files li', (items) => items.map((item) => item.textContent));
      assert.deepEqual(rows, ['DRIVER.BIN 14,320 bytes ← image 1 "DATA" (two.d88)']);
      assert.equal(await page.$eval('#zip', (button) => button.textContent), 'Download 1 file as zip (orvencut-files.zip)');
      await page.click('#zip-unvouched');
      assert.equal(await page.$eval('#zip', (button) => button.hidden), true, 'nothing to zip unless ticked');
      const apart = await page.$$eval('#not-written li', (items) => items.map((item) => item.textContent));
      assert.equal(apart.length, 10);
      assert.equal(apart[0], 'MDAT1: image 3 is missing (the file holds images 0 and 1, 2 disks; orvencut reads images 1 and 3 of a set of 4)');
      await assertCalm(page);
    });

    it('several files that are not the set\'s disks are refused before a run, each file\'s disks named, and the one missing', async () => {
      const page = await openPage();
      // The disk missing is the one the names leave out, wherever it is.
      for (const [given, add] of [[[1, 3, 4], 'disk 2'], [[1, 2, 4], 'disk 3'], [[2, 3, 4], 'disk 1']]) {
        await page.click('#clear').catch(() => {});
        const three = given.map(disk);
        await choose(page, three);
        await page.click('#order-ok');
        const words = await assertRefusedBefore(page, 'orvencut', runNative('orvencut', three));
        assert.match(words, new RegExp(`^orvencut needs the 4 disks of a set; you gave 3: add ${add}\\. `));
        assert.match(words, new RegExp(`\\n {4}disk${given[0]}\\.d88: image 0 `));
        assert.match(words, new RegExp(`the names number the disks given ${given[0]}, ${given[1]} and ${given[2]}: ${add} of 4 is missing`));
      }
      // Names that number nothing: the count alone, no disk named.
      await page.click('#clear');
      const named = [{ name: 'system.d88', bytes: disk(1).bytes }, { name: 'program.d88', bytes: disk(3).bytes }, { name: 'x.d88', bytes: disk(4).bytes }];
      await choose(page, named);
      await page.click('#order-ok');
      // Confirmed as the page lists them: in the order of their names.
      const inOrder = [named[1], named[0], named[2]];
      const words = await assertRefusedBefore(page, 'orvencut', runNative('orvencut', inOrder));
      assert.match(words, /^orvencut needs the 4 disks of a set; you gave 3\. orvencut would write nothing/);
      assert.doesNotMatch(words, /missing/);
      await assertCalm(page);
    });

    it('a set in the order of its names is put in the disks\' order, by keyboard, mouse or their names', async () => {
      const page = await openPage();
      const named = ['SYSTEM', 'DRIVER', 'PROGRAM', 'DATA'].map((name, i) => ({ name: `${name}.d88`, bytes: disk(i + 1).bytes }));
      await choose(page, named);
      const names = () => page.$$eval('#file-list .name', (items) => items.map((item) => item.textContent));
      assert.deepEqual(await names(), ['DATA.d88', 'DRIVER.d88', 'PROGRAM.d88', 'SYSTEM.d88']);
      assert.equal(await page.$eval('#order-check', (check) => check.hidden), false);
      assert.match(await page.$eval('#order-words', (words) => words.textContent), /in the order of their file names/);
      assert.equal(await page.$eval('#run-orvencut', (button) => button.disabled), true, 'no run before the order is the user\'s');
      // SYSTEM up three times by keyboard, DATA down twice by mouse.
      const settled = () => until(page, () => !/Reading/.test(document.getElementById('joined').textContent));
      await page.focus('#file-list button[aria-label="Move SYSTEM.d88 up"]');
      for (let i = 0; i < 3; i++) {
        await page.keyboard.down('Alt');
        await page.keyboard.press('ArrowUp');
        await page.keyboard.up('Alt');
        await until(page, (n) => document.querySelectorAll('#file-list .name')[3 - n].textContent === 'SYSTEM.d88', i + 1);
        await settled();
      }
      for (let i = 0; i < 2; i++) {
        await page.click('#file-list button[aria-label="Move DATA.d88 down"]');
        await until(page, (n) => document.querySelectorAll('#file-list .name')[1 + n].textContent === 'DATA.d88', i + 1);
        await settled();
      }
      assert.deepEqual(await names(), ['SYSTEM.d88', 'DRIVER.d88', 'PROGRAM.d88', 'DATA.d88']);
      assert.equal(await page.$eval('#order-check', (check) => check.hidden), true, 'the order is the user\'s now');
      assertSameRun(await runInPage(page, 'orvencut'), runNative('orvencut', named), 'the disks in their order');

      // Disks whose own names number them against the order of the file
      // names: the C++ names both orders, and one click takes the disks'.
      const renamed = (n, name) => {
        const bytes = Buffer.from(disk(n).bytes);
        bytes.fill(0, 0, 17);
        bytes.write(name, 0, 'latin1');
        return bytes;
      };
      const numbered = [
        { name: 'first.d88', bytes: renamed(2, 'DISK 2') },
        { name: 'second.d88', bytes: renamed(1, 'DISK 1') },
        { name: 'third.d88', bytes: renamed(3, 'DISK 3') },
        { name: 'fourth.d88', bytes: renamed(4, 'DISK 4') },
      ];
      await page.click('#clear');
      await choose(page, numbered);
      assert.equal(await page.$eval('#order-ok', (button) => button.hidden), true);
      assert.match(
        await page.$eval('#order-words', (words) => words.textContent),
        /^The numbers in the names put the disks in another order than the one given\n {4}in the order given: first\.d88 "DISK 2", fourth\.d88 "DISK 4", second\.d88 "DISK 1", /,
      );
      const before_ = await counter(page, 'inspections');
      await page.click('#order-disks');
      await waitFor(page, 'inspections', before_);
      assert.deepEqual(await names(), ['second.d88', 'first.d88', 'third.d88', 'fourth.d88']);
      const inOrder = [numbered[1], numbered[0], numbered[2], numbered[3]];
      assertSameRun(await runInPage(page, 'orvencut'), runNative('orvencut', inOrder), 'the disks in their names\' order');
      // Put out of the numbers' order by hand, the set shows both orders, as
      // the programs would refuse it, and no run is offered.
      await page.click('#file-list button[aria-label="Move first.d88 up"]');
      await until(page, () => document.querySelector('#file-list .name').textContent === 'first.d88');
      await until(page, () => !document.getElementById('order-check').hidden);
      assert.match(await page.$eval('#order-words', (words) => words.textContent), /in the order of their numbers: second\.d88 "DISK 1", first\.d88 "DISK 2"/);
      assert.equal(await page.$eval('#run-orvencut', (button) => button.disabled), true);

      // Names whose digits are full width and half width, mixed, sort as
      // their numbers; the disks then need no other order.
      const widths = ['\uFF11', '2', '\uFF13', '4'].map((digit, i) => ({ name: `\u30C7\u30A3\u30B9\u30AF${digit}.d88`, bytes: disk(i + 1).bytes }));
      await page.click('#clear');
      await choose(page, [widths[3], widths[1], widths[0], widths[2]]);
      assert.deepEqual(await names(), widths.map((file) => file.name));
      await assertCalm(page);
    });

    it('a sector clicked is the one described, and the arrow keys go on from it', async () => {
      const page = await openPage();
      await choose(page, [{ name: 'ディスク１.d88', bytes: samples.orvencut }]);
      // The marked sector of the first image, in the listing's words.
      const marked = await page.$(cellAt('C0 H0 R3 N3: data CRC error (status 0xB0)'));
      assert.ok(marked, 'the marked sector has its marks as its name');
      assert.match(await marked.evaluate((cell) => cell.className), /\berror\b/);
      await page.click('#tab-3');
      await until(page, () => document.querySelector('#facts dd')?.textContent === 'DATA');
      await page.click(cellAt('C17 H1 R1 N3'));
      const detail = await page.$eval('#detail', (element) => element.textContent);
      assert.match(detail, /^C17 H1 R1 N3Record 1 of track 35 \(cylinder 17, head 1\), as stored; 1,024 bytes of data/);
      assert.match(detail, /orvencut reads it for MDAT7, MDAT8 and MDAT9; and for MDAT6, none of its bytes kept\./);
      // Where its data is in the disk's own file, for a hex editor.
      await until(page, () => document.querySelector('#detail .place')?.textContent !== '');
      assert.equal(
        await page.$eval('#detail .place', (element) => element.textContent),
        'Its data is at byte 2,680,768 of ディスク１.d88, as a hex editor counts them.',
      );
      assert.equal(recordAt(3, 35, 1) + 16, 2680768);
      await page.keyboard.press('ArrowRight');
      assert.match(await page.$eval('#detail h3', (element) => element.textContent), /^C17 H1 R2 N3$/);
      await page.keyboard.press('ArrowDown');
      assert.match(await page.$eval('#detail h3', (element) => element.textContent), /^C18 H1 R2 N3$/);
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), '2: C18 H1 R2 N3');
      await assertCalm(page);
    });

    for (const width of [1280, 400]) {
      it(`at ${width} px: the sample disks from the button; a sector's words, hover text and bytes in view`, async () => {
        const page = await openPage({ width, height: 800 });
        const before_ = await counter(page, 'inspections');
        await page.click('#samples');
        await waitFor(page, 'inspections', before_);
        assert.deepEqual((await listed(page)).map((item) => item.name), ['disk1.d88', 'disk2.d88', 'disk3.d88', 'disk4.d88']);
        const marked = '3: C0 H0 R3 N3: data CRC error (status 0xB0)';
        assert.equal(await page.$eval(`#map [aria-label="${marked}"]`, (cell) => cell.title), marked);
        // A sector at the foot of the map: its words and bytes in the window.
        await page.click('#tab-3');
        await until(page, () => document.querySelector('#facts dd')?.textContent === 'DATA');
        await page.click(cellAt('C79 H1 R5 N3'));
        await until(page, () => document.getElementById('detail').dataset.bytes === '1024');
        const box = await page.$eval('#detail', (element) => {
          const { top, bottom } = element.getBoundingClientRect();
          return { top, bottom, height: window.innerHeight };
        });
        assert.ok(box.top >= 0 && box.bottom <= box.height, `the panel is in view: ${JSON.stringify(box)}`);
        const bytes = await page.$eval('#detail .bytes pre', (element) => element.textContent);
        if (width === 1280) {
          assert.match(bytes, /^0000 {2}69 6D 61 67 65 20 33 20 43 37 39 20 48 31 20 52 {2}image 3 C79 H1 R {2}image 3 C79 H1 R\n/);
          assert.equal(bytes.split('\n').length, 64);
        } else {
          // Eight bytes a row, the text under the hex: no sideways scrolling.
          assert.match(bytes, /^0000 {2}69 6D 61 67 65 20 33 20\n {6}image 3 {3}image 3 \n0008 {2}43 37 39 20 48 31 20 52\n/);
          assert.equal(bytes.split('\n').length, 256);
        }
        await page.evaluate(() => { document.querySelector('#detail .bytes').open = true; });
        const fits = await page.$eval('#detail .bytes pre', (element) => element.scrollWidth <= element.clientWidth + 1);
        assert.ok(fits, 'the bytes fit the panel');
        // Each track says its head where the heads of a cylinder stack.
        const head = await page.$eval('#map .track', (track) => ({
          shown: getComputedStyle(track, '::before').content !== 'none',
          head: track.dataset.head,
        }));
        assert.deepEqual(head, { shown: width !== 1280, head: 'H0' });
        // The words on the map say its rows as this width lays them out.
        assert.match(await page.$eval('#chrn', (hint) => hint.innerText), width === 1280 ? /its heads side by side/ : /a head of a cylinder, marked H0 or H1/);
        // By keyboard down the map, the selected cell stays above the panel.
        await page.click('#tab-0');
        await until(page, () => document.querySelector('#facts dd')?.textContent === 'SYSTEM');
        await page.click(cellAt('C0 H0 R1 N3'));
        for (const key of ['ArrowDown', 'ArrowDown', 'PageDown', 'ArrowDown', 'PageDown', 'PageDown']) {
          await page.keyboard.press(key);
          const place = await page.evaluate(() => {
            const cell = document.querySelector('#map [aria-selected="true"]').getBoundingClientRect();
            const panel = document.getElementById('detail').getBoundingClientRect();
            return { bottom: cell.bottom, top: cell.top, panel: panel.top, height: window.innerHeight };
          });
          assert.ok(place.top >= 0 && place.bottom <= Math.min(place.panel, place.height), `${key}: the cell in view above the panel: ${JSON.stringify(place)}`);
        }
        await assertCalm(page);
      });
    }

    it('a TeleDisk file is decoded once, however often its set is viewed', async (t) => {
      const file = path.join(REAL_OTHER, 'sector_test_360k.td0');
      if (!fs.existsSync(file)) return t.skip(`no ${file}`);
      const page = await openPage();
      await choose(page, [{ name: 'sector_test_360k.td0', bytes: fs.readFileSync(file) }]);
      assert.match((await listed(page))[0].facts, /TeleDisk image/);
      // Checked, inspected as a set and image by image, and a sector shown.
      await page.click('#map [data-cell]');
      await until(page, () => /^C\d+ H\d+ R\d+/.test(document.querySelector('#detail h3')?.textContent || ''));
      assert.equal(await counter(page, 'decodes'), 1);
      await assertCalm(page);
    });

    it('many images are chosen from a list, not rows of tabs', async () => {
      const page = await openPage();
      const many = Buffer.concat([samples.orvencut, samples.orvencut, samples.orvencut, samples.orvencut]);
      await choose(page, [{ name: 'sixteen.d88', bytes: many }]);
      assert.equal(await page.$eval('#tabs', (tabs) => tabs.hidden), true);
      assert.equal(await page.$$eval('#image-select option', (options) => options.length), 16);
      await page.select('#image-select', '7');
      await until(page, () => document.querySelector('#facts dd')?.textContent === 'DATA');
      assert.equal(await page.$eval('#image-select', (select) => select.selectedOptions[0].textContent), '7 DATA');
      await assertCalm(page);
    });

    it('a disk followed by zeros: the plan line names only the images the file holds, and what to add', async () => {
      const page = await openPage();
      const padded = [{ name: 'disk3.d88', bytes: Buffer.concat([disk(3).bytes, Buffer.alloc(3 * IMAGE)]) }];
      await choose(page, padded);
      const words = await assertRefusedBefore(page, 'orvencut', runNative('orvencut', padded));
      assert.equal(
        words,
        'orvencut needs the 4 disks of a set; you gave 1: add disks 1, 2 and 4. orvencut would write nothing: disk3.d88 holds none of the sectors that orvencut reads.',
      );
      assert.equal((await planLines(page))[1], 'telpcut reads image 0 "PROGRAM".');
      await assertCalm(page);
    });

    it('a set in part says first what to add; the legend follows the list', async () => {
      const page = await openPage();
      const files = [{ name: 'disk2.d88', bytes: fs.readFileSync(path.join(work, 'disk2.d88')) }];
      await choose(page, files);
      const words = await assertRefusedBefore(page, 'orvencut', runNative('orvencut', files));
      assert.match(words, /^orvencut needs the 4 disks of a set; you gave 1: add disks 1, 3 and 4\. /);
      await runInPage(page, 'telpcut');
      assert.equal(await page.$eval('#read-legend', (legend) => !legend.hidden), true);
      await choose(page, [{ name: 'scenario.d88', bytes: samples.telpcut }]);
      assert.equal(await page.$eval('#outline', (select) => select.value), '');
      assert.equal(await page.$eval('#read-legend', (legend) => legend.hidden), true);
      await assertCalm(page);
    });

    it('in a Japanese browser the page and the programs speak Japanese', async () => {
      const page = await openPage({ language: 'ja-JP' });
      await until(page, () => document.getElementById('choose').textContent !== '');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja');
      assert.equal(await page.$eval('#choose', (button) => button.textContent), 'D88 ファイルを選ぶ…');
      const files = [{ name: 'disk2.d88', bytes: fs.readFileSync(path.join(work, 'disk2.d88')) }];
      await choose(page, files);
      // d88info's words and the plans', from the C++ in the same language.
      assert.match(await page.$eval('#facts', (facts) => facts.textContent), /160 トラック \(80 シリンダ × 2 ヘッド\)/);
      const refused = runNative('orvencut', files, 'ja_JP.UTF-8');
      const said = refused.stderr.split('\n')[0].replace(/^orvencut: /, '').replace('。ファイルは書いていません', '');
      assert.equal(
        (await planLines(page))[0],
        `orvencut は 1 組 4 枚のディスクを読みますが、1 枚しかありません: ディスク 1、3 と 4 を加えてください。 orvencut は何も書き出せません: ${said}。`,
      );
      assert.match((await planLines(page))[1], /^telpcut が読むのはイメージ 0 /);
      const got = await runInPage(page, 'telpcut');
      assert.equal(await page.$eval('#result-title', (title) => title.textContent), 'telpcut の結果');
      assertSameRun(got, runNative('telpcut', files, 'ja_JP.UTF-8'), 'telpcut in Japanese');
      await assertCalm(page);
    });

    it('in Japanese no English word is left in what the page shows', async () => {
      // The words English sentences are made of; none is the name of a
      // file, a disk, an option or a format (a word in capitals is a name).
      const english = new Set(['the', 'a', 'an', 'of', 'not', 'and', 'or', 'to', 'in', 'at', 'for', 'with', 'from',
        'no', 'file', 'files', 'disk', 'disks', 'image', 'images', 'bytes', 'byte', 'read', 'written', 'cannot',
        'warning', 'hint', 'usage', 'track', 'tracks', 'sector', 'sectors', 'whole', 'cut', 'short', 'set', 'order',
        'name', 'names', 'give', 'holds', 'hold', 'such', 'as', 'unknown', 'error', 'status', 'skipped', 'padding',
        'passed', 'over', 'open', 'exists', 'size', 'data', 'missing', 'choose', 'download', 'remove', 'move', 'up',
        'down', 'run', 'clear', 'about', 'left', 'out', 'empty', 'deleted', 'density', 'result', 'results']);
      const page = await openPage({ language: 'ja-JP' });
      await until(page, () => document.getElementById('choose').textContent !== '');
      const found = [];
      // The text shown, and every name a control or a cell gives a screen
      // reader, in the state the page is in.
      const scan = async (state) => {
        const text = await page.evaluate(() => {
          const named = [...document.querySelectorAll('[aria-label], [title], [placeholder]')]
            .filter((element) => element.getClientRects().length > 0)
            .map((element) => ['aria-label', 'title', 'placeholder'].map((name) => element.getAttribute(name) || '').join('\n'));
          return [document.body.innerText, ...named].join('\n');
        });
        for (const line of text.split('\n')) {
          // The programs' fixed lines, the same in every language.
          if (/ is created\.$/.test(line) || line.startsWith('Usage: ')) continue;
          for (const word of line.match(/[A-Za-z0-9._/*-]+/g) || []) {
            if (english.has(word)) found.push(`${state}: "${word}" in: ${line}`);
          }
        }
      };
      const renamed = (n, name) => {
        const bytes = Buffer.from(disk(n).bytes);
        bytes.fill(0, 0, 17);
        bytes.write(name, 0, 'latin1');
        return bytes;
      };
      await choose(page, [{ name: 'a.d88', bytes: renamed(2, 'DISK 2') }, { name: 'b.d88', bytes: renamed(1, 'DISK 1') }]);
      await scan('disks numbered against their names');
      await page.click('#clear');
      const named = ['SYSTEM', 'DRIVER', 'PROGRAM', 'DATA'].map((name, i) => ({ name: `${name}.d88`, bytes: disk(i + 1).bytes }));
      await choose(page, named);
      await scan('a set in the order of its names');
      await page.click('#order-disks').catch(() => page.click('#order-ok'));
      await until(page, () => document.getElementById('order-check').hidden);
      await runInPage(page, 'orvencut');
      await scan('a set cut');
      await page.click('#clear');
      const damaged = Buffer.from(samples.orvencut);
      damaged[recordAt(1, 5, 3) + 2] = 9;
      const text = { name: 'a-notes.txt', bytes: Buffer.from('This is not a disk image, only notes.\n'.repeat(100)) };
      await choose(page, [text, { name: 'damaged.d88', bytes: damaged }]);
      await runInPage(page, 'orvencut');
      await scan('a damaged disk beside a text file');
      await page.click('#clear');
      const png = Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'), noise(6000, 5)]);
      const cut = { name: 'cut.d88', bytes: samples.telpcut.subarray(0, recordAt(0, 5, 1) + 16 + 100) };
      await choose(page, [{ name: 'photo.png', bytes: png }, cut]);
      await runInPage(page, 'telpcut');
      await scan('a disk cut short beside a PNG');
      assert.deepEqual(found, []);
      await assertCalm(page);
    });

    it('a record whose only byte that is not zero is a reserved one is a record, not empty space', async () => {
      // One image whose track 0 holds that record, and nothing else: the
      // C++ says what is empty; the page draws what it says.
      const image = Buffer.alloc(688 + 16);
      image.writeUInt32LE(image.length, 0x1c);
      image.writeUInt32LE(688, 0x20);
      image[688 + 10] = 1;
      const page = await openPage();
      await choose(page, [{ name: 'reserved.d88', bytes: image }]);
      assert.deepEqual(
        await page.$$eval('#map [data-cell]', (cells) => cells.map((cell) => cell.getAttribute('aria-label'))),
        ['0: C0 H0 R0 N0: data size 0, not 128'],
      );
      await assertCalm(page);
    });

    it('a damaged disk after a good one runs as a fresh process would', async () => {
      const damaged = Buffer.from(samples.orvencut);
      damaged[recordAt(1, 5, 3) + 2] = 9; // C2 H1 R3 of the second image is R9 now
      const cut = { name: 'cut.d88', bytes: samples.telpcut.subarray(0, recordAt(0, 5, 1) + 16 + 100) };
      const page = await openPage();
      await choose(page, [{ name: 'good.d88', bytes: samples.orvencut }]);
      await runInPage(page, 'orvencut');
      // DRIVER.BIN lacks a sector of the damaged disk: it is listed apart,
      // out of the zip unless asked for.
      await page.click('#clear');
      await choose(page, [{ name: 'damaged.d88', bytes: damaged }]);
      await page.click('#run-orvencut');
      await until(page, () => !document.getElementById('result').hidden && /DRIVER/.test(document.getElementById('partial-files').textContent));
      assert.match(await page.$eval('#partial-files', (list) => list.textContent), /^DRIVER\.BIN 14,320 bytes ← .* · 6,128 of 14,320 bytes not read$/);
      assert.equal(await page.$eval('#zip', (button) => button.textContent), 'Download 10 files as zip (orvencut-files.zip)');
      for (const files of [[{ name: 'damaged.d88', bytes: damaged }], [cut]]) {
        await page.click('#clear');
        await choose(page, files);
        for (const program of ['orvencut', 'telpcut']) {
          await assertRunsAsNative(page, program, runNative(program, files), `${program} on ${files[0].name}`);
        }
      }
      assert.match(await page.$eval('#facts', (element) => element.textContent), /past the end of the file/);
      await assertCalm(page);
    });

    // axe-core's rules, run in the page as a set shown and after a run: a
    // sector's cell is named as it shows, with what reads it.
    it('axe-core finds nothing in the page, a set shown or cut, wide or narrow', async () => {
      const axe = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
      const audit = async (page, what) => {
        // Given as a script of its own, as the page's policy lets no script of
        // the page evaluate text.
        if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axe);
        const found = await page.evaluate(async () => {
          // Its experimental rule too: a name that holds what the element shows.
          const { violations } = await window.axe.run(document, {
            resultTypes: ['violations'],
            rules: { 'label-content-name-mismatch': { enabled: true } },
          });
          return violations.map((v) => `${v.id}: ${v.nodes.length} (${v.nodes[0].target.join(' ')}: ${v.nodes[0].failureSummary.split('\n')[1] || ''})`);
        });
        assert.deepEqual(found, [], `${what}: ${found.join('; ')}`);
      };
      for (const width of [1280, 400]) {
        const page = await openPage({ width, height: 800 });
        await audit(page, `${width} px, empty`);
        await choose(page, [{ name: 'orvencut-sample.d88', bytes: samples.orvencut }]);
        await audit(page, `${width} px, a set shown`);
        await runInPage(page, 'orvencut');
        await page.click('#map .cell.read');
        await audit(page, `${width} px, after a run, a sector shown`);
        await assertCalm(page);
      }
      // The rule holds a cell named otherwise than it shows.
      const page = await openPage();
      await choose(page, [{ name: 'orvencut-sample.d88', bytes: samples.orvencut }]);
      await page.$eval('#map .cell', (cell) => cell.setAttribute('aria-label', 'C0 H0 R9 N3'));
      await assert.rejects(audit(page, 'a cell named otherwise'), /label-content-name-mismatch/);
      await page.close();
    });

    it('every control and cell has a name, and text and cell labels reach 4.5:1 in light and dark', async (t) => {
      const page = await openPage();
      await choose(page, [{ name: 'orvencut-sample.d88', bytes: samples.orvencut }]);
      await runInPage(page, 'orvencut');
      const unnamed = await page.evaluate(() =>
        [...document.querySelectorAll('button, select, a, [data-cell], [role="tab"]')]
          .filter((element) => element.offsetParent !== null || element.closest('#map'))
          .filter((element) => !(element.getAttribute('aria-label') || element.textContent.trim() || element.labels?.length))
          .map((element) => element.outerHTML.slice(0, 80)));
      assert.deepEqual(unnamed, []);
      const schemes = browserKind.name === 'Chromium' ? ['light', 'dark'] : ['light'];
      if (schemes.length === 1) t.diagnostic('the dark scheme is emulated in Chromium only');
      for (const scheme of schemes) {
        if (browserKind.name === 'Chromium') await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        const low = await page.evaluate(() => {
          const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
          const luminance = ([r, g, b]) => {
            const f = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
            return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
          };
          const ratio = (a, b) => {
            const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
            return (x + 0.05) / (y + 0.05);
          };
          // The background an element's text stands on: its own, or its nearest ancestor's.
          const background = (element) => {
            for (let at = element; at; at = at.parentElement) {
              const colour = getComputedStyle(at).backgroundColor;
              if (!/rgba\(0, 0, 0, 0\)|transparent/.test(colour)) return rgb(colour);
            }
            return [255, 255, 255];
          };
          const track = document.querySelector('#map .track');
          const samples_ = ['plain', 'deleted', 'error', 'other', 'duplicate', 'empty', 'unformatted'].map((kind) => {
            const cell = document.createElement('span');
            cell.className = `cell ${kind}`;
            cell.textContent = '16';
            track.append(cell);
            return cell;
          });
          const texts = [...document.querySelectorAll('body *')].filter((element) =>
            element.offsetParent !== null && [...element.childNodes].some((node) => node.nodeType === 3 && node.textContent.trim()));
          const low_ = [];
          for (const element of [...samples_, ...texts]) {
            const style = getComputedStyle(element);
            if (style.color === 'rgba(0, 0, 0, 0)' || element.classList.contains('hide-label')) continue;
            const value = ratio(rgb(style.color), background(element));
            if (value < 4.5) low_.push(`${element.className || element.tagName}: ${value.toFixed(2)}`);
          }
          for (const cell of samples_) cell.remove();
          return [...new Set(low_)];
        });
        assert.deepEqual(low, [], `${scheme}: contrast`);
      }
      await assertCalm(page);
    });

    // Every real disk and both samples read at a glance: each track's cells
    // on one line, every cell inside the window, no sideways scroll.
    const disks = () => {
      const real = fs.existsSync(REAL)
        ? fs.readdirSync(REAL).filter((name) => /\.d(88|77)$/i.test(name)).map((name) => ({ name, file: path.join(REAL, name) }))
        : [];
      return [
        { name: 'orvencut-sample.d88', file: path.join(work, 'orvencut-sample.d88') },
        { name: 'telpcut-sample.d88', file: path.join(work, 'telpcut-sample.d88') },
        ...real,
      ];
    };
    for (const width of [1280, 400]) {
      it(`every disk at ${width} px: a track on one line, every cell in the window`, async (t) => {
        if (!fs.existsSync(REAL)) t.diagnostic(`no real D88 files at ${REAL}: the samples only`);
        const page = await openPage({ width, height: 800 });
        for (const { name, file } of disks()) {
          await page.click('#clear').catch(() => {});
          const before_ = await counter(page, 'inspections');
          await (await page.$('#files')).uploadFile(file);
          await waitFor(page, 'inspections', before_);
          const layout = await page.evaluate(() => {
            const bad = [];
            const right = document.documentElement.clientWidth;
            if (document.documentElement.scrollWidth > right) bad.push(`the page scrolls sideways: ${document.documentElement.scrollWidth} > ${right}`);
            for (const track of document.querySelectorAll('#map .track')) {
              const box = track.getBoundingClientRect();
              for (const part of track.children) {
                const cell = part.getBoundingClientRect();
                if (cell.top !== box.top || cell.bottom > box.bottom + 0.5) bad.push(`a cell off its track's line: ${part.getAttribute('aria-label') || part.textContent}`);
                if (cell.right > right + 0.5 || cell.left < 0) bad.push(`outside the window: ${part.getAttribute('aria-label') || part.textContent}`);
              }
            }
            const small = [...document.querySelectorAll('body *')].filter((element) =>
              element.childNodes.length && [...element.childNodes].some((node) => node.nodeType === 3 && node.textContent.trim()) &&
              parseFloat(getComputedStyle(element).fontSize) < 12);
            for (const element of small.slice(0, 3)) bad.push(`text under 12 px: ${element.textContent.slice(0, 30)}`);
            return { bad: bad.slice(0, 5), cells: document.querySelectorAll('#map [data-cell]').length };
          });
          assert.deepEqual(layout.bad, [], name);
          if (!/^unformatted/.test(name)) assert.ok(layout.cells > 0, `${name}: a map`);
        }
        await assertCalm(page);
      });
    }
  });
}
