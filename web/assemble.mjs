// Writes the page as one file: the shell with the worker's script (the
// WebAssembly, gzipped, as base64; the module's loader; then worker.js, in
// strict mode of its own), the zip writer and the page's script (its parts
// joined in the order given, in strict mode) inlined.
//
//   node assemble.mjs OUT SHELL MODULE WASM WORKER FFLATE VERSION LICENSE NOTICES PAGE_PART...
//
// The version, and the texts of the licence and the third-party notices,
// go into the page's About dialog.
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [out, shell, module, wasm, worker, fflate, version, licence, notices, ...pageParts] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

// Inside <script> the HTML parser ends the element at "</script" and
// changes state at "<!--": neither may stand in what is inlined.
function inlinable(text, path) {
  for (const pattern of [/<\/script/i, /<!--/]) {
    if (pattern.test(text)) throw new Error(`${path} holds ${pattern}: it cannot be inlined`);
  }
  return text;
}

// A script whose own 'use strict' is its first statement, in a function of
// its own, so that what comes before it (the module's loader) stays as it is.
const strict = (text) => `(() => {\n'use strict';\n${text}\n})();\n`;

const pieces = {
  '/*@WORKER@*/': inlinable(
    `const WASM_GZIP_BASE64 = '${gzipSync(readFileSync(wasm), { level: 9 }).toString('base64')}';\n` +
      `${read(module)}\n${strict(read(worker))}`,
    `${module} + ${worker}`,
  ),
  '/*@FFLATE@*/': inlinable(read(fflate), fflate),
  '/*@PAGE@*/': inlinable(strict(pageParts.map(read).join('\n')), pageParts.join(' + ')),
};
// Text as HTML shows it.
const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

let html = read(shell)
  .replaceAll('/*@VERSION@*/', escaped(version))
  .replace('/*@LICENSE@*/', () => escaped(read(licence)))
  .replace('/*@NOTICES@*/', () => escaped(read(notices)));
for (const [placeholder, text] of Object.entries(pieces)) {
  if (html.split(placeholder).length !== 2) throw new Error(`${shell} must hold ${placeholder} once`);
  html = html.replace(placeholder, () => text);
}
writeFileSync(out, html);
