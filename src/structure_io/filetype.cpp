// Format codes from file names: the extension decides, else the base name.
#include "structure_io/filetype.hpp"

#include "structure_io/io_support.hpp"

namespace zavo_io_filetype {

// Turns a file name into a format code by string comparison alone. get_filetype leaves out the
// directory, tries the extension and then the base name, and passes each piece through to_lower
// first, because the names it compares with are lower case.
std::string to_lower(std::string_view str) {
  std::string s(str);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      // Jumps to the closing quote so that the text between stays as written: 'AB'C becomes 'AB'c.
      const std::size_t close = s.find(c, i + 1);
      if (close == std::string::npos) break;
      i = close;
    } else if (c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

int get_filetype(std::string_view file) {
  // Positions are 1-based as in the name; 0 means "none".
  const std::size_t last_dot = file.rfind('.');
  const std::size_t last_sep = file.find_last_of("/\\");
  const std::size_t dot = last_dot == std::string_view::npos ? 0 : last_dot + 1;
  const std::size_t sep = last_sep == std::string_view::npos ? 0 : last_sep + 1;
  std::size_t iend = file.size();
  // A dot left of the last separator belongs to a directory: in run.d/coord dot is 4 and sep is 6,
  // so coord is still tested as base name.
  if (dot > sep && dot > 0) {
    const std::string ext = to_lower(zavo_io_support::trim_right(file.substr(dot)));
    if (ext == "coord" || ext == "tmol") return filetype.tmol;
    if (ext == "xyz" || ext == "log") return filetype.xyz;
    if (ext == "mol") return filetype.molfile;
    if (ext == "sdf") return filetype.sdf;
    if (ext == "poscar" || ext == "contcar" || ext == "vasp") return filetype.vasp;
    if (ext == "pdb") return filetype.pdb;
    if (ext == "gen") return filetype.gen;
    if (ext == "ein") return filetype.gaussian;
    // An unlisted extension is cut off with its dot: POSCAR.old gives iend 6 and base poscar.
    iend = dot - 1;
  }
  if (iend > sep) {
    const std::string base = to_lower(zavo_io_support::trim_right(file.substr(sep, iend - sep)));
    if (base == "coord") return filetype.tmol;
    if (base == "poscar" || base == "contcar") return filetype.vasp;
  }
  return filetype.unknown;
}

}  // namespace zavo_io_filetype
