// --- Words ---------------------------------------------------------------------------

import { $ } from './base.js';

// The page's words, key -> text, in the browser's language: the worker's
// first answer, from the catalog the programs' messages live in.
let pageWords = {};

// Takes the page's words, the worker's answer.
export function usePageWords(words) {
  pageWords = words;
}

// The words of `key`, each place {n} filled with args[n - 1].
export function t(key, ...args) {
  const text = pageWords[key] ?? key;
  return text.replace(/\{(\d)\}/g, (place, n) => String(args[n - 1]));
}

// A count with its noun: the key's ".one" form for one, where it has one.
export function tn(key, count, ...args) {
  return t(count === 1 && `${key}.one` in pageWords ? `${key}.one` : key, number(count), ...args);
}

// Every element marked with data-words gets its words, and an attribute
// named by data-words-for (aria-label, title) its own.
export function showPageWords() {
  for (const element of document.querySelectorAll('[data-words]')) {
    const [key, attribute] = element.dataset.words.split(' ');
    if (attribute) element.setAttribute(attribute, t(key));
    else element.textContent = t(key);
  }
  document.title = t('title');
  // The introduction names the programs as code.
  const intro = $('intro');
  intro.replaceChildren();
  t('intro', '\0orvencut\0', '\0telpcut\0')
    .split('\0')
    .forEach((piece, i) => {
      if (i % 2 === 0) {
        intro.append(piece);
      } else {
        const code = document.createElement('code');
        code.textContent = piece;
        intro.append(code);
      }
    });
}

export function size(bytes) {
  if (bytes < 1024) return tn('count.bytes', bytes);
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MiB`;
}

export const number = (value) => value.toLocaleString('en');

// Words joined two at a time by the words of `key` ("{1}; {2}").
export function chained(key, words) {
  return words.reduce((text, word) => t(key, text, word));
}

// "a, b and c"
export function listed(words) {
  if (words.length < 2) return words.join('');
  return t('list.and', chained('list.comma', words.slice(0, -1)), words.at(-1));
}

// A disk name as the listing shows it; one of spaces or nothing has none.
export function diskName(image) {
  return image.name.trim() === '' ? t('no.name') : image.name;
}

// A file name that wraps between its words, never inside its extension.
export function fileNameElement(name) {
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

// A message under the files: what went wrong, or with `kind` 'info' what
// the page did that the user should know.
export function say(text, kind = '') {
  $('message').textContent = text;
  $('message').className = kind;
}

export function count(key) {
  document.body.dataset[key] = String(Number(document.body.dataset[key] || 0) + 1);
}

// What a set that lacks disks of `program`'s (`set` of them, `held` given)
// needs, and which of them (`missing`) where their names tell, as a run's
// report or a plan says it: "orvencut needs the 4 disks of a set; you gave
// 3: add disk 2."
export function needsWords(program, set, held, missing) {
  return missing.length
    ? t('run.needs', program, number(set), number(held), tn('run.add', missing.length, listed(missing.map(number))))
    : t('run.needs.count', program, number(set), number(held));
}
