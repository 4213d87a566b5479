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

}  // namespace zavo_io_utils
