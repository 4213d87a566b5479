// Molden file "molden.input" and the spherical-to-Cartesian conversion of the orbital coefficients.
#include "scf/molden.hpp"

#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/output_file.hpp"
#include "common/stop.hpp"
#include "dispersion/symbols.hpp"
#include "driver/bascom.hpp"

namespace vorn {

namespace {

constexpr double pi = 3.141592653589793;

int cartesian_count(int l) { return (l + 1) * (l + 2) / 2; }

// A basis the conversion cannot handle ends the run after flushing the report stream, so that the
// message on standard error follows everything printed before it.
[[noreturn]] void conversion_stop(const char* message) {
  out().flush();
  stop(message, 128, stop_stream::err);
}

// d block: inputs x2-y2, z2, xy, xz, yz (m = 2, 0, -2, 1, -1) to xx, yy, zz, xy, xz, yz.
//   xx = sqrt(3)/2 d1 - d2/2,  yy = -sqrt(3)/2 d1 - d2/2,  zz = d2,  xy, xz, yz = d3, d4, d5
// on functions that are each normalised; the file's xy, xz, yz share the normalisation of xx, which is
// sqrt(3) smaller, so their coefficients carry sqrt(3).
constexpr double sqrt3_half = 0.8660254037844386;
constexpr double sqrt3 = 1.7320508075688772;

// f block: real solid harmonics m = -3 .. 3 (inputs p1 .. p7) to Cartesian functions that share the
// normalisation of x^3, fcart(p, j) in the basis's Cartesian order xxx, yyy, zzz, xxy, xxz, xyy, yyz,
// xzz, yzz, xyz.
constexpr double s38 = 0.6123724356957945;   // sqrt(3/8)
constexpr double s58 = 0.7905694150420949;   // sqrt(5/8)
constexpr double s10 = 2.3717082451262845;   // 3 sqrt(10)/4
constexpr double s15h = 1.9364916731037085;  // sqrt(15)/2
constexpr double s6 = 2.449489742783178;     // sqrt(6)
constexpr double s15 = 3.872983346207417;    // sqrt(15)
constexpr double fcart[7][10] = {
    //  xxx   yyy  zzz  xxy   xxz   xyy   yyz    xzz  yzz  xyz
    {0.0, -s58, 0.0, s10, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},     // p1, m = -3
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, s15},      // p2, m = -2
    {0.0, -s38, 0.0, -s38, 0.0, 0.0, 0.0, 0.0, s6, 0.0},     // p3, m = -1
    {0.0, 0.0, 1.0, 0.0, -1.5, 0.0, -1.5, 0.0, 0.0, 0.0},    // p4, m = 0
    {-s38, 0.0, 0.0, 0.0, 0.0, -s38, 0.0, s6, 0.0, 0.0},     // p5, m = 1
    {0.0, 0.0, 0.0, 0.0, s15h, 0.0, -s15h, 0.0, 0.0, 0.0},   // p6, m = 2
    {s58, 0.0, 0.0, 0.0, 0.0, -s10, 0.0, 0.0, 0.0, 0.0},     // p7, m = 3
};
// The file's f order xxx, yyy, zzz, xyy, xxy, xxz, xzz, yzz, yyz, xyz as columns of fcart.
constexpr int molden_f_order[10] = {0, 1, 2, 5, 3, 4, 7, 8, 6, 9};

// Normalisation of a primitive x^l exp(-a r^2): (2a/pi)^(3/4) (4a)^(l/2) / sqrt((2l-1)!!).
double primitive_norm(double a, int l) {
  double dfac = 1.0;
  for (int k = 2 * l - 1; k > 1; k -= 2) dfac *= k;
  return std::pow(2.0 * a / pi, 0.75) * std::pow(4.0 * a, 0.5 * l) / std::sqrt(dfac);
}

// Number of orbitals written: one less than the first orbital from the second on above emax, all
// nsao when there is none.
int orbitals_written(int nsao, farray_view<const double, 1> eps, double emax) {
  for (int i = 2; i <= nsao; ++i)
    if (eps(i) > emax) return i - 1;
  return nsao;
}

void append(std::string& text, const std::string& line) {
  text += line;
  text += '\n';
}

// Sections [Molden Format] to [GTO] of the file.
std::string header_and_basis(int n, const farray<double, 2>& xyz, const farray<int, 1>& at,
                             const farray<int, 1>& prim_npr, const farray<double, 1>& prim_exp,
                             const farray<double, 1>& prim_cnt, const farray<double, 1>& norm) {
  std::string text;
  append(text, "[Molden Format]");
  append(text, "[Title]");
  append(text, "[Atoms] AU");
  for (int i = 1; i <= n; ++i)
    append(text, ff::A(zavo_io_symbols::to_symbol(at(i)), 2) + ff::I(i, 6) + ff::I(at(i), 6) +
                     ff::E(xyz(1, i), 22, 14) + ff::E(xyz(2, i), 22, 14) + ff::E(xyz(3, i), 22, 14));
  append(text, "[GTO]");
  int ipr = 1;  // running primitive counter over the molecule's Cartesian functions
  for (int i = 1; i <= n; ++i) {
    append(text, ff::list(i, "0"));
    const int z = at(i);
    for (int ish = 1; ish <= bascom::bas_nsh(z); ++ish) {
      const int l = bascom::bas_lsh(ish, z);
      const double shell_norm = norm(bascom::aoshell(ish, i) + 1);
      char letter = '?';
      ang2chr(l, letter);
      for (int j = 1; j <= cartesian_count(l); ++j) {
        const int icao = bascom::caoshell(ish, i) + j;
        const int npr = prim_npr(icao);
        if (j == 1) {
          append(text, ff::list(std::string(1, letter), npr, ff::single{1.0f}));
          // prim_cnt holds c N_l(a) of the shell's x^l function; the file takes c times the
          // renormalisation of the contracted AO.
          for (int p = ipr; p < ipr + npr; ++p)
            append(text, ff::list(prim_exp(p), prim_cnt(p) * shell_norm / primitive_norm(prim_exp(p), l)));
        }
        ipr += npr;
      }
    }
    append(text, "");
  }
  return text;
}

void orbital_block(std::string& text, int m, int ncao, farray_view<const double, 2> cmo,
                   farray_view<const double, 1> eps, farray_view<const double, 1> occ, const char* spin) {
  for (int i = 1; i <= m; ++i) {
    append(text, "Sym= " + ff::I(i, 5) + "a");
    append(text, "Ene= " + ff::list(eps(i)));
    append(text, std::string("Spin= ") + spin);
    append(text, "Occup= " + ff::F(occ(i), 14, 8));
    for (int j = 1; j <= ncao; ++j) append(text, ff::list(j, cmo(j, i)));
  }
}

// The file is written whole from the finished text; a file that cannot be written stops the run
// rather than being reported as written, and leaves an earlier file as it was.
void write_file(const std::string& text) { write_whole_file("molden.input", text); }

}  // namespace

void sao2cao(int nsao, farray_view<const double, 2> csph, int ncao, farray_view<double, 2> ccart) {
  int nd = 0, nf = 0;
  for (int k = 1; k <= nsao;) {
    if (bascom::shell2ao(k) == 3) {
      if (k + 4 > nsao) conversion_stop("sao2cao: truncated d shell at end of AO list");
      ++nd, k += 5;
    } else if (bascom::shell2ao(k) == 4) {
      if (k + 6 > nsao) conversion_stop("sao2cao: truncated f shell at end of AO list");
      ++nf, k += 7;
    } else {
      k += 1;
    }
  }
  if (ncao - nsao != nd + 3 * nf)
    conversion_stop("sao2cao: ncao - nbf must equal nd*1 + nf*3 (d adds 1, f adds 3)");

  for (int i = 1; i <= nsao; ++i)
    for (int j = 1; j <= ncao; ++j) ccart(j, i) = 0.0;
  for (int i = 1; i <= nsao; ++i) {
    int out = 0;  // Cartesian outputs written for this orbital
    for (int k = 1; k <= nsao;) {
      const int pos = bascom::shell2ao(k);
      if (pos != 3 && pos != 4) {
        ccart(++out, i) = csph(k, i);
        k += 1;
      } else if (pos == 3) {
        const double d1 = csph(k, i), d2 = csph(k + 1, i);
        ccart(++out, i) = sqrt3_half * d1 - 0.5 * d2;
        ccart(++out, i) = -sqrt3_half * d1 - 0.5 * d2;
        ccart(++out, i) = d2;
        ccart(++out, i) = sqrt3 * csph(k + 2, i);
        ccart(++out, i) = sqrt3 * csph(k + 3, i);
        ccart(++out, i) = sqrt3 * csph(k + 4, i);
        k += 5;
      } else if (pos == 4) {
        for (int jm : molden_f_order) {
          double c = 0.0;
          for (int p = 0; p < 7; ++p) c += fcart[p][jm] * csph(k + p, i);
          ccart(++out, i) = c;
        }
        k += 7;
      } else {
        conversion_stop("sao2cao: unexpected shell type");
      }
    }
    if (out != ncao) conversion_stop("sao2cao: internal dimension mismatch (k != ncao)");
  }
}

void printmold(int n, int nsao, int ncao, const farray<double, 2>& xyz, const farray<int, 1>& at,
               farray_view<const double, 2> cmo, farray_view<const double, 1> eps,
               farray_view<const double, 1> occ, const farray<int, 1>& prim_npr,
               const farray<double, 1>& prim_exp, const farray<double, 1>& prim_cnt,
               const farray<double, 1>& norm, double emax) {
  std::string text = header_and_basis(n, xyz, at, prim_npr, prim_exp, prim_cnt, norm);
  const int m = orbitals_written(nsao, eps, emax);
  append(text, "[MO]");
  orbital_block(text, m, ncao, cmo, eps, occ, "Alpha");
  write_file(text);
}

void printumold(int n, int nsao, int ncao, const farray<double, 2>& xyz, const farray<int, 1>& at,
                farray_view<const double, 2> cmoa, farray_view<const double, 2> cmob,
                farray_view<const double, 1> epsa, farray_view<const double, 1> epsb,
                farray_view<const double, 1> occa, farray_view<const double, 1> occb,
                const farray<int, 1>& prim_npr, const farray<double, 1>& prim_exp,
                const farray<double, 1>& prim_cnt, const farray<double, 1>& norm, double emax) {
  std::string text = header_and_basis(n, xyz, at, prim_npr, prim_exp, prim_cnt, norm);
  const int m = orbitals_written(nsao, epsa, emax);
  append(text, "[MO]");
  orbital_block(text, m, ncao, cmoa, epsa, occa, "Alpha");
  orbital_block(text, m, ncao, cmob, epsb, occb, "Beta");
  write_file(text);
}

void ang2chr(int l, char& c) {
  switch (l) {
    case 0: c = 's'; break;
    case 1: c = 'p'; break;
    case 2: c = 'd'; break;
    case 3: c = 'f'; break;
    default: break;
  }
}

void lenint(int k, int& digits) {
  // counts how many of 9, 99, 999, ... it takes to reach k
  digits = 1;
  long long bound = 9;
  while (k > bound) ++digits, bound = bound * 10 + 9;
}

}  // namespace vorn
