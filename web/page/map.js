// --- The disks, as a map --------------------------------------------------------------

import { $ } from './base.js';
import { Cancelled, ask } from './bridge.js';
import { chained, diskName, listed, number, say, t, tn } from './words.js';
import { reading, readingsDiffer, setFiles, state } from './state.js';
import { loadImage } from './reads.js';

export function showDisk() {
  const { summary: shown } = reading();
  const images = shown && !state.reading ? shown.images : [];
  $('disk-body').hidden = images.length === 0;
  $('disk-empty').hidden = images.length > 0;
  $('disk-empty').textContent = state.reading
    ? t('reading')
    : state.entries.length
      ? t('disks.none')
      : t('disks.choose');
  const tabs = $('tabs');
  tabs.replaceChildren();
  // Many images make rows of tabs alike: a list to choose from instead.
  const many = images.length > MANY_IMAGES;
  tabs.hidden = many;
  $('image-choice').hidden = !many;
  const choice = $('image-select');
  choice.replaceChildren();
  if (many) {
    images.forEach((image, i) => choice.append(new Option(imageTitle(image), String(i), false, i === state.image)));
  }
  images.forEach((image, i) => {
    const tab = document.createElement('button');
    tab.setAttribute('role', 'tab');
    tab.id = `tab-${i}`;
    tab.setAttribute('aria-controls', 'panel');
    tab.setAttribute('aria-selected', String(i === state.image));
    tab.tabIndex = i === state.image ? 0 : -1;
    tab.textContent = imageTitle(image);
    tab.dataset.index = String(i);
    tab.addEventListener('click', () => selectImage(i));
    tabs.append(tab);
  });
  markTabs();
  if (images.length) showImage();
}

// "1 DRIVER": an image's index and disk name, as a tab or a choice shows it.
function imageTitle(image) {
  return `${image.index} ${!image.readable ? t('image.none') : diskName(image)}`;
}

// More images than this are chosen from a list, not tabs.
const MANY_IMAGES = 12;

$('image-select').addEventListener('change', () => selectImage(Number($('image-select').value)));

export async function selectImage(i, focus = false) {
  state.image = i;
  $('image-select').value = String(i);
  for (const [j, tab] of [...$('tabs').children].entries()) {
    tab.setAttribute('aria-selected', String(j === i));
    tab.tabIndex = j === i ? 0 : -1;
    if (focus && j === i) tab.focus();
  }
  const generation = state.generation;
  if (!reading().documents.has(i)) {
    $('map').replaceChildren();
    $('facts').replaceChildren();
    try {
      await loadImage(i);
    } catch (error) {
      if (!(error instanceof Cancelled)) say(t('error.image', i, error.message));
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

// Where image `index` of the set is a disk merged from dumps of one disk:
// what became of each of its sectors that was not read well in every dump,
// by "track C H R N", with the dump its copy came from.
function mergedSectors(index) {
  let rest = index;
  for (const entry of state.entries.filter((e) => e.checked && !e.refusal)) {
    if (rest < entry.images) {
      if (!entry.merge) return null;
      const { dumps, sectors } = entry.merge;
      return new Map(sectors.map((s) => [`${s.track} ${s.c} ${s.h} ${s.r} ${s.n}`, { kind: s.kind, from: dumps[s.from] }]));
    }
    rest -= entry.images;
  }
  return null;
}

// How a merged disk's sector came from its dump `from`, by the merge's kind.
function mergeWords(kind, from) {
  switch (kind) {
    case 'recovered':
      return t('map.merge.recovered', from);
    case 'conflict':
      return t('map.merge.conflict', from);
    case 'bad':
      return t('map.merge.bad', from);
    default:
      return t('map.merge.only', from);
  }
}

function cellState(sector) {
  const kinds = new Set((sector.marks || []).map((mark) => mark.kind));
  for (const kind of ['error', 'deleted', 'duplicate', 'other']) if (kinds.has(kind)) return kind;
  return 'plain';
}

function showImage() {
  const shown = reading();
  const summary = shown.summary.images[state.image];
  const document_ = shown.documents.get(state.image);
  if ($('tabs').hidden) {
    $('panel').removeAttribute('aria-labelledby');
    $('panel').setAttribute('aria-label', t('image', imageTitle(summary)));
  } else {
    $('panel').removeAttribute('aria-label');
    $('panel').setAttribute('aria-labelledby', `tab-${state.image}`);
  }
  const facts = $('facts');
  facts.replaceChildren();
  const map = $('map');
  map.replaceChildren();
  state.cells = [];
  state.selected = -1;
  showDetail();
  const image = document_ ? document_.images[0] : summary;
  const verdicts = image.verdicts || [];
  if (!image.readable) {
    fact(facts, t('fact.image'), t('fact.image.unreadable', image.index), true);
    return;
  }
  fact(facts, t('fact.name'), diskName(image));
  if (!image.whole) fact(facts, t('fact.not.whole'), image.condition, true);
  fact(facts, t('fact.media'), `0x${image.media.toString(16).toUpperCase().padStart(2, '0')} (${image.media_name})`);
  for (const verdict of verdicts.filter((v) => v.kind === 'format')) fact(facts, t('fact.format'), verdict.text);
  for (const verdict of verdicts.filter((v) => v.kind === 'media')) fact(facts, t('fact.media.byte'), verdict.text, true);
  fact(facts, t('fact.size'), t('fact.size.words', tn('count.bytes', image.disk_size), image.protection));
  if (image.tracks) fact(facts, t('fact.tracks'), image.shape);
  for (const verdict of verdicts.filter((v) => v.kind === 'past_end')) {
    fact(facts, t('fact.note'), t('fact.note.size', verdict.text), true);
  }
  if (!document_) return;
  // A disk never formatted has nothing to draw, nor colours to explain.
  const blank = (image.verdicts || []).every((verdict) => verdict.kind !== 'format');
  $('map-controls').hidden = blank;
  $('chrn').hidden = blank;
  if (blank) {
    const words = document.createElement('p');
    words.className = 'muted';
    words.textContent = t('sentence', image.shape);
    $('map').append(words);
    return;
  }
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
  const merged = mergedSectors(image.index);
  const twoHeads = image.tracks.some((track) => track.head === 1);
  const lastCylinder = Math.max(-1, ...image.tracks.map((track) => track.cylinder));
  map.classList.toggle('one-head', !twoHeads);
  map.setAttribute('role', 'grid');
  map.setAttribute('aria-label', t('map.image', image.index));
  const rows = document.createDocumentFragment();
  const heads = twoHeads ? [0, 1] : [0];
  const header = made('div', 'row', 'row');
  header.append(made('span', 'label', 'columnheader', 'C'));
  for (const head of heads) {
    const title = made('span', 'label', 'columnheader', t('map.head', head));
    title.style.textAlign = 'left';
    header.append(title);
  }
  rows.append(header);
  for (let cylinder = 0; cylinder <= lastCylinder; cylinder++) {
    const row = made('div', 'row', 'row');
    const label = made('span', 'label', 'rowheader', String(cylinder));
    label.title = t('map.cylinder', cylinder, listed(heads.map((head) => String(cylinder * 2 + head))));
    row.append(label);
    for (const head of heads) {
      row.append(trackElement(byTrack.get(cylinder * 2 + head), cylinder * 2 + head, reads, merged));
    }
    rows.append(row);
  }
  map.append(rows);
  fitLabels();
  if (state.cells.length) state.cells[0].element.tabIndex = 0;
}

// The cells of one track: its records in stored order, a run of empty
// records as one cell, a track never formatted as one; notes at its end.
function trackElement(track, index, reads, merged) {
  const element = document.createElement('div');
  element.className = 'track';
  // Where the heads of a cylinder stack (a narrow window), each says its own.
  element.dataset.head = `H${index % 2}`;
  if (!track) {
    const none = document.createElement('span');
    none.className = 'none';
    none.textContent = t('map.no.track');
    none.title = t('map.no.track.title', index);
    element.append(none);
    return element;
  }
  const verdicts = track.verdicts || [];
  const unformatted = verdicts.find((verdict) => verdict.kind === 'unformatted');
  const add = (cell) => {
    cell.element.setAttribute('role', 'gridcell');
    cell.element.tabIndex = -1;
    cell.element.dataset.cell = String(state.cells.length);
    cell.track = track;
    state.cells.push(cell);
    element.append(cell.element);
  };
  if (unformatted) {
    add(groupCell('unformatted', t('map.unformatted'), unformatted.text, 1, track));
  } else {
    // Runs of records that are no sector, as the listing groups them.
    const runs = new Map((track.empty_runs || []).map((run) => [run.first, run]));
    for (let i = 0; i < track.sectors.length; ) {
      const sector = track.sectors[i];
      const run = runs.get(i);
      if (run) {
        const cell = groupCell('empty', t('map.empty', run.count), run.text, run.count * 16, track);
        cell.position = i;
        cell.count = run.count;
        cell.run = run;
        add(cell);
        i += run.count;
        continue;
      }
      const cell = { element: document.createElement('span'), sector, position: i, reads: reads.get(sector.offset) };
      cell.element.className = `cell ${cellState(sector)}${cell.reads ? ' read' : ''}`;
      cell.element.style.flexGrow = String(16 + sector.size);
      cell.element.textContent = String(sector.r);
      cell.label = String(sector.r);
      const marks = sector.marks ? `: ${sector.marks.map((mark) => mark.text).join(', ')}` : '';
      // A sector of a merged disk says which dump it came from, and how.
      const source = merged?.get(`${track.track} ${sector.c} ${sector.h} ${sector.r} ${sector.n}`);
      if (source) cell.element.classList.add('merged');
      const from = source ? ` (${mergeWords(source.kind, source.from)})` : '';
      cell.name = `C${sector.c} H${sector.h} R${sector.r} N${sector.n}${marks}${from}`;
      nameCell(cell, !!cell.reads);
      add(cell);
      i++;
    }
  }
  const notes = verdicts.filter((verdict) => verdict.kind !== 'unformatted').map((verdict) => verdict.text);
  // A track never formatted has its one cell; its walk ran on into others.
  if (track.more && !unformatted) notes.push(t('map.stops', number(track.sectors.length)));
  if (notes.length) {
    const none = document.createElement('span');
    none.className = 'none';
    const words = chained('list.semicolon', notes);
    none.textContent = words;
    none.title = t('map.track', index, words);
    element.append(none);
  }
  return element;
}

// A sector's cell is named as it shows (its R first, as its text is), then
// by its ID and marks, and whether the program outlined reads it.
function nameCell(cell, read) {
  const name = `${cell.label}: ${cell.name}${read ? `, ${t('read.by', state.outline)}` : ''}`;
  cell.element.setAttribute('aria-label', name);
  cell.element.title = name;
}

function groupCell(kind, label, words, bytes, track) {
  const cell = { element: document.createElement('span'), words, group: kind };
  cell.element.className = `cell ${kind}`;
  cell.element.style.flexGrow = String(bytes);
  cell.element.textContent = label;
  cell.label = label;
  cell.element.setAttribute('aria-label', t('map.track', track.track, words));
  cell.element.title = t('map.track', track.track, words);
  return cell;
}

// A label shows where its cell is wide enough for it; the others keep it as
// their accessible name only.
function fitLabels() {
  const widths = state.cells.map((cell) => cell.element.getBoundingClientRect().width);
  state.cells.forEach((cell, i) => {
    cell.element.classList.toggle('hide-label', widths[i] < cell.label.length * 7.5 + 4);
  });
}
new ResizeObserver(() => {
  cancelAnimationFrame(state.fitting);
  state.fitting = requestAnimationFrame(fitLabels);
}).observe($('map'));

function select(index, focus = true) {
  if (index < 0 || index >= state.cells.length) return;
  if (state.selected >= 0 && state.cells[state.selected]) {
    state.cells[state.selected].element.removeAttribute('aria-selected');
    state.cells[state.selected].element.tabIndex = -1;
  }
  state.selected = index;
  const cell = state.cells[index];
  cell.element.setAttribute('aria-selected', 'true');
  cell.element.tabIndex = 0;
  if (focus) cell.element.focus({ preventScroll: true });
  showDetail();
  keepInView(cell);
}

// The selected cell in the window, above the sector panel that stays at
// its foot: the window scrolls so far as the panel covers it.
function keepInView(cell) {
  if (!cell.element.isConnected) return;
  cell.element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const box = cell.element.getBoundingClientRect();
  const panel = $('detail').getBoundingClientRect();
  const covered = box.bottom + 4 - panel.top;
  if (covered > 0 && panel.top < window.innerHeight) window.scrollBy(0, covered);
}

// What the selected sector is, in the listing's words, and what reads it.
export function showDetail() {
  const detail = $('detail');
  detail.replaceChildren();
  const cell = state.cells[state.selected];
  if (!cell) {
    const hint = document.createElement('p');
    hint.className = 'muted';
    hint.textContent = t('detail.hint');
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
  const where = [track.track, track.cylinder, track.head];
  if (cell.group === 'unformatted') {
    line(t('detail.track', track.track), 'h3');
    line(t('detail.unformatted', ...where, cell.words));
    return;
  }
  if (cell.group === 'empty') {
    line(cell.run.text, 'h3');
    line(t('detail.empty', ...where, number(cell.position + 1)));
    return;
  }
  const sector = cell.sector;
  line(`C${sector.c} H${sector.h} R${sector.r} N${sector.n}`, 'h3');
  line(t('detail.record', ...where, number(cell.position + 1), tn('count.bytes', sector.size), tn('count.records', sector.count)));
  // Where its data is in its own file, once the worker has said.
  const place = line('');
  place.className = 'place';
  if (sector.marks) {
    const list = line('', 'ul');
    for (const mark of sector.marks) {
      const item = document.createElement('li');
      item.textContent = mark.text;
      list.append(item);
    }
  } else {
    line(t('detail.plain'));
  }
  showBytes(detail, cell, place);
  // Each program's reads are records of the set as it reads it: where one
  // reads a raw image in a layout of its own, the map shows that one's.
  const programs = readingsDiffer()
    ? state.programs.filter(({ name }) => name === reading().program)
    : state.programs;
  for (const { name: program } of programs) {
    const reads = state.reads[program].get(sector.offset);
    if (!reads) continue;
    const kept = [...new Set(reads.filter((read) => read.written > 0).map((read) => read.file))];
    const only = [...new Set(reads.filter((read) => read.written === 0).map((read) => read.file))].filter(
      (file) => !kept.includes(file),
    );
    const parts = [];
    if (kept.length) parts.push(t('detail.reads.for', listed(kept)));
    if (only.length) parts.push(t('detail.reads.unkept', listed(only)));
    line(t('detail.reads', program, chained('detail.reads.and', parts)));
  }
}

// How a sector's bytes fit `pre`: sixteen to a row with their text beside
// them, sixteen with the text on a line under the hex, or eight so, as
// the width the panel gives holds them.
function dumpShape(pre) {
  const probe = document.createElement('span');
  probe.textContent = '0'.repeat(20);
  pre.append(probe);
  const columns = Math.floor(pre.clientWidth / (probe.getBoundingClientRect().width / 20));
  probe.remove();
  if (columns >= 89) return { perRow: 16, stacked: false };
  return { perRow: columns >= 53 ? 16 : 8, stacked: true };
}

// The sector's data, as the C++ lays it out: hex, ASCII and Shift_JIS, as
// many bytes to a row as the panel holds, asked of the worker when the
// sector is selected.
async function showBytes(detail, cell, place) {
  const block = document.createElement('details');
  block.className = 'bytes';
  block.open = state.bytesOpen;
  const summary = document.createElement('summary');
  summary.textContent = t('bytes', tn('count.bytes', cell.sector.size));
  const table = document.createElement('pre');
  table.setAttribute('aria-label', t('bytes.of', cell.sector.c, cell.sector.h, cell.sector.r));
  block.append(summary, table);
  block.addEventListener('toggle', () => {
    state.bytesOpen = block.open;
  });
  detail.append(block);
  const generation = state.generation;
  try {
    const { perRow, stacked } = dumpShape(table);
    const files = setFiles();
    const answer = await ask({ op: 'sector', files, offset: cell.sector.offset, perRow, program: reading().program });
    if (generation !== state.generation || state.cells[state.selected] !== cell) return;
    const file = files[answer.file]?.name;
    if (file) place.textContent = answer.at >= 0 ? t('detail.at', number(answer.at), file) : t('detail.at.none', file);
    const rows = answer.rows.map((row) =>
      stacked
        ? `${row.at}  ${row.hex}\n${' '.repeat(6)}${row.ascii.padEnd(perRow)}  ${row.sjis}`
        : `${row.at}  ${row.hex.padEnd(47)}  ${row.ascii.padEnd(16)}  ${row.sjis}`,
    );
    if (answer.shown < answer.size) rows.push(t('bytes.more', number(answer.shown), tn('count.bytes', answer.size)));
    table.textContent = rows.length ? rows.join('\n') : t('bytes.none');
    detail.dataset.bytes = String(answer.shown);
    keepInView(cell);
  } catch (error) {
    if (!(error instanceof Cancelled)) table.textContent = t('bytes.error', error.message);
  }
}

$('map').addEventListener('click', (event) => {
  const element = event.target.closest('[data-cell]');
  if (element) select(Number(element.dataset.cell));
});

// The arrow keys go from sector to sector: along a row, across to the other
// head, and up and down the cylinders.
$('map').addEventListener('keydown', (event) => {
  if (!state.cells.length) return;
  const here = state.selected >= 0 ? state.selected : 0;
  const cell = state.cells[here];
  const rowOf = (c) => c.element.closest('.row');
  let next = here;
  if (event.key === 'ArrowRight') next = here + 1;
  else if (event.key === 'ArrowLeft') next = here - 1;
  else if (event.key === 'Home') next = event.ctrlKey ? 0 : state.cells.indexOf(state.cells.find((c) => rowOf(c) === rowOf(cell)));
  else if (event.key === 'End') {
    next = event.ctrlKey ? state.cells.length - 1 : state.cells.length - 1 - [...state.cells].reverse().findIndex((c) => rowOf(c) === rowOf(cell));
  } else if (['ArrowDown', 'ArrowUp', 'PageDown', 'PageUp'].includes(event.key)) {
    // The cell of the same head nearest below or above, by where it lies: a
    // row away, or for a page key ten rows.
    const box = cell.element.getBoundingClientRect();
    const middle = box.left + box.width / 2;
    const track = cell.element.parentElement;
    const head = [...rowOf(cell).children].indexOf(track);
    const down = event.key === 'ArrowDown' || event.key === 'PageDown';
    let rows = event.key.startsWith('Page') ? 10 : 1;
    let row = rowOf(cell);
    let found = null;
    for (;;) {
      row = down ? row.nextElementSibling : row.previousElementSibling;
      if (!row) break;
      if (!row.children[head]?.querySelector('[data-cell]')) continue;
      found = row;
      if (--rows === 0) break;
    }
    row = found;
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
  select(Math.max(0, Math.min(state.cells.length - 1, next)));
});
$('map').addEventListener('focusin', (event) => {
  const element = event.target.closest('[data-cell]');
  if (element && Number(element.dataset.cell) !== state.selected) select(Number(element.dataset.cell), false);
});

$('outline').addEventListener('change', async () => {
  state.outline = $('outline').value;
  // Where a program reads a raw image in a layout of its own, the map is
  // drawn again as it reads it.
  if (readingsDiffer()) {
    showDisk();
    await selectImage(state.image);
  }
  showOutline();
});

// The tabs of the images that the program outlined reads.
function markTabs() {
  const read = new Set(state.plans && state.outline ? state.plans[state.outline].images : []);
  for (const tab of $('tabs').children) {
    const reads = read.has(Number(tab.dataset.index));
    tab.classList.toggle('reads', reads);
    if (reads) tab.title = t('read.by', state.outline);
    else tab.removeAttribute('title');
  }
  const { summary } = reading();
  const images = summary ? summary.images : [];
  for (const option of $('image-select').options) {
    const image = images[Number(option.value)];
    if (image) option.textContent = `${imageTitle(image)}${read.has(image.index) ? ` (${t('read.by', state.outline)})` : ''}`;
  }
}

export function showOutline() {
  const reads = state.reads[state.outline] || new Map();
  for (const cell of state.cells) {
    if (!cell.sector) continue;
    const read = reads.has(cell.sector.offset);
    cell.element.classList.toggle('read', read);
    nameCell(cell, read);
  }
  markTabs();
  $('read-legend').hidden = !state.outline;
  $('read-words').textContent = t('read.by', state.outline);
}
