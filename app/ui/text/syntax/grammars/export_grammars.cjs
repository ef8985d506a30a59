#!/usr/bin/env node
// Compiles every highlight.js grammar with highlight.js's own mode compiler
// and writes the compiled mode graphs as data for the C++ engine
// (app/ui/syntax/highlighter.cpp), which runs them the way highlight.js's
// highlight() does. JavaScript never runs in the app.
//
//   node export_grammars.cjs <node_modules dir> <output file>
//
// Output: line 1 is an index {"version", "languages": [{name, aliases, line}]};
// every following line is one language as JSON, so the app parses only the
// languages it uses.
'use strict';

const fs = require('fs');
const path = require('path');

const [modulesDir, outFile] = process.argv.slice(2);
if (!modulesDir || !outFile) {
  console.error('usage: export_grammars.cjs <node_modules dir> <output file>');
  process.exit(2);
}

const hljsDir = path.join(modulesDir, 'highlight.js');
const hljs = require(path.join(hljsDir, 'lib', 'core.js'));
const hljsVersion = require(path.join(hljsDir, 'package.json')).version;

// Registration order matters: a later language's alias replaces an earlier one.
const indexSource = fs.readFileSync(path.join(hljsDir, 'lib', 'index.js'), 'utf8');
const order = [...indexSource.matchAll(/registerLanguage\('([^']+)'/g)].map((m) => m[1]);
for (const name of order) {
  hljs.registerLanguage(name, require(path.join(hljsDir, 'lib', 'languages', name + '.js')));
}
// Third-party grammars: Vue single-file components (published as
// highlightjs-vue; its CommonJS entry does not export, the other build does)
// and GN, written here in the same style.
hljs.registerLanguage('vue',
  require(path.join(modulesDir, 'highlightjs-vue', 'dist', 'highlightjs-vue.esm.js')).definer);
hljs.registerLanguage('gn', require(path.join(__dirname, 'gn.cjs')));
order.push('vue', 'gn');

// Data that a callback closes over and that the engine needs.
function mathematicaSystemSymbols() {
  const file = path.join(hljsDir, 'lib', 'languages', 'mathematica.js');
  const body = fs.readFileSync(file, 'utf8') + '\n;return SYSTEM_SYMBOLS;';
  // eslint-disable-next-line no-new-func
  return new Function('module', 'exports', 'require', body)({ exports: {} }, {}, require);
}

// The callbacks that grammars attach to modes, known by their source text.
// Each is re-implemented natively by the engine under the given name.
const KNOWN_CALLBACKS = [
  ['skipIfHasPrecedingDot', /^function skipIfHasPrecedingDot\(match, response\) \{\s*const before = match\.input\[match\.index - 1\];\s*if \(before === "\."\) \{\s*response\.ignoreMatch\(\);\s*\}\s*\}$/],
  ['saveBeginMatch', /^\(m, resp\) => \{ resp\.data\._beginMatch = m\[1\]; \}$/],
  ['saveBeginMatchOrSecond', /^\(m, resp\) => \{ resp\.data\._beginMatch = m\[1\] \|\| m\[2\]; \}$/],
  ['endSameAsBegin', /^\(m, resp\) => \{ if \(resp\.data\._beginMatch !== m\[1\]\) resp\.ignoreMatch\(\); \}$/],
  ['onlyAtStart', /^\(m, resp\) => \{\s*if \(m\.index !== 0\) resp\.ignoreMatch\(\);\s*\}$/],
  ['letterBoundary', /^function LETTER_BOUNDARY_CALLBACK\(matchdata, response\) \{/],
  ['jsxOpeningTag', /^\(match, response\) => \{\s*const afterMatchIndex = match\[0\]\.length \+ match\.index;/],
  ['mathematicaSystemSymbol', /^\(match, response\) => \{\s*if \(!SYSTEM_SYMBOLS_SET\.has\(match\[0\]\)\) response\.ignoreMatch\(\);\s*\}$/],
];

function callbackName(fn, where) {
  const src = fn.toString();
  for (const [name, re] of KNOWN_CALLBACKS) {
    if (re.test(src)) return name;
  }
  throw new Error(`unknown callback at ${where}:\n${src}`);
}

const reSource = (re) => (re == null ? null : (typeof re === 'string' ? re : re.source));
// The same count highlight.js uses when it joins expressions.
const countMatchGroups = (re) => new RegExp(re.toString() + '|').exec('').length - 1;

const SUPPORTED_KEYS = new Set([
  'aliases', 'begin', 'beginRe', 'beginScope', 'binary', 'case_insensitive', 'cachedVariants',
  'classNameAliases', 'compilerExtensions', 'contains', 'data', 'disableAutodetect', 'end',
  'endRe', 'endScope', 'endsParent', 'endsWithParent', 'excludeBegin', 'excludeEnd', 'exports',
  'illegal', 'illegalRe', 'isCompiled', 'keywordPatternRe', 'keywords', 'label', 'matcher', 'name',
  'on:begin', 'on:end', '__beforeBegin', 'rawDefinition', 'relevance', 'returnBegin', 'returnEnd',
  'scope', 'skip', 'starts', 'subLanguage', 'supersetOf', 'terminatorEnd', 'unicodeRegex',
  'variants',
]);

function exportScope(scope) {
  if (!scope) return undefined;
  if (scope._wrap) return { w: scope._wrap };
  if (scope._multi) {
    const groups = {};
    for (const key of Object.keys(scope._emit)) groups[key] = scope[key] || null;
    return { m: groups };
  }
  throw new Error('unsupported scope ' + JSON.stringify(scope));
}

function exportLanguage(name) {
  hljs.highlight('', { language: name }); // compiles the grammar in place
  const lang = hljs.getLanguage(name);
  if (lang.__emitTokens || (lang.compilerExtensions && lang.compilerExtensions.length)) {
    throw new Error(`${name}: custom emitters and compiler extensions are not supported`);
  }

  const ids = new Map();
  const modes = [];
  const keywordSets = [];
  const keywordSetIds = new Map();

  function keywordSet(compiled) {
    // {"scope|relevance": [words]} keeps the data small.
    const groups = {};
    for (const word of Object.keys(compiled)) {
      const [scope, relevance] = compiled[word];
      const key = scope + '|' + relevance;
      (groups[key] = groups[key] || []).push(word);
    }
    const value = {};
    for (const key of Object.keys(groups).sort()) value[key] = groups[key];
    const text = JSON.stringify(value);
    if (!keywordSetIds.has(text)) {
      keywordSetIds.set(text, keywordSets.length);
      keywordSets.push(value);
    }
    return keywordSetIds.get(text);
  }

  function visit(mode, where) {
    if (ids.has(mode)) return ids.get(mode);
    const id = modes.length;
    ids.set(mode, id);
    const out = {};
    modes.push(out);

    for (const key of Object.keys(mode)) {
      if (!SUPPORTED_KEYS.has(key)) throw new Error(`${where}: unsupported mode key ${key}`);
    }
    if (mode.scope != null && typeof mode.scope !== 'string') {
      throw new Error(`${where}: scope object left after compilation`);
    }
    if (mode.scope) out.s = mode.scope;
    if (mode.beginScope) out.bs = exportScope(mode.beginScope);
    if (mode.endScope) out.es = exportScope(mode.endScope);
    if (mode !== lang) {
      out.b = reSource(mode.begin);
      out.bg = countMatchGroups(mode.begin);
    }
    if (mode.endRe) out.e = mode.endRe.source;
    if (mode.terminatorEnd) {
      out.t = mode.terminatorEnd;
      out.tg = countMatchGroups(mode.terminatorEnd);
    }
    if (mode.illegal) {
      out.i = reSource(mode.illegal);
      out.ig = countMatchGroups(mode.illegal);
    }
    if (mode.keywords) {
      out.k = keywordSet(mode.keywords);
      out.kp = mode.keywordPatternRe.source;
    }
    if (mode.endsWithParent) out.ewp = 1;
    if (mode.endsParent) out.ep = 1;
    if (mode.skip) out.sk = 1;
    if (mode.excludeBegin) out.xb = 1;
    if (mode.excludeEnd) out.xe = 1;
    if (mode.returnBegin) out.rb = 1;
    if (mode.returnEnd) out.re = 1;
    if (mode.relevance !== 1) out.r = mode.relevance;
    if (mode.subLanguage != null) out.sl = mode.subLanguage;
    if (mode.__beforeBegin) out.bb = callbackName(mode.__beforeBegin, where);
    if (mode['on:begin']) out.ob = callbackName(mode['on:begin'], where);
    if (mode['on:end']) out.oe = callbackName(mode['on:end'], where);

    out.c = mode.contains.map((child, i) => visit(child, `${where}.contains[${i}]`));
    if (!out.c.length) delete out.c;
    if (mode.starts) out.st = visit(mode.starts, `${where}.starts`);
    return id;
  }

  visit(lang, name);

  const result = {
    name,
    title: lang.name,
    aliases: lang.aliases || [],
    ci: !!lang.case_insensitive,
    u: !!lang.unicodeRegex,
    modes,
    keywords: keywordSets,
  };
  if (lang.disableAutodetect) result.noAuto = true;
  if (lang.supersetOf) result.supersetOf = lang.supersetOf;
  const aliases = Object.assign({}, lang.classNameAliases);
  if (Object.keys(aliases).length) result.classNameAliases = aliases;
  if (modes.some((m) => m.ob === 'mathematicaSystemSymbol')) {
    result.systemSymbols = mathematicaSystemSymbols();
  }
  return result;
}

const lines = [];
const index = [];
for (const name of order) {
  const data = exportLanguage(name);
  index.push({ name, aliases: data.aliases, line: lines.length + 1 });
  lines.push(JSON.stringify(data));
}
const header = JSON.stringify({ version: hljsVersion, languages: index });
fs.mkdirSync(path.dirname(outFile), { recursive: true });
const tmp = outFile + '.tmp';
fs.writeFileSync(tmp, [header, ...lines].join('\n') + '\n');
fs.renameSync(tmp, outFile);
console.log(`exported ${order.length} grammars of highlight.js ${hljsVersion} to ${outFile}`);
