// Reading and set-up of one calculation: the parameter, basis and coordinate files, distances,
// fragments, the parameter checksum, the basis dimensions, the electron counts and occupations.
#include <cmath>
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "common/fortran_format.hpp"
#include "common/memory.hpp"
#include "common/stop.hpp"
#include "driver/bas.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/elem.hpp"
#include "driver/input_file.hpp"
#include "program/program.hpp"
#include "driver/mrec.hpp"
#include "driver/occ.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/rdcoord.hpp"
#include "driver/rdpar.hpp"
#include "driver/refcom.hpp"
#include "driver/setupbas0.hpp"
#include "hamiltonian/shellocc_ref.hpp"
#include "integrals/intcom.hpp"
#include "scf/scf_memory.hpp"

namespace vorn {

namespace {

// Molecules of this many atoms or more are taken as one fragment.
constexpr int max_fragment_atoms = 300;

// The element symbol of atomic number z without trailing blanks, for messages.
std::string element_symbol(int z) {
  std::string s = asym(z);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The packed distance table of n atoms, bytes.
std::uint64_t distance_table_bytes(int n) {
  return static_cast<std::uint64_t>(packed_size(n)) * sizeof(double);
}

}  // namespace

void check_shell_layout() {
  static const char* letter = "spdf";
  for (int i = 1; i <= bascom::n; ++i) {
    const int z = bascom::at(i);
    for (int ish = 1; ish <= bascom::bas_nsh(z); ++ish)
      if (bascom::bas_lsh(ish, z) != ish - 1)
        stop("basis of element " + element_symbol(z) + ": shell " + std::to_string(ish) + " is " +
             letter[bascom::bas_lsh(ish, z)] + ", expected " + letter[ish - 1] +
             " (shells must be s, p, d, f in this order)");
  }
}

void check_reference_shells() {
  static const char* letter = "spdf";
  for (int i = 1; i <= bascom::n; ++i) {
    const int z = bascom::at(i);
    const std::array<double, 4> occ = reference_occupations(z);
    for (int k = bascom::bas_nsh(z) + 1; k <= 4; ++k) {
      if (occ[k - 1] == 0.0) continue;
      std::string electrons = ff::F(occ[k - 1], 12, 4);
      electrons.erase(0, electrons.find_first_not_of(' '));
      stop("basis of element " + element_symbol(z) + ": no " + letter[k - 1] + " shell, which holds " + electrons +
           " of the element's reference electrons (the basis needs every shell of the reference occupation)");
    }
  }
}

void read_and_set_up(run_settings& rs) {
  rdpar(rs.pname);
  rdbas(rs.bname);
  print("basis read.");

  if (!input_exists(rs.cname, "coordinate file")) stop("coordinate file " + rs.cname + " not found");
  bool bohr_coord_file = false;
  {
    // Opened once for counting and reading: a named pipe or standard input has only one reading.
    const input_text coord(rs.cname, "coordinate file");
    rd0(coord, bascom::n);
    if (bascom::n < 1) stop("no atoms in coordinate file " + rs.cname);
    // The per-atom arrays only: the distance table, n^2/2 values, waits until every element is
    // known and the memory of the whole calculation has been checked.
    bascom::allocate_atoms(bascom::n);
    rd(true, coord, bascom::n, bascom::xyz, bascom::at);
    bohr_coord_file = in_bohr(coord);
  }
  check_shell_layout();

  symmetry_probe(rs);

  if (bascom::n >= max_fragment_atoms) {
    bascom::nmol = 1;
    bascom::molvec.fill(1);
  } else {
    mrec(bascom::nmol, bascom::xyz, bascom::n, bascom::at, bascom::molvec);
  }
  bascom::allocate_fragments(bascom::nmol);
  refcom::allocate(bascom::n, bascom::nmol);

  for (int i = 1; i <= bascom::n; ++i) {
    bascom::z(i) = com::valel(bascom::at(i));
    if (parcom::zr3_rad(bascom::at(i)) == 0.0) print("parameters missing, atom, OZ: ", i, bascom::at(i));
  }
  checkpar();
  fit_mode_early_end(rs);

  // Every atom needs basis functions from here on (the symmetry probe and the fit-mode early end
  // above do without them).
  for (int i = 1; i <= bascom::n; ++i) {
    if (bascom::bas_nsh(bascom::at(i)) > 0) continue;
    stop("the basis file has no basis functions for element " + element_symbol(bascom::at(i)) + " (atom " +
         std::to_string(i) + ")");
  }
  check_reference_shells();
  setupbas0();
  if (bascom::ndim < 1)
    stop("no basis functions: the basis file " + rs.bname + " has no shells for the molecule's elements");
  bascom::allocate_occupations(bascom::ndim);

  // Electron count: integer parts of the valence sum and of the charge, each truncated toward zero.
  double zsum = 0.0;
  for (int i = 1; i <= bascom::n; ++i) zsum += bascom::z(i);
  const long long nel = static_cast<long long>(std::trunc(zsum)) - static_cast<long long>(std::trunc(bascom::chrg));
  if (nel > std::numeric_limits<int>::max())
    input_error("control file .CHRG: the charge " + std::to_string(static_cast<long long>(bascom::chrg)) +
                " gives more electrons than can be counted");
  bascom::nel = static_cast<int>(std::max<long long>(nel, std::numeric_limits<int>::min()));
  // Unpaired electrons asked for in .UHF must fit the electron count.
  if (bascom::nspin == 2 && bascom::nel >= 0) {
    if (bascom::nopen > bascom::nel)
      input_error("control file .UHF: " + std::to_string(bascom::nopen) + " unpaired electrons but only " +
                  std::to_string(bascom::nel) + " electrons");
    if ((bascom::nel - bascom::nopen) % 2 != 0)
      input_error("control file .UHF: " + std::to_string(bascom::nopen) + " unpaired electrons do not fit " +
                  std::to_string(bascom::nel) + " electrons (the parity differs)");
  }
  occ(bascom::ndim, bascom::nel, bascom::nopen, bascom::ihomo, bascom::nela, bascom::nelb, column(bascom::focc, 1));
  if (bascom::nopen == 0 && bascom::nela != bascom::nelb) {
    bascom::nopen = bascom::nela - bascom::nelb;
    bascom::nspin = 2;
  }
  // The arrays of the calculation must fit the address-space limit and the available memory
  // before they are allocated (the charge-only run holds few of them).
  if (!rs.eeq_only)
    check_memory(calculation_bytes(rs.diisgen) + distance_table_bytes(bascom::n),
                 "the calculation of " + std::to_string(bascom::n) + " atoms with " + std::to_string(bascom::ndim) +
                     " basis functions");
  bascom::allocate_distances(bascom::n);
  calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
  report_close_atoms(bascom::n, bascom::at, bascom::rab, bohr_coord_file);
  refuse_fused_atoms(bascom::n, bascom::at, bascom::rab);
  intcom::allocate(bascom::ndim);
  rs.p.allocate(packed_size(bascom::ndim), bascom::nspin);
}

}  // namespace vorn
