// Structure-file format codes and the format a file name implies.
#pragma once

#include <string>
#include <string_view>

namespace zavo_io_filetype {

// The format codes; callers name formats through `filetype` rather than by number.
struct filetype_codes {
  int unknown = 0;
  int xyz = 1;
  int tmol = 2;
  int molfile = 3;
  int vasp = 4;
  int pdb = 5;
  int sdf = 6;
  int gen = 7;
  int gaussian = 8;
};
inline constexpr filetype_codes filetype{};

// Format code of a file name, from its extension or, failing that, its base name ("coord",
// "poscar", "contcar"); a pure function of the name, no file is looked at.
int get_filetype(std::string_view file);

// The text with A-Z folded to lower case, except inside a quoted stretch ('...' or "..."); an
// unmatched quote leaves the rest of the text as it is.
std::string to_lower(std::string_view str);

}  // namespace zavo_io_filetype
