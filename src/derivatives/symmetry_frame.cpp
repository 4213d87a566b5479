// The symmetry frame of the molecule from the finder's elements, its refinement, and the operations
// of the point group in it.
#include "derivatives/symmetry_frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/fortran_format.hpp"
#include "derivatives/atom_grid.hpp"
#include "derivatives/symtrans.hpp"

namespace vorn {

namespace {

using vec3 = std::array<double, 3>;

double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
vec3 unit(const vec3& a) {
  const double r = std::sqrt(dot(a, a));
  return {a[0] / r, a[1] / r, a[2] / r};
}

// The directions of the finder's axes of one order (0 the infinite axis) in one list.
std::vector<vec3> axes_of(const std::vector<pgfind::element>& list, int order) {
  std::vector<vec3> d;
  for (const auto& el : list)
    if (el.order == order) d.push_back(el.direction);
  return d;
}

std::vector<vec3> plane_normals(const pgfind::point_group_found& f) {
  std::vector<vec3> d;
  for (const auto& el : f.planes) d.push_back(el.direction);
  return d;
}

// A unit vector perpendicular to z: the input axis least along z, made perpendicular.
vec3 any_perpendicular(const vec3& z) {
  int k = 0;
  for (int c = 1; c < 3; ++c)
    if (std::fabs(z[c]) < std::fabs(z[k])) k = c;
  vec3 e = {0.0, 0.0, 0.0};
  e[k] = 1.0;
  const double s = dot(e, z);
  return unit({e[0] - s * z[0], e[1] - s * z[1], e[2] - s * z[2]});
}

symmetry_frame make_frame(const double centre[3], const vec3& ex, const vec3& ey, const vec3& ez) {
  symmetry_frame f;
  for (int c = 0; c < 3; ++c) {
    f.centre[c] = centre[c];
    f.axes[c] = ex[c], f.axes[3 + c] = ey[c], f.axes[6 + c] = ez[c];
  }
  return f;
}

// The rotation exp([w]x) for a rotation vector w (Rodrigues), column by column.
void rotation(const vec3& w, double q[9]) {
  const double t = std::sqrt(dot(w, w));
  const double s = t > 0.0 ? std::sin(t) / t : 1.0;
  const double c = t > 0.0 ? (1.0 - std::cos(t)) / (t * t) : 0.5;
  const double k[9] = {0.0, w[2], -w[1], -w[2], 0.0, w[0], w[1], -w[0], 0.0};  // [w]x by columns
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      double kk = 0.0;
      for (int m = 0; m < 3; ++m) kk += k[i + 3 * m] * k[m + 3 * j];
      q[i + 3 * j] = (i == j ? 1.0 : 0.0) + s * k[i + 3 * j] + c * kk;
    }
}

// Solves the symmetric 3 x 3 system a w = b (a by columns) by Cramer's rule; directions in which a
// has almost no weight (a linear molecule's own axis) get a small damping instead of a division.
vec3 solve3(double a[9], const vec3& b) {
  const double damp = 1e-12 * (a[0] + a[4] + a[8]);
  a[0] += damp, a[4] += damp, a[8] += damp;
  const auto det = [](const double* m) {
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2]) +
           m[6] * (m[1] * m[5] - m[4] * m[2]);
  };
  const double d = det(a);
  vec3 w = {0.0, 0.0, 0.0};
  if (!(std::fabs(d) > 0.0)) return w;
  for (int c = 0; c < 3; ++c) {
    double m[9];
    std::copy(a, a + 9, m);
    for (int r = 0; r < 3; ++r) m[r + 3 * c] = b[r];
    w[c] = det(m) / d;
  }
  return w;
}

}  // namespace

std::vector<symmetry_frame> candidate_frames(const std::string& sym, const pgfind::point_group_found& f,
                                             const double centre[3]) {
  std::string padded = sym;
  padded.resize(4, ' ');
  char g = ' ', s = ' ';
  int n = 0;
  grpsmb(padded.c_str(), g, s, n);
  const std::vector<vec3> infinite = axes_of(f.proper_axes, 0);
  // The principal axis (z) of the generators, and the element that fixes x: a two-fold axis along
  // x, or a direction along y (a vertical plane's normal; for the icosahedral groups the two-fold
  // axis that the standard orientation puts on y).
  std::vector<vec3> zs, xs;
  bool x_along_y = false, both_turns = false;
  if (!infinite.empty()) {
    zs = infinite;  // linear groups: any perpendicular direction serves
  } else if (g == 'c' || g == 'd') {
    if (g == 'd' && s == 'd') zs = axes_of(f.improper_axes, 2 * n);
    if (n >= 2) {
      const std::vector<vec3> cn = axes_of(f.proper_axes, n);
      zs.insert(zs.end(), cn.begin(), cn.end());
    }
    if (g == 'c' && n == 1 && s == 'h') zs = plane_normals(f);
    if (g == 'd') xs = axes_of(f.proper_axes, 2);
    if (g == 'c' && s == 'v') xs = plane_normals(f), x_along_y = true;
  } else if (g == 't') {
    zs = xs = s == 'd' ? axes_of(f.improper_axes, 4) : axes_of(f.proper_axes, 2);
  } else if (g == 'o') {
    zs = xs = axes_of(f.proper_axes, 4);
  } else if (g == 'i') {
    // The fixed three-fold generator lies in the xz plane on the side of +x: both turns of the
    // frame by half a circle about z are tried, since that turn is no operation of the group.
    zs = axes_of(f.proper_axes, 5);
    xs = axes_of(f.proper_axes, 2);
    x_along_y = both_turns = true;
  }
  std::vector<symmetry_frame> frames;
  constexpr std::size_t tries = 3;  // of each kind of element; equivalent ones serve alike
  for (std::size_t a = 0; a < std::min(zs.size(), tries); ++a) {
    const vec3 ez = unit(zs[a]);
    // The elements for x that stand perpendicular to z, the most nearly perpendicular first.
    std::vector<std::pair<double, vec3>> perp;
    for (const vec3& x : xs) {
      const double c = std::fabs(dot(unit(x), ez));
      if (c < 0.1) perp.push_back({c, x});
    }
    std::stable_sort(perp.begin(), perp.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    if (perp.size() > tries) perp.resize(tries);
    if (perp.empty()) perp.push_back({0.0, any_perpendicular(ez)});
    for (const auto& p : perp) {
      const double c = dot(p.second, ez);
      const vec3 v = unit({p.second[0] - c * ez[0], p.second[1] - c * ez[1], p.second[2] - c * ez[2]});
      const vec3 ex = x_along_y ? cross(v, ez) : v;
      const vec3 ey = x_along_y ? v : cross(ez, v);
      frames.push_back(make_frame(centre, ex, ey, ez));
      if (both_turns) frames.push_back(make_frame(centre, {-ex[0], -ex[1], -ex[2]}, {-ey[0], -ey[1], -ey[2]}, ez));
    }
  }
  return frames;
}

farray<double, 2> frame_coordinates(const symmetry_frame& frame, const farray<double, 2>& xyz, int n) {
  farray<double, 2> y(3, n);
  for (int i = 1; i <= n; ++i) {
    const double d[3] = {xyz(1, i) - frame.centre[0], xyz(2, i) - frame.centre[1], xyz(3, i) - frame.centre[2]};
    for (int c = 0; c < 3; ++c)
      y(c + 1, i) = frame.axes[3 * c] * d[0] + frame.axes[3 * c + 1] * d[1] + frame.axes[3 * c + 2] * d[2];
  }
  return y;
}

void refine_frame(symmetry_frame& frame, const farray<double, 3>& ops, int nt, const farray<double, 2>& xyz,
                  const farray<int, 1>& at, int n, double reach) {
  if (nt <= 1 || n < 2) return;
  constexpr int steps = 4;
  for (int step = 0; step < steps; ++step) {
    const farray<double, 2> y = frame_coordinates(frame, xyz, n);
    const atom_grid grid(&y(1, 1), &y(2, 1), &y(3, 1), n, 3, reach);
    // ybar(:, i): the mean over the operations of the image atom carried back, an exactly
    // symmetric arrangement that the molecule matches up to a rotation.
    farray<double, 2> ybar(3, n);
    std::vector<char> taken(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= nt; ++k) {
      std::fill(taken.begin(), taken.end(), 0);
      for (int i = 1; i <= n; ++i) {
        double t[3];
        for (int r = 1; r <= 3; ++r) t[r - 1] = ops(r, 1, k) * y(1, i) + ops(r, 2, k) * y(2, i) + ops(r, 3, k) * y(3, i);
        int image = 0;
        double nearest = reach;
        grid.for_each_near(t, [&](int j0) {
          const int j = j0 + 1;
          if (at(j) != at(i)) return;
          const double d[3] = {t[0] - y(1, j), t[1] - y(2, j), t[2] - y(3, j)};
          const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          if (r < nearest || (r == nearest && (image == 0 || j < image))) image = j, nearest = r;
        });
        if (image == 0 || taken[static_cast<std::size_t>(image)]) return;
        taken[static_cast<std::size_t>(image)] = 1;
        for (int r = 1; r <= 3; ++r)
          ybar(r, i) += (ops(1, r, k) * y(1, image) + ops(2, r, k) * y(2, image) + ops(3, r, k) * y(3, image)) / nt;
      }
    }
    // The small rotation w with y = ybar + w x ybar in the least-squares sense.
    double a[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    vec3 b = {0.0, 0.0, 0.0};
    for (int i = 1; i <= n; ++i) {
      const vec3 s = {ybar(1, i), ybar(2, i), ybar(3, i)};
      const vec3 r = {y(1, i) - s[0], y(2, i) - s[1], y(3, i) - s[2]};
      const double ss = dot(s, s);
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) a[p + 3 * q] += (p == q ? ss : 0.0) - s[p] * s[q];
      const vec3 sr = cross(s, r);
      for (int p = 0; p < 3; ++p) b[p] += sr[p];
    }
    const vec3 w = solve3(a, b);
    if (!(dot(w, w) > 1e-30)) return;
    double q[9], turned[9];
    rotation(w, q);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int m = 0; m < 3; ++m) v += frame.axes[i + 3 * m] * q[m + 3 * j];
        turned[i + 3 * j] = v;
      }
    std::copy(turned, turned + 9, frame.axes);
  }
}

std::optional<symmetry_frame> symtrans_in_frame(const char sym[4], double thr, const farray<double, 2>& xyz, int n,
                                                int& ntrans, farray<int, 2>& ict, farray<double, 3>& trans,
                                                const farray<int, 1>& at, const pgfind::point_group_found& f,
                                                double reach) {
  double centre[3] = {0.0, 0.0, 0.0};
  for (int i = 1; i <= n; ++i)
    for (int c = 0; c < 3; ++c) centre[c] += xyz(c + 1, i) / n;
  // The input axes through the centre first, as they stand: a molecule already in the standard
  // orientation keeps its exact operations. Then the frames on the finder's elements, refined.
  std::vector<symmetry_frame> frames(1);
  std::copy(centre, centre + 3, frames[0].centre);
  const std::vector<symmetry_frame> found = candidate_frames(std::string(sym, 4), f, centre);
  frames.insert(frames.end(), found.begin(), found.end());
  farray<double, 3> ops(3, 3, 120);
  int nt = 1;
  const bool closed = standard_group(sym, thr, ops, nt, false);
  symmetry_frame chosen = frames[0];
  bool mapped = false;
  for (std::size_t k = 0; k < frames.size() && closed && !mapped; ++k) {
    chosen = frames[k];
    if (k > 0) refine_frame(chosen, ops, nt, xyz, at, n, reach);
    mapped = symtrans_report(sym, thr, frame_coordinates(chosen, xyz, n), n, ntrans, ict, trans, at, false) ==
             symtrans_result::mapped;
  }
  if (!closed) {
    // Products of the operations that the threshold cannot tell from operations already found
    // (a threshold of 0 against their rounding): the group of the identity alone, which for C1 is
    // the group itself.
    for (int k = 1; k <= static_cast<int>(ict.extent(2)); ++k)
      for (int i = 1; i <= n; ++i) ict(i, k) = 0;
    ntrans = 1;
    std::string name(sym, 4);
    name.erase(name.find_last_not_of(' ') + 1);
    if (name != "c1")
      print("no symmetry used: within the symmetry threshold" + ff::E(thr, 9, 2) + " the operations of " + name +
            " do not close into a group");
    return std::nullopt;
  }
  if (!mapped) {
    // No frame maps the atoms: the builder's own report, in the input axes.
    symtrans(sym, thr, frame_coordinates(frames[0], xyz, n), n, ntrans, ict, trans, at);
    return std::nullopt;
  }
  // T = R T_frame R^T for every operation in use (the identity stays exact).
  const double* r = chosen.axes;
  for (int k = 2; k <= ntrans; ++k) {
    double t[9], rt[9];
    for (int e = 0; e < 9; ++e) t[e] = trans(e % 3 + 1, e / 3 + 1, k);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int m = 0; m < 3; ++m) v += r[i + 3 * m] * t[m + 3 * j];
        rt[i + 3 * j] = v;
      }
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int m = 0; m < 3; ++m) v += rt[i + 3 * m] * r[j + 3 * m];
        trans(i + 1, j + 1, k) = v;
      }
  }
  return chosen;
}

}  // namespace vorn
