// What the checks against libint2 share: the library's start-up, one-primitive Cartesian shells with
// libint2's normalisation divided out, and the map from the package's function index to libint2's
// Cartesian component.
#pragma once

#include <array>
#include <cmath>
#include <libint2.hpp>

namespace legacy_libint {

// libint2 is initialised once for the process; its own static clean-up runs at exit.
struct libint_session {
  libint_session() { libint2::initialize(); }
};
inline const libint_session session;

// Angular momentum of function index f (1 s, 2-4 p, 5-10 d).
inline int shell_l(int f) { return f == 1 ? 0 : (f <= 4 ? 1 : 2); }

// libint2's Cartesian order is x, y, z and xx, xy, xz, yy, yz, zz; ours is x, y, z and
// xx, yy, zz, xy, xz, yz: function index f is libint2's component cart_component[f] of its shell.
inline constexpr int cart_component[11] = {0, 0, 0, 1, 2, 0, 3, 5, 1, 2, 4};

// libint2 scales every Cartesian component of a one-primitive shell by the norm of x^l exp(-a r^2):
// (2a/pi)^(3/4) (4a)^(l/2) / sqrt((2l-1)!!).
inline double x_power_norm(double a, int l) {
  const double pi = 3.141592653589793;
  return std::pow(2.0 * a / pi, 0.75) * std::pow(4.0 * a, 0.5 * l) / std::sqrt(l == 2 ? 3.0 : 1.0);
}

inline libint2::Shell cartesian_shell(double a, int l, const double r[3]) {
  return libint2::Shell({a}, {{l, false, {1.0}}}, {{r[0], r[1], r[2]}});
}

// Component `comp` of libint2's integral between function ia (exponent a, centre A) and ib (b, B)
// of bare primitives, the normalisation divided out. The engine's parameters are the caller's.
inline double bare(libint2::Engine& engine, int comp, int ia, double a, const double ra[3], int ib, double b,
                   const double rb[3]) {
  const int la = shell_l(ia), lb = shell_l(ib);
  engine.compute(cartesian_shell(a, la, ra), cartesian_shell(b, lb, rb));
  const int nb = (lb + 1) * (lb + 2) / 2;
  const double v = engine.results()[comp][cart_component[ia] * nb + cart_component[ib]];
  return v / (x_power_norm(a, la) * x_power_norm(b, lb));
}

}  // namespace legacy_libint
