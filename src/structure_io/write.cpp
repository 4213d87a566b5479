// Writing front end. Before anything is written it checks that the structure fits the chosen
// layout: every number its fixed-width field (with a blank left in front where the file is read
// free-format), every species symbol one word where symbols are read as words. A field of
// asterisks or two numbers run together would make a file that reads back as something else or
// not at all, so such a structure is refused and no file is touched. A named file is written whole
// or not at all.
#include "structure_io/write.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/fortran_format.hpp"
#include "common/output_file.hpp"
#include "common/stop.hpp"
#include "structure_io/filetype.hpp"
#include "structure_io/lattice.hpp"
#include "structure_io/write_ctfile.hpp"
#include "structure_io/write_gaussian.hpp"
#include "structure_io/write_genformat.hpp"
#include "structure_io/write_pdb.hpp"
#include "structure_io/write_turbomole.hpp"
#include "structure_io/write_vasp.hpp"
#include "structure_io/write_xyz.hpp"

namespace zavo_io_write {

namespace ff = vorn::ff;
using zavo_io_filetype::filetype;
using zavo_io_structure::structure_type;

namespace {

bool known(int format) { return format >= filetype.xyz && format <= filetype.gaussian; }

// A value fits its field when the field is not filled with asterisks. Fields that are read back
// free-format (separated by blanks) must also keep a blank in front, or two numbers run together.
bool fits_f(double x, int w, int d, bool separated = false) {
  const char first = ff::F(x, w, d)[0];
  return separated ? first == ' ' : first != '*';
}
bool fits_i(long long v, int w) { return ff::I(v, w)[0] != '*'; }
bool fits_rounded(double x, int w) { return std::isfinite(x) && std::abs(x) < 1e15 && fits_i(std::llround(x), w); }

bool coordinates_fit(const structure_type& mol, double factor, int w, int d, bool separated = false) {
  for (int i = 1; i <= mol.atom_count; ++i) {
    for (int k = 1; k <= 3; ++k) {
      if (!fits_f(mol.xyz(k, i) * factor, w, d, separated)) return false;
    }
  }
  return true;
}

bool lattice_fits(const structure_type& mol, double factor) {
  const auto lattice = zavo_io_lattice::lattice_3x3(mol);
  for (const double x : lattice) {
    if (!fits_f(x * factor, 20, 14, true)) return false;
  }
  return true;
}

// In layouts read word by word a species symbol must be one word: not blank, no blank inside.
bool symbols_are_words(const structure_type& mol) {
  for (int k = 1; k <= mol.species_count; ++k) {
    const std::string_view sym = zavo_io_support::trim(mol.species_symbol(k));
    if (sym.empty() || sym.find(' ') != std::string_view::npos) return false;
  }
  return true;
}

bool molfile_fits(const structure_type& mol) {
  if (!fits_i(mol.atom_count, 3) || !fits_i(mol.bond_count, 3)) return false;
  if (!coordinates_fit(mol, zavo_io_support::autoaa, 10, 4)) return false;
  const int rows = mol.bonds.allocated() ? static_cast<int>(std::min<vorn::index_t>(mol.bonds.extent(1), 3)) : 0;
  for (int j = 1; j <= mol.bond_count; ++j) {
    for (int r = 1; r <= rows; ++r) {
      if (!fits_i(mol.bonds(r, j), 3)) return false;
      // A bond joins atoms of the atom block.
      if (r <= 2 && (mol.bonds(r, j) < 1 || mol.bonds(r, j) > mol.atom_count)) return false;
    }
  }
  if (!fits_rounded(mol.charge, 3)) return false;
  if (mol.sdf_records.allocated()) {
    for (const auto& rec : mol.sdf_records) {
      if (!fits_i(rec.mass_difference, 2) || !fits_i(rec.valence, 3) || !fits_i(rec.charge, 3)) return false;
    }
  }
  return true;
}

bool pdb_fits(const structure_type& mol) {
  if (!fits_i(static_cast<long long>(mol.atom_count) + zavo_io_write_pdb::ter_count(mol), 5)) return false;
  if (!coordinates_fit(mol, zavo_io_support::autoaa, 8, 3)) return false;
  if (mol.pdb_records.allocated()) {
    for (const auto& rec : mol.pdb_records) {
      if (!fits_i(rec.residue_number, 4) || !fits_i(std::abs(static_cast<long long>(rec.charge)), 1)) return false;
    }
  }
  return true;
}

bool vasp_fits(const structure_type& mol) {
  const double scale = zavo_io_write_vasp::written_scale(mol);
  const double f = zavo_io_support::autoaa / scale;
  if (!symbols_are_words(mol) || !fits_f(scale, 20, 14, true) || !lattice_fits(mol, f)) return false;
  const auto inv = !mol.format_hints.cartesian ? zavo_io_lattice::inverse_lattice(mol) : std::nullopt;
  if (!inv) return coordinates_fit(mol, f, 20, 14, true);
  double c[3];
  for (int i = 1; i <= mol.atom_count; ++i) {
    zavo_io_lattice::fractional(*inv, mol, i, c);
    for (const double x : c) {
      if (!fits_f(x, 20, 14, true)) return false;
    }
  }
  return true;
}

bool gaussian_fits(const structure_type& mol) {
  return fits_rounded(mol.charge, 10) && fits_i(mol.unpaired_electrons, 10) && coordinates_fit(mol, 1.0, 20, 12);
}

// POSCAR and gen files hold molecules and structures periodic in all three directions: a structure
// periodic in one or two would come back periodic in three, along whatever vectors it carries.
bool partly_periodic(const structure_type& mol) {
  const int p = zavo_io_lattice::periodic_count(mol);
  return p == 1 || p == 2;
}

// The name of the layout that cannot hold the structure, or nothing when it fits.
std::optional<std::string> misfit(const structure_type& mol, int format) {
  if (format == filetype.xyz) {
    if (!symbols_are_words(mol)) return "xyz";
  } else if (format == filetype.tmol) {
    if (!symbols_are_words(mol) || !zavo_io_lattice::leading_periodic_block(mol) ||
        (zavo_io_lattice::periodic_count(mol) > 0 && !lattice_fits(mol, 1.0)))
      return "Turbomole coord";
  } else if (format == filetype.molfile) {
    if (!molfile_fits(mol)) return "molfile";
  } else if (format == filetype.sdf) {
    if (!molfile_fits(mol)) return "SDF";
  } else if (format == filetype.pdb) {
    if (!pdb_fits(mol)) return "PDB";
  } else if (format == filetype.vasp) {
    if (partly_periodic(mol) || !vasp_fits(mol)) return "POSCAR";
  } else if (format == filetype.gen) {
    if (partly_periodic(mol) || !symbols_are_words(mol) || !fits_i(mol.atom_count, 5) ||
        (zavo_io_lattice::periodic_count(mol) > 0 && !lattice_fits(mol, zavo_io_support::autoaa)))
      return "gen";
  } else if (format == filetype.gaussian) {
    if (!gaussian_fits(mol)) return "Gaussian external";
  }
  return std::nullopt;
}

void layout_error(zavo_io_support::error_slot& error, const std::string& layout) {
  zavo_env_error::fatal_error(error, "Cannot write structure: value does not fit the " + layout + " layout");
}

// Writes the whole text as the file `filename`. A regular file, or a name not taken yet, gets it
// whole or not at all (common/output_file.hpp): a temporary beside it, renamed over it when every
// write and the close have succeeded, so a full disk never leaves a structure cut short. A name
// that is a device or a pipe (/dev/stdout) is written as it stands. "Cannot open" when the file
// (or its temporary) cannot be created, "Cannot write" when the text does not reach it whole.
void write_text(const std::string& filename, const std::string& text, zavo_io_support::error_slot& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(filename, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
      !std::filesystem::is_directory(status)) {
    std::ofstream unit(filename);
    if (!unit.is_open()) return zavo_env_error::fatal_error(error, "Cannot open '" + filename + "'");
    unit << text;
    unit.close();
    if (!unit) zavo_env_error::fatal_error(error, "Cannot write '" + filename + "'");
    return;
  }
  std::unique_ptr<vorn::output_file> file;
  try {
    file = std::make_unique<vorn::output_file>(filename);
  } catch (const vorn::run_stop&) {
    return zavo_env_error::fatal_error(error, "Cannot open '" + filename + "'");
  }
  try {
    file->stream() << text;
    file->commit();
  } catch (const vorn::run_stop&) {
    zavo_env_error::fatal_error(error, "Cannot write '" + filename + "'");
  }
}

}  // namespace

void write_structure_to_unit(const structure_type& mol, std::ostream& unit, int format,
                             zavo_io_support::error_slot& error) {
  error.reset();
  if (!known(format)) {
    zavo_env_error::fatal_error(error, "Cannot write unknown file format");
    return;
  }
  if (const auto layout = misfit(mol, format)) return layout_error(error, *layout);
  if (format == filetype.xyz) zavo_io_write_xyz::write_xyz(mol, unit);
  else if (format == filetype.tmol) zavo_io_write_turbomole::write_coord(mol, unit);
  else if (format == filetype.molfile) zavo_io_write_ctfile::write_molfile(mol, unit);
  else if (format == filetype.vasp) zavo_io_write_vasp::write_vasp(mol, unit);
  else if (format == filetype.pdb) zavo_io_write_pdb::write_pdb(mol, unit);
  else if (format == filetype.sdf) zavo_io_write_ctfile::write_sdf(mol, unit);
  else if (format == filetype.gen) zavo_io_write_genformat::write_genformat(mol, unit);
  else zavo_io_write_gaussian::write_gaussian_external(mol, unit);
}

void write_structure_to_file(const structure_type& mol, const std::string& filename, zavo_io_support::error_slot& error,
                             std::optional<int> format) {
  error.reset();
  int ftype = format ? *format : zavo_io_filetype::get_filetype(filename);
  if (ftype == filetype.unknown) {
    // Chosen from the content: periodic structures as POSCAR, structures read from a molfile or
    // SDF file as SDF, from a PDB file as PDB, the rest as XYZ.
    if (zavo_io_lattice::periodic_count(mol) > 0) ftype = filetype.vasp;
    else if (mol.sdf_records.allocated()) ftype = filetype.sdf;
    else if (mol.pdb_records.allocated()) ftype = filetype.pdb;
    else ftype = filetype.xyz;
  }
  // Both refusals come before the truncating open, so an existing file keeps its content; an
  // unknown code still creates a missing file, empty.
  if (!known(ftype)) {
    std::ofstream probe(filename, std::ios::app);
    if (!probe.is_open()) {
      zavo_env_error::fatal_error(error, "Cannot open '" + filename + "'");
      return;
    }
    zavo_env_error::fatal_error(error, "Cannot write unknown file format");
    return;
  }
  if (const auto layout = misfit(mol, ftype)) return layout_error(error, *layout);
  std::ostringstream text;
  write_structure_to_unit(mol, text, ftype, error);
  if (error) return;
  write_text(filename, text.str(), error);
}

}  // namespace zavo_io_write
