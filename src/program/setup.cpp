// Reading and set-up of one calculation: the parameter, basis and coordinate files, distances,
// fragments, the parameter checksum, the basis dimensions, the electron counts and occupations.
#include <cmath>
#include <filesystem>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bas.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/elem.hpp"
#include "program/program.hpp"
#include "driver/mrec.hpp"
#include "driver/occ.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/rdcoord.hpp"
#include "driver/rdpar.hpp"
#include "driver/refcom.hpp"
#include "driver/setupbas0.hpp"
#include "integrals/intcom.hpp"

namespace vorn {

namespace {

// Molecules of this many atoms or more are taken as one fragment.
constexpr int max_fragment_atoms = 300;

}  // namespace

void check_shell_layout() {
  using namespace bascom;
  static const char* letter = "spdf";
  auto symbol = [](int zz) {
    std::string s = asym(zz);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  for (int i = 1; i <= n; ++i) {
    const int z = at(i);
    for (int ish = 1; ish <= bas_nsh(z); ++ish)
      if (bas_lsh(ish, z) != ish - 1)
        stop("basis of element " + symbol(z) + ": shell " + std::to_string(ish) + " is " +
             letter[bas_lsh(ish, z)] + ", expected " + letter[ish - 1] +
             " (shells must be s, p, d, f in this order)");
  }
}

void read_and_set_up(run_settings& rs) {
  using namespace bascom;
  rdpar(rs.pname);
  rdbas(rs.bname);
  print("basis read.");

  if (!std::filesystem::exists(rs.cname)) stop("coordinate file " + rs.cname + " not found");
  rd0(rs.cname, n);
  if (n < 1) stop("no atoms in coordinate file " + rs.cname);
  at.allocate(n), xyz.allocate(3, n), grad.allocate(3, n), z.allocate(n), cn_eeq.allocate(n);
  q_eeq.allocate(n), qeff.allocate(n), rab.allocate(packed_size(n)), molvec.allocate(n);
  rd(true, rs.cname, n, xyz, at);
  calcrab(n, at, xyz, rab);
  check_shell_layout();

  // The symmetry probe (-desy) needs the point-group finder; until it exists the option is accepted
  // and the run goes on.

  if (n >= max_fragment_atoms) {
    nmol = 1;
    molvec.fill(1);
  } else {
    mrec(nmol, xyz, n, at, molvec);
  }
  fragc.allocate(nmol);
  refcom::fragc_ref.allocate(nmol);

  for (int i = 1; i <= n; ++i) {
    z(i) = com::valel(at(i));
    if (parcom::zr3_rad(at(i)) == 0.0) print("parameters missing, atom, OZ: ", i, at(i));
  }
  checkpar();
  fit_mode_early_end(rs);

  setupbas0();
  if (ndim < 1) stop("no basis functions: the basis file " + rs.bname + " has no shells for the molecule's elements");
  const auto np = packed_size(ndim);
  intcom::s.allocate(np), intcom::d.allocate(np, 3), intcom::norm.allocate(ndim);
  intcom::d_at.allocate(3, ndim, ndim), intcom::d_diat.allocate(3, ndim, ndim);
  intcom::qint_at.allocate(6, ndim, ndim), intcom::s_at.allocate(ndim, ndim);
  focc.allocate(ndim, 2);

  // Electron count: integer parts of the valence sum and of the charge, each truncated toward zero.
  double zsum = 0.0;
  for (int i = 1; i <= n; ++i) zsum += z(i);
  nel = static_cast<int>(std::trunc(zsum)) - static_cast<int>(std::trunc(chrg));
  occ(ndim, nel, nopen, ihomo, nela, nelb, column(focc, 1));
  if (nopen == 0 && nela != nelb) {
    nopen = nela - nelb;
    nspin = 2;
  }
  rs.p.allocate(np, nspin);

  refcom::psh_ref.allocate(4, n, 2);
  refcom::q_ref.allocate(n);
}

}  // namespace vorn
