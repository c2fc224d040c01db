#!/usr/bin/python3
"""Prints a CSV file as Python's csv module reads it, in a plain canonical form.

Usage: csv_rows_check.py FILE.csv

Output: "bom" or "no bom" (whether the file begins with the UTF-8 byte-order mark),
then one line per row (the header too), its values joined by TAB, a TAB or a line end
inside a value shown as \\t or \\n. The file is read as UTF-8 with the dialect a
spreadsheet writes (comma, double quotes, quotes inside doubled).
"""
import csv
import sys


def main():
    with open(sys.argv[1], "rb") as raw:
        print("bom" if raw.read(3) == b"\xef\xbb\xbf" else "no bom")
    with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
        for row in csv.reader(f, strict=True):
            print("\t".join(v.replace("\t", "\\t").replace("\r\n", "\\n").replace("\n", "\\n")
                            for v in row))


if __name__ == "__main__":
    main()
