// The page's worker. It runs the project's C++ (createD88Module, which the
// page inlines ahead of this script) on the D88 file the page gives it: a
// Blob, mounted in place with WORKERFS, never copied whole into memory.
// Every request gets a fresh module instance, so a run starts as a fresh
// process would, its work buffer all zeros.
//
// Requests, each answered by one message with the same id:
//   {id, op: 'inspect', files: [Blob], disk: Blob, name}
//     -> {id, counts: [images in each of `files`], document: d88info's JSON
//         text for `disk`, the files joined,
//         reads: {orvencut: JSON text, telpcut: JSON text}}
//   {id, op: 'cut', program: 'orvencut' | 'telpcut', disk: Blob, name}
//     -> {id, status, stdout: text, stderr: text (both decoded from their
//         Shift_JIS bytes by the programs' own decoder),
//         files: [{name, bytes: Uint8Array}]}
//   any failure -> {id, error: text}
'use strict';

const PROGRAMS = { orvencut: 0, telpcut: 1 };

// A fresh instance whose standard output and error land, byte for byte, in
// the given arrays.
async function instance(stdout = [], stderr = []) {
  const module = await createD88Module({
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
  return module;
}

// WORKERFS reads the Blob anew, with one synchronous Blob read, for every
// read the C library makes, and the reader makes one for each record header:
// thousands of reads that each cost a trip to the browser's file store. A
// Blob never changes, so its bytes are kept here in large blocks, each read
// once; what the program reads is the same to the byte. A Blob read costs
// milliseconds however small it is, so a small file is read whole.
const BLOCK = 64 * 1024;
const WHOLE = 8 * 1024 * 1024;
const KEPT_BLOCKS = 16;

function readBlobsInBlocks(module) {
  const operations = module.FS.filesystems.WORKERFS.stream_ops;
  const blobs = new FileReaderSync();
  const blocks = new Map(); // "node:block" -> bytes, the least recently used first
  const block = (node, index, size) => {
    const key = `${node.id}:${index}`;
    let bytes = blocks.get(key);
    if (bytes) {
      blocks.delete(key);
    } else {
      bytes = new Uint8Array(blobs.readAsArrayBuffer(node.contents.slice(index * size, (index + 1) * size)));
      if (blocks.size >= KEPT_BLOCKS) blocks.delete(blocks.keys().next().value);
    }
    blocks.set(key, bytes);
    return bytes;
  };
  operations.read = (stream, buffer, offset, length, position) => {
    const end = Math.min(position + length, stream.node.size);
    const size = stream.node.size <= WHOLE ? WHOLE : BLOCK;
    let done = 0;
    while (position + done < end) {
      const at = position + done;
      const bytes = block(stream.node, Math.floor(at / size), size);
      const from = at % size;
      const count = Math.min(end - at, bytes.length - from);
      if (count <= 0) break;
      buffer.set(bytes.subarray(from, from + count), offset + done);
      done += count;
    }
    return done;
  };
}

// Mounts `disk` as /in/NAME and makes /out, which receives the files, the
// current folder. NAME there links to it, so that the program is given the
// bare name, as if run in the disk's own folder.
function mount(module, disk, name) {
  const { FS } = module;
  FS.mkdir('/in');
  FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name, data: disk }] }, '/in');
  FS.mkdir('/out');
  FS.chdir('/out');
  FS.symlink(`/in/${name}`, `/out/${name}`);
}

async function inspect({ files, disk, name }) {
  const module = await instance();
  mount(module, disk, name);
  const document = module.ccall('web_inspect', 'string', ['string', 'string'], [name, name]);
  const call = (fn, program) => module.ccall(fn, 'string', ['number', 'string'], [program, name]);
  const reads = { orvencut: call('web_reads', PROGRAMS.orvencut), telpcut: call('web_reads', PROGRAMS.telpcut) };

  // The images each file brings; one file brings all there are.
  let counts = [module.ccall('web_count', 'number', ['string'], [name])];
  if (files.length > 1) {
    const parts = await instance();
    parts.FS.mkdir('/parts');
    parts.FS.mount(
      parts.FS.filesystems.WORKERFS,
      { blobs: files.map((data, i) => ({ name: `${i}.d88`, data })) },
      '/parts',
    );
    counts = files.map((_, i) => parts.ccall('web_count', 'number', ['string'], [`/parts/${i}.d88`]));
  }
  return { counts, document, reads };
}

async function cut({ program, disk, name }) {
  if (!(program in PROGRAMS)) throw new Error(`no program ${program}`);
  const stdout = [];
  const stderr = [];
  const module = await instance(stdout, stderr);
  mount(module, disk, name);
  const status = module.ccall('web_cut', 'number', ['number', 'string'], [PROGRAMS[program], name]);
  const { FS } = module;
  const files = FS.readdir('/out')
    .filter((entry) => FS.isFile(FS.lstat(`/out/${entry}`).mode))
    .map((entry) => ({ name: entry, bytes: FS.readFile(`/out/${entry}`) }));
  const text = (bytes) => module.ccall('web_text', 'string', ['array', 'number'], [bytes, bytes.length]);
  return { status, stdout: text(stdout), stderr: text(stderr), files };
}

const operations = { inspect, cut };
// The first instance compiles the module; that is done before anything asks.
let queue = instance().then(
  () => {},
  () => {},
);

self.onmessage = ({ data }) => {
  queue = queue.then(async () => {
    try {
      const answer = await operations[data.op](data);
      const transfer = answer.files ? answer.files.map((file) => file.bytes.buffer) : [];
      self.postMessage({ id: data.id, ...answer }, transfer);
    } catch (error) {
      self.postMessage({ id: data.id, error: String(error && error.message ? error.message : error) });
    }
  });
};
