// The method-parameter file reader (rdpar) and the parameter checksum (checkpar).
#include "driver/rdpar.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/input_bounds.hpp"
#include "driver/input_file.hpp"
#include "driver/parcom.hpp"
#include "driver/refcom.hpp"

namespace vorn {

// Builds a weighted sum in which a value's weight depends on its position, so the order of the
// calls below is part of the result. Swapping two terms, or listing the same atoms in another
// order, generally changes the checksum.
void checkpar() {
  // The weight grows by 0.01 held in single precision before every step; the sum is double.
  const double dw = double(0.01f);
  double w = 1.0, s = 0.0;
  // The weight moves before it is used, so the first global value enters at about 1.01 and the
  // twentieth at about 1.20.
  auto term = [&](double v) { w += dw, s += w * v; };
  // Advances the weight without adding a value; removing a skip would shift the weight of every
  // later term.
  auto skip = [&](int steps) { for (int k = 0; k < steps; ++k) w += dw; };

  for (int k = 1; k <= 20; ++k) term(parcom::zr3_glob(k));
  // Each atom takes 73 steps, terms and skips together, so the weight rises by about 0.73 per atom
  // and two atoms of one element contribute differently.
  for (int i = 1; i <= bascom::n; ++i) {
    const int z = bascom::at(i);
    for (int ish = 1; ish <= 4; ++ish) {
      term(parcom::zr3_lev(ish, z)), term(parcom::zr3_lev_cn(ish, z)), term(parcom::zr3_pln(ish, z));
      term(parcom::zr3_fam(ish, z)), term(parcom::zr3_gam2(ish, z)), term(parcom::zr3_gam1(ish, z));
      if (ish < 4) skip(1);
    }
    term(parcom::zr3_h0k(1, z)), term(parcom::zr3_h0k(2, z));
    skip(1);
    // Pairs the two values shell by shell, whereas the file record holds all four first values
    // before the second ones.
    for (int ish = 1; ish <= 4; ++ish) term(parcom::zr3_acp(1, ish, z)), term(parcom::zr3_acp(2, ish, z));
    for (int k = 1; k <= 6; ++k) term(parcom::zr3_rep(k, z));
    term(parcom::zr3_rad(z)), term(parcom::zr3_poly(z)), term(parcom::zr3_atspin(z)), term(parcom::zr3_at(z));
    term(parcom::zr3_kqdryl(1, z)), term(parcom::zr3_kqdryl(2, z)), term(parcom::zr3_kqdryl(3, z));
    term(parcom::zr3_e1cn(z)), term(parcom::zr3_g2cn(z)), term(parcom::zr3_gam3(z));
    term(com::rcov(z)), term(parcom::zr3_acpcn(z));
    // Three level energies of helium enter for every atom.
    term(parcom::zr3_lev(2, 2)), term(parcom::zr3_lev(3, 2));
    skip(14);
    term(parcom::zr3_lev(4, 2));
  }
  refcom::checksum = s + 15.06619999731779;
}

}  // namespace vorn

namespace vorn {

void rdpar(std::string_view fname) {
  // Drops trailing blanks; for an all-blank name npos + 1 wraps to 0 and leaves an empty string.
  const std::string name = std::string(fname.substr(0, fname.find_last_not_of(' ') + 1));
  print("reading Vorn parameter file ", name);
  input_file f(name, "parameter file");
  // Every record starts from zeros, so a null value or an early "/" never carries a value over
  // from the record read before into the same buffer.
  auto record = [&](std::span<double> v) {
    std::fill(v.begin(), v.end(), 0.0);
    if (!f.read_record(v)) f.fail("the file ends inside the global parameters or an element block");
    for (const double x : v)
      if (std::abs(x) > max_parameter)
        f.fail("a parameter value of " + value_text(x) + ", beyond the bound of " + value_text(max_parameter) +
               " in magnitude");
  };
  double g[10] = {};
  record(g);
  for (int k = 1; k <= 10; ++k) parcom::zr3_glob(k) = g[k - 1];
  record(g);
  for (int k = 1; k <= 10; ++k) parcom::zr3_glob(10 + k) = g[k - 1];

  for (int block = 1; block <= 103; ++block) {
    int zrec[1] = {};
    // The end of the file is accepted only here, between blocks; inside a block `record` stops the
    // run.
    if (!f.read_record(std::span<int>(zrec))) break;
    const int z = zrec[0];
    // Checked before z indexes any array. Blocks may come in any element order, since z and not
    // the block count selects the slot.
    if (z < 1 || z > 103) f.fail("atomic number " + std::to_string(z) + " outside 1..103");
    double b[10] = {}, v[8] = {};
    record(b);
    for (int k = 1; k <= 5; ++k) parcom::zr3_rep(k, z) = b[k - 1];
    parcom::zr3_rad(z) = b[5], parcom::zr3_g2cn(z) = b[6], parcom::zr3_poly(z) = b[7];
    parcom::zr3_e1cn(z) = b[8], parcom::zr3_atspin(z) = b[9];
    // The list order is the order of the six records in the file, so it must not be rearranged.
    for (auto* shell_array : {&parcom::zr3_lev, &parcom::zr3_lev_cn, &parcom::zr3_pln, &parcom::zr3_fam,
                              &parcom::zr3_gam2, &parcom::zr3_gam1}) {
      // Only the first four slots of v are filled here; the two records after the loop use all
      // eight.
      record(std::span<double>(v, 4));
      for (int ish = 1; ish <= 4; ++ish) (*shell_array)(ish, z) = v[ish - 1];
    }
    record(v);
    parcom::zr3_h0k(1, z) = v[0], parcom::zr3_h0k(2, z) = v[1];
    for (int k = 1; k <= 3; ++k) parcom::zr3_kqdryl(k, z) = v[1 + k];
    // The sixth repulsion value comes from this record, apart from the five read at the start of
    // the block.
    parcom::zr3_at(z) = v[5], parcom::zr3_rep(6, z) = v[6], parcom::zr3_acpcn(z) = v[7];
    record(v);
    // For shell 1 this takes v[0] and v[4], for shell 4 v[3] and v[7].
    for (int ish = 1; ish <= 4; ++ish) parcom::zr3_acp(1, ish, z) = v[ish - 1], parcom::zr3_acp(2, ish, z) = v[3 + ish];
  }
}

}  // namespace vorn
