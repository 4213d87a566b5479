// Whole-line reading of structure files.
#pragma once

#include <istream>
#include <string>

namespace zavo_io_utils {

// Reads one whole line of any length into `line` (its terminator and a trailing carriage return
// removed, trailing blanks kept). iostat: 0 for a line (also a last line without terminator; the
// next call then reports the end), -1 at the end of the input (line empty), 1 on a read error.
// On a nonzero status iomsg, when given, receives "end of file" or "read error".
void getline(std::istream& unit, std::string& line, int& iostat, std::string* iomsg = nullptr);

// Passes over a UTF-8 byte-order mark at the input's current position, which some editors write
// before the first line of a text file; any other bytes are left to be read.
void skip_byte_order_mark(std::istream& unit);

}  // namespace zavo_io_utils
