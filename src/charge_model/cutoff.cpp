// Lattice translation lists of the charge model, by the dispersion library's routines.
#include "charge_model/cutoff.hpp"

#include "dispersion/cutoff.hpp"

namespace quorvane_cutoff {

void get_translations(const farray<double, 2>& lattice, double cutoff, farray<int, 1>& repetitions, int* status) {
  // The namespace qualifier is essential: an unqualified call would find this function itself and
  // recurse without end.
  ondal_cutoff::get_translations(lattice, cutoff, repetitions, status);
}

void get_lattice_points_cutoff(const farray<int, 1>& periodic, const farray<double, 2>& lattice, double cutoff,
                               farray<double, 2>& trans, int* status) {
  // A null status is forwarded as it is, so a caller who omits it gets no word of a failure from
  // here.
  ondal_cutoff::get_lattice_points_cutoff(periodic, lattice, cutoff, trans, status);
}

// Repetitions (1, 1, 0) span 3 x 3 x 1 cells: 9 translations with the origin, 8 without.
void get_lattice_points_rep_3d(const farray<double, 2>& lattice, const farray<int, 1>& repetitions, bool origin,
                               farray<double, 2>& trans) {
  ondal_cutoff::get_lattice_points_rep_3d(lattice, repetitions, origin, trans);
}

}  // namespace quorvane_cutoff
