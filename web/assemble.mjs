// Writes the page as one file: the shell with the worker's script (the
// WebAssembly, gzipped, as base64; the module's loader; then worker.js), the
// zip writer and the page's script inlined.
//
//   node assemble.mjs OUT SHELL MODULE WASM WORKER FFLATE PAGE
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [out, shell, module, wasm, worker, fflate, page] = process.argv.slice(2);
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
  '/*@WORKER@*/': inlinable(
    `const WASM_GZIP_BASE64 = '${gzipSync(readFileSync(wasm), { level: 9 }).toString('base64')}';\n` +
      `${read(module)}\n${read(worker)}`,
    `${module} + ${worker}`,
  ),
  '/*@FFLATE@*/': inlinable(read(fflate), fflate),
  '/*@PAGE@*/': inlinable(read(page), page),
};
let html = read(shell);
for (const [placeholder, text] of Object.entries(pieces)) {
  if (html.split(placeholder).length !== 2) throw new Error(`${shell} must hold ${placeholder} once`);
  html = html.replace(placeholder, () => text);
}
writeFileSync(out, html);
