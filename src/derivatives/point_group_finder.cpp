// Point-group finder: trial elements, pairing, refinement, the search sequence and the verdict.
#include "derivatives/point_group_finder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <istream>
#include <ostream>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"

namespace vorn::pgfind {

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double pi = 3.141592653589793;

// Formats through a fixed 512-byte buffer, so a longer text is cut to 511 characters. The callers
// pass short fragments and join the pieces as strings.
std::string fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

[[noreturn]] void fatal(const std::string& msg) { vorn::stop(msg, 1, vorn::stop_stream::err); }

// Each line is flushed at once, so text written just before a stop still appears in order with
// whatever else the run prints.
void say(const std::string& line) { vorn::out() << line << '\n' << std::flush; }

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm3(const double* a) { return std::sqrt(dot(a, a)); }
double dist3(const double* a, const double* b) {
  double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return norm3(d);
}

// The reference point c = distance x normal of an element.
void center_of(const symmetry_element& el, double* c) {
  for (int k = 0; k < 3; ++k) c[k] = el.distance * el.normal[k];
}

// cos and sin of the rotation angle t of an axis of the given order, worked out once per order
// (the same values as computed anew each time).
void angle_of(int order, bool reflect, double& ct, double& st) {
  // Order 0 stands for an infinite axis. It has no smallest turn, so one radian is used as the
  // test angle: an atom off the axis is visibly moved by it, while an atom on the axis stays put.
  const double t = order == 0 && !reflect ? 1.0 : two_pi / order;
  constexpr int cached = 64;
  if (order < 0 || order >= cached || (order == 0 && reflect)) {
    ct = std::cos(t), st = std::sin(t);
    return;
  }
  // Filled on the first call and only read afterwards. The table uses the same expression for the
  // angle as the direct branch, so both give identical cosines and sines for orders 1 to 63.
  static const auto table = [] {
    std::array<std::array<double, 2>, cached> v{};
    for (int o = 0; o < cached; ++o) {
      const double a = o == 0 ? 1.0 : two_pi / o;
      v[static_cast<std::size_t>(o)] = {std::cos(a), std::sin(a)};
    }
    return v;
  }();
  ct = table[static_cast<std::size_t>(order)][0], st = table[static_cast<std::size_t>(order)][1];
}

// Splits the vector from the reference point into a part along the axis and a part across it. The
// part across is turned by the order's angle; the part along is kept for a proper rotation and
// negated for a rotation-reflection. The axis direction must have unit length, or the split is
// wrong.
void rotate_common(const symmetry_element& el, const atom& from, atom& to, bool reflect) {
  double c[3];
  center_of(el, c);
  const double* u = el.direction;
  double q[3] = {from.x[0] - c[0], from.x[1] - c[1], from.x[2] - c[2]};
  const double qu = dot(q, u);
  double a[3] = {qu * u[0], qu * u[1], qu * u[2]};
  double qp[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
  // w is qp x u, which fixes the sense of rotation. With u = (0,0,1), order 4 and the reference
  // point at the origin, the point (1,0,0) goes to (0,-1,0); with reflection (1,0,1) goes to
  // (0,-1,-1).
  double w[3] = {qp[1] * u[2] - qp[2] * u[1], qp[2] * u[0] - qp[0] * u[2], qp[0] * u[1] - qp[1] * u[0]};
  double ct = 0.0, st = 0.0;
  angle_of(el.order, reflect, ct, st);
  const double sgn = reflect ? -1.0 : 1.0;
  to.type = from.type;
  for (int k = 0; k < 3; ++k) to.x[k] = c[k] + sgn * a[k] + ct * qp[k] + st * w[k];
}

}  // namespace

// r is the signed distance from the atom to the plane, and moving twice that far along the unit
// normal lands on the other side. For the plane z = 1, an atom at z = 3 has r = -2 and goes to z =
// 3 - 4 = -1.
void mirror_atom(const symmetry_element& el, const atom& from, atom& to) {
  const double r = el.distance - dot(from.x, el.normal);
  to.type = from.type;
  for (int k = 0; k < 3; ++k) to.x[k] = from.x[k] + 2.0 * r * el.normal[k];
}

// The centre of inversion is stored as distance times normal, so the image is 2c - x. With the
// centre at z = 1, an atom at z = 3 goes to z = -1.
void invert_atom(const symmetry_element& el, const atom& from, atom& to) {
  to.type = from.type;
  for (int k = 0; k < 3; ++k) to.x[k] = 2.0 * el.distance * el.normal[k] - from.x[k];
}

void rotate_atom(const symmetry_element& el, const atom& from, atom& to) { rotate_common(el, from, to, false); }

void rotate_reflect_atom(const symmetry_element& el, const atom& from, atom& to) {
  rotate_common(el, from, to, true);
}

int true_() { return 1; }
double pow2(double x) { return x * x; }

// The second column is compared as a whole string with the code built by
// report_symmetry_elements_brief, so spacing, the trailing blank and the sequence (inversion,
// proper axes by falling order, improper axes by falling order, planes) must agree with it
// exactly. One line in space is counted once for each order it supports: C6 lists C6, C3 and C2,
// and the 7*(C2) of D6 are six axes across the main one plus the main one itself.
const point_group PointGroups[58] = {
    {"C1", "", true_},
    {"Cs", "(sigma) ", true_},
    {"Ci", "(i) ", true_},
    {"C2", "(C2) ", true_},
    {"C3", "(C3) ", true_},
    {"C4", "(C4) (C2) ", true_},
    {"C5", "(C5) ", true_},
    {"C6", "(C6) (C3) (C2) ", true_},
    {"C7", "(C7) ", true_},
    {"C8", "(C8) (C4) (C2) ", true_},
    {"D2", "3*(C2) ", true_},
    {"D3", "(C3) 3*(C2) ", true_},
    {"D4", "(C4) 5*(C2) ", true_},
    {"D5", "(C5) 5*(C2) ", true_},
    {"D6", "(C6) (C3) 7*(C2) ", true_},
    {"D7", "(C7) 7*(C2) ", true_},
    {"D8", "(C8) (C4) 9*(C2) ", true_},
    {"C2v", "(C2) 2*(sigma) ", true_},
    {"C3v", "(C3) 3*(sigma) ", true_},
    {"C4v", "(C4) (C2) 4*(sigma) ", true_},
    {"C5v", "(C5) 5*(sigma) ", true_},
    {"C6v", "(C6) (C3) (C2) 6*(sigma) ", true_},
    {"C7v", "(C7) 7*(sigma) ", true_},
    {"C8v", "(C8) (C4) (C2) 8*(sigma) ", true_},
    {"C2h", "(i) (C2) (sigma) ", true_},
    {"C3h", "(C3) (S3) (sigma) ", true_},
    {"C4h", "(i) (C4) (C2) (S4) (sigma) ", true_},
    {"C5h", "(C5) (S5) (sigma) ", true_},
    {"C6h", "(i) (C6) (C3) (C2) (S6) (S3) (sigma) ", true_},
    {"C7h", "(C7) (S7) (sigma) ", true_},
    {"C8h", "(i) (C8) (C4) (C2) (S8) (S4) (sigma) ", true_},
    {"D2h", "(i) 3*(C2) 3*(sigma) ", true_},
    {"D3h", "(C3) 3*(C2) (S3) 4*(sigma) ", true_},
    {"D4h", "(i) (C4) 5*(C2) (S4) 5*(sigma) ", true_},
    {"D5h", "(C5) 5*(C2) (S5) 6*(sigma) ", true_},
    {"D6h", "(i) (C6) (C3) 7*(C2) (S6) (S3) 7*(sigma) ", true_},
    {"D7h", "(C7) 7*(C2) (S7) 8*(sigma) ", true_},
    {"D8h", "(i) (C8) (C4) 9*(C2) (S8) (S4) 9*(sigma) ", true_},
    {"D2d", "3*(C2) (S4) 2*(sigma) ", true_},
    {"D3d", "(i) (C3) 3*(C2) (S6) 3*(sigma) ", true_},
    {"D4d", "(C4) 5*(C2) (S8) 4*(sigma) ", true_},
    {"D5d", "(i) (C5) 5*(C2) (S10) 5*(sigma) ", true_},
    {"D6d", "(C6) (C3) 7*(C2) (S12) (S4) 6*(sigma) ", true_},
    {"D7d", "(i) (C7) 7*(C2) (S14) 7*(sigma) ", true_},
    {"D8d", "(C8) (C4) 9*(C2) (S16) 8*(sigma) ", true_},
    {"S4", "(C2) (S4) ", true_},
    {"S6", "(i) (C3) (S6) ", true_},
    {"S8", "(C4) (C2) (S8) ", true_},
    {"T", "4*(C3) 3*(C2) ", true_},
    {"Th", "(i) 4*(C3) 3*(C2) 4*(S6) 3*(sigma) ", true_},
    {"Td", "4*(C3) 3*(C2) 3*(S4) 6*(sigma) ", true_},
    {"O", "3*(C4) 4*(C3) 9*(C2) ", true_},
    {"Oh", "(i) 3*(C4) 4*(C3) 9*(C2) 4*(S6) 3*(S4) 9*(sigma) ", true_},
    {"Cinfv", "(Cinf) (sigma) ", true_},
    {"Dinfh", "(i) (Cinf) (C2) 2*(sigma) ", true_},
    {"I", "6*(C5) 10*(C3) 15*(C2) ", true_},
    {"Ih", "(i) 6*(C5) 10*(C3) 15*(C2) 6*(S10) 10*(S6) 15*(sigma) ", true_},
    {"Kh", "(i) (Cinf) (sigma) ", true_},
};

// A message of level 0 needs verbose of at least 1, level 1 needs 2, and level 2 needs 3. With
// verbose 0 only the texts that are printed without this filter appear.
void finder::vmsg(int level, const char* text) const {
  if (verbose > level) say(text);
}

template <class... Args>
void finder::vmsgf(int level, const char* format, Args... args) const {
  // The format is expanded only after the level test, so the many messages in the inner loops cost
  // little when they are switched off.
  if (verbose > level) say(fmt(format, args...));
}

// Reads eleven consecutive values in this fixed order. The integer settings are cut towards zero
// by the cast, so 8.9 gives 8.
void finder::set_params(const double* params) {
  verbose = static_cast<int>(params[0]);
  MaxAxisOrder = static_cast<int>(params[1]);
  MaxOptCycles = static_cast<int>(params[2]);
  ToleranceSame = params[3];
  TolerancePrimary = params[4];
  ToleranceFinal = params[5];
  MaxOptStep = params[6];
  MinOptStep = params[7];
  GradientStep = params[8];
  OptChangeThreshold = params[9];
  OptChangeHits = static_cast<int>(params[10]);
}

// The layout is distance, normal, direction, and only the first nparam values are copied. Planes
// and inversion centres use 4 of them and axes 7, so the direction is left out of the fit where it
// has no meaning. The matching set_params must keep the same sequence.
void finder::get_params(const symmetry_element& el, double* v) const {
  const double all[7] = {el.distance,     el.normal[0],    el.normal[1],   el.normal[2],
                         el.direction[0], el.direction[1], el.direction[2]};
  for (int i = 0; i < el.nparam; ++i) v[i] = all[i];
}

void finder::set_params(symmetry_element& el, const double* v) const {
  double* all[7] = {&el.distance,     &el.normal[0],    &el.normal[1],   &el.normal[2],
                    &el.direction[0], &el.direction[1], &el.direction[2]};
  for (int i = 0; i < el.nparam; ++i) *all[i] = v[i];
}

// Hands out an element whose map is entirely unpaired, taking a released one when its map has the
// right length. Rejected trials are very common, and this spares an allocation of the map for each
// of them.
element_ptr finder::alloc_symmetry_element() const {
  if (!spare_.empty()) {
    element_ptr el = std::move(spare_.back());
    spare_.pop_back();
    if (el->map.size() == static_cast<std::size_t>(AtomsCount)) {
      // The map is moved out before the element is reset, because assigning a fresh element would
      // drop its storage. Its entries are still in the unpaired state, which release checks before
      // it keeps an element.
      std::vector<int> map = std::move(el->map);
      *el = symmetry_element{};
      el->map = std::move(map);
      return el;
    }
  }
  auto el = std::make_unique<symmetry_element>();
  // AtomsCount + 1 marks an atom without a partner. The tests elsewhere are "entry < AtomsCount",
  // so any value from AtomsCount upwards counts as unpaired.
  el->map.assign(static_cast<std::size_t>(AtomsCount), AtomsCount + 1);
  return el;
}

void finder::release(element_ptr el) const {
  // A failed pairing leaves the map unpaired again; any other rejection comes after a complete
  // pairing, which sets the entry of atom 0 first.
  if (el && !el->map.empty() && el->map.size() == static_cast<std::size_t>(AtomsCount) && el->map[0] >= AtomsCount)
    spare_.push_back(std::move(el));
}

// Gives every unpaired atom the nearest free atom of its own type around its image, and fails when
// that one is farther than TolerancePrimary. Since a partner is tagged once taken, two atoms
// paired here cannot share one. The working lists belong to the finder, so one finder cannot pair
// two elements at the same time.
int finder::establish_pairs(symmetry_element& el) const {
  // Tags and the list of entries set here are kept between calls; both are left clean on return,
  // and a failed pairing puts back the entries it set.
  if (tagged_.size() != static_cast<std::size_t>(AtomsCount)) tagged_.assign(static_cast<std::size_t>(AtomsCount), 0);
  written_.clear();
  // The grid visits only nearby atoms, whereas the full scan prints the distance to each
  // candidate. Above verbose 2 those lines are wanted, so the scan is used.
  const bool use_grid = grid_ != nullptr && verbose <= 2 && TolerancePrimary > 0.0;
  auto finish = [&](int result) {
    for (int i : written_) {
      // The tag is cleared through the map entry, so this must come before the entry itself is
      // reset on failure.
      tagged_[static_cast<std::size_t>(el.map[i])] = 0;
      if (result < 0) el.map[i] = AtomsCount + 1;
    }
    return result;
  };
  for (int i = 0; i < AtomsCount; ++i) {
    // An entry filled in by the caller is accepted as it stands. The whole-molecule plane and the
    // infinite axis rely on a preset identity map in the same way, although they skip this
    // function altogether.
    if (el.map[i] < AtomsCount) continue;
    atom symmetric;
    vmsgf(2, "        looking for a pair for %d", i);
    el.transform(el, Atoms[i], symmetric);
    vmsgf(2, "        new coordinates are: (%g,%g,%g)", symmetric.x[0], symmetric.x[1], symmetric.x[2]);
    // The search starts at twice the allowed distance, so a near miss can be named in the message.
    // If nothing lies closer, best_r keeps this value, which exceeds TolerancePrimary, and the
    // pairing fails below.
    double best_r = 2.0 * TolerancePrimary;
    int best_j = i;
    if (use_grid) {
      // The atoms of the cells around the image include every atom within 2 x TolerancePrimary of
      // it, the only ones that can be chosen; the choice is that of a scan in index order: the
      // nearest, the first in index order among equally near ones.
      bool found = false;
      grid_->for_each_near(symmetric.x, [&](int j) {
        if (Atoms[j].type != symmetric.type || tagged_[j]) return;
        const double r = dist3(symmetric.x, Atoms[j].x);
        if (!(r < 2.0 * TolerancePrimary)) return;
        // The grid need not deliver atoms in index order. Equal distances are therefore settled by
        // the lower index, which is what the strict comparison of the plain scan gives.
        if (!found || r < best_r || (r == best_r && j < best_j)) best_j = j, best_r = r, found = true;
      });
    } else {
      for (int j = 0; j < AtomsCount; ++j) {
        if (Atoms[j].type != symmetric.type || tagged_[j]) continue;
        const double r = dist3(symmetric.x, Atoms[j].x);
        vmsgf(2, "        distance to %d is %g", j, r);
        if (r < best_r) {
          best_j = j;
          best_r = r;
        }
      }
    }
    if (best_r > TolerancePrimary) {
      vmsgf(0, "        no pair for atom %d - best was %d with err = %g", i, best_j, best_r);
      return finish(-1);
    }
    el.map[i] = best_j;
    tagged_[best_j] = 1;
    written_.push_back(i);
    vmsgf(1, "        atom %d transforms to the atom %d, err = %g", i, best_j, best_r);
  }
  return finish(0);
}

// Follows the map from each atom and demands that the path closes after exactly the order of the
// element. Closing sooner means the map belongs to an element of lower order: a C4 trial whose map
// swaps two atoms returns after 2 steps and is rejected.
int finder::check_transform_order(const symmetry_element& el) const {
  const bool improper = el.transform == rotate_reflect_atom;
  for (int i = 0; i < AtomsCount; ++i) {
    // Atoms on the element map to themselves and say nothing about its order. An identity map thus
    // passes for orders 0 and 1 as well.
    if (el.map[i] == i) continue;
    // An atom on the axis of a rotation-reflection is only flipped to the other side and back, so
    // a path of two steps is legitimate whatever the order is.
    if (improper && el.map[el.map[i]] == i) continue;
    const int n = el.order;
    if (!improper && n <= 1) {
      vmsgf(0, "        transform looped %d steps too early from atom %d", n - 1, i);
      return -1;
    }
    int j = i, step = 0;
    for (step = 1; step < n; ++step) {
      j = el.map[j];
      if (j == i) {
        vmsgf(0, "        transform looped %d steps too early from atom %d", n - step, i);
        return -1;
      }
    }
    j = el.map[j];
    // A rotation-reflection of odd order may need twice as many steps, because after n steps the
    // atom is still reflected. For S3, an atom in the mirror plane closes after 3 steps and one
    // above it after 6; any return between these two is rejected.
    if (j != i && improper) {
      for (step = n + 1; step < 2 * n; ++step) {
        j = el.map[j];
        if (j == i) {
          vmsgf(0, "        (improper) transform looped %d steps too early from atom %d", 2 * n - step, i);
          return -1;
        }
      }
      j = el.map[j];
    }
    if (j != i) {
      vmsgf(0, "        transform failed to loop after %d steps from atom %d", n, i);
      return -1;
    }
  }
  return 0;
}

// Two elements count as the same when kind, order and number of parameters agree and their maps
// are equal or inverse to each other. Both maps must be complete, since the entries are used as
// indices.
int finder::same_transform(const symmetry_element& a, const symmetry_element& b) {
  if (a.order != b.order || a.nparam != b.nparam || a.transform != b.transform) return 0;
  if (a.map == b.map) return 1;
  // Below order 3 an operation is its own inverse, so the reverse comparison could find nothing
  // new. From order 3 on, turning by the same angle in the opposite sense describes the same axis,
  // and then b undoes a atom by atom.
  if (a.order < 3) return 0;
  for (std::size_t i = 0; i < a.map.size(); ++i)
    if (b.map[static_cast<std::size_t>(a.map[i])] != static_cast<int>(i)) return 0;
  return 1;
}

// The final test on the refined parameters uses ToleranceFinal for every atom, whereas the pairing
// used TolerancePrimary. The largest distance is kept as maxdev, which the sorting, the reports
// and the duplicate bound read later.
int finder::check_transform_quality(symmetry_element& el) const {
  double maxr = 0.0;
  for (int i = 0; i < AtomsCount; ++i) {
    atom symmetric;
    el.transform(el, Atoms[i], symmetric);
    const double r = dist3(symmetric.x, Atoms[el.map[i]].x);
    if (r > ToleranceFinal) {
      vmsgf(0, "        distance to symmetric atom (%g) is too big for %d", r, i);
      return -1;
    }
    maxr = std::max(maxr, r);
  }
  el.maxdev = maxr;
  return 0;
}

// Sum of the squared distances between each atom's image and its partner in the map. The element
// is changed on the way: normal and direction are scaled to unit length, which the transformations
// need and which the optimiser's free steps in single components destroy.
double finder::eval_optimization_target_function(symmetry_element& el, int* finish) const {
  if (el.nparam > 3) {
    const double r = norm3(el.normal);
    if (r < ToleranceSame) fatal("Normal collapced!");
    for (double& v : el.normal) v /= r;
    // Distance and normal change sign together, so their product stays the same point and a plane
    // stays the same plane. It keeps the distance from becoming negative.
    if (el.distance < 0.0) {
      el.distance = -el.distance;
      for (double& v : el.normal) v = -v;
    }
  }
  if (el.nparam > 6) {
    const double r = norm3(el.direction);
    if (r < ToleranceSame) fatal("Direction collapced!");
    for (double& v : el.direction) v /= r;
  }
  double target = 0.0, maxr = 0.0;
  for (int i = 0; i < AtomsCount; ++i) {
    atom symmetric;
    el.transform(el, Atoms[i], symmetric);
    const double* p = Atoms[el.map[i]].x;
    double r = 0.0;
    for (int k = 0; k < 3; ++k) r += (p[k] - symmetric.x[k]) * (p[k] - symmetric.x[k]);
    maxr = std::max(maxr, r);
    target += r;
  }
  // maxr holds a squared distance here, hence the root. The flag tells the optimiser that even the
  // worst atom is within ToleranceFinal.
  if (finish != nullptr) *finish = std::sqrt(maxr) < ToleranceFinal ? 1 : 0;
  return target;
}

// Minimises the target function over the element's parameters with numerical first and second
// derivatives, one parameter at a time and without cross terms. The steps are capped at
// MaxOptStep, and the map stays fixed throughout, so refinement moves the element but cannot
// change which atoms it pairs.
void finder::optimize_transformation_params(symmetry_element& el) {
  const int np = el.nparam;
  if (np > 7) fatal("Catastrophe in optimize_transformation_params()!");
  double values[7], grad[7], force[7], step[7];
  int cycle = 0, hits = 0;
  double f_old = 0.0;
  do {
    int finish = 0;
    const double f = eval_optimization_target_function(el, &finish);
    vmsgf(1, "            function value = %g", f);
    if (finish) {
      vmsg(1, "        function value is small enough");
      break;
    }
    // Counts consecutive cycles whose change is within OptChangeThreshold; one larger change
    // starts the count again. The first cycle has no earlier value to compare with and is left
    // out.
    if (cycle > 0) {
      if (std::fabs(f - f_old) > OptChangeThreshold)
        hits = 0;
      else
        ++hits;
      if (hits >= OptChangeHits) {
        vmsg(1, "        no progress is made, stop optimization");
        break;
      }
    }
    // Taken after the evaluation above, so the base point has unit vectors. Each later evaluation
    // may rescale the element, which is why the parameters are written back from values before
    // every use.
    get_params(el, values);
    for (int i = 0; i < np; ++i) {
      values[i] -= GradientStep;
      set_params(el, values);
      const double fm = eval_optimization_target_function(el, nullptr);
      values[i] += 2.0 * GradientStep;
      set_params(el, values);
      const double fp = eval_optimization_target_function(el, nullptr);
      values[i] -= GradientStep;
      set_params(el, values);
      // Central differences from f(-h), f and f(+h), with h = GradientStep. For x*x at x = 1 and h
      // = 0.1 the values 0.81, 1 and 1.21 give the slope 0.4 / 0.2 = 2 and the curvature 0.02 /
      // 0.01 = 2.
      grad[i] = (fp - fm) / (2.0 * GradientStep);
      force[i] = (fp + fm - 2.0 * f) / (GradientStep * GradientStep);
      vmsgf(1, "        i = %d, grad = %12.6e, force = %12.6e", i, grad[i], force[i]);
    }
    double len = 0.0;
    for (int i = 0; i < np; ++i) {
      // Taking the size of the curvature makes the step point downhill even where the function
      // curves the other way. The lower bound keeps a flat parameter, such as one that only
      // rescales a vector, from causing a division by zero; a slope of 0.02 with curvature 0 then
      // gives -20, which the cap below shortens.
      force[i] = std::fabs(force[i]);
      if (force[i] < 1e-3) force[i] = 1e-3;
      if (force[i] > 1e3) force[i] = 1e3;
      step[i] = -grad[i] / force[i];
      len += step[i] * step[i];
    }
    len = std::sqrt(len);
    // All components are scaled by one factor, so the step keeps its direction and only its length
    // is limited.
    if (len > MaxOptStep) {
      for (int i = 0; i < np; ++i) step[i] *= MaxOptStep / len;
      len = MaxOptStep;
    }
    double trial[7], f1 = 0.0;
    // Halves the step until the function falls below its value at the base point. When no shorter
    // step helps, the base parameters have already been put back, so a failed search leaves the
    // element no worse than it was.
    do {
      for (int i = 0; i < np; ++i) trial[i] = values[i] + step[i];
      set_params(el, trial);
      f1 = eval_optimization_target_function(el, nullptr);
      if (f1 < f) break;
      set_params(el, values);
      for (int i = 0; i < np; ++i) step[i] /= 2.0;
      len /= 2.0;
    } while (len > MinOptStep);
    // Ends the optimisation both when halving ran out and when a successful step was already this
    // short. In the second case the improved parameters stay in the element.
    if (len <= MinOptStep) break;
    // Doubling is tried only for steps shorter than half the limit, so the doubled step still
    // respects MaxOptStep.
    if (len < MaxOptStep / 2.0) {
      for (int i = 0; i < np; ++i) trial[i] = values[i] + 2.0 * step[i];
      set_params(el, trial);
      const double f2 = eval_optimization_target_function(el, nullptr);
      vmsgf(1, "        interpolation base points: %g, %g, %g", f, f1, f2);
      const double b = (4.0 * f - f2 - 3.0 * f1) / 2.0;
      const double a = (f + f2 - 2.0 * f1) / 2.0;
      vmsgf(1, "        linear interpolation coefficients %g, %g", b, a);
      const double t = a > 0.0 ? -b / (2.0 * a) : 0.0;
      if (a > 0.0 && t > 0.2 && t < 1.8) {
        vmsgf(1, "        interpolated: %g", t);
        for (int i = 0; i < np; ++i) trial[i] = values[i] + t * step[i];
      } else {
        const double fac = f2 < f1 ? 2.0 : 1.0;
        for (int i = 0; i < np; ++i) trial[i] = values[i] + fac * step[i];
      }
      set_params(el, trial);
    }
    f_old = f;
    ++cycle;
  } while (cycle < MaxOptCycles);
  // The last parameters written may not have been normalised yet. This evaluation scales them to
  // unit vectors before check_transform_quality applies the element.
  const double f = eval_optimization_target_function(el, nullptr);
  // Reaching the limit only raises a flag, which leads to a warning at the end of the search.
  // Whether the element is kept is still decided by the quality test.
  if (cycle >= MaxOptCycles) {
    BadOptimization = 1;
    vmsg(0, "        maximum number of optimization cycles made");
  }
  vmsgf(0, "        optimization completed after %d cycles with f = %g", cycle, f);
}

// Takes a trial through pairing, duplicate test, order test, optimisation and quality test,
// cheapest rejections first, and counts each outcome once. The result is 0 for an accepted element
// and -1 otherwise; adding it to a list is left to the caller. With build_table 0 the caller must
// have filled the map already.
int finder::refine_symmetry_element(symmetry_element& el, int build_table) {
  // Two kinds of trial are told without pairing, unless the debugging messages of the pairing are
  // asked for: one that would pair into the map of an element already found (every pair of images
  // proposes the element again), and one whose outermost atoms have no partner at all (the pairing
  // fails wherever it stops).
  if (build_table && verbose <= 0 && grid_ != nullptr && TolerancePrimary > 0.0) {
    // Only the rejection itself and its counter matter to the caller, so a trial proven to be a
    // duplicate can skip the pairing without changing the totals.
    if (provably_duplicate(el)) {
      ++StatDups;
      return -1;
    }
    if (pairing_must_fail(el)) {
      ++StatPairs;
      return -1;
    }
  }
  if (build_table && establish_pairs(el) < 0) {
    ++StatPairs;
    vmsg(0, "        no transformation correspondence table can be constructed");
    return -1;
  }
  // This comes before the optimisation because the map alone decides it, and optimising cannot
  // change the map. The lists are not needed in any particular order: one match rejects the trial.
  const struct {
    const std::vector<element_ptr>* list;
    const char* what;
  } lists[4] = {{&Planes, "plane"},
                {&InversionCenters, "inversion center"},
                {&NormalAxes, "normal axis"},
                {&ImproperAxes, "improper axis"}};
  for (const auto& l : lists) {
    for (std::size_t i = 0; i < l.list->size(); ++i) {
      if (same_transform(*(*l.list)[i], el)) {
        ++StatDups;
        vmsgf(0, "        transformation is identical to %s %d", l.what, static_cast<int>(i));
        return -1;
      }
    }
  }
  if (check_transform_order(el) < 0) {
    ++StatOrder;
    vmsg(0, "        incorrect transformation order");
    return -1;
  }
  optimize_transformation_params(el);
  if (check_transform_quality(el) < 0) {
    ++StatOpt;
    vmsg(0, "        refined transformation does not pass the numeric threshold");
    return -1;
  }
  ++StatAccept;
  return 0;
}

// Reads the matrix of an operation from its effect on points: the reference point p and the three
// points one unit away from it along x, y and z. Each column is the image of such a point minus
// the image of p, stored column by column, so m[k + 3c] is component k of column c.
finder::affine_map finder::affine_of(const symmetry_element& el) {
  affine_map a{&el, {}, {}};
  center_of(el, a.p);
  atom from, to;
  for (int k = 0; k < 3; ++k) from.x[k] = a.p[k];
  el.transform(el, from, to);
  double fixed[3] = {to.x[0], to.x[1], to.x[2]};
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 3; ++k) from.x[k] = a.p[k] + (k == c ? 1.0 : 0.0);
    el.transform(el, from, to);
    for (int k = 0; k < 3; ++k) a.m[k + 3 * c] = to.x[k] - fixed[k];
  }
  return a;
}

// Builds the lookups the searches share: the grid, the sorted atom lists, the outermost atoms and
// the shells. It reads CenterOfSomething and DistanceFromCenter, so find_center_of_something must
// run first, and it must run again when the atoms change because everything here holds atom
// indices.
void finder::prepare_search_aids() {
  known_.clear();
  by_type_.clear();
  grid_.reset();
  probes_.clear();
  // One start offset and no atoms is the proper form for an empty molecule: AtomsCount + 1 is then
  // 1, so the size tests in the axis searches see the lists as ready.
  shells_ = atom_lists{{0}, {}};
  radius_ = 0.0;
  nearest_same_ = 0.0;
  if (AtomsCount <= 0) return;
  const double reach = 2.0 * TolerancePrimary;
  std::vector<double> x(static_cast<std::size_t>(AtomsCount)), y(x), z(x);
  // The grid takes separate coordinate arrays, so the positions are copied out. Its cells are
  // sized for twice TolerancePrimary, the largest distance at which the pairing considers an atom.
  for (int i = 0; i < AtomsCount; ++i) x[i] = Atoms[i].x[0], y[i] = Atoms[i].x[1], z[i] = Atoms[i].x[2];
  grid_ = std::make_unique<vorn::atom_grid>(x.data(), y.data(), z.data(), AtomsCount, 1, reach);
  // Atoms of one type closer than the grid's reach are found among its neighbours; otherwise the
  // reach itself bounds their distance from below.
  nearest_same_ = std::isfinite(reach) && reach > 0.0 ? reach : 0.0;
  for (int i = 0; i < AtomsCount; ++i)
    grid_->for_each_near(Atoms[i].x, [&](int j) {
      if (j != i && Atoms[j].type == Atoms[i].type) nearest_same_ = std::min(nearest_same_, dist3(Atoms[i].x, Atoms[j].x));
    });
  std::vector<double> r(static_cast<std::size_t>(AtomsCount));
  for (int i = 0; i < AtomsCount; ++i) {
    double a[3];
    for (int k = 0; k < 3; ++k) a[k] = Atoms[i].x[k] - CenterOfSomething[k];
    r[i] = norm3(a);
    radius_ = std::max(radius_, r[i]);
  }
  // Per type the atoms by squared distance from the centre, and all atoms by distance.
  auto sorted = [&](int t, const std::vector<double>& key) {
    // Indices and their keys are kept side by side in rising key order, which lets window cut out
    // a range by binary search. Type -1 takes in the atoms of every type.
    keyed_atoms k;
    for (int i = 0; i < AtomsCount; ++i)
      if (t < 0 || Atoms[i].type == t) k.index.push_back(i);
    std::stable_sort(k.index.begin(), k.index.end(), [&](int a, int b) { return key[a] < key[b]; });
    for (int i : k.index) k.key.push_back(key[i]);
    return k;
  };
  std::vector<int> types;
  for (const atom& a : Atoms)
    if (std::find(types.begin(), types.end(), a.type) == types.end()) types.push_back(a.type);
  for (int t : types) by_type_.emplace_back(t, sorted(t, DistanceFromCenter));
  // The typed lists are sorted by squared distance but this one by plain distance, so a caller of
  // window must pass a key of the matching kind. It has to stay last, because the probes below are
  // read from the end of the container.
  by_type_.emplace_back(-1, sorted(-1, r));
  const std::vector<int>& farthest = by_type_.back().second.index;
  // Takes up to eight atoms, the farthest first. They move most when an element is wrongly placed,
  // so they are the likeliest to expose a trial without partners after a few transformations.
  probes_.assign(farthest.rbegin(), farthest.rbegin() + std::min<std::ptrdiff_t>(8, farthest.rend() - farthest.rbegin()));
  const auto& D = DistanceFromCenter;
  // A shell of atom i holds the atoms of its type, i included, whose squared distances from the
  // centre differ from i's by at most TolerancePrimary. The comparison is written as "not
  // greater", in the same form as the later tests in the searches.
  shells_ = lists_by_key(false, D, TolerancePrimary, [&](int i, int j) {
    return Atoms[i].type == Atoms[j].type && !(std::fabs(D[i] - D[j]) > TolerancePrimary);
  });
}

template <class Keep>
finder::atom_lists finder::lists_by_key(bool any_type, const std::vector<double>& key, double w, Keep keep) const {
  // The lists of all atoms lie end to end in one array: those of atom i run from start[i] to
  // start[i + 1]. For lists of 2, 0 and 3 atoms, start is 0, 2, 2, 5.
  atom_lists l;
  l.start.push_back(0);
  for (int i = 0; i < AtomsCount; ++i) {
    // window may return a few atoms too many but none too few, so keep makes the exact decision.
    // The indices arrive in rising order, and the early break in find_c2_axes depends on that.
    for (int j : window(any_type ? -1 : Atoms[i].type, key[i], w))
      if (keep(i, j)) l.atoms.push_back(j);
    l.start.push_back(static_cast<int>(l.atoms.size()));
  }
  return l;
}

// Looks for any atom of the right type within TolerancePrimary of a probe's image, taken or not.
// The pairing chooses from the free atoms only, a subset of these, so when none exists here it is
// bound to fail as well.
bool finder::pairing_must_fail(const symmetry_element& el) const {
  for (int i : probes_) {
    if (el.map[i] < AtomsCount) continue;  // set by the caller: not paired here
    atom image;
    el.transform(el, Atoms[i], image);
    bool partner = false;
    grid_->for_each_near(image.x, [&](int j) {
      partner = partner || (Atoms[j].type == image.type && !(dist3(image.x, Atoms[j].x) > TolerancePrimary));
    });
    if (!partner) return true;
  }
  return false;
}

std::vector<int> finder::window(int t, double v, double w) const {
  std::vector<int> out;
  const keyed_atoms* list = nullptr;
  for (const auto& [type, k] : by_type_)
    if (type == t) list = &k;
  const double top = list != nullptr && !list->key.empty() ? std::fabs(list->key.back()) : 0.0;
  // The range is widened slightly in proportion to the largest key, so that rounding in v - w and
  // v + w cannot drop an atom lying exactly on the limit.
  const double slack = 1e-9 * (1.0 + top + std::fabs(w));
  if (list == nullptr || !std::isfinite(v) || !(w >= 0.0) || !std::isfinite(w) ||
      !std::all_of(list->key.begin(), list->key.end(), [](double k) { return std::isfinite(k); })) {
    // No usable order: every atom, for the caller's own tests to choose from.
    for (int i = 0; i < AtomsCount; ++i) out.push_back(i);
    return out;
  }
  const auto lo = std::lower_bound(list->key.begin(), list->key.end(), v - w - slack);
  const auto hi = std::upper_bound(list->key.begin(), list->key.end(), v + w + slack);
  for (auto it = lo; it != hi; ++it) out.push_back(list->index[static_cast<std::size_t>(it - list->key.begin())]);
  // Brings the atoms from key order back to index order, so that the searches try candidates in
  // the same sequence as plain loops over the atoms would.
  std::sort(out.begin(), out.end());
  return out;
}

// Compares the trial with the found elements as motions in space, without pairing atoms. A true
// result is a proof that the pairing would reproduce a known map; false means only that it could
// not be shown here, and the ordinary route decides.
bool finder::provably_duplicate(const symmetry_element& el) {
  const std::size_t found = Planes.size() + InversionCenters.size() + NormalAxes.size() + ImproperAxes.size();
  // The matrices are rebuilt when the number of found elements has changed. This is enough because
  // the searches only append to the lists.
  if (known_.size() != found) {
    known_.clear();
    for (const auto* list : {&Planes, &InversionCenters, &NormalAxes, &ImproperAxes})
      for (const auto& e : *list) known_.push_back(affine_of(*e));
  }
  if (known_.empty() || grid_ == nullptr) return false;
  const affine_map t = affine_of(el);
  double shift[3];
  for (int k = 0; k < 3; ++k) shift[k] = t.p[k] - CenterOfSomething[k];
  const double reach = radius_ + norm3(shift);  // no atom lies farther than this from t.p
  // Each image of the trial lies within e of the partner that the found element gives it. With e
  // below half the distance of any two atoms of one type that partner is the strictly nearest
  // atom of its type, and within TolerancePrimary: the pairing takes it, atom by atom.
  const double limit = std::min(0.45 * nearest_same_, 0.9 * TolerancePrimary);
  // For TolerancePrimary 0.01 and atoms of one type at least 0.02 apart, nearest_same_ is 0.02 and
  // both terms of the limit are 0.009.
  for (const affine_map& a : known_) {
    const symmetry_element& e = *a.el;
    if (e.order != el.order || e.nparam != el.nparam || e.transform != el.transform) continue;
    double dp[3];
    for (int k = 0; k < 3; ++k) dp[k] = t.p[k] - a.p[k];
    // From order 3 on the opposite sense of rotation counts as the same element, as in
    // same_transform. The inverse of a rotation or rotation-reflection matrix is its transpose, so
    // the second pass just swaps row and column.
    for (int reversed = 0; reversed < (el.order >= 3 ? 2 : 1); ++reversed) {
      double dm = 0.0;
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
          const double m = reversed ? a.m[c + 3 * r] : a.m[r + 3 * c];
          // The root of this sum over the nine entries is never smaller than the largest stretch
          // of the difference matrix, so it can stand in for |M_T - M_E| in the bound.
          dm += (t.m[r + 3 * c] - m) * (t.m[r + 3 * c] - m);
        }
      // |T(x) - E(x)| <= |M_T - M_E| |x - p_T| + |1 - M_E| |p_T - p_E|, and |1 - M_E| <= 2.
      const double bound = std::sqrt(dm) * reach + 2.0 * norm3(dp) + e.maxdev;
      if (bound < limit) return true;
    }
  }
  return false;
}

void finder::axis_through_center(symmetry_element& el) const {
  // Stores the centre as a length times a unit vector, so that distance * normal gives the point
  // the axis passes through. With the centre at the origin the length is zero and any unit vector
  // does; it must still have length 1, because the evaluation stops the run on a vanishing normal.
  const double r = norm3(CenterOfSomething);
  el.distance = r;
  if (r > 0.0) {
    for (int k = 0; k < 3; ++k) el.normal[k] = CenterOfSomething[k] / r;
  } else {
    el.normal[0] = 1.0, el.normal[1] = 0.0, el.normal[2] = 0.0;
  }
}

// The centre is the plain mean of the positions, without masses or types. A symmetry operation
// that permutes the atoms leaves this mean unchanged, so inversion centres and axes can start from
// it.
void finder::find_center_of_something() {
  double c[3] = {0.0, 0.0, 0.0};
  for (const atom& a : Atoms)
    for (int k = 0; k < 3; ++k) c[k] += a.x[k];
  for (int k = 0; k < 3; ++k) CenterOfSomething[k] = AtomsCount > 0 ? c[k] / AtomsCount : 0.0;
  vmsgf(0, "Center of something is at %15.10f, %15.10f, %15.10f", CenterOfSomething[0], CenterOfSomething[1],
           CenterOfSomething[2]);
  // These are squared distances. Differences between them are compared directly with
  // TolerancePrimary when the shells are built.
  DistanceFromCenter.assign(static_cast<std::size_t>(AtomsCount), 0.0);
  for (int i = 0; i < AtomsCount; ++i) {
    double r = 0.0;
    for (int k = 0; k < 3; ++k) r += (Atoms[i].x[k] - CenterOfSomething[k]) * (Atoms[i].x[k] - CenterOfSomething[k]);
    DistanceFromCenter[i] = r;
  }
}

// One trial is enough, since a finite set of atoms can be inverted only through its mean. Order 2
// states that applying the operation twice restores each atom, and four parameters let the
// optimiser shift the point.
element_ptr finder::init_inversion_center() {
  auto el = alloc_symmetry_element();
  vmsg(0, "Trying inversion center at the center of something");
  ++StatTotal;
  el->transform = invert_atom;
  el->order = 2;
  el->nparam = 4;
  axis_through_center(*el);
  vmsgf(0, "    initial inversion center is at %g from the origin", el->distance);
  if (refine_symmetry_element(*el, 1) < 0) {
    vmsg(0, "    refinement failed for the inversion center");
    release(std::move(el));
    return nullptr;
  }
  return el;
}

void finder::find_inversion_centers() {
  if (auto el = init_inversion_center()) InversionCenters.push_back(std::move(el));
}

// Tries the plane that contains every atom, which the search over pairs cannot find because its
// planes always lie between two atoms. Success means the molecule is planar, within the tolerance.
element_ptr finder::init_ultimate_plane() {
  auto el = alloc_symmetry_element();
  vmsg(0, "Trying whole-molecule mirror plane");
  ++StatTotal;
  el->transform = mirror_atom;
  el->order = 1;
  el->nparam = 4;
  double d[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 1; i < AtomsCount; ++i) {
    for (int j = 0; j < i; ++j) {
      double e[3];
      for (int k = 0; k < 3; ++k) e[k] = Atoms[i].x[k] - Atoms[j].x[k];
      const double r = norm3(e);
      for (double& v : e) v /= r;
      // Removes from three starting vectors the part along each connection between two atoms. A
      // direction at right angles to all connections is untouched by this: for atoms in the xy
      // plane the vector (0,0,1) stays as it is, while the parts within the plane shrink.
      for (auto& dk : d) {
        const double s = dot(e, dk);
        for (int k = 0; k < 3; ++k) dk[k] -= s * e[k];
      }
    }
  }
  double s[3];
  for (int k = 0; k < 3; ++k) s[k] = d[k][0] + d[k][1] + d[k][2];
  int best;
  if (s[0] <= s[1] && s[1] <= s[2])
    best = 2;
  else if (s[1] <= s[0] && s[0] <= s[2])
    best = 2;
  else if (s[0] <= s[2] && s[2] <= s[1])
    best = 1;
  else if (s[2] <= s[0] && s[0] <= s[1])
    best = 1;
  else if (s[1] <= s[2] && s[2] <= s[0])
    best = 0;
  else if (s[2] <= s[1] && s[1] <= s[0])
    best = 0;
  else
    fatal(fmt("Catastrophe in init_ultimate_plane(): %g, %g and %g have no ordering!", s[0], s[1], s[2]));
  const double r = norm3(d[best]);
  if (r > 0.0) {
    for (int k = 0; k < 3; ++k) el->normal[k] = d[best][k] / r;
  } else {
    el->normal[0] = 1.0, el->normal[1] = 0.0, el->normal[2] = 0.0;
  }
  el->distance = dot(el->normal, CenterOfSomething);
  // Every atom lies in the plane sought and is its own image, so the map is the identity and
  // refinement starts without pairing. Order 1 fits that map and keeps this plane apart from the
  // pair planes of order 2 in the duplicate test.
  for (int i = 0; i < AtomsCount; ++i) el->map[i] = i;
  if (refine_symmetry_element(*el, 0) < 0) {
    vmsg(0, "    refinement failed for the plane");
    release(std::move(el));
    return nullptr;
  }
  return el;
}

// Two atoms of one type fix the only plane that can exchange them: through their midpoint, with
// the normal along the line joining them. For atoms at x = 1 and x = 3 this gives the normal
// (-1,0,0) or (1,0,0) and, after the sign rule, the plane x = 2.
element_ptr finder::init_mirror_plane(int i, int j) {
  auto el = alloc_symmetry_element();
  vmsgf(0, "Trying mirror plane for atoms %d,%d", i, j);
  ++StatTotal;
  el->transform = mirror_atom;
  el->order = 2;
  el->nparam = 4;
  double dx[3], mid[3];
  for (int k = 0; k < 3; ++k) {
    dx[k] = Atoms[i].x[k] - Atoms[j].x[k];
    mid[k] = (Atoms[i].x[k] + Atoms[j].x[k]) / 2.0;
  }
  const double r = norm3(dx);
  // Coinciding atoms define no normal, and dividing by r would fail, so the run stops here with
  // both indices named.
  if (r < ToleranceSame) fatal(fmt("Atoms %d and %d coincide (r = %g)", i, j, r));
  for (int k = 0; k < 3; ++k) el->normal[k] = dx[k] / r;
  el->distance = dot(el->normal, mid);
  if (el->distance < 0.0) {
    el->distance = -el->distance;
    for (double& v : el->normal) v = -v;
  }
  vmsgf(0, "    initial plane is at %g from the origin", el->distance);
  if (refine_symmetry_element(*el, 1) < 0) {
    vmsg(0, "    refinement failed for the plane");
    release(std::move(el));
    return nullptr;
  }
  return el;
}

void finder::find_planes() {
  if (auto el = init_ultimate_plane()) {
    // The pointer is taken before the element moves into the list. Moving the owner does not move
    // the element, so it stays valid while the list grows or is sorted. find_c2_axes uses it as a
    // fallback direction, which is why the planes are searched before the axes.
    MolecularPlane = el.get();
    Planes.push_back(std::move(el));
  }
  // Each unordered pair is tried once. Symmetric molecules propose one plane through many pairs,
  // and the repeats are dropped as duplicates in the refinement.
  for (int i = 1; i < AtomsCount; ++i)
    for (int j = 0; j < i; ++j) {
      if (Atoms[i].type != Atoms[j].type) continue;
      if (auto el = init_mirror_plane(i, j)) Planes.push_back(std::move(el));
    }
}

// Tests whether the molecule is linear. The trial has order 0 and an identity map: since the
// rotation by one radian moves whatever is off the axis, refinement succeeds only when the atoms
// lie on it within ToleranceFinal.
element_ptr finder::init_ultimate_axis() {
  auto el = alloc_symmetry_element();
  vmsg(0, "Trying infinity axis");
  ++StatTotal;
  el->transform = rotate_atom;
  el->order = 0;
  el->nparam = 7;
  double s[3] = {0.0, 0.0, 0.0};
  for (const atom& a : Atoms) {
    double v[3];
    for (int k = 0; k < 3; ++k) v[k] = a.x[k] - CenterOfSomething[k];
    // Vectors pointing to opposite ends of the molecule would cancel, so each is turned to the
    // side of the running sum. For atoms at -1 and +1 on x, the sum goes from -1 to -2 instead of
    // back to 0.
    const double sg = dot(v, s) >= 0.0 ? 1.0 : -1.0;
    for (int k = 0; k < 3; ++k) s[k] += sg * v[k];
  }
  const double r = norm3(s);
  if (r > 0.0) {
    for (int k = 0; k < 3; ++k) el->direction[k] = s[k] / r;
  } else {
    el->direction[0] = 1.0, el->direction[1] = 0.0, el->direction[2] = 0.0;
  }
  axis_through_center(*el);
  for (int i = 0; i < AtomsCount; ++i) el->map[i] = i;
  if (refine_symmetry_element(*el, 0) < 0) {
    vmsg(0, "    refinement failed for the infinity axis");
    release(std::move(el));
    return nullptr;
  }
  return el;
}

void finder::find_infinity_axis() {
  if (auto el = init_ultimate_axis()) NormalAxes.push_back(std::move(el));
}

// Builds the two-fold axis that would exchange atoms i and j, with a direction from the support
// point to their midpoint. The axis is placed through the centre, not through the support, and a
// support that is not equally far from both atoms is refused before an element is allocated.
element_ptr finder::init_c2_axis(int i, int j, const double support[3]) {
  vmsgf(0, "Trying c2 axis for the pair (%d,%d) with the support (%g,%g,%g)", i, j, support[0], support[1],
           support[2]);
  ++StatTotal;
  const double ri = dist3(Atoms[i].x, support), rj = dist3(Atoms[j].x, support);
  if (std::fabs(ri - rj) > TolerancePrimary) {
    ++StatEarly;
    vmsg(0, "    Support can't actually define a rotation axis");
    return nullptr;
  }
  auto el = alloc_symmetry_element();
  el->transform = rotate_atom;
  el->order = 2;
  el->nparam = 7;
  axis_through_center(*el);
  double v[3];
  for (int k = 0; k < 3; ++k) v[k] = (Atoms[i].x[k] + Atoms[j].x[k]) / 2.0 - support[k];
  const double r = norm3(v);
  if (r > TolerancePrimary) {
    for (int k = 0; k < 3; ++k) el->direction[k] = v[k] / r;
  } else {
    const double dx = Atoms[i].x[0] - Atoms[j].x[0], dy = Atoms[i].x[1] - Atoms[j].x[1],
                 dz = Atoms[i].x[2] - Atoms[j].x[2];
    // Midpoint and support coincide, so the two points leave the direction open. The axis must at
    // least be at right angles to the line joining the atoms; in a planar molecule the plane's
    // normal meets this, otherwise such a vector is made up here.
    if (MolecularPlane == nullptr) {
      vmsg(0, "    c2 is underdefined, trying random direction");
      double d[3];
      // Both forms are at right angles to (dx,dy,dz): (0,dz,-dy) gives dy*dz - dz*dy = 0. The
      // first vanishes for a pair lying along x, and the second then gives (0,0,dx) up to small
      // terms.
      if (std::fabs(dy) + std::fabs(dz) > ToleranceSame) {
        d[0] = 0.0, d[1] = dz, d[2] = -dy;
      } else {
        d[0] = -dz, d[1] = 0.0, d[2] = dx;
      }
      const double rr = norm3(d);
      for (int k = 0; k < 3; ++k) el->direction[k] = d[k] / rr;
    } else {
      vmsg(0, "    c2 is underdefined, but there is a molecular plane");
      for (int k = 0; k < 3; ++k) el->direction[k] = MolecularPlane->normal[k];
    }
  }
  if (refine_symmetry_element(*el, 1) < 0) {
    vmsg(0, "    refinement failed for the c2 axis");
    release(std::move(el));
    return nullptr;
  }
  return el;
}

// For each pair of equivalent atoms the centre is tried as support. Only when their midpoint lies
// near the centre, so that it gives no direction, are other support points searched, which costs
// far more trials.
void finder::find_c2_axes() {
  // Guards a call made before the preparation, or after the number of atoms has changed;
  // find_symmetry_elements normally has the shells ready.
  if (shells_.start.size() != static_cast<std::size_t>(AtomsCount) + 1) prepare_search_aids();
  std::vector<double> distances(static_cast<std::size_t>(AtomsCount));
  const auto& D = DistanceFromCenter;
  for (int i = 1; i < AtomsCount; ++i) {
    // The atoms j < i that pass the tests below, in the same order: those of i's type whose
    // squared distance from the centre is near i's.
    for (const int* jp = shells_.begin(i); jp != shells_.end(i); ++jp) {
      const int j = *jp;
      // The shell is in rising index order, so the first index reaching i ends the pairs with j <
      // i.
      if (j >= i) break;
      if (Atoms[i].type != Atoms[j].type) continue;
      if (std::fabs(D[i] - D[j]) > TolerancePrimary) continue;
      double m[3];
      for (int k = 0; k < 3; ++k) m[k] = (Atoms[i].x[k] + Atoms[j].x[k]) / 2.0;
      // The margin of five tolerances keeps the direction well defined: from a midpoint very close
      // to the centre, small errors in the positions would turn the axis a long way.
      if (dist3(m, CenterOfSomething) > 5.0 * TolerancePrimary) {
        if (auto el = init_c2_axis(i, j, CenterOfSomething)) NormalAxes.push_back(std::move(el));
        continue;
      }
      // A two-fold axis may pass through an atom, so each atom serves as support first. The loops
      // after this one cover axes passing midway between two equivalent atoms.
      for (int k = 0; k < AtomsCount; ++k)
        if (auto el = init_c2_axis(i, j, Atoms[k].x)) NormalAxes.push_back(std::move(el));
      // A support pair k,l must be equally far from the midpoint m as well as from the centre,
      // because an axis through both points that exchanges k and l keeps these distances.
      for (int k = 0; k < AtomsCount; ++k) distances[k] = dist3(Atoms[k].x, m);
      for (int k = 0; k < AtomsCount; ++k) {
        for (const int* lp = shells_.begin(k); lp != shells_.end(k); ++lp) {
          const int l = *lp;
          if (Atoms[k].type != Atoms[l].type) continue;
          if (std::fabs(D[k] - D[l]) > TolerancePrimary || std::fabs(distances[k] - distances[l]) > TolerancePrimary)
            continue;
          double p[3];
          for (int c = 0; c < 3; ++c) p[c] = (Atoms[k].x[c] + Atoms[l].x[c]) / 2.0;
          if (auto el = init_c2_axis(i, j, p)) NormalAxes.push_back(std::move(el));
        }
      }
    }
  }
}

// Takes three points relative to the centre as successive images under one rotation and derives
// its order and direction from their distances. The returned element has no transform yet; the
// callers set it before refinement.
element_ptr finder::init_axis_parameters(const double a[3], const double b[3], const double c[3]) {
  const double ra = norm3(a), rb = norm3(b), rc = norm3(c);
  if (std::fabs(ra - rb) > TolerancePrimary || std::fabs(ra - rc) > TolerancePrimary ||
      std::fabs(rb - rc) > TolerancePrimary) {
    ++StatEarly;
    vmsg(0, "    points are not on a sphere");
    return nullptr;
  }
  const double dab = dist3(a, b), dac = dist3(a, c), dbc = dist3(c, b);
  // One rotation carries a to b and b to c, so the two distances must be equal. Together with the
  // equal radii above this removes most triplets before any trigonometry.
  if (std::fabs(dab - dbc) > TolerancePrimary) {
    ++StatEarly;
    vmsg(0, "    points can't be rotation-equivalent");
    return nullptr;
  }
  // Two equal points would leave the plane of the circle undefined. It also rejects a triplet that
  // names the same atom twice, which the loops of the callers do produce.
  if (dab <= ToleranceSame || dbc <= ToleranceSame || dac <= ToleranceSame) {
    ++StatEarly;
    vmsg(0, "    rotation is underdefined by these points");
    return nullptr;
  }
  // For equal steps on a circle, half the chord a-c over the chord a-b is the cosine of half the
  // turn. In a square with side 1.414 and diagonal 2 the quotient is 0.707, its arc sine 45
  // degrees, and the angle 180 - 90 = 90 degrees.
  const double angle = pi - 2.0 * std::asin(dac / (dab + dbc));
  vmsgf(1, "    rotation angle is %f", angle);
  // A not-a-number angle (three points not in a rotation pattern) counts as a straight line.
  if (!(std::fabs(angle) > pi / (MaxAxisOrder + 1))) {
    ++StatEarly;
    vmsg(0, "    atoms are too close to a straight line");
    return nullptr;
  }
  // Rounds to the nearest whole order: 90 degrees gives 4, and so does 88. Order 2 is refused
  // because three points on a two-fold axis would need c to equal a; those axes have their own
  // search.
  const double order_real = std::floor(two_pi / angle + 0.5);
  if (order_real > MaxAxisOrder || order_real < 3) {
    ++StatEarly;
    vmsgf(0, "    rotation axis order (%d) is not from 3 to %d", static_cast<int>(order_real), MaxAxisOrder);
    return nullptr;
  }
  auto el = alloc_symmetry_element();
  el->order = static_cast<int>(order_real);
  el->nparam = 7;
  axis_through_center(*el);
  vmsgf(1, "    axis origin is at (%g,%g,%g)", el->normal[0] * el->distance, el->normal[1] * el->distance,
           el->normal[2] * el->distance);
  // Both steps lie in planes at right angles to the axis, so their cross product points along it.
  double ba[3], cb[3];
  for (int k = 0; k < 3; ++k) ba[k] = b[k] - a[k], cb[k] = c[k] - b[k];
  double dir[3] = {ba[1] * cb[2] - ba[2] * cb[1], ba[2] * cb[0] - ba[0] * cb[2], ba[0] * cb[1] - ba[1] * cb[0]};
  const double r = norm3(dir);
  for (double& v : dir) v /= r;
  // Running through the points backwards gives the opposite vector for the same axis. Making the
  // first non-zero component positive gives both one direction.
  const double first = dir[0] != 0.0 ? dir[0] : dir[1] != 0.0 ? dir[1] : dir[2];
  if (first < 0.0)
    for (double& v : dir) v = -v;
  for (int k = 0; k < 3; ++k) el->direction[k] = dir[k];
  vmsgf(1, "    axis is in the direction (%g,%g,%g)", dir[0], dir[1], dir[2]);
  return el;
}

element_ptr finder::init_higher_axis(int ia, int ib, int ic) {
  vmsgf(0, "Trying cn axis for the triplet (%d,%d,%d)", ia, ib, ic);
  ++StatTotal;
  double a[3], b[3], c[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = Atoms[ia].x[k] - CenterOfSomething[k];
    b[k] = Atoms[ib].x[k] - CenterOfSomething[k];
    c[k] = Atoms[ic].x[k] - CenterOfSomething[k];
  }
  auto el = init_axis_parameters(a, b, c);
  if (!el) {
    vmsg(0, "    no coherrent axis is defined by the points");
    return nullptr;
  }
  el->transform = rotate_atom;
  if (refine_symmetry_element(*el, 1) < 0) {
    vmsgf(0, "    refinement failed for the c%d axis", el->order);
    release(std::move(el));
    return nullptr;
  }
  return el;
}

// Three equivalent atoms in sequence define an axis of order 3 or more. Demanding j > i loses
// none: a closed path through distinct atoms must step from a lower to a higher index somewhere,
// and k may have any index.
void finder::find_higher_axes() {
  if (shells_.start.size() != static_cast<std::size_t>(AtomsCount) + 1) prepare_search_aids();
  const auto& D = DistanceFromCenter;
  for (int i = 0; i < AtomsCount - 1; ++i) {
    // Only atoms of i's type near i's squared distance from the centre pass the tests below.
    for (const int* jp = shells_.begin(i); jp != shells_.end(i); ++jp) {
      const int j = *jp;
      if (j <= i) continue;
      if (Atoms[i].type != Atoms[j].type || std::fabs(D[i] - D[j]) > TolerancePrimary) continue;
      for (const int* kp = shells_.begin(i); kp != shells_.end(i); ++kp) {
        const int k = *kp;
        if (Atoms[i].type != Atoms[k].type || std::fabs(D[i] - D[k]) > TolerancePrimary ||
            std::fabs(D[j] - D[k]) > TolerancePrimary)
          continue;
        if (auto el = init_higher_axis(i, j, k)) NormalAxes.push_back(std::move(el));
      }
    }
  }
}

// Reduces a rotation-reflection to a rotation. The middle point b lies on the other side of the
// mirror plane; once it is brought over to the side of a and c, the three points follow a plain
// rotation that init_axis_parameters can analyse.
element_ptr finder::init_improper_axis(int ia, int ib, int ic) {
  vmsgf(0, "Trying sn axis for the triplet (%d,%d,%d)", ia, ib, ic);
  ++StatTotal;
  double a[3], b[3], c[3], w[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = Atoms[ia].x[k] - CenterOfSomething[k];
    b[k] = Atoms[ib].x[k] - CenterOfSomething[k];
    c[k] = Atoms[ic].x[k] - CenterOfSomething[k];
    // For the sequence a, b, c the heights along the axis are z, -z and z, so they cancel in a +
    // 2b + c. What remains is a vector in the mirror plane, pointing from the axis towards b.
    w[k] = a[k] + 2.0 * b[k] + c[k];
  }
  const double r = norm3(w);
  if (r <= ToleranceSame) {
    ++StatEarly;
    vmsg(0, "    atoms can not define improper axis of the order more than 2");
    return nullptr;
  }
  for (double& v : w) v /= r;
  const double bw = dot(b, w);
  // A half turn of b about w keeps its part along w and flips its height. For a = (1,0,1), b =
  // (0,1,-1) and c = (-1,0,1), w is (0,1,0) and b becomes (0,1,1); the distances are then 1.414,
  // 1.414 and 2, which gives order 4.
  for (int k = 0; k < 3; ++k) b[k] = 2.0 * bw * w[k] - b[k];
  auto el = init_axis_parameters(a, b, c);
  if (!el) {
    vmsg(0, "    no coherrent improper axis is defined by the points");
    return nullptr;
  }
  el->transform = rotate_reflect_atom;
  if (refine_symmetry_element(*el, 1) < 0) {
    vmsgf(0, "    refinement failed for the s%d axis", el->order);
    release(std::move(el));
    return nullptr;
  }
  return el;
}

void finder::find_improper_axes() {
  // With messages on, each triplet is built so that its lines are printed. The shorter route below
  // finds the same elements but stays silent about the triplets it skips.
  if (verbose > 0) {
    for (int i = 0; i < AtomsCount - 1; ++i)
      for (int j = i + 1; j < AtomsCount; ++j)
        for (int k = 0; k < AtomsCount; ++k)
          if (auto el = init_improper_axis(i, j, k)) ImproperAxes.push_back(std::move(el));
    return;
  }
  if (shells_.start.size() != static_cast<std::size_t>(AtomsCount) + 1) prepare_search_aids();
  // Every triplet is a trial, but one whose three atoms do not lie on one sphere about the centre
  // (within TolerancePrimary, with a margin for rounding) is rejected early whatever else it is:
  // such triplets are counted, not built. The others are tried in the same order.
  std::vector<double> r(static_cast<std::size_t>(AtomsCount));
  for (int i = 0; i < AtomsCount; ++i) {
    double a[3];
    for (int k = 0; k < 3; ++k) a[k] = Atoms[i].x[k] - CenterOfSomething[k];
    r[i] = norm3(a);
  }
  const double w = TolerancePrimary * (1.0 + 1e-9) + 1e-9 * (1.0 + radius_);
  std::int64_t tried = 0;
  const std::int64_t n = AtomsCount;
  // The number of trials in the full triple loop: n(n-1)/2 pairs i < j, times n choices of k, so
  // 50 for five atoms. It grows fast enough to need 64 bits: 2000 atoms give 3998000000.
  const std::int64_t all = n * (n - 1) / 2 * n;
  // These lists ignore the atom types, because the full loop does not test them either; a triplet
  // of mixed types is turned away later by the pairing.
  const atom_lists sphere = lists_by_key(true, r, w, [&](int i, int j) { return !(std::fabs(r[i] - r[j]) > w); });
  for (int i = 0; i < AtomsCount - 1; ++i) {
    for (const int* jp = sphere.begin(i); jp != sphere.end(i); ++jp) {
      const int j = *jp;
      if (j <= i) continue;
      for (const int* kp = sphere.begin(i); kp != sphere.end(i); ++kp) {
        const int k = *kp;
        // Being near i's radius is not enough, since j and k may lie on opposite sides of it.
        // Their own difference must be within the margin too.
        if (std::fabs(r[j] - r[k]) > w) continue;
        ++tried;
        if (auto el = init_improper_axis(i, j, k)) ImproperAxes.push_back(std::move(el));
      }
    }
  }
  // The skipped triplets would have been counted as tried and as removed early, so adding them
  // keeps both totals equal to those of the full loop.
  StatTotal += all - tried;
  StatEarly += all - tried;
}

// The counters cover one kind of element and start from zero for the next. Below verbose 0 this is
// not called, so they simply run on through the search.
void finder::report_and_reset_counters() {
  const std::pair<std::int64_t*, const char*> rows[7] = {
      {&StatTotal, " candidates examined"},
      {&StatEarly, " removed early"},
      {&StatPairs, " removed during initial mating stage"},
      {&StatDups, " removed as duplicates"},
      {&StatOrder, " removed because of the wrong transformation order"},
      {&StatOpt, " removed after unsuccessful optimization"},
      {&StatAccept, " accepted"}};
  for (const auto& r : rows) {
    say(fmt("  %10lld%s", static_cast<long long>(*r.first), r.second));
    *r.first = 0;
  }
}

// Fixes the order the searches depend on: the centre first, then the lookups built around it, then
// the planes ahead of the axes, because the two-fold axes may need the molecular plane. Elements
// found early also serve to recognise duplicates later.
void finder::find_symmetry_elements() {
  find_center_of_something();
  prepare_search_aids();
  if (verbose >= 0) say("Looking for the inversion center");
  find_inversion_centers();
  const std::pair<void (finder::*)(), const char*> steps[5] = {
      {&finder::find_planes, "Looking for the planes of symmetry"},
      {&finder::find_infinity_axis, "Looking for infinity axis"},
      {&finder::find_c2_axes, "Looking for C2 axes"},
      {&finder::find_higher_axes, "Looking for higher axes"},
      {&finder::find_improper_axes, "Looking for the improper axes"}};
  for (const auto& s : steps) {
    if (verbose >= 0) {
      report_and_reset_counters();
      say(s.second);
    }
    (this->*s.first)();
  }
  if (verbose >= 0) report_and_reset_counters();
}

int compare_axes(const symmetry_element& a, const symmetry_element& b) {
  const int order_a = a.order == 0 ? 10000 : a.order;
  const int order_b = b.order == 0 ? 10000 : b.order;
  if (order_a != order_b) return order_b - order_a;
  if (a.maxdev > b.maxdev) return -1;
  if (a.maxdev < b.maxdev) return 1;
  return 0;
}

void finder::sort_symmetry_elements() {
  auto less = [](const element_ptr& a, const element_ptr& b) { return compare_axes(*a, *b) < 0; };
  for (auto* list : {&Planes, &NormalAxes, &ImproperAxes})
    if (list->size() > 1) std::sort(list->begin(), list->end(), less);
}

void finder::summarize_symmetry_elements() {
  // C2 axes are always counted at index 2, so the tables hold at least three entries.
  const std::size_t size = static_cast<std::size_t>(std::max(MaxAxisOrder + 1, 3));
  NormalAxesCounts.assign(size, 0);
  ImproperAxesCounts.assign(size, 0);
  // Orders serve as indices here. The higher axes never exceed MaxAxisOrder, the infinite axis
  // goes to entry 0, and the tables must be filled before either brief report reads them.
  for (const auto& el : NormalAxes) ++NormalAxesCounts[static_cast<std::size_t>(el->order)];
  for (const auto& el : ImproperAxes) ++ImproperAxesCounts[static_cast<std::size_t>(el->order)];
}

// Builds the text that identify_point_group looks up, from the counts of
// summarize_symmetry_elements. One C3, three C2, one S3 and four planes give "(C3) 3*(C2) (S3)
// 4*(sigma) ", which is the entry of D3h. A changed blank or a different sequence would break the
// lookup.
void finder::report_symmetry_elements_brief() {
  std::string code;
  if (Planes.empty() && NormalAxes.empty() && ImproperAxes.empty() && InversionCenters.empty()) {
    say("Molecule has no symmetry elements");
  } else {
    vorn::out() << "Molecule has the following symmetry elements: ";
    // An inversion centre is written without a count, as there is at most one.
    if (!InversionCenters.empty()) code += "(i) ";
    if (NormalAxesCounts[0] == 1) code += "(Cinf) ";
    if (NormalAxesCounts[0] > 1) code += fmt("%d*(Cinf) ", NormalAxesCounts[0]);
    if (MaxAxisOrder > 1) {
      for (int o = MaxAxisOrder; o >= 2; --o) {
        if (NormalAxesCounts[o] == 1) code += fmt("(C%d) ", o);
        if (NormalAxesCounts[o] > 1) code += fmt("%d*(C%d) ", NormalAxesCounts[o], o);
      }
      for (int o = MaxAxisOrder; o >= 2; --o) {
        if (ImproperAxesCounts[o] == 1) code += fmt("(S%d) ", o);
        if (ImproperAxesCounts[o] > 1) code += fmt("%d*(S%d) ", ImproperAxesCounts[o], o);
      }
    }
    if (Planes.size() == 1) code += "(sigma) ";
    if (Planes.size() > 1) code += fmt("%d*(sigma) ", static_cast<int>(Planes.size()));
    say(code);
  }
  SymmetryCode = code;
}

// Returns the row of the table whose code equals SymmetryCode, or -1 when there is none or more
// than one. It goes through the whole table instead of stopping at the first hit, so that an
// ambiguous code is noticed and listed.
int finder::identify_point_group() {
  std::vector<int> matches;
  for (int i = 0; i < PointGroupsCount; ++i) {
    if (SymmetryCode != PointGroups[i].symmetry_code) continue;
    if (PointGroups[i].check() == 1) {
      matches.push_back(i);
    } else if (verbose > -2) {
      say(fmt("It looks very much like %s, but it is not since %s", PointGroups[i].group_name,
              PointGroupRejectionReason.c_str()));
    }
  }
  if (matches.size() == 1) return matches[0];
  if (matches.empty()) {
    say("WARNING: These symmetry elements match no point group I know of. Sorry.");
    say("Trying fallback mode to highest recognized Axis...");
  } else {
    say("These symmetry elements match more than one group I know of.");
    say("SOMETHING IS VERY WRONG");
    say("Matching groups are:");
    for (int i : matches) say(fmt("    %s", PointGroups[i].group_name));
  }
  return -1;
}

// Fallback name for a set of elements the table does not hold: the highest proper axis of order 2
// or more, or C1 without one. Planes, improper axes and an infinite axis do not affect it. The
// pointer refers to MaxRotAxis and lasts no longer than this finder's text.
const char* finder::report_symmetry_elements_brief_Conly() {
  MaxRotAxis = "C1";
  if (Planes.empty() && NormalAxes.empty() && ImproperAxes.empty() && InversionCenters.empty()) {
    say("Molecule still has no symmetry elements...");
    return MaxRotAxis.c_str();
  }
  for (int o = MaxAxisOrder; o >= 2; --o) {
    if (o < static_cast<int>(NormalAxesCounts.size()) && NormalAxesCounts[o] > 0) {
      MaxRotAxis = fmt("C%d", o);
      break;
    }
  }
  return MaxRotAxis.c_str();
}

// Lists each element with its residual, in the order the lists have at the time of the call. For
// axes the supporting point is printed as normal times distance, which is the stored point the
// axis passes through.
void finder::report_symmetry_elements_verbose() const {
  auto row_axis = [&](int i, const symmetry_element& el) {
    std::string s = fmt("%3d %8.4e ", i, el.maxdev);
    s += el.order == 0 ? std::string("Inf ") : fmt("%3d ", el.order);
    s += fmt("(%11.8f,%11.8f,%11.8f) ", el.direction[0], el.direction[1], el.direction[2]);
    s += fmt("(%14.8f,%14.8f,%14.8f)", el.normal[0] * el.distance, el.normal[1] * el.distance,
             el.normal[2] * el.distance);
    say(s);
  };
  if (InversionCenters.empty()) {
    say("There is no inversion center in the molecule");
  } else {
    say("There in an inversion center in the molecule");
    say("     Residual                      Position");
    const auto& el = *InversionCenters[0];
    say(fmt("   %8.4e ", el.maxdev) + fmt("(%14.8f,%14.8f,%14.8f)", el.normal[0] * el.distance,
                                            el.normal[1] * el.distance, el.normal[2] * el.distance));
  }
  const struct {
    const std::vector<element_ptr>* list;
    const char *none, *one, *many;
  } axes[2] = {{&NormalAxes, "There are no normal axes in the molecule", "There is a normal axis in the molecule",
                "There are %d normal axes in the molecule"},
               {&ImproperAxes, "There are no improper axes in the molecule",
                "There is an improper axis in the molecule", "There are %d improper axes in the molecule"}};
  for (const auto& a : axes) {
    const int n = static_cast<int>(a.list->size());
    say(n == 0 ? std::string(a.none) : n == 1 ? std::string(a.one) : fmt(a.many, n));
    if (n > 0) {
      say("     Residual  Order         Direction of the axis                         Supporting point");
      for (int i = 0; i < n; ++i) row_axis(i, *(*a.list)[i]);
    }
  }
  const int np = static_cast<int>(Planes.size());
  say(np == 0   ? std::string("There are no planes of symmetry in the molecule")
      : np == 1 ? std::string("There is a plane of symmetry in the molecule")
                : fmt("There are %d planes of symmetry in the molecule", np));
  if (np > 0) {
    say("     Residual          Direction of the normal           Distance");
    for (int i = 0; i < np; ++i) {
      const auto& el = *Planes[i];
      say(fmt("%3d %8.4e ", i, el.maxdev) +
          fmt("(%11.8f,%11.8f,%11.8f) ", el.normal[0], el.normal[1], el.normal[2]) + fmt("%14.8f", el.distance));
    }
  }
}

// Expects the number of atoms, then type, x, y and z for each, separated by white space. On
// failure it returns -1 with AtomsCount possibly set already, so the finder should not be used
// after that.
int finder::read_coordinates(std::istream& in) {
  int n = 0;
  if (!(in >> n)) {
    std::fputs("Error reading atom count\n", stderr);
    return -1;
  }
  vmsgf(0, "Atoms count = %d", n);
  if (n < 0) {
    std::fputs("Out of memory for atoms coordinates\n", stderr);
    return -1;
  }
  AtomsCount = n;
  Atoms.assign(static_cast<std::size_t>(n), atom{});
  for (int i = 0; i < n; ++i) {
    if (!(in >> Atoms[i].type >> Atoms[i].x[0] >> Atoms[i].x[1] >> Atoms[i].x[2])) {
      std::fprintf(stderr, "Error reading description of the atom %d\n", i);
      return -1;
    }
  }
  return 0;
}

namespace {

// The state of the last search, kept until the next one (the fallback name lives in it).
finder& search_state() {
  // Lives until the program ends, which allows a plain character pointer to the fallback name to
  // be returned. It also means that one search runs at a time.
  static finder f;
  return f;
}

}  // namespace

namespace {

// A new search of the atoms in the kept state; returns the name it found, a table entry or the
// fallback name, which lives in the kept state until the next search.
const char* search(const std::vector<atom>& atoms, const double* params) {
  vorn::out().flush();
  finder& f = search_state();
  // Starting from a fresh finder drops the elements, counters and lookups of the last search, and
  // with them the text behind an earlier fallback name.
  f = finder{};
  f.AtomsCount = static_cast<int>(atoms.size());
  f.Atoms = atoms;
  f.set_params(params);
  f.find_symmetry_elements();
  // The next steps build on one another: the counts come from the element lists, the brief report
  // turns the counts into SymmetryCode, and the identification compares that code.
  f.sort_symmetry_elements();
  f.summarize_symmetry_elements();
  if (f.BadOptimization) {
    say("Refinement of some symmetry elements was terminated before convergence was reached.");
    say("Some symmetry elements may remain unidentified.");
  }
  f.report_symmetry_elements_brief();
  const int row = f.identify_point_group();
  return row >= 0 ? PointGroups[row].group_name : f.report_symmetry_elements_brief_Conly();
}

// Copies order, direction and residual into plain values, so the result does not depend on the
// finder's elements. A plane is described by its normal, since its direction takes no part in the
// fit.
std::vector<element> values_of(const std::vector<element_ptr>& list, bool planes) {
  std::vector<element> v;
  for (const auto& el : list) {
    const double* d = planes ? el->normal : el->direction;
    v.push_back({el->order, {d[0], d[1], d[2]}, el->maxdev});
  }
  return v;
}

}  // namespace

point_group_found find_point_group(const std::vector<atom>& atoms, const double* params) {
  point_group_found pg;
  pg.name = search(atoms, params);
  // Read after the search, which replaces the whole state. The lists are sorted by then, so the
  // axes arrive with the highest order first.
  const finder& f = search_state();
  pg.inversion_centre = !f.InversionCenters.empty();
  pg.proper_axes = values_of(f.NormalAxes, false);
  pg.improper_axes = values_of(f.ImproperAxes, false);
  pg.planes = values_of(f.Planes, true);
  return pg;
}

void schoenflies(const int* natoms, const int* Z, const double* x, const double* y, const double* z,
                 const char** result, const double* params) {
  // A negative number of atoms is treated as zero. The name handed back through result may point
  // into the kept state, so the caller has to copy it before the next search.
  std::vector<atom> atoms(static_cast<std::size_t>(std::max(0, *natoms)));
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    atoms[i].type = Z[i];
    atoms[i].x[0] = x[i], atoms[i].x[1] = y[i], atoms[i].x[2] = z[i];
  }
  *result = search(atoms, params);
}

}  // namespace vorn::pgfind
