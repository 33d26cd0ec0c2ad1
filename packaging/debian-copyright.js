#!/usr/bin/env node
// Writes the package's machine-readable copyright file: the hand-written head (the tool's own
// paragraphs), one paragraph per bundled npm package (name, version, copyright lines from its
// licence file or its author, licence from its package.json) and the licence texts they use,
// and the paragraph of Qt's translation catalogues taken from the system's copyright file.
//
//   node debian-copyright.js <head file> <node_modules folder> <output> [<Qt translations copyright>]
'use strict';
const fs = require('fs');
const path = require('path');

const [headFile, modulesDir, outFile, qtCopyright] = process.argv.slice(2);
if (!headFile || !modulesDir || !outFile) {
    console.error('usage: debian-copyright.js <head> <node_modules> <output> [<qt copyright>]');
    process.exit(2);
}

// Every installed package, nested ones included, in a stable order.
function packages(dir, out) {
    if (!fs.existsSync(dir))
        return out;
    for (const entry of fs.readdirSync(dir).sort()) {
        if (entry.startsWith('.'))
            continue;
        const folder = path.join(dir, entry);
        if (entry.startsWith('@')) {
            packages(folder, out);
            continue;
        }
        const manifest = path.join(folder, 'package.json');
        if (!fs.existsSync(manifest))
            continue;
        out.push({ folder, json: JSON.parse(fs.readFileSync(manifest, 'utf8')) });
        packages(path.join(folder, 'node_modules'), out);
    }
    return out;
}

function licenceFiles(folder) {
    return fs.readdirSync(folder)
        .filter((f) => /^(licen[cs]e|copying|mit-licen[cs]e)/i.test(f))
        .map((f) => path.join(folder, f))
        .filter((f) => fs.statSync(f).isFile());
}

const aliases = {
    'MIT/X11': 'MIT', 'Apache 2.0': 'Apache-2.0', Apache2: 'Apache-2.0', 'Apache-2': 'Apache-2.0',
};

// package.json's licence (SPDX expression, object or list of alternatives) in the copyright
// format's syntax; otherwise recognised from the licence file or a source header.
function licenceOf(pkg) {
    const json = pkg.json;
    let names = [];
    const field = json.license !== undefined ? json.license : json.licenses;
    const one = (l) => (typeof l === 'string' ? l : l && l.type);
    if (Array.isArray(field))
        names = field.map(one).filter(Boolean);
    else if (one(field))
        names = [one(field)];
    if (names.length) {
        return names.map((n) => n.replace(/[()]/g, '').split(/ +(OR|AND) +/).map((part) => {
            if (part === 'OR') return 'or';
            if (part === 'AND') return 'and';
            return aliases[part] || part;
        }).join(' ')).join(' or ');
    }
    for (const f of licenceFiles(pkg.folder)) {
        const text = fs.readFileSync(f, 'utf8');
        if (/Permission is hereby granted, free of charge/.test(text)) return 'MIT';
        if (/Permission to use, copy, modify, and\/or distribute/.test(text)) return 'ISC';
    }
    for (const f of fs.readdirSync(pkg.folder).filter((n) => n.endsWith('.js'))) {
        if (/^\s*Public Domain\.?\s*$/mi.test(fs.readFileSync(path.join(pkg.folder, f), 'utf8')))
            return 'public-domain';
    }
    return 'unknown';
}

function copyrightOf(pkg) {
    const lines = [];
    for (const f of licenceFiles(pkg.folder)) {
        for (const line of fs.readFileSync(f, 'utf8').split(/\r?\n/)) {
            // "Copyright (c) 2014 Name", "(c) 2014 Name", "© Name"; not the licence's own prose.
            const m = line.match(/^\s*(?:copyright\b\s*(?:\(c\)|©)?|(?:\(c\)|©)(?=\s*\d))\s*(.*)$/i);
            if (m && m[1].trim() && !/notice|licen[cs]e|holders?\b|owner|permission/i.test(m[1])
                && !lines.includes(m[1].trim()))
                lines.push(m[1].trim());
        }
    }
    if (lines.length)
        return lines;
    const author = pkg.json.author;
    const name = typeof author === 'string' ? author : author && author.name;
    return [name ? name.trim() : `the authors of ${pkg.json.name}`];
}

// The text of a licence as the first package under it ships it, without its copyright lines.
function licenceText(short, bundled) {
    if (short === 'Apache-2.0')
        return ['On Debian systems, the complete text of the Apache License, Version 2.0 can be',
            'found in /usr/share/common-licenses/Apache-2.0.'];
    if (short === 'public-domain')
        return ['The author placed the code in the public domain (stated in its source file).'];
    if (short === 'unknown')
        return ['The package states no licence; see its folder.'];
    for (const pkg of bundled) {
        if (pkg.licence !== short)
            continue;
        for (const f of licenceFiles(pkg.folder)) {
            const lines = fs.readFileSync(f, 'utf8').split(/\r?\n/).map((l) => l.trimEnd());
            let start = 0;
            while (start < lines.length && (/^\s*(copyright|\(c\)|©)/i.test(lines[start]) || !lines[start].trim()
                || /^(the )?(mit|isc) licen[cs]e\.?$/i.test(lines[start].trim())))
                ++start;
            const body = lines.slice(start);
            while (body.length && !body[body.length - 1].trim())
                body.pop();
            if (body.length)
                return body;
        }
    }
    return [`See the licence file of each package listed under ${short}.`];
}

const field = (lines) => lines.map((l) => (l.trim() ? ' ' + l : ' .'));

const bundled = packages(modulesDir, []).map((pkg) => ({ ...pkg, licence: licenceOf(pkg) }));
const base = path.dirname(path.resolve(modulesDir));
let out = fs.readFileSync(headFile, 'utf8').replace(/\s*$/, '\n');

for (const pkg of bundled) {
    const rel = path.relative(base, pkg.folder).split(path.sep).join('/');
    const copyright = copyrightOf(pkg);
    out += `\nFiles: webserver/${rel}/*\n`;
    out += `Copyright: ${copyright[0]}\n`;
    for (const more of copyright.slice(1))
        out += ` ${more}\n`;
    out += `License: ${pkg.licence}\n`;
    out += `Comment: npm package ${pkg.json.name} ${pkg.json.version}\n`;
}

let qtLicences = '';
if (qtCopyright && fs.existsSync(qtCopyright)) {
    // The "Files: *" paragraph's licence, and its stand-alone text, from Debian's file.
    const paragraphs = fs.readFileSync(qtCopyright, 'utf8').split(/\n\s*\n/);
    const main = paragraphs.find((p) => /^Files: \*\s*$/m.test(p));
    const licence = main && (main.match(/^License: (.*)$/m) || [])[1];
    const copyright = main && main.match(/^Copyright: .*(\n .*)*/m);
    const text = licence && paragraphs.find((p) => p.startsWith(`License: ${licence}\n`));
    if (licence && copyright && text) {
        out += `\nFiles: translations/qt*.qm\n${copyright[0]}\nLicense: ${licence}\n`;
        out += 'Comment: Qt\'s own translation catalogues, copied from Debian\'s qttranslations5-l10n.\n';
        qtLicences = `\n${text.trim()}\n`;
    }
}

const used = [...new Set(bundled.flatMap((pkg) => pkg.licence.split(/ (?:or|and) /)))].sort();
for (const short of used)
    out += `\nLicense: ${short}\n${field(licenceText(short, bundled)).join('\n')}\n`;
out += qtLicences;

fs.writeFileSync(outFile, out);
console.log(`${outFile}: ${bundled.length} npm packages, licences ${used.join(', ')}`);
