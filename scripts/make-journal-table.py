#!/usr/bin/env python3
"""Makes data/abbreviations/journals.tsv, the compact journal-abbreviation table the
program carries, from the CC0 journal-abbreviation lists (full title, ISO 4
abbreviation with dots; see data/abbreviations/SOURCE.md):

    python3 scripts/make-journal-table.py LISTS_FOLDER > data/abbreviations/journals.tsv

The table has two kinds of lines, TAB-separated:
    W  WORD   ABBREVIATION   a title word and its most frequent abbreviation
    T  KEY    ABBREVIATION   a title whose abbreviation the words do not give
                             (the first list's, where the lists differ)
Words and abbreviations are upper case without dots. A title's KEY is its words
(see words() below, which src/records/journal_abbrev.cpp follows) joined by one
blank. A title that any list abbreviates as its words, each replaced by its W
line's abbreviation, is left out: the program makes it again from the words.
"""
import collections
import csv
import re
import sys

LISTS = ["general", "entrez", "ubc"]  # the first list that holds a title wins
STOP = {"OF", "THE", "IN", "AND", "&", "FOR", "ON", "A", "AN", "TO", "AT"}
SPLIT = re.compile(r"[\s,.:;()\[\]/\"]+")


def upper(s):
    # ASCII and the accented letters of Latin-1, as the program does
    return "".join(c.upper() if c < "\x80" or "\xe0" <= c <= "\xfe" and c != "\xf7" else c
                   for c in s)


def words(title):
    """The words of a title that count: upper case, split at blanks and
    punctuation (not at hyphens), '&' a word of its own, stop words dropped."""
    out = []
    for w in SPLIT.split(upper(title).replace("&", " & ")):
        if w and w not in STOP:
            out.append(w)
    return out


def abbreviation(iso):
    return " ".join(upper(iso).replace(".", " ").split())


def main(folder):
    entries = {}
    for name in LISTS:
        with open(f"{folder}/journal_abbreviations_{name}.csv", encoding="utf-8") as f:
            for row in csv.reader(f):
                if len(row) < 2 or not row[0].strip() or not row[1].strip():
                    continue
                key = " ".join(words(row[0]))
                if key:
                    entries.setdefault(key, [])
                    if abbreviation(row[1]) not in entries[key]:
                        entries[key].append(abbreviation(row[1]))
    counts = collections.defaultdict(collections.Counter)
    for key, abbrs in entries.items():
        abbr = abbrs[0]
        tw = key.split(" ")
        aw = [w for w in abbr.split(" ") if w not in STOP]
        if len(tw) == len(aw):
            for t, a in zip(tw, aw):
                # An abbreviation keeps its word's first letter; a pair that does not
                # was aligned wrongly (an article of another language, a dropped word).
                if t[0] == a[0]:
                    counts[t][a] += 1
    table = {}
    for word, c in counts.items():
        best = max(c.items(), key=lambda kv: (kv[1], -len(kv[0]), kv[0]))[0]
        if best != word:
            table[word] = best
    out = sys.stdout
    for word in sorted(table):
        out.write(f"W\t{word}\t{table[word]}\n")
    for key in sorted(entries):
        made = " ".join(table.get(w, w) for w in key.split(" "))
        if made not in entries[key]:
            out.write(f"T\t{key}\t{entries[key][0]}\n")


if __name__ == "__main__":
    main(sys.argv[1])
