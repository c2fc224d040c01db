#!/usr/bin/python3
"""Prints a table file as an independent reader sees it, in a plain canonical form.

Usage: dbf_reader_check.py TABLE.dbf

Output, one item a line:
  header version=0x03 count=N headerlen=N recordlen=N date=YYYY-MM-DD
  field NAME TYPE LENGTH DECIMALS        (one line per field, in table order)
  record N NAME=value|NAME=value|...     (live records in file order; character
                                          values without trailing blanks, numbers
                                          as integers or floats, a blank number as None)
  deleted N                              (how many records are marked deleted)

Run with /usr/bin/python3, which has the distribution's dbfread module.
"""
import sys

from dbfread import DBF


def main(path):
    table = DBF(path, encoding="latin-1", load=False)
    h = table.header
    date = table.date.isoformat() if table.date else "none"
    print(f"header version={h.dbversion:#04x} count={h.numrecords} "
          f"headerlen={h.headerlen} recordlen={h.recordlen} date={date}")
    for f in table.fields:
        print(f"field {f.name} {f.type} {f.length} {f.decimal_count}")
    for n, record in enumerate(table, 1):
        values = "|".join(f"{name}={value}" for name, value in record.items())
        print(f"record {n} {values}")
    print(f"deleted {sum(1 for _ in table.deleted)}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
