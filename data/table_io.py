"""Reading and writing the plain-text tables of this directory (format in README.md)."""
import re


def read_values(path):
    """All values of a table file, comments (from '#' to the end of a line) dropped."""
    text = re.sub(r"#[^\n]*", "", open(path).read())
    return [float(t) for t in re.split(r"[\s,]+", text) if t]


def write_table(path, header, rows):
    """Writes comment lines, then one line per row: (values as strings, trailing comment)."""
    with open(path, "w") as f:
        for line in header:
            f.write(("# " + line).rstrip() + "\n")
        for values, note in rows:
            f.write(", ".join(values) + (f"   # {note}" if note else "") + "\n")
