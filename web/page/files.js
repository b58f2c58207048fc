// --- Files in ------------------------------------------------------------------------

import { $ } from './base.js';
import { Cancelled, ask, restartWorker } from './bridge.js';
import { count, fileNameElement, needsWords, say, size, t, tn } from './words.js';
import { setFiles, setLabel, state } from './state.js';
import { showDisk, showOutline } from './map.js';
import { redraw } from './views.js';

// A file as the list holds it, not yet read.
function newEntry(file, id = state.nextFileId++) {
  return { file, id, checked: false, images: 0, whole: true, summary: '', layouts: [], refusal: null };
}

// True where `file` is the file of `entry` again: saved at the same time,
// and holding the same bytes, as the C++ compares them. A file saved again
// is another, and so is one that can no longer be read (changed on disk
// since it was chosen).
async function sameFile(entry, file, id) {
  if (entry.file.size !== file.size || entry.file.lastModified !== file.lastModified) return false;
  try {
    return await ask({
      op: 'same',
      files: [
        { name: 'a', blob: entry.file, id: entry.id },
        { name: 'b', blob: file, id },
      ],
    });
  } catch (error) {
    if (error instanceof Cancelled) throw error;
    return false;
  }
}

async function addFiles(fileList) {
  state.started = performance.now();
  await state.wordsShown;
  const files = [...fileList];
  $('files').value = '';
  // A file is the one chosen before only where it is the same file: the
  // same name saved again or with other bytes (a dump made again, another
  // disk of the same name) replaces it, and is said to; the same bytes
  // under another name are read, and said to be the same disk.
  const notes = [];
  let added = 0;
  for (const file of files) {
    const at = state.entries.findIndex((entry) => entry.file.name === file.name);
    if (at < 0) {
      state.entries.push(newEntry(file));
      added++;
      continue;
    }
    let same = false;
    const id = state.nextFileId++;
    try {
      same = await sameFile(state.entries[at], file, id);
    } catch {
      return; // other files were chosen meanwhile
    }
    if (same) {
      notes.push(t('files.again', file.name));
      continue;
    }
    notes.push(t('files.replaced', file.name));
    state.entries[at] = newEntry(file, id);
    added++;
  }
  if (added === 0) {
    say(notes.join(' '), 'info');
    return;
  }
  // What is being read of the list before is of no more use.
  if (state.reading) restartWorker();
  // The programs' order: by name, digits by their value. It is the disks'
  // only where the names say it, so the user confirms it before a run.
  try {
    const order = await ask({ op: 'order', names: state.entries.map((entry) => entry.file.name) });
    state.entries = order.map((i) => state.entries[i]);
    state.orderConfirmed = false;
  } catch (error) {
    if (!(error instanceof Cancelled)) say(t('error.order', error.message));
  }
  changed();
  if (notes.length) say(notes.join(' '), 'info');
}

// Two dumps of one disk made one, as tod88 --merge makes it: the merged
// disk takes the first dump's place in the set, and can be saved.
async function mergeDumps(first, second) {
  let answer;
  try {
    answer = await ask({
      op: 'merge',
      files: [first, second].map((entry) => ({ name: entry.file.name, blob: entry.file, id: entry.id })),
    });
  } catch (error) {
    if (!(error instanceof Cancelled)) say(t('error.read', error.message));
    return;
  }
  if (!answer.written) {
    say(answer.refusal, 'bad');
    return;
  }
  const stem = first.file.name.replace(/\.[^.]*$/, '');
  const merged = new File([answer.bytes], `${stem}-merged.d88`, { type: 'application/octet-stream' });
  if (!state.entries.includes(first)) return; // the files changed meanwhile
  state.entries = state.entries.filter((entry) => entry !== second);
  state.entries[state.entries.indexOf(first)] = Object.assign(newEntry(merged), {
    merge: { dumps: [first.file.name, second.file.name], sectors: answer.sectors },
  });
  const link = $('merged-save');
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(merged);
  link.download = merged.name;
  link.textContent = t('merged.save', merged.name);
  $('merged-words').textContent = t('sentence', answer.summary);
  $('merged').hidden = false;
  changed();
}

function remove(entry) {
  state.entries = state.entries.filter((other) => other !== entry);
  changed(entry);
}

// Moves a file of the set past the next usable one before or after it:
// the order is the user's from then on.
function move(entry, step) {
  const usable = state.entries.filter((other) => other.checked && !other.refusal);
  const neighbour = usable[usable.indexOf(entry) + step];
  if (!neighbour) return;
  state.entries.splice(state.entries.indexOf(entry), 1);
  state.entries.splice(state.entries.indexOf(neighbour) + (step > 0 ? 1 : 0), 0, entry);
  state.orderConfirmed = true;
  changed(entry, step);
}

// The files of the set in the order of their disks' names, as the C++
// found it.
function useDiskOrder() {
  const usable = state.entries.filter((entry) => entry.checked && !entry.refusal);
  const others = state.entries.filter((entry) => !usable.includes(entry));
  state.entries = [...state.order.disk_order.map((i) => usable[i]), ...others];
  state.orderConfirmed = true;
  changed();
  $('order-check').hidden = true;
}

// Stops the reading under way: the files not yet read leave the list, and
// a set whose reading stopped is left unread until it changes.
function cancelReading() {
  if (!state.reading) return;
  restartWorker();
  state.generation++;
  state.reading = false;
  state.cancelled = true;
  state.entries = state.entries.filter((entry) => entry.checked);
  showFiles();
  showDisk();
  $('choose').focus();
}

// The set changed: what was read of it is void, and it is read anew.
function changed(focusEntry, step) {
  if (state.reading) restartWorker();
  state.cancelled = false;
  // A layout chosen for files no longer there is no choice any more.
  if (state.layout && !state.entries.some((entry) => entry.layouts.some(({ text }) => text === state.layout))) {
    state.layout = '';
  }
  state.generation++;
  state.summary = null;
  state.documents.clear();
  state.reads = Object.fromEntries(state.programs.map(({ name }) => [name, new Map()]));
  state.plans = null;
  state.readings = {};
  state.order = null;
  state.run = null;
  state.outline = '';
  $('outline').value = '';
  showOutline();
  say('');
  redraw('run');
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
  // One count for all the reading, of the files' own bytes, each file once:
  // how far into each the reading has come, whether to check it or to read
  // the set; what is said never goes back.
  const reading = state.entries.filter((e) => !e.checked || !e.refusal);
  const work = reading.reduce((sum, e) => sum + e.file.size, 0);
  // A long read says how far it has come, and can be stopped.
  const longRead = work > 8 * 1024 * 1024;
  $('cancel').hidden = !longRead;
  const reached = new Map();
  const progress = ({ reached: furthest }) => {
    if (generation !== state.generation || !longRead) return;
    for (const [id, bytes] of Object.entries(furthest)) {
      reached.set(Number(id), Math.max(reached.get(Number(id)) || 0, bytes));
    }
    const read = reading.reduce((sum, e) => sum + Math.min(reached.get(e.id) || 0, e.file.size), 0);
    $('joined').textContent = t('reading.progress', size(read), size(work));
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
      Object.assign(entry, {
        checked: true,
        images: answer.image_count,
        whole: answer.whole !== false,
        summary: answer.summary || '',
        refusal: answer.refusal,
        // Another dump of the disk of a file of the set: the two may be made one.
        mergesWith: answer.merges >= 0 ? others[answer.merges].id : null,
      });
      // Read in a layout chosen, a file fits that one alone: the choice
      // stays offered as it was first found.
      if (!state.layout || (answer.layouts || []).length) entry.layouts = answer.layouts || [];
      showFiles();
    }
    const files = setFiles();
    if (files.length > 0) {
      const answer = await ask({ op: 'inspect', files, label: setLabel(files), image: -1 }, progress);
      if (generation !== state.generation) return;
      state.summary = answer.document;
      for (const { name: program } of state.programs) {
        const reads = new Map();
        for (const read of answer.reads[program]) {
          if (!reads.has(read.offset)) reads.set(read.offset, []);
          reads.get(read.offset).push(read);
        }
        state.reads[program] = reads;
      }
      state.plans = answer.plans;
      // Where a program reads a raw image in a layout of its own, the set
      // as it reads it: the map shows that one while its reads are outlined.
      state.readings = Object.fromEntries(
        Object.entries(answer.readings || {}).map(([program, { document: summary, first }]) => [
          program,
          { program, summary, documents: new Map([[0, first]]) },
        ]),
      );
      state.order = answer.order;
      state.image = 0;
      state.documents.set(0, answer.first);
    }
  } catch (error) {
    if (error instanceof Cancelled || generation !== state.generation) return;
    say(t('error.read', error.message));
  } finally {
    if (generation === state.generation) state.reading = false;
  }
  showFiles();
  showDisk();
  // From files chosen to map shown, for the benchmark.
  if (state.started) document.body.dataset.mapMs = String(Math.round(performance.now() - state.started));
  count('inspections');
}


export function showFiles() {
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
      ? t('file.reading', size(entry.file.size))
      : entry.refusal
        ? t('file.left.out', entry.refusal)
        : t('file.facts', size(entry.file.size), entry.summary);
    item.classList.toggle('damaged', entry.checked && !entry.refusal && !entry.whole);
    const buttons = document.createElement('span');
    buttons.className = 'buttons';
    const at = usable.indexOf(entry);
    if (usable.length > 1 && at >= 0) {
      buttons.append(
        control('↑', t('file.up', entry.file.name), 'up', at === 0, () => move(entry, -1)),
        control('↓', t('file.down', entry.file.name), 'down', at === usable.length - 1, () => move(entry, 1)),
      );
    }
    const partner = entry.refusal && state.entries.find((other) => other.id === entry.mergesWith);
    if (partner) {
      buttons.append(
        control(t('file.merge'), t('file.merge.label', partner.file.name, entry.file.name), 'merge', state.reading,
          () => mergeDumps(partner, entry)),
      );
    }
    buttons.append(control('×', t('file.remove', entry.file.name), 'remove', false, () => remove(entry)));
    item.append(fileNameElement(entry.file.name), buttons, facts);
    list.append(item);
  });
  $('clear').hidden = state.entries.length === 0;

  const summary = state.summary;
  const refused = state.entries.filter((entry) => entry.refusal).length;
  let joined = '';
  if (!state.reading) $('cancel').hidden = true;
  if (state.reading) {
    joined = t('reading');
  } else if (state.cancelled && !summary) {
    joined = t('reading.cancelled');
  } else if (usable.length === 0) {
    joined = state.entries.length ? t('set.none') : '';
  } else if (summary) {
    const images = tn('count.disk.images', summary.image_count);
    joined =
      usable.length === 1 ? t('set.single', usable[0].file.name, images) : t('set.many', usable.length, images);
    if (refused) joined += ` ${t('set.left.out', tn('count.files', refused))}`;
    for (const verdict of summary.verdicts || []) {
      joined += ` ${t('sentence', `${verdict.text[0].toUpperCase()}${verdict.text.slice(1)}`)}`;
    }
  }
  $('joined').textContent = joined;
  // Several files in the order of their names: the user confirms it. Where
  // the numbers in the names of the disks or of the files say another
  // order, in whatever order the files are, the C++'s words say both, one
  // click takes the numbers' order, and no run is offered that the
  // programs would refuse.
  const known = usable.length > 1 && !!summary && !state.reading;
  const unsure = known && !state.orderConfirmed;
  const against = known && !!state.order && state.order.words !== '';
  $('order-check').hidden = !unsure && !against;
  // The C++'s words, each line begun as a sentence is.
  const sentences = (words) => words.split('\n').map((line) => line.replace(/^\S/, (first) => first.toUpperCase())).join('\n');
  $('order-words').textContent = against ? sentences(state.order.words) : unsure ? t('order.names') : '';
  $('order-ok').hidden = against;
  $('order-disks').hidden = !against || state.order.disk_order.length === 0;
  showLayouts(usable);
  // What each program will read, so that a set in the wrong order shows
  // before the click; where its run would be refused whatever it read, the
  // C++'s words for that instead, what the set lacks first, and its Run is
  // off with them.
  const plans = state.plans && !state.reading ? state.plans : null;
  const lines = $('plan-line');
  lines.replaceChildren();
  for (const { name, set } of state.programs) {
    const plan = plans?.[name];
    const button = $(`run-${name}`);
    button.disabled = !summary || state.reading || unsure || against || !!plan?.refusal;
    button.removeAttribute('aria-describedby');
    button.removeAttribute('title');
    if (!plan) continue;
    const line = document.createElement('p');
    line.id = `plan-${name}`;
    if (plan.refusal) {
      const needs = plan.set_lacks ? needsWords(name, set, plan.held_disks, plan.missing_disks) : '';
      line.className = 'refused';
      line.textContent = `${needs ? `${needs} ` : ''}${t('sentence', t('run.off', name, plan.refusal))}`;
      button.setAttribute('aria-describedby', line.id);
      button.title = line.textContent;
    } else {
      line.textContent = t('sentence', plan.line);
    }
    lines.append(line);
  }
}

// A raw image whose size fits two layouts, nothing in it telling which:
// the user may choose one, as --layout does, or leave it to the programs.
function showLayouts(usable) {
  const layouts = new Map();
  for (const entry of usable) for (const layout of entry.layouts) layouts.set(layout.text, layout.words);
  $('layout-choice').hidden = layouts.size === 0;
  const select = $('layout');
  const options = [['', t('layout.programs')], ...layouts];
  if (select.options.length !== options.length || options.some(([text], i) => select.options[i].value !== text)) {
    select.replaceChildren(...options.map(([text, words]) => new Option(words, text)));
  }
  select.value = layouts.has(state.layout) ? state.layout : '';
}

function chooseLayout(layout) {
  state.layout = layout;
  // What each file is, and so its line, depends on the layout it is read in.
  for (const entry of state.entries) entry.checked = false;
  changed();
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
$('order-ok').addEventListener('click', () => {
  state.orderConfirmed = true;
  showFiles();
  $(`run-${state.programs[0].name}`).focus();
});
$('order-disks').addEventListener('click', useDiskOrder);
$('cancel').addEventListener('click', cancelReading);
$('layout').addEventListener('change', (event) => chooseLayout(event.target.value));
$('about-open').addEventListener('click', () => $('about').showModal());
$('about-close').addEventListener('click', () => $('about').close());
// Alt+↑ and Alt+↓ on a file's buttons move it, as its ↑ and ↓ do.
$('file-list').addEventListener('keydown', (event) => {
  if (!event.altKey || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown')) return;
  const entry = event.target.closest('li')?.entry;
  if (!entry) return;
  event.preventDefault();
  move(entry, event.key === 'ArrowUp' ? -1 : 1);
}, true);
// The sample disks, made in the page by the same C++ that writes them for
// the command line.
$('samples').addEventListener('click', async () => {
  try {
    const answer = await ask({ op: 'samples' });
    await addFiles(answer.files.map((file) => new File([file.bytes], file.name)));
  } catch (error) {
    if (!(error instanceof Cancelled)) say(t('error.samples', error.message));
  }
});
$('files').addEventListener('change', (event) => addFiles(event.target.files));
$('clear').addEventListener('click', () => {
  state.entries = [];
  changed();
  $('choose').focus();
});

// Files dropped anywhere on the page are added to the list.
document.addEventListener('dragenter', (event) => {
  if (![...event.dataTransfer.types].includes('Files')) return;
  state.dragDepth++;
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  state.dragDepth = Math.max(0, state.dragDepth - 1);
  if (state.dragDepth === 0) document.body.classList.remove('dragging');
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  state.dragDepth = 0;
  document.body.classList.remove('dragging');
  addFiles(event.dataTransfer.files);
});
