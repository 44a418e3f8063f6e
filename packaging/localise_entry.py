#!/usr/bin/env python3
"""Writes the desktop entry and the AppStream metainfo with their translations, taken from
the window's catalogues (translations/*.ts, context "DesktopEntry"), so that there is one
catalogue for the window and the files the desktop shows.

Usage: localise_entry.py --ts TS... --desktop IN OUT --metainfo IN OUT

Each translatable text of the two files must be in every catalogue and translated there;
otherwise nothing is written and the exit status is 1, with the texts named."""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

CONTEXT = "DesktopEntry"
DESKTOP_KEYS = ("Name", "GenericName", "Comment", "Keywords")
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def same_words(text):
    return " ".join((text or "").split())


def read_catalogue(path):
    """(language, {source: translation}) of one .ts file's DesktopEntry context."""
    root = ET.parse(path).getroot()
    language = root.get("language") or re.sub(r"^.*_([A-Za-z_]+)\.ts$", r"\1", path)
    language = language.replace("-", "_")
    texts = {}
    for context in root.iter("context"):
        if context.findtext("name") != CONTEXT:
            continue
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("unfinished", "vanished",
                                                                  "obsolete"):
                continue
            if same_words(translation.text):
                texts[same_words(message.findtext("source"))] = translation.text.strip()
    return language, texts


class Catalogues:
    def __init__(self, paths):
        self.languages = sorted(read_catalogue(p) for p in paths)
        self.missing = []

    def translations(self, text, where):
        """[(language, translation)] for a text, noting each catalogue that lacks it."""
        key = same_words(text)
        found = []
        for language, texts in self.languages:
            if key in texts:
                found.append((language, texts[key]))
            else:
                self.missing.append(f"{where}: {key!r} has no {language} translation")
        return found


def localise_desktop(lines, catalogues):
    out = []
    group = None
    for line in lines:
        out.append(line)
        stripped = line.strip()
        if stripped.startswith("["):
            group = stripped
            continue
        key, sep, value = stripped.partition("=")
        if group != "[Desktop Entry]" or not sep or key not in DESKTOP_KEYS:
            continue
        for language, text in catalogues.translations(value, f"desktop entry {key}"):
            out.append(f"{key}[{language}]={text}\n")
    return out


def localise_metainfo(tree, catalogues):
    root = tree.getroot()
    targets = [root.find("name"), root.find("summary")]
    targets += root.findall("description/p") + root.findall("screenshots/screenshot/caption")
    for element in targets:
        if element is None or element.get(XML_LANG):
            continue
        parent = next(p for p in root.iter() if element in list(p))
        at = list(parent).index(element)
        tail = element.tail
        for offset, (language, text) in enumerate(
                catalogues.translations(element.text, f"metainfo <{element.tag}>"), 1):
            copy = ET.Element(element.tag, {XML_LANG: language})
            copy.text = text
            copy.tail = tail
            parent.insert(at + offset, copy)
        # The source text as one line, as its translations are.
        element.text = same_words(element.text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ts", nargs="+", required=True)
    parser.add_argument("--desktop", nargs=2, required=True, metavar=("IN", "OUT"))
    parser.add_argument("--metainfo", nargs=2, required=True, metavar=("IN", "OUT"))
    args = parser.parse_args()
    catalogues = Catalogues(args.ts)
    with open(args.desktop[0], encoding="utf-8") as f:
        desktop = localise_desktop(f.readlines(), catalogues)
    metainfo = ET.parse(args.metainfo[0])
    localise_metainfo(metainfo, catalogues)
    if catalogues.missing:
        for m in catalogues.missing:
            print(f"localise_entry.py: {m}", file=sys.stderr)
        print("Add the text to src/gui/app/desktop_entry_texts.h, run the update_translations "
              "target and translate it.", file=sys.stderr)
        return 1
    for path in (args.desktop[1], args.metainfo[1]):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(args.desktop[1], "w", encoding="utf-8") as f:
        f.writelines(desktop)
    ET.indent(metainfo, space="  ")
    metainfo.write(args.metainfo[1], encoding="UTF-8", xml_declaration=True)
    with open(args.metainfo[1], "a", encoding="utf-8") as f:
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
