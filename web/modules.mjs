// The page's script is written as ES modules (web/page/*.js), each importing
// what it uses of the others, and inlined as one script: a page opened from
// a file may not load modules. Joining them here keeps what makes them
// modules, checked before anything is written:
//   - every import names a module of the page and an export of it, and
//     no module imports one that imports it, however far down;
//   - a module uses another's top-level name only where it imports it, and
//     never assigns to what it imports;
//   - no two modules declare the same top-level name (they share one scope
//     once joined).
// They are then joined in the order in which a browser would run them as
// modules (each module after the modules it imports, from the entry on),
// with the import declarations taken out and the word `export` dropped.
import { readdirSync, readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';

// What a module declares at its top level, imports and exports.
function parse(path, acorn) {
  const text = readFileSync(path, 'utf8');
  const ast = acorn.parse(text, { ecmaVersion: 2022, sourceType: 'module', locations: true });
  const imports = []; // {from, names: [{imported, local}], start, end}
  const exported = new Set();
  const cuts = []; // [start, end) ranges of text that the joined script leaves out
  for (const node of ast.body) {
    if (node.type === 'ImportDeclaration') {
      const names = node.specifiers.map((specifier) => {
        if (specifier.type !== 'ImportSpecifier') throw new Error(`${path}:${node.loc.start.line}: only import { name } is used here`);
        return { imported: specifier.imported.name, local: specifier.local.name };
      });
      imports.push({ from: join(dirname(path), node.source.value), names, line: node.loc.start.line });
      cuts.push([node.start, node.end]);
    } else if (node.type === 'ExportNamedDeclaration') {
      if (!node.declaration) throw new Error(`${path}:${node.loc.start.line}: export a declaration, not a list`);
      for (const name of declaredBy(node.declaration)) exported.add(name);
      cuts.push([node.start, node.declaration.start]);
    } else if (node.type === 'ExportDefaultDeclaration' || node.type === 'ExportAllDeclaration') {
      throw new Error(`${path}:${node.loc.start.line}: no default or star exports here`);
    }
  }
  const topLevel = new Set();
  for (const node of ast.body) {
    const declaration = node.type === 'ExportNamedDeclaration' ? node.declaration : node;
    for (const name of declaredBy(declaration)) topLevel.add(name);
  }
  return { path, text, ast, imports, exported, topLevel, cuts };
}

// The names a declaration statement declares.
function declaredBy(node) {
  if (!node) return [];
  if (node.type === 'FunctionDeclaration' || node.type === 'ClassDeclaration') return [node.id.name];
  if (node.type === 'VariableDeclaration') return node.declarations.flatMap((d) => patternNames(d.id));
  return [];
}

function patternNames(pattern) {
  switch (pattern.type) {
    case 'Identifier':
      return [pattern.name];
    case 'ObjectPattern':
      return pattern.properties.flatMap((p) => patternNames(p.type === 'RestElement' ? p.argument : p.value));
    case 'ArrayPattern':
      return pattern.elements.filter(Boolean).flatMap(patternNames);
    case 'RestElement':
      return patternNames(pattern.argument);
    case 'AssignmentPattern':
      return patternNames(pattern.left);
    default:
      return [];
  }
}

// The names a module uses that no scope of its own declares, each with the
// line of its first use, and those it assigns to.
function freeNames(ast) {
  const used = new Map();
  const assigned = new Map();
  const scopes = [];
  const declared = (name) => scopes.some((scope) => scope.has(name));
  const open = (names = []) => scopes.push(new Set(names));
  // The names a block declares, known from its start (functions and classes
  // are hoisted; let and const are known for the whole block too).
  const hoist = (statements) => {
    const scope = scopes[scopes.length - 1];
    for (const statement of statements) {
      const declaration = statement.type === 'ExportNamedDeclaration' ? statement.declaration : statement;
      for (const name of declaredBy(declaration)) scope.add(name);
    }
  };
  const reference = (node, into = used) => {
    if (!declared(node.name) && !into.has(node.name)) into.set(node.name, node.loc.start.line);
  };
  const target = (pattern) => {
    // What an assignment writes to: a name, or the names in a pattern.
    if (pattern.type === 'Identifier') {
      reference(pattern);
      reference(pattern, assigned);
    } else if (pattern.type === 'MemberExpression') {
      visit(pattern);
    } else {
      for (const name of patternNames(pattern)) {
        if (!declared(name)) assigned.set(name, pattern.loc.start.line);
      }
      visitPatternDefaults(pattern);
    }
  };
  const visitPatternDefaults = (pattern) => {
    if (!pattern) return;
    if (pattern.type === 'AssignmentPattern') {
      visit(pattern.right);
      visitPatternDefaults(pattern.left);
    } else if (pattern.type === 'ObjectPattern') {
      for (const p of pattern.properties) {
        if (p.type === 'RestElement') continue;
        if (p.computed) visit(p.key);
        visitPatternDefaults(p.value);
      }
    } else if (pattern.type === 'ArrayPattern') {
      for (const element of pattern.elements) visitPatternDefaults(element);
    }
  };
  const fn = (node) => {
    open(node.type === 'FunctionExpression' && node.id ? [node.id.name] : []);
    for (const param of node.params) {
      for (const name of patternNames(param)) scopes[scopes.length - 1].add(name);
    }
    for (const param of node.params) visitPatternDefaults(param);
    if (node.body.type === 'BlockStatement') {
      hoist(node.body.body);
      for (const statement of node.body.body) visit(statement);
    } else {
      visit(node.body);
    }
    scopes.pop();
  };
  const visit = (node) => {
    if (!node || typeof node.type !== 'string') return;
    switch (node.type) {
      case 'Identifier':
        reference(node);
        return;
      case 'ImportDeclaration':
        return;
      case 'FunctionDeclaration':
      case 'FunctionExpression':
      case 'ArrowFunctionExpression':
        fn(node);
        return;
      case 'ClassDeclaration':
      case 'ClassExpression':
        visit(node.superClass);
        visit(node.body);
        return;
      case 'MethodDefinition':
      case 'PropertyDefinition':
        if (node.computed) visit(node.key);
        visit(node.value);
        return;
      case 'Property':
        if (node.computed) visit(node.key);
        visit(node.value);
        return;
      case 'MemberExpression':
        visit(node.object);
        if (node.computed) visit(node.property);
        return;
      case 'LabeledStatement':
        visit(node.body);
        return;
      case 'BreakStatement':
      case 'ContinueStatement':
        return;
      case 'VariableDeclaration':
        for (const declaration of node.declarations) {
          visitPatternDefaults(declaration.id);
          visit(declaration.init);
        }
        return;
      case 'AssignmentExpression':
        target(node.left);
        visit(node.right);
        return;
      case 'UpdateExpression':
        target(node.argument);
        return;
      case 'Program':
      case 'BlockStatement':
      case 'StaticBlock':
        open();
        hoist(node.body);
        for (const statement of node.body) visit(statement);
        scopes.pop();
        return;
      case 'ForStatement':
      case 'ForInStatement':
      case 'ForOfStatement':
        open();
        for (const part of [node.init, node.left]) {
          if (part && part.type === 'VariableDeclaration') {
            for (const d of part.declarations) for (const name of patternNames(d.id)) scopes[scopes.length - 1].add(name);
          }
        }
        if (node.left && node.left.type !== 'VariableDeclaration') target(node.left);
        for (const key of ['init', 'left', 'test', 'update', 'right', 'body']) {
          if (key === 'left' && node.left && node.left.type !== 'VariableDeclaration') continue;
          visit(node[key]);
        }
        scopes.pop();
        return;
      case 'CatchClause':
        open(node.param ? patternNames(node.param) : []);
        visit(node.body);
        scopes.pop();
        return;
      default:
        for (const [key, value] of Object.entries(node)) {
          if (key === 'loc' || key === 'start' || key === 'end') continue;
          if (Array.isArray(value)) value.forEach(visit);
          else if (value && typeof value.type === 'string') visit(value);
        }
    }
  };
  visit(ast);
  return { used, assigned };
}

// The modules from `entry`, checked, in the order a browser runs them.
// `acorn` is the parser (the npm package, which the build installs).
export function pageModules(entry, acorn) {
  const modules = new Map(); // path -> parsed
  const order = [];
  // The modules being loaded, from the entry down: one that imports one of
  // them imports in a circle, which the page's floors forbid.
  const loading = [];
  const load = (path, from) => {
    if (loading.includes(path)) {
      const circle = [...loading.slice(loading.indexOf(path)), path].map((p) => basename(p));
      throw new Error(`an import circle: ${circle.join(' -> ')}`);
    }
    if (modules.has(path)) return;
    let parsed;
    try {
      parsed = parse(path, acorn);
    } catch (error) {
      throw new Error(`${from ? `${from}: ` : ''}${path}: ${error.message}`);
    }
    modules.set(path, parsed);
    loading.push(path);
    for (const { from: imported } of parsed.imports) load(imported, path);
    loading.pop();
    order.push(parsed);
  };
  load(entry);
  const owner = new Map(); // top-level name -> the module that declares it
  for (const module of order) {
    for (const name of module.topLevel) {
      if (owner.has(name)) throw new Error(`${basename(module.path)} and ${basename(owner.get(name).path)} both declare ${name}`);
      owner.set(name, module);
    }
  }
  for (const module of order) {
    const imported = new Map(); // local name -> module
    for (const { from, names, line } of module.imports) {
      const source = modules.get(from);
      for (const { imported: name, local } of names) {
        if (!source.exported.has(name)) throw new Error(`${basename(module.path)}:${line}: ${basename(from)} exports no ${name}`);
        if (local !== name) throw new Error(`${basename(module.path)}:${line}: ${name} is imported under its own name`);
        imported.set(local, source);
      }
    }
    const { used, assigned } = freeNames(module.ast);
    for (const [name, line] of used) {
      const declaring = owner.get(name);
      if (declaring && declaring !== module && !imported.has(name)) {
        throw new Error(`${basename(module.path)}:${line}: uses ${name} of ${basename(declaring.path)} without importing it`);
      }
    }
    for (const [name, line] of assigned) {
      if (imported.has(name)) throw new Error(`${basename(module.path)}:${line}: assigns to ${name}, which it imports`);
    }
  }
  return order;
}

// The modules joined into one script's text: imports out, `export` dropped.
export function joined(order) {
  return order
    .map(({ path, text, cuts }) => {
      let out = '';
      let at = 0;
      for (const [start, end] of [...cuts].sort((a, b) => a[0] - b[0])) {
        out += text.slice(at, start);
        at = end;
      }
      return `// --- ${basename(path)}\n${out + text.slice(at)}`;
    })
    .join('\n');
}

// The page's calls to the worker held to the worker's table: the list in
// bridge.js names every operation of worker.js's `operations`, and no
// other, and every `op: '...'` the page's modules ask for is in it.
export function checkOperations(workerPath, pageFolder) {
  const table = /^const operations = \{([^}]*)\};$/m.exec(readFileSync(workerPath, 'utf8'));
  if (!table) throw new Error(`${workerPath} holds no one-line table: const operations = { ... };`);
  const served = table[1].split(',').map((name) => name.trim()).filter(Boolean);
  const bridge = join(pageFolder, 'bridge.js');
  const list = /export const OPERATIONS = Object\.freeze\(\[([^\]]*)\]\)/.exec(readFileSync(bridge, 'utf8'));
  if (!list) throw new Error(`${bridge} holds no OPERATIONS list`);
  const asked = [...list[1].matchAll(/'(\w+)'/g)].map((match) => match[1]);
  const missing = served.filter((name) => !asked.includes(name));
  const unserved = asked.filter((name) => !served.includes(name));
  if (missing.length || unserved.length) {
    throw new Error(`${bridge}: OPERATIONS and ${workerPath}'s table differ: ` +
      `${missing.map((name) => `${name} not listed`).concat(unserved.map((name) => `${name} not served`)).join(', ')}`);
  }
  for (const file of readdirSync(pageFolder).filter((name) => name.endsWith('.js'))) {
    for (const match of readFileSync(join(pageFolder, file), 'utf8').matchAll(/\bop: '(\w+)'/g)) {
      if (!asked.includes(match[1])) throw new Error(`${join(pageFolder, file)}: op '${match[1]}' is not in OPERATIONS`);
    }
  }
}
