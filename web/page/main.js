// The page's entry: the parts, each importing only those below it (base,
// words, state, the bridge to the worker, the views' registry, the worker's
// reads, the map, the list of files, the runs), then the start: the worker,
// the page's words, the programs and the kinds of file they read.
import { $ } from './base.js';
import { ask, startWorker } from './bridge.js';
import { say, showPageWords, t, usePageWords } from './words.js';
import { state } from './state.js';
import { showDetail, showDisk } from './map.js';
import { showFiles } from './files.js';
import { run } from './run.js';

startWorker();

// The page's words come first: the worker answers in order, so every
// answer after them is shown in them. Without a worker there are no words
// but this.
state.wordsShown = ask({ op: 'words' }).then(
  (words) => {
    usePageWords(words);
    document.documentElement.lang = t('lang');
    showPageWords();
    showDisk();
    showDetail();
  },
  (error) => say(`The page could not start its worker: ${error.message}`),
);

// The programs, as the worker tells them: a Run button and a line for each,
// and a choice in the outline's list. Files chosen before this answer are
// read after it, for the worker answers in order.
ask({ op: 'programs' }).then(
  (programs) => {
    state.programs = programs;
    state.reads = Object.fromEntries(programs.map(({ name }) => [name, new Map()]));
    for (const { name, brief } of programs) {
      const button = document.createElement('button');
      button.className = 'primary';
      button.id = `run-${name}`;
      button.disabled = true;
      button.textContent = t('run', name);
      button.addEventListener('click', () => run(name));
      $('runs').append(button);
      const line = document.createElement('p');
      line.className = 'hint';
      line.textContent = t('run.brief', name, brief);
      $('briefs').append(line);
      $('outline').append(new Option(name, name));
    }
    showFiles();
  },
  (error) => say(t('error.start', error.message)),
);
// The picker offers every kind of file the programs read.
ask({ op: 'extensions' }).then(
  (extensions) => {
    $('files').accept = [...extensions.map((extension) => `.${extension}`), 'application/octet-stream'].join(',');
  },
  () => {},
);
