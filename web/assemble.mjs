// Writes the page as one file: the shell with the worker's script (the
// module, then worker.js), the zip writer and the page's script inlined.
//
//   node assemble.mjs OUT SHELL MODULE WORKER FFLATE PAGE
import { readFileSync, writeFileSync } from 'node:fs';

const [out, shell, module, worker, fflate, page] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

// Inside <script> the HTML parser ends the element at "</script" and
// changes state at "<!--": neither may stand in what is inlined.
function inlinable(text, path) {
  for (const pattern of [/<\/script/i, /<!--/]) {
    if (pattern.test(text)) throw new Error(`${path} holds ${pattern}: it cannot be inlined`);
  }
  return text;
}

const pieces = {
  '/*@WORKER@*/': inlinable(`${read(module)}\n${read(worker)}`, `${module} + ${worker}`),
  '/*@FFLATE@*/': inlinable(read(fflate), fflate),
  '/*@PAGE@*/': inlinable(read(page), page),
};
let html = read(shell);
for (const [placeholder, text] of Object.entries(pieces)) {
  if (html.split(placeholder).length !== 2) throw new Error(`${shell} must hold ${placeholder} once`);
  html = html.replace(placeholder, () => text);
}
writeFileSync(out, html);
