// The page's worker. It runs the project's C++ (createD88Module, which the
// page inlines ahead of this script, with the WebAssembly gzipped in
// WASM_GZIP_BASE64) on
// the D88 files the page gives it: Blobs, mounted in place with WORKERFS,
// never copied whole into memory. The WebAssembly is compiled once; every
// request gets a fresh instance of it, so a cut starts as a fresh process
// would, its work buffer all zeros.
//
// Requests, each answered by one message with the same id; any may carry
// `language`, the page's language tag, which the messages are in from then on,
// and `layout`, the layout that a raw sector image whose size fits two is
// read as ("40x2x16x256", as --layout takes it; "" where the programs choose):
//   {id, op: 'words'} -> {id, answer: {key: text}}  (web_words: the
//         page's words in its language)
//   {id, op: 'programs'}
//     -> {id, answer: [{name, brief, about, images, set}]}  (web_programs)
//   {id, op: 'check', file: {name, blob, id}, others: [{name, blob, id}]}
//     -> {id, answer: {image_count, whole, summary, layouts, refusal}}
//         (web_check: the file on its own, the layouts its size fits where
//         nothing in it tells which, and whether it is the same disk as one
//         of the others)
//   {id, op: 'same', files: [{name, blob, id}, {name, blob, id}]}
//     -> {id, answer: true or false}  (web_same: whether they hold the same
//         bytes)
//   {id, op: 'order', names: [text]}
//     -> {id, answer: [index, ...]}  (web_order: the programs' join order)
//   {id, op: 'inspect', files: [{name, blob, id}], label, image, program}
//     -> {id, answer: {document: d88info's document of image `image`, as
//         `program` reads the files ('' or none: as d88info does)}}, or
//         with image -1 everything the page shows before a run, from one
//         opening of the files (web_inspect_set): {document: every image's
//         header, first: image 0 whole, reads: by program, the records it
//         reads, plans: by program, the images it reads, the words that
//         say so and those of a refusal its run would make, order: where
//         the disks' names number them otherwise, readings: by program,
//         its document and first where it reads a raw image in another
//         layout than d88info}
//   {id, op: 'cut', program: a program's name, files: [{name, blob, id}],
//         fromNames: the files are in the order of their names}
//     -> {id, answer: {status, stdout: text, stderr: text (decoded from
//         their Shift_JIS bytes by the programs' own decoder), report,
//         files: [{name, bytes: Uint8Array}]}}
//   {id, op: 'merge', files: [{name, blob, id}, ...]}
//     -> {id, answer: {written, all_clean, summary, sectors, refusal, bytes:
//         Uint8Array of the merged D88 image or null}}  (web_merge: dumps
//         of one disk made one, as tod88 --merge makes it)
//   {id, op: 'sector', files: [{name, blob, id}], offset, perRow, program}
//     -> {id, answer: {size, shown, file, at, rows}}  (web_sector: a
//         record's data, and where it lies in its own file)
//   any failure -> {id, error: text}
// The answer of a view (check, inspect, sector) carries `decodes` beside
// it: how many files of other formats the views have decoded so far
// (web_decodes), which the tests count.
// While a request reads a large file, {id, progress: {reached: {fileId:
// bytes}}} tells how far into each file it has read.
'use strict';

// The page fetches nothing; a request that its content policy refuses is a
// fault, said as one where the console shows it.
self.addEventListener('securitypolicyviolation', (event) =>
  console.error(`refused by the page's content policy: ${event.violatedDirective} ${event.blockedURI}`),
);

// The WebAssembly, unpacked and compiled once from the bytes inlined with
// the page: no fetch, which the page's content policy would refuse.
const compiled = (async () => {
  const packed = new Blob([Uint8Array.from(atob(WASM_GZIP_BASE64), (ch) => ch.charCodeAt(0))]);
  const bytes = await new Response(packed.stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
  return WebAssembly.compile(bytes);
})();

// One instance kept for the calls that read no file and change nothing
// (the programs, the order of names); one for the views of a set (a file
// checked, a set inspected, a sector shown), in which a file is decoded
// once however often it is viewed; a cut, a comparison and the samples get
// a fresh one each.
let kept_ = null;
async function keptInstance() {
  kept_ = kept_ || instance();
  return kept_;
}

// The instance of the views, in the page's language and layout of now.
let viewer_ = null;
async function viewer() {
  viewer_ = viewer_ || instance();
  let module;
  try {
    module = await viewer_;
  } catch (error) {
    viewer_ = null;
    throw error;
  }
  call(module, 'web_language', language);
  if (!call(module, 'web_layout', layout)) throw new Error(`no layout ${layout}`);
  return module;
}

// Each file is mounted once in the viewer, in a folder of its own, under the
// first name it is given, by the id the page gives it (a message brings a
// new Blob object each time): a
// file chosen again with other bytes has another id, and so is another
// file to the C++ too. A view links the files it is given into a folder of
// its own under the names given, its current folder until it ends.
const mountedIn = new Map(); // file id -> the path it is mounted at
let mounts = 0;
let views = 0;
function view(module, files, run) {
  const { FS } = module;
  const folder = `/view/${++views}`;
  FS.mkdirTree(folder);
  const links = [];
  const link = (file, as) => {
    const key = file.id ?? `blob ${mounts}`; // a file with no id is mounted anew
    let target = mountedIn.get(key);
    if (!target) {
      const from = `/files/${++mounts}`;
      FS.mkdirTree(from);
      FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name: file.name, data: file.blob }] }, from);
      target = `${from}/${file.name}`;
      FS.lookupPath(target).node.fileId = file.id;
      mountedIn.set(key, target);
    }
    FS.symlink(target, `${folder}/${as}`);
    links.push(`${folder}/${as}`);
  };
  try {
    FS.chdir(folder);
    return run(link);
  } finally {
    FS.chdir('/');
    for (const path of links.reverse()) FS.unlink(path);
    for (const made of [`${folder}/new`, folder]) if (FS.analyzePath(made).exists) FS.rmdir(made);
  }
}

// Calls `name` of the C++ (web/glue.h) with `args`, as CALLS, which the page
// is assembled with from glue.h, says it takes them.
function call(module, name, ...args) {
  const signature = CALLS[name];
  if (!signature || signature.args.length !== args.length) throw new Error(`no call ${name} of ${args.length} arguments`);
  return module.ccall(name, signature.returns, signature.args, args);
}

// The programs' names, as web_programs gives them.
let programNames = null;
async function programs() {
  const module = await keptInstance();
  const list = JSON.parse(call(module, 'web_programs'));
  programNames = list.map((program) => program.name);
  return list;
}

// A fresh instance whose standard output and error land, byte for byte, in
// the given arrays.
async function instance(stdout = [], stderr = []) {
  const wasm = await compiled;
  const module = await createD88Module({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((made) => receive(made, wasm));
      return {};
    },
    preRun: [
      (module) =>
        module.FS.init(
          null,
          (byte) => byte !== null && stdout.push(byte),
          (byte) => byte !== null && stderr.push(byte),
        ),
    ],
  });
  readBlobsInBlocks(module);
  // The messages in the page's language, as the programs take it from the
  // system's, and raw images in the layout chosen.
  call(module, 'web_language', language);
  if (!call(module, 'web_layout', layout)) throw new Error(`no layout ${layout}`);
  return module;
}

// The language the page asked for (its `words` request), else the browser's.
let language = self.navigator.language || 'en';
// The layout the page chose for raw images of a size that fits two.
let layout = '';

// WORKERFS reads the Blob anew, with one synchronous Blob read, for every
// read the C library makes, and the reader makes one for each record header:
// thousands of reads that each cost a trip to the browser's file store. A
// file never changes, so its bytes are kept here in blocks, each read once
// for every request and instance that needs it (a file is known by the id
// the page gives it); what the program reads is the same to the byte. A
// Blob read costs about the same whatever its size up to a few MiB, so a
// small file is read whole, a read here and there (a record header) takes
// a small block, and a read that goes on from where the last one ended (a
// scan to the end of the file) a large one. A block whose bytes are all one
// value is kept as that value alone, whatever its size: a file padded with
// zeros to 1 GiB is then read from the browser once, however often it is
// scanned.
const BLOCK = 64 * 1024;
const RUN = 16 * 1024 * 1024;
const WHOLE = 8 * 1024 * 1024;
const KEPT_BYTES = 48 * 1024 * 1024;
const kept = new Map(); // "id:size:block" -> bytes, the least recently used first
const uniform = new Map(); // "id:size:block" -> {fill, length}: a block of one byte value
let keptBytes = 0;
const blobReader = new FileReaderSync();
// The page's id of each file mounted by the current request, by the Blob
// that WORKERFS reads it from (a node's contents).
let fileIds = new Map();

// The page's id of the file of `node`: the one it was mounted with in the
// viewer, else the one the current request gives its Blob.
function idOf(node) {
  return node.fileId ?? fileIds.get(node.contents);
}

// The value every byte of `bytes` holds, or -1 where they differ.
function fillOf(bytes) {
  if (bytes.length === 0) return -1;
  const first = bytes[0];
  const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length >>> 2);
  const word = first * 0x01010101;
  for (let i = 0; i < words.length; i++) if (words[i] !== word) return -1;
  for (let i = words.length * 4; i < bytes.length; i++) if (bytes[i] !== first) return -1;
  return first;
}

// Block `index` of `size` bytes of the file of `node`: its bytes, or
// {fill, length}. Null where none of that size is kept and `read` is false.
function block(node, index, size, read) {
  const key = `${idOf(node)}:${size}:${index}`;
  const same = uniform.get(key);
  if (same) return same;
  let bytes = kept.get(key);
  if (bytes) {
    kept.delete(key);
  } else if (!read) {
    return null;
  } else {
    bytes = new Uint8Array(blobReader.readAsArrayBuffer(node.contents.slice(index * size, (index + 1) * size)));
    tell(node, index * size + bytes.length);
    const fill = bytes.length >= BLOCK ? fillOf(bytes) : -1;
    if (fill >= 0) {
      const entry = { fill, length: bytes.length };
      uniform.set(key, entry);
      return entry;
    }
    keptBytes += bytes.length;
    for (const [oldest, old] of kept) {
      if (keptBytes <= KEPT_BYTES) break;
      kept.delete(oldest);
      keptBytes -= old.length;
    }
  }
  kept.set(key, bytes);
  return bytes;
}

function readBlobsInBlocks(module) {
  module.FS.filesystems.WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const { node } = stream;
    const end = Math.min(position + length, node.size);
    // A scan goes on from where the last read of the file ended.
    const scanning = node.lastEnd === position;
    node.lastEnd = end;
    let done = 0;
    while (position + done < end) {
      const at = position + done;
      let size = WHOLE;
      let bytes = null;
      if (node.size <= WHOLE) {
        bytes = block(node, 0, WHOLE, true);
      } else {
        // A block kept of either size serves; else one of the size that
        // the way of reading asks for.
        for (const tried of scanning ? [RUN, BLOCK] : [BLOCK, RUN]) {
          bytes = block(node, Math.floor(at / tried), tried, false);
          size = tried;
          if (bytes) break;
        }
        if (!bytes) {
          size = scanning ? RUN : BLOCK;
          bytes = block(node, Math.floor(at / size), size, true);
        }
      }
      const from = at % size;
      const count = Math.min(end - at, bytes.length - from);
      if (count <= 0) break;
      if (bytes instanceof Uint8Array) buffer.set(bytes.subarray(from, from + count), offset + done);
      else buffer.fill(bytes.fill, offset + done, offset + done + count);
      done += count;
    }
    return done;
  };
}

// How far the current request has read: {id, reached, sent}, reached being
// the furthest byte read of each file, by its id.
let progress = null;

// Tells the page, ten times a second at most, how far into each file the
// request has read.
function tell(node, reached) {
  if (!progress) return;
  const id = idOf(node);
  progress.reached[id] = Math.max(progress.reached[id] || 0, reached);
  const now = performance.now();
  if (now - progress.sent < 100) return;
  progress.sent = now;
  self.postMessage({ id: progress.id, progress: { reached: progress.reached } });
}

// Mounts `files` in /in and makes /out, which receives the files written,
// the current folder. /out/NAME links to /in/NAME, so that a program is
// given bare names, as if run in the disks' own folder.
function mount(module, files, folder = '/in') {
  const { FS } = module;
  FS.mkdir(folder);
  FS.mount(FS.filesystems.WORKERFS, { blobs: files.map(({ name, blob }) => ({ name, data: blob })) }, folder);
  if (folder !== '/in') return;
  FS.mkdir('/out');
  FS.chdir('/out');
  for (const { name } of files) FS.symlink(`/in/${name}`, `/out/${name}`);
}

// Names as the C++ takes a list of them: UTF-8, each ended by a NUL.
function nameList(names) {
  const encoder = new TextEncoder();
  const bytes = [];
  for (const name of names) bytes.push(...encoder.encode(name), 0);
  return Uint8Array.from(bytes);
}

async function check({ file, others }) {
  const module = await viewer();
  return view(module, [file, ...others], (link) => {
    // The file checked apart from the set's, whose names it may share.
    module.FS.mkdir('new');
    link(file, `new/${file.name}`);
    for (const other of others) link(other, other.name);
    const list = nameList([`new/${file.name}`, ...others.map((other) => other.name)]);
    return JSON.parse(call(module, 'web_check', list, list.length));
  });
}

async function same({ files }) {
  const module = await instance();
  mount(module, [files[0]], '/a');
  mount(module, [files[1]], '/b');
  const list = nameList([`/a/${files[0].name}`, `/b/${files[1].name}`]);
  return call(module, 'web_same', list, list.length) === 1;
}

async function order({ names }) {
  const module = await keptInstance();
  const list = nameList(names);
  const text = call(module, 'web_order', list, list.length);
  return text ? text.split(',').map(Number) : [];
}

async function inspect({ files, label, image, program = '' }) {
  const module = await viewer();
  return view(module, files, (link) => {
    for (const file of files) link(file, file.name);
    const list = nameList(files.map((file) => file.name));
    if (image >= 0) {
      const text = call(module, 'web_inspect', list, list.length, program, label, image);
      return { document: JSON.parse(text) };
    }
    return JSON.parse(call(module, 'web_inspect_set', list, list.length, label));
  });
}

async function cut({ program, files, fromNames }) {
  if (!programNames) await programs();
  if (!programNames.includes(program)) throw new Error(`no program ${program}`);
  const stdout = [];
  const stderr = [];
  const module = await instance(stdout, stderr);
  mount(module, files);
  const list = nameList(files.map((file) => file.name));
  const status = call(module, 'web_cut', program, list, list.length, fromNames ? 1 : 0);
  const report = JSON.parse(call(module, 'web_report'));
  const { FS } = module;
  const written = FS.readdir('/out')
    .filter((entry) => FS.isFile(FS.lstat(`/out/${entry}`).mode))
    .map((entry) => ({ name: entry, bytes: FS.readFile(`/out/${entry}`) }));
  // The programs write UTF-8 here, as on every system but Windows.
  const utf8 = new TextDecoder('utf-8');
  const text = (bytes) => utf8.decode(Uint8Array.from(bytes));
  return { status, stdout: text(stdout), stderr: text(stderr), report, files: written };
}

// Dumps of one disk made one D88 image, outside the folder of the dumps.
async function merge({ files }) {
  const module = await instance();
  mount(module, files);
  const list = nameList(files.map((file) => file.name));
  const answer = JSON.parse(call(module, 'web_merge', list, list.length, '/merged.d88'));
  return { ...answer, bytes: answer.written ? module.FS.readFile('/merged.d88') : null };
}

// A record's data, as the C++ lays it out for a person.
async function sector({ files, offset, perRow = 16, program = '' }) {
  const module = await viewer();
  return view(module, files, (link) => {
    for (const file of files) link(file, file.name);
    const list = nameList(files.map((file) => file.name));
    return JSON.parse(
      call(module, 'web_sector', list, list.length, program, offset, perRow),
    );
  });
}

// The extensions of the files the programs read.
async function extensions() {
  const module = await keptInstance();
  return JSON.parse(call(module, 'web_extensions'));
}

// The sample disks, as the C++ sample writer makes them: [{name, bytes}].
async function samples() {
  const module = await instance();
  module.FS.mkdir('/samples');
  module.FS.chdir('/samples');
  const names = call(module, 'web_samples').split('\n').filter(Boolean);
  return { files: names.map((name) => ({ name, bytes: module.FS.readFile(`/samples/${name}`) })) };
}

// The page's own words, in its language, from the same catalog as the
// programs' messages.
async function words() {
  const module = await keptInstance();
  call(module, 'web_language', language);
  return JSON.parse(call(module, 'web_words'));
}

const operations = { words, programs, check, same, order, inspect, cut, merge, sector, extensions, samples };
// The operations that view a set, in the viewer.
const VIEWS = new Set(['check', 'inspect', 'sector']);
let queue = compiled.then(
  () => {},
  () => {},
);

self.onmessage = ({ data }) => {
  queue = queue.then(async () => {
    // Every request may say the page's language (a browser language tag);
    // the messages are in it from then on.
    if (data.language) language = data.language;
    if (typeof data.layout === 'string') layout = data.layout;
    const files = data.files || (data.file ? [data.file, ...data.others] : []);
    fileIds = new Map(files.map(({ blob, id }) => [blob, id]));
    progress = { id: data.id, reached: {}, sent: 0 };
    try {
      const answer = await operations[data.op](data);
      const transfer = answer && answer.files ? answer.files.map((file) => file.bytes.buffer) : [];
      // How many files of other formats the views have decoded, said beside
      // each answer of a view, for the tests (the page keeps it on its body).
      const decodes = viewer_ && VIEWS.has(data.op) ? call(await viewer_, 'web_decodes') : undefined;
      self.postMessage({ id: data.id, answer, decodes }, transfer);
    } catch (error) {
      self.postMessage({ id: data.id, error: String(error && error.message ? error.message : error) });
    } finally {
      progress = null;
    }
  });
};
