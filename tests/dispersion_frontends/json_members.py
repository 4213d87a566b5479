"""Reads a JSON object with Python's own parser and prints, in file order, one line per member:
its key and either its value (scalars) or its length and the values of its array, null as None."""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    members = json.load(f, object_pairs_hook=list)
for key, value in members:
    if isinstance(value, list):
        print(key, "|", len(value), *(repr(v) for v in value))
    else:
        print(key, "|", repr(value))
