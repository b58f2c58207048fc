// Writes the page as one file: the shell with the worker's script (the
// WebAssembly, gzipped, as base64; the module's loader; then worker.js, in
// strict mode of its own), the zip writer and the page's script (its ES
// modules, from the entry PAGE_MAIN, checked and joined by modules.mjs, in
// strict mode) inlined.
//
//   node assemble.mjs OUT SHELL MODULE WASM WORKER GLUE_H FFLATE VERSION LICENSE NOTICES PAGE_MAIN NPM
//
// NPM is the folder that the page's npm packages are installed in.
//
// The worker is given the signature of each call into the C++ (CALLS),
// read from the glue's one table of them, GLUE_H.
//
// The version, and the texts of the licence and the third-party notices,
// go into the page's About dialog.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { checkOperations, joined, pageModules } from './modules.mjs';

const [out, shell, module, wasm, worker, glue, fflate, version, licence, notices, pageMain, npm] = process.argv.slice(2);
const acorn = createRequire(join(npm, 'package.json'))('acorn');
const read = (path) => readFileSync(path, 'utf8');

// Inside <script> the HTML parser ends the element at "</script" and
// changes state at "<!--": neither may stand in what is inlined.
function inlinable(text, path) {
  for (const pattern of [/<\/script/i, /<!--/]) {
    if (pattern.test(text)) throw new Error(`${path} holds ${pattern}: it cannot be inlined`);
  }
  return text;
}

// The calls of glue.h as ccall takes them: {web_check: {returns: 'string',
// args: ['array', 'number']}, ...}.
function callsOf(path) {
  const text = read(path);
  const begin = text.indexOf('// @calls-begin');
  const end = text.indexOf('// @calls-end');
  if (begin < 0 || end < begin) throw new Error(`${path} holds no @calls-begin ... @calls-end`);
  const calls = {};
  for (const line of text.slice(begin, end).split('\n').slice(1)) {
    if (!line.trim()) continue;
    const declared = /^(void|int|const char\*) (web_\w+)\(([^)]*)\);$/.exec(line.trim());
    if (!declared) throw new Error(`${path}: not a call: ${line}`);
    const [, returns, name, list] = declared;
    const args = list.trim() === '' ? [] : list.split(',').map((parameter) => {
      const [, type, named] = /^\s*(int|double|const char\*) (\w+)\s*$/.exec(parameter) || [];
      if (!type) throw new Error(`${path}: ${name}: a parameter of no known type: ${parameter}`);
      if (type === 'const char*') return named === 'names' ? 'array' : 'string';
      return 'number';
    });
    calls[name] = { returns: { void: null, int: 'number', 'const char*': 'string' }[returns], args };
  }
  return calls;
}

checkOperations(worker, dirname(pageMain));

// A script whose own 'use strict' is its first statement, in a function of
// its own, so that what comes before it (the module's loader) stays as it is.
const strict = (text) => `(() => {\n'use strict';\n${text}\n})();\n`;

const pieces = {
  '/*@WORKER@*/': inlinable(
    `const WASM_GZIP_BASE64 = '${gzipSync(readFileSync(wasm), { level: 9 }).toString('base64')}';\n` +
      `${read(module)}\n${strict(`const CALLS = ${JSON.stringify(callsOf(glue))};\n${read(worker)}`)}`,
    `${module} + ${worker}`,
  ),
  '/*@FFLATE@*/': inlinable(read(fflate), fflate),
  '/*@PAGE@*/': inlinable(strict(joined(pageModules(pageMain, acorn))), pageMain),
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
