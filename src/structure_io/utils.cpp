// Whole-line reading: the stream library assembles the line, so no length limit exists.
#include "structure_io/utils.hpp"

namespace zavo_io_utils {

void getline(std::istream& unit, std::string& line, int& iostat, std::string* iomsg) {
  line.clear();
  if (std::getline(unit, line)) {
    // A line that ends the input without a terminator still counts as a whole line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    iostat = 0;
    return;
  }
  if (unit.bad()) {
    iostat = 1;
    if (iomsg) *iomsg = "read error";
  } else {
    iostat = -1;
    if (iomsg) *iomsg = "end of file";
  }
}

void skip_byte_order_mark(std::istream& unit) {
  constexpr unsigned char mark[] = {0xEF, 0xBB, 0xBF};
  int taken = 0;
  while (taken < 3 && unit.peek() == mark[taken]) {
    unit.get();
    ++taken;
  }
  // The first bytes of a character that is no mark go back to the input (a pipe's buffer holds them).
  if (taken < 3)
    while (taken-- > 0) unit.unget();
}

}  // namespace zavo_io_utils
