// Point-group drivers: the finder's Schoenflies name turned into the operations and atom images of
// the symmetry record, the older classifying driver and the symmetry checks of displaced geometries.
#pragma once

#include <optional>
#include <string>

#include "common/farray.hpp"
#include "derivatives/point_group_finder.hpp"
#include "derivatives/symmetry_frame.hpp"

namespace vorn {

// The point group of a molecule as the driver hands it on: the finder's name and the elements it
// found, the operation builder's lower-case symbol ("c2v ", "d6h " for Dinfh), and the frame in
// which the group's operations map the atoms (none when no frame does, and ntrans is 1).
struct point_group_result {
  pgfind::point_group_found found;
  std::string symbol;
  std::optional<symmetry_frame> frame;
};

// Fills ntrans, ict (n, 120, allocated by the caller) and trans (3, 3, 120) with the operations of
// the molecule's point group in the frame of the elements the finder found, wherever the molecule
// stands (the molecule is not moved); thr is the symmetry threshold (Bohr). Returns the point group.
// Prints " PG for symtrans:<symbol>" and, when symmetry is usable, the group and operation count.
point_group_result getsymmetry2(bool pr, int n, const farray<int, 1>& at, const farray<double, 2>& xyz, double thr,
                                int& ntrans, farray<int, 2>& ict, farray<double, 3>& trans);

// The finder's name of the molecule, a blank and its first three characters, into name (length
// of name as given, normally 4); paramar holds the finder's eleven tunables.
void get_schoenflies(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, std::string& name,
                     const double paramar[11]);

// Normalises the finder's name (" C2v", " Dinfh" cut to " Din") into the 4-character lower-case
// symbol of the operation builder; linear groups become d6h and c6v.
std::string normalise_symbol(const std::string& atmp);

// The operation builder's symbol of the finder's name ("C2v" gives "c2v ", "C10" gives "c1  ").
std::string builder_symbol(const std::string& name);

// Older driver: classifies the molecule; flag -1 for linear molecules, axis orders above 2, oh, ih
// and at most two atoms, else 0 (also 0, with nothing run, when n exceeds maxat).
void getsymmetry(bool pr, int n, const farray<int, 1>& at, const farray<double, 2>& xyz, double thr, int maxat,
                 int& flag);

// For each of the nvar displacement columns of modes whose value is above 1e-8 in size, whether
// the displaced geometry keeps the operations of the file "trans" (mask 1); count the number kept.
void symmetry(int n, int nvar, const farray<double, 2>& xyz, const farray<double, 2>& modes,
              const farray<double, 1>& values, farray<int, 1>& mask, int& count);

// flag true when every operation 2..ntrans maps every atom onto some atom within thr.
void checksym(double thr, int n, int ntrans, const farray<double, 3>& trans, const farray<double, 2>& xyz,
              bool& flag);

// Orbit size of each atom (ntrans / number of operations fixing it; 1 without symmetry).
void orbit_sizes(int n, int ntrans, const farray<int, 2>& ict, farray<int, 1>& dgen);

}  // namespace vorn
