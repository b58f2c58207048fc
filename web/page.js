// The page: files in, a map of the disks, runs of the cutters, files out.
// All that touches a D88 file runs in the worker (its source is inlined in
// #worker-source), on the project's C++: what a D88 file is, the order disk
// files are joined in, what each program reads, every word about a sector.
// This script only shows what the worker says.
'use strict';

const $ = (id) => document.getElementById(id);

// The page fetches nothing; a request that its content policy refuses is a
// fault, said as one where the console shows it.
document.addEventListener('securitypolicyviolation', (event) =>
  console.error(`refused by the page's content policy: ${event.violatedDirective} ${event.blockedURI}`),
);

// --- The worker ---------------------------------------------------------------------

const workerUrl = URL.createObjectURL(
  new Blob([$('worker-source').textContent], { type: 'text/javascript' }),
);
const waiting = new Map(); // id -> {resolve, reject, progress}
let worker = null;
let nextId = 1;

class Cancelled extends Error {}

function startWorker() {
  worker = new Worker(workerUrl);
  worker.onmessage = ({ data }) => {
    const entry = waiting.get(data.id);
    if (!entry) return;
    if (data.progress) {
      if (entry.progress) entry.progress(data.progress);
      return;
    }
    waiting.delete(data.id);
    if (data.error) entry.reject(new Error(data.error));
    else entry.resolve(data.answer);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    for (const { reject } of waiting.values()) reject(new Error(event.message || 'the worker failed'));
    waiting.clear();
  };
}
startWorker();

function ask(request, progress) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject, progress });
    worker.postMessage({ id, ...request });
  });
}

// Stops whatever the worker is reading, for the user has chosen other files.
function restartWorker() {
  worker.terminate();
  for (const { reject } of waiting.values()) reject(new Cancelled('cancelled'));
  waiting.clear();
  startWorker();
}

// --- Words ---------------------------------------------------------------------------

function size(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MiB`;
}

const number = (value) => value.toLocaleString('en');

function plural(count, word) {
  return `${number(count)} ${word}${count === 1 ? '' : 's'}`;
}

// "a, b and c"
function listed(words) {
  return words.length < 2 ? words.join('') : `${words.slice(0, -1).join(', ')} and ${words[words.length - 1]}`;
}

// A disk name as the listing shows it; one of spaces or nothing has none.
function diskName(image) {
  return image.name.trim() === '' ? '(no name)' : image.name;
}

// A file name that wraps between its words, never inside its extension.
function fileNameElement(name) {
  const element = document.createElement('span');
  element.className = 'name';
  const dot = name.lastIndexOf('.');
  const stem = document.createElement('span');
  stem.className = 'stem';
  const base = dot > 0 ? name.slice(0, dot) : name;
  base.split(/(?<=[_\-\s])/).forEach((part, i) => {
    if (i > 0) stem.append(document.createElement('wbr'));
    stem.append(part);
  });
  element.append(stem);
  if (dot > 0) {
    const extension = document.createElement('span');
    extension.className = 'ext';
    extension.textContent = name.slice(dot);
    element.append(extension);
  }
  return element;
}

function say(text) {
  $('message').textContent = text;
}

function count(key) {
  document.body.dataset[key] = String(Number(document.body.dataset[key] || 0) + 1);
}

// --- State ---------------------------------------------------------------------------

const state = {
  // Every file chosen, in the order they are joined: {file, key, checked,
  // images, refusal}. Those with a refusal are left out of the set.
  entries: [],
  summary: null, // d88info's document for the set, image headers only
  documents: new Map(), // image -> d88info's document with that image whole
  reads: { orvencut: new Map(), telpcut: new Map() }, // header offset -> [{file, written}]
  plans: null, // {orvencut, telpcut}: {images, line}, what each reads of the set
  image: 0, // the image shown
  outline: '', // the program whose reads are outlined
  run: null, // the last run: {program, status, stdout, stderr, report, files}
  generation: 0, // bumped when the set changes, so that late answers are dropped
  reading: false, // an inspection is under way
};

// The files the set is made of, each with the unique name it is given to
// the programs under.
function setFiles() {
  const used = new Map();
  return state.entries
    .filter((entry) => entry.checked && !entry.refusal)
    .map((entry) => {
      let name = entry.file.name.replace(/[/\0]/g, '_') || 'disk.d88';
      const seen = used.get(name) || 0;
      used.set(name, seen + 1);
      if (seen > 0) name = name.replace(/(\.[^.]*)?$/, ` (${seen + 1})$1`);
      return { name, blob: entry.file, id: entry.id };
    });
}

function setLabel(files) {
  return files.length === 1 ? files[0].name : `${files.length} files joined`;
}

// --- Files in ------------------------------------------------------------------------

let nextFileId = 1; // how the worker knows a file again

async function addFiles(fileList) {
  state.started = performance.now();
  const known = new Set(state.entries.map((entry) => entry.key));
  let added = 0;
  for (const file of fileList) {
    const key = `${file.name}\0${file.size}`;
    if (known.has(key)) continue;
    known.add(key);
    state.entries.push({ file, key, id: nextFileId++, checked: false, images: 0, refusal: null });
    added++;
  }
  $('files').value = '';
  if (added === 0) return;
  // What is being read of the list before is of no more use.
  if (state.reading) restartWorker();
  // The programs' order: by name, digits by their value.
  try {
    const order = await ask({ op: 'order', names: state.entries.map((entry) => entry.file.name) });
    state.entries = order.map((i) => state.entries[i]);
  } catch (error) {
    if (!(error instanceof Cancelled)) say(`The files could not be ordered: ${error.message}`);
  }
  changed();
}

function remove(entry) {
  state.entries = state.entries.filter((other) => other !== entry);
  changed(entry);
}

function move(entry, step) {
  const i = state.entries.indexOf(entry);
  state.entries.splice(i, 1);
  state.entries.splice(i + step, 0, entry);
  changed(entry, step);
}

// The set changed: what was read of it is void, and it is read anew.
function changed(focusEntry, step) {
  if (state.reading) restartWorker();
  state.generation++;
  state.summary = null;
  state.documents.clear();
  state.reads = { orvencut: new Map(), telpcut: new Map() };
  state.plans = null;
  state.run = null;
  state.outline = '';
  $('outline').value = '';
  say('');
  showRun();
  inspect().then(() => {
    if (step) {
      // The same button of the file moved, or where it went as far as it
      // goes, its other one.
      const item = [...$('file-list').children].find((li) => li.entry === focusEntry);
      const same = item?.querySelector(step < 0 ? '.up' : '.down');
      (same && !same.disabled ? same : item?.querySelector(step < 0 ? '.down' : '.up'))?.focus();
    } else if (focusEntry !== undefined && !document.activeElement?.isConnected) {
      $('choose').focus();
    }
  });
}

async function inspect() {
  const generation = state.generation;
  state.reading = true;
  showFiles();
  showDisk();
  const progress = ({ read, total }) => {
    if (generation === state.generation && total > 8 * 1024 * 1024) {
      $('joined').textContent = `Reading… ${size(read)} of ${size(total)}`;
    }
  };
  try {
    for (const entry of state.entries.filter((e) => !e.checked)) {
      // The files of the set so far that could be the same disk.
      const others = setFiles().filter((file) => file.blob.size === entry.file.size);
      const answer = await ask(
        { op: 'check', file: { name: 'disk.d88', blob: entry.file, id: entry.id }, others },
        progress,
      );
      if (generation !== state.generation) return;
      Object.assign(entry, { checked: true, images: answer.image_count, refusal: answer.refusal });
      showFiles();
    }
    const files = setFiles();
    if (files.length > 0) {
      const answer = await ask({ op: 'inspect', files, label: setLabel(files), image: -1 }, progress);
      if (generation !== state.generation) return;
      state.summary = JSON.parse(answer.document);
      for (const program of ['orvencut', 'telpcut']) {
        const reads = new Map();
        for (const read of JSON.parse(answer.reads[program])) {
          if (!reads.has(read.offset)) reads.set(read.offset, []);
          reads.get(read.offset).push(read);
        }
        state.reads[program] = reads;
      }
      state.plans = answer.plans;
      state.image = 0;
      state.documents.set(0, JSON.parse(answer.first));
    }
  } catch (error) {
    if (error instanceof Cancelled || generation !== state.generation) return;
    say(`The files could not be read: ${error.message}`);
  } finally {
    if (generation === state.generation) state.reading = false;
  }
  showFiles();
  showDisk();
  // From files chosen to map shown, for the benchmark.
  if (state.started) document.body.dataset.mapMs = String(Math.round(performance.now() - state.started));
  count('inspections');
}

// Reads image `index` whole, unless it is read already.
async function loadImage(index, progress) {
  if (state.documents.has(index)) return;
  const files = setFiles();
  const answer = await ask({ op: 'inspect', files, label: setLabel(files), image: index }, progress);
  state.documents.set(index, JSON.parse(answer.document));
}

function showFiles() {
  const list = $('file-list');
  list.replaceChildren();
  const usable = state.entries.filter((entry) => entry.checked && !entry.refusal);
  state.entries.forEach((entry) => {
    const item = document.createElement('li');
    item.entry = entry;
    item.classList.toggle('refused', !!entry.refusal);
    const facts = document.createElement('span');
    facts.className = 'facts';
    facts.textContent = !entry.checked
      ? `${size(entry.file.size)}, reading…`
      : entry.refusal
        ? `Left out: it ${entry.refusal}.`
        : `${size(entry.file.size)}, ${plural(entry.images, 'disk image')}`;
    const buttons = document.createElement('span');
    buttons.className = 'buttons';
    const at = usable.indexOf(entry);
    if (usable.length > 1 && at >= 0) {
      buttons.append(
        control('↑', `Move ${entry.file.name} up`, 'up', at === 0, () => move(entry, -1)),
        control('↓', `Move ${entry.file.name} down`, 'down', at === usable.length - 1, () => move(entry, 1)),
      );
    }
    buttons.append(control('×', `Remove ${entry.file.name}`, 'remove', false, () => remove(entry)));
    item.append(fileNameElement(entry.file.name), buttons, facts);
    list.append(item);
  });
  $('clear').hidden = state.entries.length === 0;

  const summary = state.summary;
  const refused = state.entries.filter((entry) => entry.refusal).length;
  let joined = '';
  if (state.reading) {
    joined = 'Reading…';
  } else if (usable.length === 0) {
    joined = state.entries.length ? 'None of these files is a D88 file the programs can read.' : '';
  } else if (summary) {
    const images = plural(summary.image_count, 'disk image');
    joined =
      usable.length === 1
        ? `${usable[0].file.name} holds ${images}, numbered from 0.`
        : `The ${usable.length} files are read as one set, in the order shown, each its own disks: ${images}, numbered from 0.`;
    if (refused) joined += ` ${plural(refused, 'file')} left out.`;
    for (const verdict of summary.verdicts || []) joined += ` ${verdict.text[0].toUpperCase()}${verdict.text.slice(1)}.`;
  }
  $('joined').textContent = joined;
  for (const program of ['orvencut', 'telpcut']) {
    $(`run-${program}`).disabled = !summary || state.reading;
  }
  // What each program will read, so that a set in the wrong order shows
  // before the click.
  $('plan-line').textContent =
    state.plans && !state.reading ? `${state.plans.orvencut.line}; ${state.plans.telpcut.line}.` : '';
}

function control(text, label, className, disabled, action) {
  const button = document.createElement('button');
  button.textContent = text;
  button.className = className;
  button.setAttribute('aria-label', label);
  button.title = label;
  button.disabled = disabled;
  button.addEventListener('click', action);
  return button;
}

$('choose').addEventListener('click', () => $('files').click());
$('files').addEventListener('change', (event) => addFiles(event.target.files));
$('clear').addEventListener('click', () => {
  state.entries = [];
  changed();
  $('choose').focus();
});

// Files dropped anywhere on the page are added to the list.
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
  addFiles(event.dataTransfer.files);
});

// --- The disks, as a map --------------------------------------------------------------

function showDisk() {
  const images = state.summary && !state.reading ? state.summary.images : [];
  $('disk-body').hidden = images.length === 0;
  $('disk-empty').hidden = images.length > 0;
  $('disk-empty').textContent = state.reading
    ? 'Reading…'
    : state.entries.length
      ? 'There is no disk image to show.'
      : 'Choose a D88 file to see its disk images, track by track.';
  const tabs = $('tabs');
  tabs.replaceChildren();
  images.forEach((image, i) => {
    const tab = document.createElement('button');
    tab.setAttribute('role', 'tab');
    tab.id = `tab-${i}`;
    tab.setAttribute('aria-controls', 'panel');
    tab.setAttribute('aria-selected', String(i === state.image));
    tab.tabIndex = i === state.image ? 0 : -1;
    const junk = (image.verdicts || []).some((verdict) => verdict.kind === 'not_d88_header');
    tab.textContent = `${image.index} ${!image.readable || junk ? '(no image)' : diskName(image)}`;
    tab.dataset.index = String(i);
    tab.addEventListener('click', () => selectImage(i));
    tabs.append(tab);
  });
  markTabs();
  if (images.length) showImage();
}

async function selectImage(i, focus = false) {
  state.image = i;
  for (const [j, tab] of [...$('tabs').children].entries()) {
    tab.setAttribute('aria-selected', String(j === i));
    tab.tabIndex = j === i ? 0 : -1;
    if (focus && j === i) tab.focus();
  }
  const generation = state.generation;
  if (!state.documents.has(i)) {
    $('map').replaceChildren();
    $('facts').replaceChildren();
    try {
      await loadImage(i);
    } catch (error) {
      if (!(error instanceof Cancelled)) say(`Image ${i} could not be read: ${error.message}`);
      return;
    }
  }
  if (generation === state.generation && state.image === i) showImage();
}

$('tabs').addEventListener('keydown', (event) => {
  const total = $('tabs').children.length;
  const steps = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
  if (event.key in steps) selectImage((state.image + steps[event.key] + total) % total, true);
  else if (event.key === 'Home') selectImage(0, true);
  else if (event.key === 'End') selectImage(total - 1, true);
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

function cellState(sector) {
  const kinds = new Set((sector.marks || []).map((mark) => mark.kind));
  for (const kind of ['error', 'deleted', 'duplicate', 'other']) if (kinds.has(kind)) return kind;
  return 'plain';
}

const isEmptyRecord = (sector) =>
  !sector.c && !sector.h && !sector.r && !sector.n && !sector.count && !sector.density &&
  !sector.deleted && !sector.status && !sector.size;

// Every cell of the map shown, in the order the arrow keys go through them.
let cells = [];
let selected = -1;

function showImage() {
  const summary = state.summary.images[state.image];
  const document_ = state.documents.get(state.image);
  $('panel').setAttribute('aria-labelledby', `tab-${state.image}`);
  const facts = $('facts');
  facts.replaceChildren();
  const map = $('map');
  map.replaceChildren();
  cells = [];
  selected = -1;
  showDetail();
  const image = document_ ? document_.images[0] : summary;
  const verdicts = image.verdicts || [];
  const junk = verdicts.find((verdict) => verdict.kind === 'not_d88_header');
  if (!image.readable || junk) {
    fact(facts, 'Image', junk ? junk.text : `${image.index}: its header cannot be read`, true);
    return;
  }
  fact(facts, 'Name', diskName(image));
  fact(facts, 'Media', `0x${image.media.toString(16).toUpperCase().padStart(2, '0')} (${image.media_name})`);
  for (const verdict of verdicts.filter((v) => v.kind === 'format')) fact(facts, 'Tracks hold', verdict.text);
  for (const verdict of verdicts.filter((v) => v.kind === 'media')) fact(facts, 'Media byte', verdict.text, true);
  fact(facts, 'Size', `${number(image.disk_size)} bytes, ${image.protection}`);
  if (image.tracks) fact(facts, 'Tracks', `${image.tracks.length} of 164 present`);
  for (const verdict of verdicts.filter((v) => v.kind === 'past_end')) fact(facts, 'Note', `disk size ${verdict.text}`, true);
  if (!document_) return;
  drawMap(image);
}

// An element of the map: a tag with a class, an ARIA role and a text.
function made(tag, className, role, text) {
  const element = document.createElement(tag);
  element.className = className;
  element.setAttribute('role', role);
  if (text !== undefined) element.textContent = text;
  return element;
}

function drawMap(image) {
  const map = $('map');
  const reads = state.reads[state.outline] || new Map();
  const byTrack = new Map(image.tracks.map((track) => [track.track, track]));
  const twoHeads = image.tracks.some((track) => track.track % 2 === 1);
  const lastCylinder = Math.max(-1, ...image.tracks.map((track) => track.track >> 1));
  map.classList.toggle('one-head', !twoHeads);
  map.setAttribute('role', 'grid');
  map.setAttribute('aria-label', `Sectors of image ${image.index}, a row for each cylinder`);
  const rows = document.createDocumentFragment();
  const heads = twoHeads ? [0, 1] : [0];
  const header = made('div', 'row', 'row');
  header.append(made('span', 'label', 'columnheader', 'C'));
  for (const head of heads) {
    const title = made('span', 'label', 'columnheader', `head ${head} (H${head})`);
    title.style.textAlign = 'left';
    header.append(title);
  }
  rows.append(header);
  for (let cylinder = 0; cylinder <= lastCylinder; cylinder++) {
    const row = made('div', 'row', 'row');
    const label = made('span', 'label', 'rowheader', String(cylinder));
    label.title = `cylinder ${cylinder}: tracks ${heads.map((head) => cylinder * 2 + head).join(' and ')}`;
    row.append(label);
    for (const head of heads) row.append(trackElement(byTrack.get(cylinder * 2 + head), cylinder * 2 + head, reads));
    rows.append(row);
  }
  map.append(rows);
  fitLabels();
  if (cells.length) cells[0].element.tabIndex = 0;
}

// The cells of one track: its records in stored order, a run of empty
// records as one cell, a track never formatted as one; notes at its end.
function trackElement(track, index, reads) {
  const element = document.createElement('div');
  element.className = 'track';
  if (!track) {
    const none = document.createElement('span');
    none.className = 'none';
    none.textContent = 'no track';
    none.title = `track ${index} is not in the image`;
    element.append(none);
    return element;
  }
  const verdicts = track.verdicts || [];
  const unformatted = verdicts.some((verdict) => verdict.kind === 'unformatted');
  const add = (cell) => {
    cell.element.setAttribute('role', 'gridcell');
    cell.element.tabIndex = -1;
    cell.element.dataset.cell = String(cells.length);
    cell.track = track;
    cells.push(cell);
    element.append(cell.element);
  };
  if (unformatted) {
    add(groupCell('unformatted', 'unformatted', `track ${index}: unformatted (no sector)`, 1, track));
  } else {
    for (let i = 0; i < track.sectors.length; ) {
      const sector = track.sectors[i];
      if (isEmptyRecord(sector)) {
        let end = i;
        while (end < track.sectors.length && isEmptyRecord(track.sectors[end])) end++;
        const run = end - i;
        const words = `${plural(run, 'empty record')} (all 16 header bytes zero)`;
        const cell = groupCell('empty', `${run} empty`, words, run * 16, track);
        cell.position = i;
        cell.count = run;
        add(cell);
        i = end;
        continue;
      }
      const cell = { element: document.createElement('span'), sector, position: i, reads: reads.get(sector.offset) };
      cell.element.className = `cell ${cellState(sector)}${cell.reads ? ' read' : ''}`;
      cell.element.style.flexGrow = String(16 + sector.size);
      cell.element.textContent = String(sector.r);
      cell.label = String(sector.r);
      const marks = sector.marks ? `: ${sector.marks.map((mark) => mark.text).join(', ')}` : '';
      cell.element.setAttribute('aria-label', `C${sector.c} H${sector.h} R${sector.r} N${sector.n}${marks}`);
      add(cell);
      i++;
    }
  }
  const notes = verdicts.filter((verdict) => verdict.kind !== 'unformatted').map((verdict) => verdict.text);
  // A track never formatted has its one cell; its walk ran on into others.
  if (track.more && !unformatted) notes.push(`the listing stops after ${number(track.sectors.length)} records`);
  if (notes.length) {
    const none = document.createElement('span');
    none.className = 'none';
    none.textContent = notes.join('; ');
    none.title = `track ${index}: ${notes.join('; ')}`;
    element.append(none);
  }
  return element;
}

function groupCell(kind, label, words, bytes, track) {
  const cell = { element: document.createElement('span'), words, group: kind };
  cell.element.className = `cell ${kind}`;
  cell.element.style.flexGrow = String(bytes);
  cell.element.textContent = label;
  cell.label = label;
  cell.element.setAttribute('aria-label', `track ${track.track}: ${words}`);
  return cell;
}

// A label shows where its cell is wide enough for it; the others keep it as
// their accessible name only.
function fitLabels() {
  const widths = cells.map((cell) => cell.element.getBoundingClientRect().width);
  cells.forEach((cell, i) => {
    cell.element.classList.toggle('hide-label', widths[i] < cell.label.length * 7.5 + 4);
  });
}
let fitting = 0;
new ResizeObserver(() => {
  cancelAnimationFrame(fitting);
  fitting = requestAnimationFrame(fitLabels);
}).observe($('map'));

function select(index, focus = true) {
  if (index < 0 || index >= cells.length) return;
  if (selected >= 0 && cells[selected]) {
    cells[selected].element.removeAttribute('aria-selected');
    cells[selected].element.tabIndex = -1;
  }
  selected = index;
  const cell = cells[index];
  cell.element.setAttribute('aria-selected', 'true');
  cell.element.tabIndex = 0;
  if (focus) cell.element.focus({ preventScroll: true });
  cell.element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  showDetail();
}

// What the selected sector is, in the listing's words, and what reads it.
function showDetail() {
  const detail = $('detail');
  detail.replaceChildren();
  const cell = cells[selected];
  if (!cell) {
    const hint = document.createElement('p');
    hint.className = 'muted';
    hint.textContent = 'Click a sector, or move to one with the arrow keys, to see what it holds.';
    detail.append(hint);
    return;
  }
  const line = (text, tag = 'p') => {
    const element = document.createElement(tag);
    element.textContent = text;
    detail.append(element);
    return element;
  };
  const track = cell.track;
  const where = `track ${track.track} (cylinder ${track.track >> 1}, head ${track.track & 1})`;
  if (cell.group === 'unformatted') {
    line(`Track ${track.track}`, 'h3');
    line(`${where[0].toUpperCase()}${where.slice(1)} was never formatted: it holds no sector.`);
    return;
  }
  if (cell.group === 'empty') {
    line(`${plural(cell.count, 'empty record')}`, 'h3');
    line(`On ${where}, from record ${number(cell.position + 1)} as stored: all 16 header bytes zero, no sector; the unformatted space that some dumps keep.`);
    return;
  }
  const sector = cell.sector;
  line(`C${sector.c} H${sector.h} R${sector.r} N${sector.n}`, 'h3');
  line(`Record ${number(cell.position + 1)} of ${where}, as stored; its header at byte ${number(sector.offset)} of ${
    setFiles().length > 1 ? 'the files joined' : 'the file'
  }; ${plural(sector.size, 'byte')} of data, and ${plural(sector.count, 'record')} on the track, as it says.`);
  if (sector.marks) {
    const list = line('', 'ul');
    for (const mark of sector.marks) {
      const item = document.createElement('li');
      item.textContent = mark.text;
      list.append(item);
    }
  } else {
    line('Plain: read cleanly when dumped, no mark.');
  }
  for (const program of ['orvencut', 'telpcut']) {
    const reads = state.reads[program].get(sector.offset);
    if (!reads) continue;
    const kept = [...new Set(reads.filter((read) => read.written > 0).map((read) => read.file))];
    const only = [...new Set(reads.filter((read) => read.written === 0).map((read) => read.file))].filter(
      (file) => !kept.includes(file),
    );
    const parts = [];
    if (kept.length) parts.push(`for ${listed(kept)}`);
    if (only.length) parts.push(`for ${listed(only)}, none of its bytes kept`);
    line(`${program} reads it ${parts.join('; and ')}.`);
  }
}

$('map').addEventListener('click', (event) => {
  const element = event.target.closest('[data-cell]');
  if (element) select(Number(element.dataset.cell));
});

// The arrow keys go from sector to sector: along a row, across to the other
// head, and up and down the cylinders.
$('map').addEventListener('keydown', (event) => {
  if (!cells.length) return;
  const here = selected >= 0 ? selected : 0;
  const cell = cells[here];
  const rowOf = (c) => c.element.closest('.row');
  let next = here;
  if (event.key === 'ArrowRight') next = here + 1;
  else if (event.key === 'ArrowLeft') next = here - 1;
  else if (event.key === 'Home') next = event.ctrlKey ? 0 : cells.indexOf(cells.find((c) => rowOf(c) === rowOf(cell)));
  else if (event.key === 'End') {
    next = event.ctrlKey ? cells.length - 1 : cells.length - 1 - [...cells].reverse().findIndex((c) => rowOf(c) === rowOf(cell));
  } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    // The cell of the same head nearest below or above, by where it lies.
    const box = cell.element.getBoundingClientRect();
    const middle = box.left + box.width / 2;
    const track = cell.element.parentElement;
    const head = [...rowOf(cell).children].indexOf(track);
    let row = rowOf(cell);
    do {
      row = event.key === 'ArrowDown' ? row.nextElementSibling : row.previousElementSibling;
    } while (row && !row.children[head]?.querySelector('[data-cell]'));
    if (!row) return;
    let best = null;
    for (const element of row.children[head].querySelectorAll('[data-cell]')) {
      const other = element.getBoundingClientRect();
      const distance = Math.abs(other.left + other.width / 2 - middle);
      if (!best || distance < best.distance) best = { element, distance };
    }
    next = Number(best.element.dataset.cell);
  } else if (event.key === 'Enter' || event.key === ' ') {
    next = here;
  } else {
    return;
  }
  event.preventDefault();
  select(Math.max(0, Math.min(cells.length - 1, next)));
});
$('map').addEventListener('focusin', (event) => {
  const element = event.target.closest('[data-cell]');
  if (element && Number(element.dataset.cell) !== selected) select(Number(element.dataset.cell), false);
});

$('outline').addEventListener('change', () => {
  state.outline = $('outline').value;
  showOutline();
});

// The tabs of the images that the program outlined reads.
function markTabs() {
  const read = new Set(state.plans && state.outline ? state.plans[state.outline].images : []);
  for (const tab of $('tabs').children) {
    const reads = read.has(Number(tab.dataset.index));
    tab.classList.toggle('reads', reads);
    if (reads) tab.title = `read by ${state.outline}`;
    else tab.removeAttribute('title');
  }
}

function showOutline() {
  const reads = state.reads[state.outline] || new Map();
  for (const cell of cells) {
    if (cell.sector) cell.element.classList.toggle('read', reads.has(cell.sector.offset));
  }
  markTabs();
  $('read-legend').hidden = !state.outline;
  $('read-words').textContent = `read by ${state.outline}`;
}

// --- Cutting --------------------------------------------------------------------------

let links = [];
let running = false;

async function run(program) {
  if (running || !state.summary) return;
  const generation = state.generation;
  running = true;
  for (const button of document.querySelectorAll('.runs button')) button.setAttribute('aria-disabled', 'true');
  say('');
  try {
    const started = performance.now();
    const answer = await ask({ op: 'cut', program, files: setFiles() });
    if (generation !== state.generation) return;
    state.run = { program, ...answer };
    document.body.dataset.cutMs = String(Math.round(performance.now() - started));
  } catch (error) {
    if (error instanceof Cancelled) return;
    state.run = null;
    say(`${program} could not run: ${error.message}`);
  } finally {
    running = false;
    for (const button of document.querySelectorAll('.runs button')) button.removeAttribute('aria-disabled');
  }
  showRun();
  if (state.run) await showWhatWasRead(program);
  count('runs');
}

// After a run, the map outlines what the program read and turns to the
// first image it read.
async function showWhatWasRead(program) {
  state.outline = program;
  $('outline').value = program;
  const offsets = [...state.reads[program].keys()];
  const images = state.summary.images;
  let target = state.image;
  if (offsets.length) {
    const first = Math.min(...offsets);
    const holding = images.findLast((image) => image.offset <= first);
    if (holding) target = holding.index;
  }
  if (target !== state.image) await selectImage(target);
  showOutline();
}

// "MDAT1 to MDAT10", "DRIVER.BIN and MDAT1"
function fileNames(files) {
  return listed(files.map((file) => file.name));
}

// "DRIVER.BIN ← image 1 "PROGRAM" (disk3.d88)": where a file's bytes come from.
function sourceOf(file) {
  return file.image < 0 ? '' : `image ${file.image} ${file.disk_name} (${file.source})`;
}

function showRun() {
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  const result = state.run;
  $('result').hidden = !result;
  if (!result) return;
  const { program, report, status } = result;
  $('result').dataset.status = String(status); // the exit status, as the program ended
  $('result-title').textContent = `What ${program} did`;
  const words = $('status');
  words.replaceChildren();
  const sentence = (text, className) => {
    const element = document.createElement('p');
    if (className) element.className = className;
    element.textContent = text;
    words.append(element);
  };
  const written = report.files.filter((file) => file.written);
  const partial = written.filter((file) => file.not_read > 0);
  const notWritten = report.files.filter((file) => !file.written);
  const missing = report.missing_images;
  const setAdvice = 'Choose every disk file of the set; they are read in the order shown.';
  if (report.refusal) {
    sentence(`${program} wrote nothing: ${report.refusal}.`, 'bad');
  } else if (status === 0) {
    sentence(`${program} wrote ${plural(written.length, 'file')}. Every file holds what the disk holds.`, 'ok');
  } else {
    const parts = [`${program} wrote ${plural(written.length, 'file')}`];
    if (partial.length) {
      parts.push(`${partial.length} of them ${partial.length === 1 ? 'holds' : 'hold'} bytes not read from the disk, marked below`);
    }
    if (notWritten.length) parts.push(`${plural(notWritten.length, 'file')} not written, listed apart`);
    sentence(`${parts.join('; ')}.`, 'bad');
  }
  if (missing.length) {
    sentence(
      `The set has no image ${listed(missing.map(String))}, which ${program} reads (images are counted from 0, ` +
        `and the set holds ${plural(state.summary.image_count, 'image')}). ${setAdvice}`,
    );
  } else if (partial.length) {
    sentence('Sectors they need are missing from the disk image, or it ends before them.');
  }
  const flagged = written.filter((file) => file.dump_errors > 0);
  if (flagged.length) {
    sentence(
      `${fileNames(flagged)} ${flagged.length === 1 ? 'holds' : 'hold'} sectors that the dump marks as read with an error: the disk may have held other bytes there.`,
    );
  }
  $('stdout').textContent = result.stdout;
  $('stderr').textContent = result.stderr;
  const outputs = $('outputs');
  outputs.replaceChildren();
  const facts = new Map(report.files.map((file) => [file.name, file]));
  for (const file of result.files) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    const url = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
    links.push(url);
    link.href = url;
    link.download = file.name;
    link.textContent = file.name;
    const bytes = document.createElement('span');
    bytes.className = 'size';
    bytes.textContent = ` ${number(file.bytes.length)} bytes`;
    item.append(link, bytes);
    const fact_ = facts.get(file.name);
    if (fact_ && sourceOf(fact_)) {
      const source = document.createElement('span');
      source.className = 'source';
      source.textContent = ` ← ${sourceOf(fact_)}`;
      item.append(source);
    }
    if (fact_ && fact_.not_read > 0) {
      const mark = document.createElement('span');
      mark.className = 'partial';
      mark.textContent = ` · ${number(fact_.not_read)} of ${number(fact_.length)} bytes not read`;
      item.append(mark);
    }
    outputs.append(item);
  }
  // Files not written, apart, each with its reason; none is in the zip.
  const apart = $('not-written');
  apart.replaceChildren();
  for (const file of report.refusal ? [] : notWritten) {
    const item = document.createElement('li');
    item.textContent = `${file.name}: ${file.reason}`;
    apart.append(item);
  }
  $('not-written-block').hidden = apart.children.length === 0;
  $('zip').hidden = result.files.length === 0;
  $('zip').textContent = `Download all as zip (${program}-files.zip)`;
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
