// The page: files in, a map of the disks, runs of the cutters, files out.
// All that touches a D88 file runs in the worker (its source is inlined in
// #worker-source), on the project's C++; this script only shows what the
// worker says.
'use strict';

const $ = (id) => document.getElementById(id);

// --- The worker ---------------------------------------------------------------------

const worker = new Worker(
  URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' })),
);
const waiting = new Map();
let nextId = 1;

worker.onmessage = ({ data }) => {
  const { resolve, reject } = waiting.get(data.id);
  waiting.delete(data.id);
  if (data.error) reject(new Error(data.error));
  else resolve(data);
};
worker.onerror = (event) => {
  event.preventDefault();
  for (const { reject } of waiting.values()) reject(new Error(event.message || 'the worker failed'));
  waiting.clear();
};

function ask(request) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    worker.postMessage({ id, ...request });
  });
}

// --- State ----------------------------------------------------------------------------

const state = {
  files: [], // in the order they are joined
  counts: [], // images each file brings
  document: null, // d88info's JSON for the joined file
  reads: { orvencut: new Map(), telpcut: new Map() }, // header offset -> [{file, written}]
  image: 0, // the image shown
  run: null, // the last run: {program, status, stdout, stderr, files}
  generation: 0, // bumped when the files change, so late answers are dropped
};

const byName = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' }).compare;

// The name the joined file goes by: a single file's own name, else joined.d88.
function diskName() {
  const name = state.files.length === 1 ? state.files[0].name : 'joined.d88';
  return /^[^/\0]+$/.test(name) && name !== '.' && name !== '..' ? name : 'disk.d88';
}

function size(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MiB`;
}

function plural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

function say(text) {
  $('message').textContent = text;
}

// --- Files in -------------------------------------------------------------------------

function choose(fileList) {
  const files = [...fileList].sort((a, b) => byName(a.name, b.name));
  if (files.length === 0) return;
  state.files = files;
  state.run = null;
  showRun();
  inspect();
}

async function inspect() {
  const generation = ++state.generation;
  const started = performance.now();
  say('');
  state.counts = [];
  state.document = null;
  showFiles();
  showDisk();
  $('joined').textContent = 'Reading…';
  try {
    const answer = await ask({
      op: 'inspect',
      files: state.files,
      disk: new Blob(state.files),
      name: diskName(),
    });
    if (generation !== state.generation) return;
    state.counts = answer.counts;
    state.document = answer.document ? JSON.parse(answer.document) : null;
    for (const program of ['orvencut', 'telpcut']) {
      const reads = new Map();
      for (const read of JSON.parse(answer.reads[program])) {
        if (!reads.has(read.offset)) reads.set(read.offset, []);
        reads.get(read.offset).push(read);
      }
      state.reads[program] = reads;
    }
    const count = state.document ? state.document.image_count : 0;
    state.image = 0;
    $('outline').value = count > 1 ? 'orvencut' : 'telpcut';
    showFiles();
    showDisk();
    document.body.dataset.mapMs = String(Math.round(performance.now() - started));
  } catch (error) {
    if (generation !== state.generation) return;
    $('joined').textContent = '';
    say(`This file could not be read: ${error.message}`);
  }
  // How many inspections have ended: the tests wait on it.
  document.body.dataset.inspections = String(Number(document.body.dataset.inspections || 0) + 1);
}

function showFiles() {
  const list = $('file-list');
  list.replaceChildren();
  state.files.forEach((file, i) => {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = file.name;
    const facts = document.createElement('span');
    facts.className = 'facts';
    const count = state.counts[i];
    facts.textContent =
      count === undefined ? size(file.size) : `${size(file.size)}, ${plural(count, 'image')}`;
    item.append(name, facts);
    if (state.files.length > 1) {
      item.append(
        control('↑', `Move ${file.name} up`, i === 0, () => move(i, -1)),
        control('↓', `Move ${file.name} down`, i === state.files.length - 1, () => move(i, 1)),
      );
    }
    list.append(item);
  });
  const document_ = state.document;
  $('joined').textContent = !document_
    ? ''
    : document_.image_count === 0
      ? `${diskName()} is not a D88 file: it holds no complete disk image.`
      : `${diskName()}${state.files.length > 1 ? ', joined in this order,' : ''} holds ${plural(document_.image_count, 'disk image')}, numbered from 0.`;
  $('joined').classList.toggle('note', !!document_ && document_.image_count === 0);
  for (const program of ['orvencut', 'telpcut']) $(`run-${program}`).disabled = state.files.length === 0;
}

function control(text, label, disabled, action) {
  const button = document.createElement('button');
  button.textContent = text;
  button.setAttribute('aria-label', label);
  button.title = label;
  button.disabled = disabled;
  button.addEventListener('click', action);
  return button;
}

function move(i, step) {
  const [file] = state.files.splice(i, 1);
  state.files.splice(i + step, 0, file);
  state.run = null;
  showRun();
  inspect().then(() => {
    const buttons = $('file-list').children[i + step]?.querySelectorAll('button');
    buttons?.[step < 0 ? 0 : 1]?.focus();
  });
}

$('files').addEventListener('change', (event) => choose(event.target.files));

// Files dropped anywhere on the page.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  if (![...event.dataTransfer.types].includes('Files')) return;
  dragDepth++;
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) document.body.classList.remove('dragging');
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  choose(event.dataTransfer.files);
});

// --- The disks, as a picture ----------------------------------------------------------

function cellState(sector) {
  const kinds = new Set((sector.marks || []).map((mark) => mark.kind));
  for (const kind of ['error', 'deleted', 'other']) if (kinds.has(kind)) return kind;
  return 'plain';
}

// As d88info writes a sector: "C17 H1 R1 N3", and for a marked one ": " and
// its marks; then, for a sector that the program reads, the files it feeds.
function cellTitle(sector, reads) {
  let title = `C${sector.c} H${sector.h} R${sector.r} N${sector.n}`;
  if (sector.marks) title += `: ${sector.marks.map((mark) => mark.text).join(', ')}`;
  if (reads) {
    const fed = [...new Set(reads.filter((read) => read.written > 0).map((read) => read.file))];
    const readOnly = [...new Set(reads.filter((read) => read.written === 0).map((read) => read.file))]
      .filter((file) => !fed.includes(file));
    const program = $('outline').value;
    if (fed.length) title += `\n${program}: feeds ${fed.join(', ')}`;
    if (readOnly.length) title += `\n${program}: read for ${readOnly.join(', ')}, none of its bytes kept`;
  }
  return title;
}

function showDisk() {
  const document_ = state.document;
  const images = document_ ? document_.images : [];
  $('disk-body').hidden = images.length === 0;
  $('disk-empty').hidden = images.length > 0;
  $('disk-empty').textContent = !state.files.length
    ? 'Choose a D88 file to see its disk images, track by track.'
    : document_
      ? 'There is no disk image to show.'
      : '';
  const tabs = $('tabs');
  tabs.replaceChildren();
  images.forEach((image, i) => {
    const tab = document.createElement('button');
    tab.setAttribute('role', 'tab');
    tab.id = `tab-${i}`;
    tab.setAttribute('aria-controls', 'panel');
    tab.setAttribute('aria-selected', String(i === state.image));
    tab.tabIndex = i === state.image ? 0 : -1;
    tab.textContent = image.readable ? `${image.index} ${image.name || '(no name)'}` : `${image.index}`;
    tab.addEventListener('click', () => selectImage(i));
    tabs.append(tab);
  });
  if (images.length) showImage();
}

function selectImage(i, focus = false) {
  state.image = i;
  for (const [j, tab] of [...$('tabs').children].entries()) {
    tab.setAttribute('aria-selected', String(j === i));
    tab.tabIndex = j === i ? 0 : -1;
    if (focus && j === i) tab.focus();
  }
  showImage();
}

$('tabs').addEventListener('keydown', (event) => {
  const count = $('tabs').children.length;
  const steps = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
  if (event.key in steps) selectImage((state.image + steps[event.key] + count) % count, true);
  else if (event.key === 'Home') selectImage(0, true);
  else if (event.key === 'End') selectImage(count - 1, true);
  else return;
  event.preventDefault();
});

function fact(list, term, value, note = false) {
  const dt = document.createElement('dt');
  dt.textContent = term;
  const dd = document.createElement('dd');
  dd.textContent = value;
  if (note) dd.className = 'note';
  list.append(dt, dd);
}

function showImage() {
  const image = state.document.images[state.image];
  $('panel').setAttribute('aria-labelledby', `tab-${state.image}`);
  const facts = $('facts');
  facts.replaceChildren();
  const map = $('map');
  map.replaceChildren();
  $('detail').textContent = '';
  if (!image.readable) {
    fact(facts, 'Image', `${image.index}: its header cannot be read`, true);
    return;
  }
  fact(facts, 'Name', image.name || '(none)');
  fact(facts, 'Media', `0x${image.media.toString(16).toUpperCase().padStart(2, '0')} (${image.media_name})`);
  fact(facts, 'Size', `${image.disk_size.toLocaleString('en')} bytes, ${image.protection}`);
  fact(facts, 'Tracks', `${image.tracks.length} of 164 present`);
  for (const note of image.notes || []) fact(facts, 'Note', `disk size ${note}`, true);

  const reads = state.reads[$('outline').value] || new Map();
  const rows = document.createDocumentFragment();
  for (const track of image.tracks) {
    const row = document.createElement('div');
    row.className = 'track';
    const label = document.createElement('span');
    label.className = 'label';
    const first = track.sectors.find((sector) => sector.c || sector.h || sector.r || sector.n) || track.sectors[0];
    label.textContent = `${String(track.track).padStart(3, '\u2007')} ${first ? `C${first.c} H${first.h}` : ''}`;
    const cells = document.createElement('span');
    cells.className = 'cells';
    for (const sector of track.sectors) {
      const cell = document.createElement('span');
      const read = reads.get(sector.offset);
      cell.className = `cell ${cellState(sector)}${read ? ' read' : ''}`;
      cell.setAttribute('role', 'img');
      cell.title = cellTitle(sector, read);
      cell.textContent = sector.r;
      cells.append(cell);
    }
    if (track.notes) {
      const none = document.createElement('span');
      none.className = 'none';
      none.textContent = track.notes.join('; ');
      cells.append(none);
    }
    row.append(label, cells);
    rows.append(row);
  }
  map.append(rows);
  current = -1;
}

$('outline').addEventListener('change', () => state.document && showImage());

// The map from the keyboard: arrow keys move from sector to sector, and the
// sector's title is read out below the map.
let current = -1;
function focusCell(index) {
  const cells = $('map').querySelectorAll('.cell');
  if (!cells.length) return;
  cells[current]?.classList.remove('current');
  current = Math.max(0, Math.min(cells.length - 1, index));
  const cell = cells[current];
  cell.classList.add('current');
  cell.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  $('detail').textContent = cell.title;
}
$('map').addEventListener('keydown', (event) => {
  const cells = $('map').querySelectorAll('.cell');
  const row = (cell) => cell.parentElement;
  let next = current;
  if (event.key === 'ArrowRight') next = current + 1;
  else if (event.key === 'ArrowLeft') next = current - 1;
  else if (event.key === 'Home') next = 0;
  else if (event.key === 'End') next = cells.length - 1;
  else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    // The same place in the next or the previous track.
    const here = cells[Math.max(current, 0)];
    const siblings = [...row(here).children].filter((cell) => cell.classList.contains('cell'));
    const column = siblings.indexOf(here);
    const track = here.closest('.track');
    let other = event.key === 'ArrowDown' ? track.nextElementSibling : track.previousElementSibling;
    while (other && !other.querySelector('.cell')) {
      other = event.key === 'ArrowDown' ? other.nextElementSibling : other.previousElementSibling;
    }
    if (!other) return;
    const targets = other.querySelectorAll('.cell');
    next = [...cells].indexOf(targets[Math.min(column, targets.length - 1)]);
  } else {
    return;
  }
  event.preventDefault();
  focusCell(current < 0 ? 0 : next);
});
$('map').addEventListener('focus', () => current < 0 && focusCell(0));
$('map').addEventListener('mouseover', (event) => {
  if (event.target.classList.contains('cell')) $('detail').textContent = event.target.title;
});

// --- Cutting --------------------------------------------------------------------------

let links = [];

async function run(program) {
  const generation = state.generation;
  for (const button of document.querySelectorAll('.runs button')) button.disabled = true;
  say('');
  try {
    const started = performance.now();
    const answer = await ask({ op: 'cut', program, disk: new Blob(state.files), name: diskName() });
    if (generation !== state.generation) return;
    state.run = { program, ...answer };
    document.body.dataset.cutMs = String(Math.round(performance.now() - started));
  } catch (error) {
    state.run = null;
    say(`${program} could not run: ${error.message}`);
  } finally {
    for (const button of document.querySelectorAll('.runs button')) button.disabled = state.files.length === 0;
  }
  showRun();
  document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
}

function showRun() {
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  const result = state.run;
  $('result').hidden = !result;
  if (!result) return;
  const written = result.files.length;
  $('status').textContent = `${result.program} ended with exit status ${result.status}: ${
    result.status === 0
      ? 'every file holds what the disk holds.'
      : written
        ? 'see below what is wrong.'
        : 'no file was written.'
  }`;
  $('status').className = result.status === 0 ? 'ok' : 'bad';
  $('stdout').textContent = result.stdout;
  $('stderr').textContent = result.stderr;
  const outputs = $('outputs');
  outputs.replaceChildren();
  const order = new Map(result.files.map((file, i) => [file.name, i]));
  const files = [...result.files].sort((a, b) => byName(a.name, b.name) || order.get(a.name) - order.get(b.name));
  for (const file of files) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    const url = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
    links.push(url);
    link.href = url;
    link.download = file.name;
    link.textContent = file.name;
    const bytes = document.createElement('span');
    bytes.className = 'size';
    bytes.textContent = ` ${file.bytes.length.toLocaleString('en')} bytes`;
    item.append(link, bytes);
    outputs.append(item);
  }
  $('zip').hidden = written === 0;
  $('zip').textContent = `Download all as zip (${result.program}-files.zip)`;
}

$('zip').addEventListener('click', () => {
  const result = state.run;
  if (!result) return;
  const entries = Object.fromEntries(result.files.map((file) => [file.name, file.bytes]));
  const zip = fflate.zipSync(entries, { level: 6, mtime: new Date() });
  const url = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = `${result.program}-files.zip`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
});

for (const program of ['orvencut', 'telpcut']) {
  $(`run-${program}`).addEventListener('click', () => run(program));
}
