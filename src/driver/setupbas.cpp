// Charge-adaptive basis: effective charges, primitives and index maps of the molecule.
#include "driver/setupbas.hpp"

#include <array>
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "data/rcov_basis_cn.hpp"
#include "driver/bascom.hpp"
#include "driver/erf_coordination.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/setupbas0.hpp"

namespace vorn {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double angstrom_to_bohr = 1.889725949;  // as the counting function's radii are stored

// Covalent radii of the coordination counting function (data/rcov_basis_cn.dat, Angstrom) in Bohr;
// the products are what the counting function uses.
constexpr std::array<double, 118> rcov_bohr = [] {
  static_assert(vorn::data::rcov_basis_cn_size == 118);
  std::array<double, 118> r{};
  for (std::size_t k = 0; k < r.size(); ++k) r[k] = vorn::data::rcov_basis_cn[k] * angstrom_to_bohr;
  return r;
}();

// The three terms of the effective charge qeff = q - a q^2 + b sqrt(CN) + c q CN.
struct qeff_terms {
  double charge;  // q - a q^2
  double cn;      // b sqrt(CN)
  double cross;   // c q CN
};

qeff_terms effective_charge_terms(int i) {
  const int z = bascom::at(i);
  const double q = bascom::q_eeq(i), cn = bascom::cn_eeq(i);
  const double b = bascom::bas_par(1, z), a = bascom::bas_par(2, z), c = bascom::bas_par(3, z);
  return {q - a * q * q, b * std::sqrt(cn), q * (c * cn)};
}

// Visits the primitives of the basis atom by atom, shell by shell and Cartesian function by
// function: function(icao, z, ish) once per Cartesian function, then primitive(ipr, i, z, ish, l, j,
// p) for each of its primitives. Returns the totals of Cartesian functions and primitives.
template <class Function, class Primitive>
std::array<int, 2> each_primitive(Function function, Primitive primitive) {
  int icao = 0, ipr = 0;
  for (int i = 1; i <= bascom::n; ++i) {
    const int z = bascom::at(i);
    for (int ish = 1; ish <= bascom::bas_nsh(z); ++ish) {
      const int l = bascom::bas_lsh(ish, z);
      for (int j = 1; j <= cartesian_count(l); ++j) {
        function(++icao, z, ish);
        for (int p = 1; p <= bascom::bas_npr(ish, z); ++p) primitive(++ipr, i, z, ish, l, j, p);
      }
    }
  }
  return {icao, ipr};
}

// Fills prim_exp, prim_cnt and prim_npr atom by atom and shell by shell; charge(i) gives the
// effective charge of atom i, scale(ish, z) the exponent scaling of a shell. Returns the totals
// of Cartesian functions and primitives.
template <class Charge, class Scale>
std::array<int, 2> fill_primitives(Charge charge, Scale scale) {
  return each_primitive([](int icao, int z, int ish) { bascom::prim_npr(icao) = bascom::bas_npr(ish, z); },
                        [&](int ipr, int i, int z, int ish, int l, int j, int p) {
                          const double alpha = scale(ish, z) * bascom::bas_ec(1, p, ish, z);
                          bascom::prim_exp(ipr) = alpha;
                          bascom::prim_cnt(ipr) = primitive_coefficient(bascom::bas_ec(2, p, ish, z),
                                                                        bascom::bas_ec(3, p, ish, z), charge(i), alpha, l, j);
                        });
}

}  // namespace

double rcov_basq(int z) {
  if (z < 1 || z > 118) stop("ncoord_basq: atomic number outside 1..118");
  return rcov_bohr[static_cast<std::size_t>(z - 1)];
}

double primitive_coefficient(double c0, double c1, double q, double alpha, int l, int j) {
  // The xy, xz, yz functions of a d shell carry sqrt(3) relative to xx, yy, zz.
  const double f = (l == 2 && j >= 4) ? std::sqrt(3.0) : 1.0;
  return (c0 + c1 * q) * f * std::pow(2.0 * alpha / pi, 0.75) * std::pow(4.0 * alpha, 0.5 * l) /
         std::sqrt(dex2(2 * l - 1));
}

void ncoord_basq(int n, const farray<int, 1>& at, const farray<double, 1>& rab, farray<double, 1>& cn) {
  erf_coordination(n, at, rab, -3.75, 1.0, rcov_basq, cn);
}

void setupbas(bool pr) {
  if (pr && bascom::n < 100) {
    print("q-dRYL AO setup (q+aq^2+bCN^0.5+cqCN) :");
    print("at        q          CN       q change    CN change  qCN change    total ");
  }
  for (int i = 1; i <= bascom::n; ++i) {
    const auto t = effective_charge_terms(i);
    bascom::qeff(i) = t.charge + t.cn + t.cross;
    if (pr && bascom::n < 100) {
      put_line(ff::I(bascom::at(i), 4) + ff::F(bascom::q_eeq(i), 12, 5) + ff::F(bascom::cn_eeq(i), 12, 5) +
               ff::F(t.charge, 12, 5) + ff::F(t.cn, 12, 5) + ff::F(t.cross, 12, 5) + ff::F(bascom::qeff(i), 12, 5));
    }
  }

  // The maps were sized for bascom::nsh shells; a different count is caught before anything is
  // written into them.
  int ish_total = 0;
  for (int i = 1; i <= bascom::n; ++i) ish_total += bascom::bas_nsh(bascom::at(i));
  if (ish_total != bascom::nsh) {
    print(ish_total, bascom::nsh);
    stop("weird iish");
  }

  // Index maps of the basis: shells, spherical and Cartesian functions in basis order.
  int isao = 0, icao = 0;
  ish_total = 0;
  for (int i = 1; i <= bascom::n; ++i) {
    const int z = bascom::at(i);
    for (int ish = 1; ish <= bascom::bas_nsh(z); ++ish) {
      const int l = bascom::bas_lsh(ish, z);
      bascom::caoshell(ish, i) = icao;
      bascom::aoshell(ish, i) = isao;
      bascom::shmap(ish, i) = ++ish_total;
      for (int k = 1; k <= spherical_count(l); ++k) {
        ++isao;
        bascom::ao2sh(isao) = bascom::aoshell(ish, i);
        bascom::aoat(isao) = i;
      }
      icao += cartesian_count(l);
    }
  }
  const auto totals = fill_primitives([](int i) { return bascom::qeff(i); }, [](int, int) { return 1.0; });
  bascom::ncao = totals[0];
  bascom::npr = totals[1];

  isao = 0;
  for (int i = 1; i <= bascom::n; ++i) {
    const int z = bascom::at(i);
    for (int ish = 1; ish <= bascom::bas_nsh(z); ++ish) {
      for (int k = 1; k <= spherical_count(bascom::bas_lsh(ish, z)); ++k) bascom::shell2ao(++isao) = ish;
    }
  }
  bascom::nsao = isao;

  int count = 0;
  for (int k = 1; k <= bascom::ncao; ++k) {
    bascom::prim_count(k) = count;
    count += bascom::prim_npr(k);
  }

  if (pr) {
    print("ncao   ", bascom::ncao);
    print("nsao   ", bascom::nsao);
    print("npr    ", bascom::npr);
  }
}

double coefficient_charge(int mode, int i) {
  if (mode != 1) return bascom::qeff(i);
  const int z = bascom::at(i);
  const auto t = effective_charge_terms(i);
  return t.charge * parcom::zr3_kqdryl(1, z) + t.cn * parcom::zr3_kqdryl(2, z) + t.cross * parcom::zr3_kqdryl(3, z);
}

void coefficient_parts(int mode, farray<double, 1>& fixed, farray<double, 1>& per_charge, farray<int, 1>& atom) {
  fixed.resize_for_overwrite(bascom::npr), per_charge.resize_for_overwrite(bascom::npr);
  atom.resize_for_overwrite(bascom::npr);
  each_primitive([](int, int, int) {}, [&](int ipr, int i, int z, int ish, int l, int j, int p) {
    const double alpha = (mode == 1 ? parcom::zr3_pln(ish, z) : 1.0) * bascom::bas_ec(1, p, ish, z);
    fixed(ipr) = primitive_coefficient(bascom::bas_ec(2, p, ish, z), 0.0, 0.0, alpha, l, j);
    per_charge(ipr) = primitive_coefficient(bascom::bas_ec(3, p, ish, z), 0.0, 0.0, alpha, l, j);
    atom(ipr) = i;
  });
}

void modbas(int mode) {
  if (bascom::n < 1) {
    bascom::ncao = 0;
    bascom::npr = 0;
    return;
  }
  std::array<int, 2> totals{};
  if (mode == 1) {
    totals = fill_primitives([](int i) { return coefficient_charge(1, i); },
                             [](int ish, int z) { return parcom::zr3_pln(ish, z); });
  } else {
    totals = fill_primitives([](int i) { return bascom::qeff(i); }, [](int, int) { return 1.0; });
  }
  bascom::ncao = totals[0];
  bascom::npr = totals[1];
}

}  // namespace vorn
