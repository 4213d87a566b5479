// Reading front end: tests and opens the file, picks the reader of the format and hands back the
// reader's error unchanged.
#include "structure_io/read.hpp"

#include <filesystem>
#include <fstream>

#include "structure_io/filetype.hpp"
#include "structure_io/read_ctfile.hpp"
#include "structure_io/read_gaussian.hpp"
#include "structure_io/read_genformat.hpp"
#include "structure_io/read_pdb.hpp"
#include "structure_io/read_turbomole.hpp"
#include "structure_io/read_vasp.hpp"
#include "structure_io/read_xyz.hpp"

namespace zavo_io_read {

using zavo_io_filetype::filetype;

// Leads from a file name or open stream to the reader of one format. read_structure_from_file
// checks the path, opens it, settles the format code and hands over to read_structure_from_unit,
// which looks the reader up here and runs it. Failures are reported through the error slot, so
// callers must test it after the call.
zavo_io::structure_reader get_structure_reader(int format) {
  if (format == filetype.xyz) return zavo_io_read_xyz::read_xyz;
  if (format == filetype.tmol) return zavo_io_read_turbomole::read_coord;
  if (format == filetype.molfile) return zavo_io_read_ctfile::read_molfile;
  if (format == filetype.vasp) return zavo_io_read_vasp::read_vasp;
  if (format == filetype.pdb) return zavo_io_read_pdb::read_pdb;
  if (format == filetype.sdf) return zavo_io_read_ctfile::read_sdf;
  if (format == filetype.gen) return zavo_io_read_genformat::read_genformat;
  if (format == filetype.gaussian) return zavo_io_read_gaussian::read_gaussian_external;
  return nullptr;
}

void read_structure_from_unit(zavo_io_structure::structure_type& mol, std::istream& unit, int format,
                              zavo_io_support::error_slot& error) {
  // Cleared before the lookup, since an unknown code returns without running a reader that would
  // do it.
  error.reset();
  mol = zavo_io_structure::structure_type{};
  const auto reader = get_structure_reader(format);
  if (!reader) {
    zavo_env_error::fatal_error(error, "Cannot read structure from unknown file format");
    return;
  }
  reader(mol, unit, error);
}

void read_structure_from_file(zavo_io_structure::structure_type& mol, const std::string& filename,
                              zavo_io_support::error_slot& error, std::optional<int> format) {
  // The path checks below can return early, and the caller's previous structure must not survive
  // them.
  mol = zavo_io_structure::structure_type{};
  error.reset();
  std::error_code ec;
  // The overload with an error code reports file system failures without throwing.
  if (!std::filesystem::exists(filename, ec)) {
    zavo_env_error::fatal_error(error, "File '" + filename + "' cannot be found");
    return;
  }
  // A directory opens as a stream on this platform but holds no lines: it cannot be read.
  std::ifstream unit;
  // A directory leaves the stream unopened and so ends in the error below.
  if (!std::filesystem::is_directory(filename, ec)) unit.open(filename);
  if (!unit.is_open()) {
    zavo_env_error::fatal_error(error, "Cannot open '" + filename + "'");
    return;
  }
  // A given format wins over the name, even when it is 0, because presence is tested and not
  // value. A name that implies no format also gives 0, for which the lookup finds no reader and an
  // error is set.
  read_structure_from_unit(mol, unit, format ? *format : zavo_io_filetype::get_filetype(filename), error);
}

}  // namespace zavo_io_read
