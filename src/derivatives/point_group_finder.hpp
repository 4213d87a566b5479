// Point-group finder: the symmetry elements of a molecule in any orientation (mirror planes,
// inversion centre, proper axes including an infinite one, improper axes), found from trial
// elements built on the centre, atom pairs and triplets, refined by least squares and then named
// by the Schoenflies symbol whose element code they match.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "derivatives/atom_grid.hpp"

namespace vorn::pgfind {

// One atom: its type (atoms are equivalent only if their types agree) and position.
struct atom {
  int type = 0;
  double x[3] = {0.0, 0.0, 0.0};
};

struct symmetry_element;
class finder;
using transform_fn = void (*)(const symmetry_element&, const atom&, atom&);

// A trial or accepted symmetry element; the parameter vector is (distance, normal, direction).
struct symmetry_element {
  transform_fn transform = nullptr;
  std::vector<int> map;  // map[i]: image atom of atom i; AtomsCount + 1 while unpaired
  int order = 0;         // 0 the infinite axis, 1 the whole-molecule plane, else the element's order
  int nparam = 0;        // 4 for planes and the inversion centre, 7 for axes
  double maxdev = 0.0;   // largest image-to-partner distance after refinement
  double distance = 0.0;
  double normal[3] = {0.0, 0.0, 0.0};
  double direction[3] = {0.0, 0.0, 0.0};
};

using element_ptr = std::unique_ptr<symmetry_element>;

// The four point transforms; the destination takes the source's type.
void mirror_atom(const symmetry_element& el, const atom& from, atom& to);
void invert_atom(const symmetry_element& el, const atom& from, atom& to);
void rotate_atom(const symmetry_element& el, const atom& from, atom& to);
void rotate_reflect_atom(const symmetry_element& el, const atom& from, atom& to);

// The check operation of every point-group row: always accepts.
int true_();
// The square of x (part of the unit, not used by the search).
double pow2(double x);

// One row of the point-group table: name, element code (final blank included), check operation.
struct point_group {
  const char* group_name;
  const char* symmetry_code;
  int (*check)();
};
extern const point_group PointGroups[58];
inline constexpr int PointGroupsCount = 58;

// The finder's state and tunables for one search (one object per search; not shared).
class finder {
 public:
  // Tunables, with their built-in values.
  int verbose = 0;
  int MaxAxisOrder = 20;
  int MaxOptCycles = 200;
  double ToleranceSame = 1e-3;
  double TolerancePrimary = 5e-2;
  double ToleranceFinal = 1e-4;
  double MaxOptStep = 5e-1;
  double MinOptStep = 1e-7;
  double GradientStep = 1e-7;
  double OptChangeThreshold = 1e-10;
  int OptChangeHits = 5;

  // Molecule and results.
  std::vector<atom> Atoms;
  int AtomsCount = 0;
  double CenterOfSomething[3] = {0.0, 0.0, 0.0};
  std::vector<double> DistanceFromCenter;  // squared distances from CenterOfSomething
  std::vector<element_ptr> Planes, InversionCenters, NormalAxes, ImproperAxes;
  const symmetry_element* MolecularPlane = nullptr;
  std::vector<int> NormalAxesCounts, ImproperAxesCounts;
  int BadOptimization = 0;
  std::string SymmetryCode;
  std::string PointGroupRejectionReason;
  std::string MaxRotAxis;  // the fallback name

  // Counters of the current search phase.
  std::int64_t StatTotal = 0, StatEarly = 0, StatPairs = 0, StatDups = 0, StatOrder = 0, StatOpt = 0,
               StatAccept = 0;

  // Sets the eleven tunables from a parameter block (verbose, MaxAxisOrder, MaxOptCycles,
  // ToleranceSame, TolerancePrimary, ToleranceFinal, MaxOptStep, MinOptStep, GradientStep,
  // OptChangeThreshold, OptChangeHits); integer-valued entries are truncated.
  void set_params(const double* params);

  // Element life cycle and refinement.
  element_ptr alloc_symmetry_element() const;
  static void destroy_symmetry_element(element_ptr el) { el.reset(); }
  // Releases a rejected trial; one whose map is still unpaired is kept for the next allocation.
  void release(element_ptr el) const;
  int establish_pairs(symmetry_element& el) const;
  int check_transform_order(const symmetry_element& el) const;
  static int same_transform(const symmetry_element& a, const symmetry_element& b);
  int check_transform_quality(symmetry_element& el) const;
  double eval_optimization_target_function(symmetry_element& el, int* finish) const;
  void optimize_transformation_params(symmetry_element& el);
  int refine_symmetry_element(symmetry_element& el, int build_table);

  // Search steps and trial builders.
  void find_center_of_something();
  void find_inversion_centers();
  void find_planes();
  void find_infinity_axis();
  void find_c2_axes();
  void find_higher_axes();
  void find_improper_axes();
  element_ptr init_inversion_center();
  element_ptr init_ultimate_plane();
  element_ptr init_mirror_plane(int i, int j);
  element_ptr init_ultimate_axis();
  element_ptr init_c2_axis(int i, int j, const double support[3]);
  element_ptr init_higher_axis(int ia, int ib, int ic);
  element_ptr init_improper_axis(int ia, int ib, int ic);
  element_ptr init_axis_parameters(const double a[3], const double b[3], const double c[3]);

  // Whole search, summary and verdict.
  void find_symmetry_elements();
  void sort_symmetry_elements();
  void summarize_symmetry_elements();
  void report_and_reset_counters();
  void report_symmetry_elements_brief();
  void report_symmetry_elements_verbose() const;
  int identify_point_group();
  const char* report_symmetry_elements_brief_Conly();

  // Reads the stand-alone input (atom count, then type and x, y, z per atom): 0 or -1.
  int read_coordinates(std::istream& in);

 private:
  // Aids that speed the search up without changing what it finds, counts or prints: the atoms
  // binned for the pairing, a lower bound of the distance between two atoms of one type, the
  // largest distance of an atom from the centre, and the accepted elements as affine maps.
  void prepare_search_aids();
  // Whether pairing the trial el would certainly give the map of an accepted element of its kind
  // (or, for orders 3 and above, that map reversed), so that the trial is a duplicate.
  bool provably_duplicate(const symmetry_element& el);
  // The trials' candidate atoms: those of type t (any type when t is -1) whose key (squared
  // distance from the centre, or distance for the any-type list) lies within w of v, ascending
  // (every atom when the keys allow no such choice).
  std::vector<int> window(int t, double v, double w) const;
  // For every atom i the atoms j (ascending) for which keep(i, j) holds among window(t(i), key[i],
  // w): a superset of the atoms near i's key that the loops of the search test.
  struct atom_lists {
    std::vector<int> start, atoms;
    const int* begin(int i) const { return atoms.data() + start[static_cast<std::size_t>(i)]; }
    const int* end(int i) const { return atoms.data() + start[static_cast<std::size_t>(i) + 1]; }
  };
  template <class Keep>
  atom_lists lists_by_key(bool any_type, const std::vector<double>& key, double w, Keep keep) const;
  // Whether some of the atoms farthest from the centre has no atom of its type within
  // TolerancePrimary of its image under el: then the pairing fails, wherever it would stop.
  bool pairing_must_fail(const symmetry_element& el) const;
  std::vector<int> probes_;  // the atoms farthest from the centre, farthest first
  // Per atom the atoms of its type whose squared distance from the centre is within
  // TolerancePrimary of its own.
  atom_lists shells_;
  struct affine_map {
    const symmetry_element* el;
    double m[9];  // x' = m (x - p) + p, column by column
    double p[3];
  };
  static affine_map affine_of(const symmetry_element& el);
  std::unique_ptr<vorn::atom_grid> grid_;
  double nearest_same_ = 0.0;  // no atoms of one type are closer than this
  double radius_ = 0.0;        // largest distance of an atom from CenterOfSomething
  std::vector<affine_map> known_;
  struct keyed_atoms {
    std::vector<double> key;
    std::vector<int> index;
  };
  std::vector<std::pair<int, keyed_atoms>> by_type_;  // per type (and -1: all atoms by distance)
  mutable std::vector<int> written_;
  mutable std::vector<element_ptr> spare_;
  mutable std::vector<char> tagged_;

  void get_params(const symmetry_element& el, double* v) const;
  void set_params(symmetry_element& el, const double* v) const;
  void axis_through_center(symmetry_element& el) const;
  void vmsg(int level, const char* text) const;
  // The same for a printf-style message, formatted only when it is printed.
  template <class... Args>
  void vmsgf(int level, const char* format, Args... args) const;
};

// Sort order of the element lists: higher order first (the infinite axis counts as 10000), then
// the larger maxdev first; negative, zero or positive as for qsort.
int compare_axes(const symmetry_element& a, const symmetry_element& b);

// An element the search accepted, as a value: the order of its kind (0 for the infinite axis, 1 for
// the whole-molecule plane), the unit direction of an axis or the unit normal of a plane, and its
// largest deviation of an image from its partner.
struct element {
  int order = 0;
  std::array<double, 3> direction{};
  double maxdev = 0.0;
};

// The point group a search found: its Schoenflies name (a row of the table, or the fallback name
// for elements that match none) and the elements it accepted, each list in the sorted order of the
// search (higher order first).
struct point_group_found {
  std::string name;
  bool inversion_centre = false;
  std::vector<element> proper_axes, improper_axes, planes;
};

// The search behind the entry `schoenflies`: the point group of the atoms (types and positions)
// with the eleven tunables params, with the same printout.
point_group_found find_point_group(const std::vector<atom>& atoms, const double* params);

// The finder's entry: finds the point group of natoms atoms (types Z, coordinates x, y, z) with the
// eleven tunables params and points *result at its NUL-terminated Schoenflies name (a table entry, or
// the fallback name, valid until the next search). Fatal faults stop the run (standard error, status 1).
void schoenflies(const int* natoms, const int* Z, const double* x, const double* y, const double* z,
                 const char** result, const double* params);

// The finder as a command-line program: options, coordinates from a file or standard input, the
// element report and the verdict. Returns the exit status (errors go through vorn::stop).
int old_main(int argc, char** argv);

}  // namespace vorn::pgfind
