#!/usr/bin/env python3
"""Fills the translation sources from a table, and lists what is still untranslated.

  translations/tsfill.py pending [--glossary FILE ...]
      every unfinished or empty message of Skeldra_zh_CN.ts and Skeldra_de.ts, once per source
      text, with the glossary terms its source contains (GLOSSARY.md of this folder and the
      files given with --glossary).

  translations/tsfill.py apply TABLE
      TABLE holds one line per text, tab-separated: context, source, zh_CN, de. The context "*"
      means every context that carries the source (a text set both by a form and by code then
      gets one translation). "\\n" and "\\t" stand for a line break and a tab; a leading space
      is kept. Lines starting with "#" and empty lines are skipped. A text that the sources do
      not hold yet is reported and skipped (so a prepared table can be applied early); with
      --strict that is an error. Afterwards run the lupdate target once, which restores the
      file layout lupdate writes.

The usual round for new texts: build the lupdate target, run "pending", write the table, run
"apply", build the lupdate target again, then run the env_translationfiles test.
"""

import argparse
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

HERE = Path(__file__).resolve().parent
LANGUAGES = {"zh_CN": HERE / "Skeldra_zh_CN.ts", "de": HERE / "Skeldra_de.ts"}


def unescape(text):
    return text.replace("\\n", "\n").replace("\\t", "\t")


def messages(tree):
    for context in tree.getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message


def is_pending(message):
    translation = message.find("translation")
    return (translation is None or translation.get("type") in ("unfinished", "obsolete", "vanished")
            or not (translation.text or ""))


def glossary_terms(paths):
    """(English term, zh_CN, de) from the markdown tables of the glossary files."""
    terms = []
    for path in paths:
        for line in Path(path).read_text(encoding="utf-8").splitlines():
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 3 or cells[0] in ("", "English term", "English") or set(cells[0]) <= set("-: "):
                continue
            english = re.sub(r"\s*\(.*?\)", "", cells[0]).strip()
            for part in english.split(" / "):
                if part:
                    terms.append((part, cells[1], cells[2]))
    return terms


def pending(args):
    glossaries = [HERE / "GLOSSARY.md"] + [Path(g) for g in args.glossary]
    terms = glossary_terms([g for g in glossaries if g.exists()])
    seen = {}
    for language, path in LANGUAGES.items():
        for context, message in messages(ET.parse(path)):
            if is_pending(message):
                seen.setdefault((context, message.findtext("source")), []).append(language)
    for (context, source), languages in sorted(seen.items()):
        print(f"{context}\t{source!r}\t(missing: {', '.join(languages)})")
        for english, zh, de in terms:
            if re.search(r"(?<![A-Za-z])" + re.escape(english) + r"(?![A-Za-z])", source, re.IGNORECASE):
                print(f"    {english}: {zh} | {de}")
    print(f"{len(seen)} text(s) to translate", file=sys.stderr)
    return 0


def apply(args):
    rows = []
    for number, line in enumerate(Path(args.table).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != 4:
            print(f"{args.table}:{number}: expected 4 tab-separated cells, found {len(cells)}", file=sys.stderr)
            return 1
        rows.append([unescape(c) for c in cells])
    failed = False
    for index, (language, path) in enumerate(LANGUAGES.items()):
        tree = ET.parse(path)
        for context, source, *translations in rows:
            hits = 0
            for name, message in messages(tree):
                if message.findtext("source") == source and context in ("*", name):
                    translation = message.find("translation")
                    if translation is None:
                        translation = ET.SubElement(message, "translation")
                    translation.text = translations[index]
                    translation.attrib.pop("type", None)
                    hits += 1
            if not hits:
                print(f"{path.name}: not in the sources yet: {context} {source!r}", file=sys.stderr)
                failed = failed or args.strict
        tree.write(path, encoding="utf-8", xml_declaration=True)
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("pending")
    p.add_argument("--glossary", action="append", default=[])
    p.set_defaults(run=pending)
    a = commands.add_parser("apply")
    a.add_argument("table")
    a.add_argument("--strict", action="store_true")
    a.set_defaults(run=apply)
    args = parser.parse_args()
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main())
