// --- Cutting --------------------------------------------------------------------------

import { $ } from './base.js';
import { Cancelled, ask } from './bridge.js';
import { chained, count, listed, needsWords, number, say, t, tn } from './words.js';
import { reading, readingsDiffer, setFiles, state } from './state.js';
import { selectImage, showDetail, showDisk, showOutline } from './map.js';
import { drawsAs } from './views.js';

export async function run(program) {
  if (state.running || !state.summary) return;
  const generation = state.generation;
  state.running = true;
  for (const button of document.querySelectorAll('.runs button')) button.setAttribute('aria-disabled', 'true');
  say('');
  try {
    const started = performance.now();
    const answer = await ask({ op: 'cut', program, files: setFiles(), fromNames: !state.orderConfirmed });
    if (generation !== state.generation) return;
    state.run = { program, ...answer };
    document.body.dataset.cutMs = String(Math.round(performance.now() - started));
  } catch (error) {
    if (error instanceof Cancelled) return;
    state.run = null;
    say(t('error.run', program, error.message));
  } finally {
    state.running = false;
    for (const button of document.querySelectorAll('.runs button')) button.removeAttribute('aria-disabled');
  }
  showRun();
  if (state.run) await showWhatWasRead(program);
  // The result is what the click was for: it takes the focus, in view.
  if (state.run && generation === state.generation) {
    $('result-title').focus({ preventScroll: true });
    // Its heading at the top of the window, the sentences that say what
    // the run did under it.
    $('result-title').scrollIntoView({ block: 'start' });
  }
  count('runs');
}

// After a run, the map outlines what the program read and turns to the
// first image it read.
async function showWhatWasRead(program) {
  // A run refused read nothing: nothing is outlined.
  const refused = !!state.run.report.refusal;
  state.outline = refused ? '' : program;
  $('outline').value = state.outline;
  if (readingsDiffer()) showDisk();
  if (refused) {
    showOutline();
    return;
  }
  const offsets = [...state.reads[program].keys()];
  const images = reading().summary.images;
  let target = state.image;
  if (offsets.length) {
    const first = Math.min(...offsets);
    const holding = images.findLast((image) => image.offset <= first);
    if (holding) target = holding.index;
  }
  if (target !== state.image || readingsDiffer()) await selectImage(target);
  showOutline();
}

// "MDAT1 to MDAT10", "DRIVER.BIN and MDAT1"
function fileNames(files) {
  return listed(files.map((file) => file.name));
}

// "DRIVER.BIN ← image 1 "PROGRAM" (disk3.d88)": where a file's bytes come from.
function sourceOf(file) {
  return file.image < 0 ? '' : t('run.source', file.image, file.disk_name, file.source);
}

export function showRun() {
  for (const url of state.links) URL.revokeObjectURL(url);
  state.links = [];
  const result = state.run;
  $('result').hidden = !result;
  if (!result) return;
  const { program, report, status } = result;
  $('result').dataset.status = String(status); // the exit status, as the program ended
  $('result-title').textContent = t('result.title', program);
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
  const flagged = written.filter((file) => file.dump_errors > 0);
  const notWritten = report.files.filter((file) => !file.written);
  const missing = report.missing_images;
  // What to do comes first: a set that lacks disks of the program's, and
  // which, where their names tell.
  const needs = state.programs.find((p) => p.name === program);
  if (report.set_lacks && needs) {
    sentence(
      needsWords(program, needs.set, report.held_disks, report.missing_disks),
      'bad',
    );
  }
  // The headline says the worst that is true of the files, as the C++
  // judges it: all clean, some read with errors by the dump, or worse.
  if (report.refusal) {
    sentence(t('run.nothing', program, report.refusal), 'bad');
  } else if (report.level === 'clean') {
    sentence(t('run.ok', program, tn('count.files', written.length)), 'ok');
  } else if (report.level === 'flagged') {
    sentence(tn('run.flagged.head', flagged.length, program, tn('count.files', written.length)), 'warn');
  } else {
    const parts = [t('run.wrote', program, tn('count.files', written.length))];
    if (partial.length) parts.push(tn('run.partial', partial.length));
    if (notWritten.length) parts.push(t('run.not.written', tn('count.files', notWritten.length)));
    sentence(t('sentence', chained('list.semicolon', parts)), 'bad');
  }
  if (missing.length) {
    const held = tn('count.images', state.summary.image_count);
    sentence(t('run.missing', listed(missing.map(String)), program, held, t('run.advice')));
  } else if (partial.length) {
    sentence(t('run.partial.why'));
  }
  if (flagged.length) sentence(tn('run.flagged', flagged.length, fileNames(flagged)));
  $('stdout').textContent = result.stdout;
  $('stderr').textContent = result.stderr;
  const outputs = $('outputs');
  outputs.replaceChildren();
  const partialList = $('partial-files');
  partialList.replaceChildren();
  const flaggedList = $('flagged-files');
  flaggedList.replaceChildren();
  const unvouchedList = $('unvouched-files');
  unvouchedList.replaceChildren();
  const facts = new Map(report.files.map((file) => [file.name, file]));
  for (const file of result.files) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    const url = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
    state.links.push(url);
    link.href = url;
    link.download = file.name;
    link.textContent = file.name;
    const bytes = document.createElement('span');
    bytes.className = 'size';
    bytes.textContent = ` ${tn('count.bytes', file.bytes.length)}`;
    item.append(link, bytes);
    const fact_ = facts.get(file.name);
    if (fact_ && sourceOf(fact_)) {
      const source = document.createElement('span');
      source.className = 'source';
      source.textContent = ` ← ${sourceOf(fact_)}`;
      item.append(source);
    }
    const mark = (className, text) => {
      const element = document.createElement('span');
      element.className = className;
      element.textContent = ` · ${text}`;
      item.append(element);
    };
    if (fact_ && fact_.not_read > 0) {
      mark('partial', t('run.not.read', number(fact_.not_read), number(fact_.length)));
      partialList.append(item); // apart: not what the disk holds
    } else if (fact_ && fact_.unvouched) {
      unvouchedList.append(item); // apart: maybe cut from another disk than its own
    } else if (fact_ && fact_.dump_errors > 0) {
      mark('flagged', tn('run.flagged.mark', fact_.dump_errors));
      flaggedList.append(item); // apart: what the dump read, which may not be what the disk held
    } else {
      outputs.append(item);
    }
  }
  $('partial-block').hidden = partialList.children.length === 0;
  $('zip-partial').checked = false;
  $('flagged-block').hidden = flaggedList.children.length === 0;
  $('zip-flagged').checked = false;
  $('unvouched-block').hidden = unvouchedList.children.length === 0;
  $('zip-unvouched').checked = false;
  // Files not written, apart, each with its reason; none is in the zip.
  const apart = $('not-written');
  apart.replaceChildren();
  for (const file of report.refusal ? [] : notWritten) {
    const item = document.createElement('li');
    item.textContent = t('run.reason', file.name, file.reason);
    apart.append(item);
  }
  $('not-written-block').hidden = apart.children.length === 0;
  showZip();
}

// The files the zip holds: those that hold what the disk holds, and the
// others only when asked for: those with bytes not read, those cut from a
// set that lacks disks, and those with sectors that the dump marks as read
// with an error.
function zipped() {
  const result = state.run;
  if (!result) return [];
  const facts = new Map(result.report.files.map((file) => [file.name, file]));
  return result.files.filter((file) => {
    const fact_ = facts.get(file.name);
    if (fact_ && fact_.not_read > 0) return $('zip-partial').checked;
    if (fact_ && fact_.unvouched) return $('zip-unvouched').checked;
    if (fact_ && fact_.dump_errors > 0) return $('zip-flagged').checked;
    return true;
  });
}

function showZip() {
  $('zip').hidden = zipped().length === 0;
  $('zip').textContent = tn('zip', zipped().length, `${state.run?.program}-files.zip`);
}
$('zip-partial').addEventListener('change', showZip);
$('zip-flagged').addEventListener('change', showZip);
$('zip-unvouched').addEventListener('change', showZip);

$('zip').addEventListener('click', () => {
  const result = state.run;
  if (!result) return;
  const entries = Object.fromEntries(zipped().map((file) => [file.name, file.bytes]));
  const zip = fflate.zipSync(entries, { level: 6, mtime: new Date() });
  const url = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = `${result.program}-files.zip`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
});

drawsAs('run', showRun);
