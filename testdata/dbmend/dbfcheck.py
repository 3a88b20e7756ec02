# Reads a dBASE file with dbfread (an independent reader) and prints its columns and its live
# records, one per line: "name|type|length|decimals" for each column, then "--", then each
# record's values joined by "|" (Python's repr of each value).
import sys

import dbfread

table = dbfread.DBF(sys.argv[1], load=True, encoding="cp1252")
for f in table.fields:
    print("%s|%s|%d|%d" % (f.name, f.type, f.length, f.decimal_count))
print("--")
for record in table.records:
    print("|".join(repr(v) for v in record.values()))
