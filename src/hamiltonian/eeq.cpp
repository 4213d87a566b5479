// EEQ-BC atomic charges: electronegativity equilibration with bond capacities. The charges solve
// one bordered symmetric linear system of order n + 1 (n atoms and the total-charge constraint).
#include "hamiltonian/eeq.hpp"

#include <array>
#include <cmath>
#include <string>

#include "common/blas_lapack.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/elem.hpp"
#include "driver/input_bounds.hpp"
#include "driver/input_file.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/refcom.hpp"
#include "driver/setupbas.hpp"
#include "hamiltonian/eeqcom.hpp"

namespace vorn {

namespace {

constexpr double sqrt_2_over_pi = 0.797884560802866;  // the charge-width self-interaction constant
constexpr double debye_per_au = double(2.5418f);       // single precision, as the report uses
constexpr double en_fluorine = 3.98;                    // normalises the electronegativity differences

std::string_view without_trailing_blanks(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

// Coordination number CN_A = sum_B f_AB and coordination charge
// q_CN_A = sum_B f_AB (EN_B - EN_A) / 3.98 + Q / n, f_AB = 0.5 (1 + erf(k (R_AB - r0_AB) / r0_AB^p)),
// r0_AB the mean of the two atoms' radii.
void coordination_charges(int n, const farray<int, 1>& at, double Q, double k, double p, const farray<double, 1>& rab,
                          farray<double, 1>& cn, farray<double, 1>& qcn) {
  for (int a = 1; a <= n; ++a) cn(a) = 0.0, qcn(a) = 0.0;
  for (int a = 2; a <= n; ++a) {
    const int za = at(a);
    for (int b = 1; b < a; ++b) {
      const int zb = at(b);
      const double r0 = 0.5 * (eeqcom::eeq_rad(za) + eeqcom::eeq_rad(zb));
      const double f = 0.5 * (1.0 + std::erf(k * (rab(lin(a, b)) - r0) / std::pow(r0, p)));
      const double den = (com::pen(zb) - com::pen(za)) / en_fluorine;
      cn(a) += f;
      cn(b) += f;
      qcn(a) += f * den;
      qcn(b) -= f * den;
    }
  }
  for (int a = 1; a <= n; ++a) qcn(a) += Q / n;
}

void print_banner() {
  put_line("");
  const std::string dashes = std::string(21, ' ') + std::string(31, '-');
  print(dashes);
  print("                         E E Q (BC)  c h a r g e s");
  print("                       Sun Dec 15 12:18:58 CET 2024");
  print(dashes);
}

void print_report(const std::array<double, 3>& dip, const farray<double, 1>& cn, const farray<double, 1>& qcn) {
  put_line("");
  put_line("dipole moment  X         Y          Z");
  const double d = std::sqrt(dip[0] * dip[0] + dip[1] * dip[1] + dip[2] * dip[2]);
  put_line(ff::F(dip[0], 16, 6) + ff::F(dip[1], 16, 6) + ff::F(dip[2], 16, 6) + "  total     (au/Debye)      :" +
           ff::F(d, 11, 4) + ff::F(d * debye_per_au, 11, 4));
  put_line("");
  print("          CN       q_CN    CN(basis)   q");
  for (int a = 1; a <= bascom::n; ++a) {
    put_line(ff::I(a, 5) + ff::A(asym(bascom::at(a)), 3) + ff::F(cn(a), 9, 4) + ff::F(qcn(a), 9, 4) +
             ff::F(bascom::cn_eeq(a), 9, 4) + ff::F(bascom::q_eeq(a), 9, 4));
  }
  if (bascom::nmol > 1) {
    put_line("");
    // The label starts every line of ten values (the format is reused from its start).
    std::string line;
    for (int m = 1; m <= bascom::nmol; ++m) {
      if ((m - 1) % 10 == 0) line = "fragment charges       :";
      line += ff::F(bascom::fragc(m), 8, 3);
      if (m % 10 == 0 || m == bascom::nmol) put_line(line);
    }
  }
  put_line("");
}

// The bounds of the eight values of one record of the parameter file (driver/input_bounds.hpp): every
// value at most max_charge_model_value in magnitude; for an element of the molecule (in_molecule) also
// the charge width and the radius positive (they divide) and the bond capacity not negative (the pair
// capacity is the square root of a product), while the records of other elements may stay empty
// (zeros). A value beyond them stops the run naming the file, the record and its (last) line.
void check_bounds(const input_file& file, const std::string& where, const std::array<double, 8>& rec,
                  bool in_molecule) {
  enum sign { any, positive, not_negative };
  static const struct {
    const char* name;
    sign s;
  } column[8] = {{"electronegativity xi", any},   {"hardness gam2", any},        {"charge width alp", positive},
                 {"CN coefficient cn1", any},     {"radius rad", positive},      {"hardness charge slope gamq", any},
                 {"q_CN coefficient cn2", any},   {"bond capacity boca", not_negative}};
  const std::string bound = value_text(max_charge_model_value);
  for (int k = 0; k < 8; ++k) {
    const double v = rec[k];
    const bool sign_ok =
        !in_molecule || column[k].s == any || (column[k].s == positive ? v > 0.0 : v >= 0.0);
    if (sign_ok && std::abs(v) <= max_charge_model_value) continue;
    const char* rule = column[k].s == positive       ? " (it must be positive and at most "
                       : column[k].s == not_negative ? " (it must be at least 0 and at most "
                                                     : " (it must be at most ";
    stop(where + ", line " + std::to_string(file.line_number()) + ": the " + column[k].name + " of " + value_text(v) +
         rule + bound + (column[k].s == any ? " in magnitude)" : ")"));
  }
}

}  // namespace

void ncoord_eeq(int n, const farray<int, 1>& at, double Q, double k, double p, const farray<double, 1>& rab,
                farray<double, 1>& cn, farray<double, 1>& qcn) {
  coordination_charges(n, at, Q, k, p, rab, cn, qcn);
}

void rdpar_eeq(std::string_view fname) {
  const std::string name(without_trailing_blanks(fname));
  print("reading EEQ BC parameter file ", name);
  input_file file(name, "EEQ BC parameter file");
  const auto where = [&name](int z) {
    return "EEQ BC parameter file " + name + ", record " + std::to_string(z) + " (" +
           std::string(without_trailing_blanks(asym(z))) + ")";
  };
  const auto in_molecule = [](int z) {
    for (int i = 1; i <= bascom::n; ++i)
      if (bascom::at(i) == z) return true;
    return false;
  };
  for (int z = 1; z <= 103; ++z) {
    // Values that a "/" leaves unread keep what the record holds.
    std::array<double, 8> rec = {eeqcom::eeq_xi(z),  eeqcom::eeq_gam2(z), eeqcom::eeq_alp(z), eeqcom::eeq_cn1(z),
                                 eeqcom::eeq_rad(z), eeqcom::eeq_gamq(z), eeqcom::eeq_cn2(z), eeqcom::eeq_boca(z)};
    // Each element's record is one line: a record completed from the next line would shift every
    // later element by a line, and the shortfall would show only at the last element.
    const auto status = file.try_read_line_record(rec);
    const std::string line = std::to_string(file.line_number());
    switch (status) {
      case input_file::record_status::ok:
        break;
      case input_file::record_status::bad_item:
        stop(where(z) + ", line " + line + ": '" + file.bad_item() + "' is not a number");
      case input_file::record_status::not_finite:
        stop(where(z) + ", line " + line + ": a value that is not a finite number");
      case input_file::record_status::ends_inside:
        stop(where(z) + ", line " + line + ": fewer than the eight values of a record");
      case input_file::record_status::end_of_file:
        stop("EEQ BC parameter file " + name + ": the file ends after " + std::to_string(z - 1) +
             " records; it needs one line of eight values for each element H to Lr (103)");
    }
    check_bounds(file, where(z), rec, in_molecule(z));
    eeqcom::eeq_xi(z) = rec[0], eeqcom::eeq_gam2(z) = rec[1];
    eeqcom::eeq_alp(z) = rec[2], eeqcom::eeq_cn1(z) = rec[3];
    eeqcom::eeq_rad(z) = rec[4], eeqcom::eeq_gamq(z) = rec[5];
    eeqcom::eeq_cn2(z) = rec[6], eeqcom::eeq_boca(z) = rec[7];
  }
}

void eeq_bc(bool pr) {
  const double Q = bascom::chrg;
  if (bascom::n == 1) {
    bascom::q_eeq(1) = Q;
    bascom::cn_eeq(1) = 0.0;
    return;
  }
  if (pr) print_banner();
  ncoord_basq(bascom::n, bascom::at, bascom::rab, bascom::cn_eeq);

  const int m = bascom::n + 1;
  farray<double, 1> cn(bascom::n), qcn(bascom::n), alpha(bascom::n), gam(bascom::n);
  coordination_charges(bascom::n, bascom::at, Q, -2.0, 0.75, bascom::rab, cn, qcn);

  // Bond capacities c_AB = sqrt(boca_A boca_B) 0.5 (1 + erf(-0.6 (R_AB - R0_AB) / R0_AB)), R0_AB the
  // pair radius; C_AB = -c_AB, C_AA = sum_B c_AB.
  farray<double, 2> C(m, m);
  for (int a = 2; a <= bascom::n; ++a) {
    const int za = bascom::at(a);
    for (int b = 1; b < a; ++b) {
      const int zb = bascom::at(b);
      const double r0 = parcom::zr3_aesr0(za, zb);
      const double c = std::sqrt(eeqcom::eeq_boca(za) * eeqcom::eeq_boca(zb)) * 0.5 *
                       (1.0 + std::erf(-0.6 * (bascom::rab(lin(a, b)) - r0) / r0));
      C(a, b) = -c;
      C(b, a) = -c;
      C(a, a) += c;
      C(b, b) += c;
    }
  }

  // x_A = cn1 CN_A - xi + cn2 q_CN_A; alpha_A = alp (1 - 0.14 CN_A / cnav^0.75); gamma_A = gam2 + gamq q_CN_A
  farray<double, 1> x(m), rhs(m);
  for (int a = 1; a <= bascom::n; ++a) {
    const int za = bascom::at(a);
    x(a) = eeqcom::eeq_cn1(za) * cn(a) - eeqcom::eeq_xi(za) + eeqcom::eeq_cn2(za) * qcn(a);
    alpha(a) = eeqcom::eeq_alp(za) * (1.0 - 0.14 * cn(a) / std::pow(com::cnav(za), 0.75));
    gam(a) = eeqcom::eeq_gam2(za) + eeqcom::eeq_gamq(za) * qcn(a);
  }

  // b = C x (b_A = sum_B c_AB (x_A - x_B)); b_{n+1} = Q
  {
    const char trans = 'N';
    const int one = 1;
    const double done = 1.0, dzero = 0.0;
    dgemv_(&trans, &bascom::n, &bascom::n, &done, C.data(), &m, x.data(), &one, &dzero, rhs.data(), &one, 1);
  }
  rhs(m) = Q;

  // M_AA = C_AA (sqrt(2/pi) / alpha_A + gamma_A) + 1, M_AB = C_AB erf(R_AB / sqrt(alpha_A^2 + alpha_B^2)) / R_AB,
  // bordered by the charge constraint.
  farray<double, 2> M(m, m);
  for (int a = 1; a <= bascom::n; ++a) {
    M(a, a) = C(a, a) * (sqrt_2_over_pi / alpha(a) + gam(a)) + 1.0;
    for (int b = 1; b < a; ++b) {
      const double r = bascom::rab(lin(a, b));
      const double v = C(a, b) * std::erf(r / std::sqrt(alpha(a) * alpha(a) + alpha(b) * alpha(b))) / r;
      M(a, b) = v;
      M(b, a) = v;
    }
    M(a, m) = 1.0;
    M(m, a) = 1.0;
  }
  M(m, m) = 0.0;

  {
    const char uplo = 'U';
    const int nrhs = 1;
    const int lwork = m * m;
    farray<int, 1> ipiv(m);
    farray<double, 1> work(lwork);
    int info = 0;
    dsysv_(&uplo, &m, &nrhs, M.data(), &m, ipiv.data(), rhs.data(), &m, work.data(), &lwork, &info, 1);
    if (info != 0) stop("EEQ BC *SYSV failed");
  }
  for (int a = 1; a <= bascom::n; ++a) bascom::q_eeq(a) = rhs(a);

  // Dipole about the coordinate origin and fragment sums.
  std::array<double, 3> dip{};
  for (int a = 1; a <= bascom::n; ++a) {
    for (int k = 0; k < 3; ++k) dip[static_cast<std::size_t>(k)] += bascom::q_eeq(a) * bascom::xyz(k + 1, a);
  }
  bascom::fragc.fill(0.0);
  refcom::fragc_ref.fill(0.0);
  for (int a = 1; a <= bascom::n; ++a) {
    bascom::fragc(bascom::molvec(a)) += bascom::q_eeq(a);
    refcom::fragc_ref(bascom::molvec(a)) += refcom::q_ref(a);
  }

  if (pr) print_report(dip, cn, qcn);
}

}  // namespace vorn
