// --- State ---------------------------------------------------------------------------

import { t } from './words.js';

export const state = {
  // Every file chosen, in the order they are joined: {file, id, checked,
  // images, whole, summary, layouts, refusal}: the summary in d88info's
  // first words, the layouts that a raw image's size fits where nothing in
  // it tells which ({text, words}).
  // Those with a refusal are left out of the set.
  entries: [],
  summary: null, // d88info's document for the set, image headers only
  documents: new Map(), // image -> d88info's document with that image whole
  // By program, where it reads a raw image in another layout than d88info:
  // {program, summary, documents} as it reads the set.
  readings: {},
  reads: {}, // by program: header offset -> [{file, written}]
  plans: null, // by program: {images, line}, what each reads of the set
  // The set's order is one the user chose or confirmed; false while it is
  // the order of the file names, as files are added.
  orderConfirmed: true,
  // The page's words shown, once the worker has given them: files chosen
  // before are read after.
  wordsShown: Promise.resolve(),
  order: null, // where the disks' own names number them in another order: {disk_order, words}
  layout: '', // the layout chosen for raw images that fit two; '' where the programs choose
  image: 0, // the image shown
  outline: '', // the program whose reads are outlined
  run: null, // the last run: {program, status, stdout, stderr, report, files}
  generation: 0, // bumped when the set changes, so that late answers are dropped
  reading: false, // an inspection is under way
  cancelled: false, // the user stopped the last one, and nothing changed since
  programs: [], // what the worker says of the programs: {name, brief, about, images, set}
  bridge: { worker: null, waiting: new Map(), nextId: 1 }, // requests in flight: id -> {resolve, reject, progress}
  nextFileId: 1, // how the worker knows a file again
  dragDepth: 0, // drag events over the page not yet left
  cells: [], // every cell of the map shown, in the order the arrow keys go through them
  selected: -1, // the cell selected
  fitting: 0, // the frame that fits the labels after a resize
  links: [], // object URLs of the files offered
  running: false, // a run is under way
  bytesOpen: false, // the bytes of a sector are shown open
};

// The files the set is made of, each with the unique name it is given to
// the programs under.
export function setFiles() {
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

export function setLabel(files) {
  return files.length === 1 ? files[0].name : t('set.joined', files.length);
}

// The set as the map shows it: as the program outlined reads it, where it
// reads a raw image in a layout of its own; else as d88info does.
export function reading() {
  return (
    (state.outline && state.readings[state.outline]) || {
      program: '',
      summary: state.summary,
      documents: state.documents,
    }
  );
}

// Whether a program reads the set in a layout of its own: the map then
// changes with the program outlined.
export function readingsDiffer() {
  return Object.keys(state.readings).length > 0;
}
