// How the page's ES modules are checked and joined (web/modules.mjs): each
// row breaks a small set of modules one way and names the error it gives.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const acorn = require('acorn');

let folder;
let modules;
before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'd88modules-'));
  modules = await import(path.join(__dirname, '..', 'modules.mjs'));
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

// Writes `files` ({name: text}) to a folder of their own; the entry's path.
let sets = 0;
function written(files) {
  const dir = path.join(folder, String(++sets));
  fs.mkdirSync(dir);
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
  return path.join(dir, 'main.js');
}

// A module that uses `shown` of b.js, imported, and b.js, which imports
// nothing.
const good = {
  'main.js': "import './a.js';\n",
  'a.js': "import { shown } from './b.js';\nexport function say(text) { shown(text); }\nsay('a');\n",
  'b.js': "export function shown(text) { console.log(text); }\nconst ok = () => shown('b');\n",
};

describe('the page modules', () => {
  it('are joined in the order a browser runs them, their imports out and `export` dropped', () => {
    const text = modules.joined(modules.pageModules(written(good), acorn));
    assert.deepEqual([...text.matchAll(/^\/\/ --- (\S+)$/gm)].map((m) => m[1]), ['b.js', 'a.js', 'main.js']);
    assert.doesNotMatch(text, /^\s*(import|export)\b/m);
    assert.match(text, /^function say\(text\)/m);
  });

  const broken = [
    ['a name of another module used without its import', { 'b.js': "export function shown(text) { say(text); }\n" }, /b\.js:1: uses say of a\.js without importing it/],
    ['an import circle', { 'b.js': "import { say } from './a.js';\nexport function shown(text) { console.log(text); }\nconst ok = () => say('b');\n" }, /an import circle: a\.js -> b\.js -> a\.js/],
    ['an import of a name the module does not export', { 'b.js': "import { sayIt } from './c.js';\nexport function shown() {}\n", 'c.js': "export function tell() {}\n" }, /b\.js:1: c\.js exports no sayIt/],
    ['an assignment to a name imported', { 'b.js': "import { tell } from './c.js';\nexport function shown() { tell = null; }\n", 'c.js': "export function tell() {}\n" }, /b\.js:2: assigns to tell, which it imports/],
    ['one name declared by two modules', { 'b.js': "export function shown() {}\nfunction say() {}\n" }, /both declare say/],
    ['an import of a module that is not there', { 'b.js': "import { x } from './c.js';\nexport function shown() {}\n" }, /c\.js/],
    ['an export list', { 'b.js': "function shown() {}\nexport { shown };\n" }, /export a declaration, not a list/],
  ];
  for (const [what, change, error] of broken) {
    it(`refuse ${what}`, () => {
      assert.throws(() => modules.pageModules(written({ ...good, ...change }), acorn), error);
    });
  }

  it('leave alone a name that a module declares for itself, in any scope', () => {
    const shadowed = {
      ...good,
      'b.js': "export function shown(text) {\n  const say = (x) => x;\n  for (const [say2] of []) say2;\n  try {} catch (say3) {}\n  return say(text);\n}\n",
    };
    assert.doesNotThrow(() => modules.pageModules(written(shadowed), acorn));
  });
});

// The page's list of the worker's operations, held to the worker's table
// and to what the page asks for: one way to break it per row.
describe('the page calls to the worker', () => {
  const worker = 'const operations = { words, cut };\n';
  const bridge = "export const OPERATIONS = Object.freeze(['words', 'cut']);\n";
  const page = "ask({ op: 'cut' });\n";
  const checked = (files) => {
    const dir = path.join(folder, String(++sets));
    fs.mkdirSync(dir);
    const all = { 'worker.js': worker, 'bridge.js': bridge, 'run.js': page, ...files };
    fs.writeFileSync(path.join(folder, `${sets}.worker.js`), all['worker.js']);
    for (const [name, text] of Object.entries(all)) if (name !== 'worker.js') fs.writeFileSync(path.join(dir, name), text);
    return () => modules.checkOperations(path.join(folder, `${sets}.worker.js`), dir);
  };
  it('pass where the list, the table and the page agree', () => assert.doesNotThrow(checked({})));
  const broken = [
    ['an operation the worker serves that the list lacks', { 'worker.js': 'const operations = { words, cut, sector };\n' }, /sector not listed/],
    ['an operation listed that the worker does not serve', { 'bridge.js': "export const OPERATIONS = Object.freeze(['words', 'cut', 'merge']);\n" }, /merge not served/],
    ['an operation the page asks for that is not listed', { 'run.js': "ask({ op: 'sector' });\n" }, /run\.js: op 'sector' is not in OPERATIONS/],
  ];
  for (const [what, change, error] of broken) {
    it(`refuse ${what}`, () => assert.throws(checked(change), error));
  }
});
