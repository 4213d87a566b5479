// Parameter interpolation through three anchor elements (zr3_interpol) and the parabola fit.
#include "driver/interpol.hpp"

#include <string>

#include "common/stop.hpp"
#include "driver/parcom.hpp"

namespace vorn {

namespace {

// Parabola coefficients through three points:
//   c = ((x1 - x3)(y1 - y2) - (x1 - x2)(y1 - y3)) / ((x1^2 - x2^2)(x1 - x3) - (x1^2 - x3^2)(x1 - x2))
//   b = ((x2^2 - x1^2) c + (y1 - y2)) / (x1 - x2)
//   a = y1 - b x1 - c x1^2
// The denominator of c is (x1 - x2)(x1 - x3)(x2 - x3): two equal abscissae stop the run.
void parabola(double x1, double x2, double x3, double y1, double y2, double y3, double& a, double& b, double& c) {
  if (x1 == x2 || x1 == x3 || x2 == x3)
    stop("parabola through three points needs three distinct abscissae, got " + std::to_string(x1) + ", " +
         std::to_string(x2) + " and " + std::to_string(x3));
  c = ((x1 - x3) * (y1 - y2) - (x1 - x2) * (y1 - y3)) /
      ((x1 * x1 - x2 * x2) * (x1 - x3) - (x1 * x1 - x3 * x3) * (x1 - x2));
  b = ((x2 * x2 - x1 * x1) * c + (y1 - y2)) / (x1 - x2);
  a = (-(c * x1) - b) * x1 + y1;
}

// Rewrites value(z) for z = z1..z3 with the parabola through the anchors; `value` maps an element
// to a reference to one parameter component.
template <class F>
void fit_component(int z1, int z2, int z3, F&& value) {
  double a, b, c;
  parabola(z1, z2, z3, value(z1), value(z2), value(z3), a, b, c);
  for (int z = z1; z <= z3; ++z) value(z) = (c * z + b) * z + a;
}

}  // namespace

void qinterpolate(const farray<double, 1>& x, const farray<double, 1>& y, farray<double, 1>& coef) {
  parabola(x(1), x(2), x(3), y(1), y(2), y(3), coef(1), coef(2), coef(3));
}

void zr3_interpol(int z1, int z2, int z3) {
  if (z3 < z1) return;
  for (int z : {z1, z2, z3})
    if (z < 1 || z > 103) stop("parameter interpolation: element " + std::to_string(z) + " outside 1..103");
  auto fit1 = [&](farray<double, 1>& p) { fit_component(z1, z2, z3, [&](int z) -> double& { return p(z); }); };
  auto fit2 = [&](farray<double, 2>& p, int k) {
    fit_component(z1, z2, z3, [&](int z) -> double& { return p(k, z); });
  };
  for (int k = 1; k <= 6; ++k) fit2(parcom::zr3_rep, k);
  fit1(parcom::zr3_rad), fit1(parcom::zr3_poly), fit1(parcom::zr3_atspin), fit1(parcom::zr3_at), fit1(parcom::zr3_e1cn);
  for (int k = 1; k <= 2; ++k) fit2(parcom::zr3_h0k, k);
  for (int what : {2, 1})  // projector exponents, then strengths, of the s, p and d shells
    for (int ish = 1; ish <= 3; ++ish)
      fit_component(z1, z2, z3, [&](int z) -> double& { return parcom::zr3_acp(what, ish, z); });
  for (int k = 1; k <= 3; ++k) fit2(parcom::zr3_kqdryl, k);
  for (auto* p : {&parcom::zr3_gam1, &parcom::zr3_gam2, &parcom::zr3_fam, &parcom::zr3_pln, &parcom::zr3_lev_cn,
                  &parcom::zr3_lev})
    for (int ish = 1; ish <= 4; ++ish) fit2(*p, ish);
}

}  // namespace vorn
