// What every structure-file reader and writer shares: the structure and error records, the
// library's Angstrom/Bohr pair, fixed-length texts and fixed-column fields of a line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/farray.hpp"
#include "common/fortran_input.hpp"
#include "dispersion/env_error.hpp"
#include "dispersion/structure.hpp"
#include "structure_io/utils.hpp"

namespace zavo_io_support {

// The slot a reader or a front end leaves an error record in; empty means success.
using error_slot = std::optional<zavo_env_error::error_type>;

// The structure-file library's own length conversion pair (reciprocal to the last digit); the main
// program's coordinate reader uses a different, single-precision Bohr radius.
inline constexpr double aatoau = 1.8897257107723406;  // Bohr per Angstrom
inline constexpr double autoaa = 0.5291773267937889;  // Angstrom per Bohr

// The text blank-padded or cut to n characters, as a Fortran fixed-length text takes it.
inline std::string fixed(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, std::min(s.size(), n)));
  t.resize(n, ' ');
  return t;
}

// An element symbol in the case the molfile, PDB, POSCAR and gen layouts define for it (first
// letter capital, the letters right after it small: "cl", "CL" -> "Cl"); anything after the first
// run of letters stays as it is ("Fe_pv", "C1"). Symbols are kept as read (a Turbomole file writes
// them in lower case), but the programs that read those layouts look element symbols up with their
// case.
inline std::string element_case(std::string_view s) {
  std::string t(s);
  bool seen = false;
  for (char& c : t) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter) {
      if (seen) break;
      continue;
    }
    c = seen ? static_cast<char>(c | 0x20) : static_cast<char>(c & ~0x20);
    seen = true;
  }
  return t;
}

inline std::string_view trim_right(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

inline std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : trim_right(s.substr(first));
}

// Columns first..first+width-1 (1-based) of a line; a line shorter than that reads as padded with
// blanks, as a Fortran record is.
inline std::string column(std::string_view line, std::size_t first, std::size_t width) {
  const std::size_t start = first - 1;
  return fixed(start < line.size() ? line.substr(start) : std::string_view{}, width);
}

// An Iw field at columns first..first+width-1 (blanks ignored, all blank is 0); false when the
// field is not an integer.
inline bool int_field(std::string_view line, std::size_t first, std::size_t width, int& value) {
  try {
    value = vorn::ff::read_fixed_int(column(line, first, width));
    return true;
  } catch (const vorn::ff::read_error&) {
    return false;
  }
}

// An Fw.d field at columns first..first+width-1; false when the field is not a number.
inline bool real_field(std::string_view line, std::size_t first, std::size_t width, int d, double& value) {
  try {
    value = vorn::ff::read_fixed(column(line, first, width), d);
    return true;
  } catch (const vorn::ff::read_error&) {
    return false;
  }
}

inline bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Every reader's start: the error slot cleared, the structure reset to the empty default, and a
// byte-order mark before the first line passed over.
inline void start_reading(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  error.reset();
  mol = zavo_io_structure::structure_type{};
  zavo_io_utils::skip_byte_order_mark(unit);
}

// Every reader's last check of the structure it built: coordinates or lattice vectors that are not
// finite numbers ("inf", "nan", or a value that overflows once converted to Bohr) are refused with
// the reader's error, and the record is left empty. True when refused.
inline bool refuse_non_finite(zavo_io_structure::structure_type& mol, error_slot& error) {
  const int atom = zavo_io_structure::first_atom_beyond(mol);
  if (atom == 0 && zavo_io_structure::lattice_within(mol)) return false;
  zavo_env_error::fatal_error(error, atom != 0 ? "Coordinates of atom " + std::to_string(atom) +
                                                     " are not finite numbers"
                                               : std::string("Lattice vectors are not finite numbers"));
  mol = zavo_io_structure::structure_type{};
  return true;
}

// A number in as few characters as it needs (15 significant digits at most): 2147483647, -0.5.
inline std::string number_text(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", x);
  return text;
}

// The last check of a reader whose format carries a charge: the electron count N = sum Z - charge
// must lie in 0 .. 2 sum Z (no structure loses more electrons than it has, nor binds more extra
// electrons than its nuclei hold), and the unpaired electrons in 0 .. N. Refused with the reader's
// error, the record left empty. True when refused.
inline bool refuse_impossible_charge(zavo_io_structure::structure_type& mol, error_slot& error) {
  long long nuclear = 0;
  for (int i = 1; i <= mol.atom_count; ++i) nuclear += mol.species_number(mol.species_index(i));
  const double electrons = static_cast<double>(nuclear) - mol.charge;
  std::string message;
  if (!(electrons >= 0.0 && electrons <= 2.0 * static_cast<double>(nuclear))) {
    message = "Total charge " + number_text(mol.charge) + " is outside -" + std::to_string(nuclear) +
              " to " + std::to_string(nuclear) + ", the range that a nuclear charge of " + std::to_string(nuclear) +
              " allows";
  } else if (mol.unpaired_electrons < 0 || mol.unpaired_electrons > electrons) {
    message = "Number of unpaired electrons " + std::to_string(mol.unpaired_electrons) + " is outside 0 to " +
              number_text(electrons) + ", the electrons of the structure";
  } else {
    return false;
  }
  zavo_env_error::fatal_error(error, message);
  mol = zavo_io_structure::structure_type{};
  return true;
}

}  // namespace zavo_io_support
