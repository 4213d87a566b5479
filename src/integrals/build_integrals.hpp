// The integral record of the current geometry, rebuilt by the set-up and by every displaced or
// finite-field run.
#pragma once

#include "integrals/intgrad.hpp"

namespace vorn {

// The integral record for the current geometry: jov_intgrad::sdqint3 with the primitive cut-off
// intcut into intcom, then intcom::s = packed intcom::s_at.
// While a kept_pair_integrals of the same cut-off lives, the blocks of the pairs of atoms that stand
// where they stood at its making come from those it keeps (the same matrices to rounding).
// Records: reads bascom (n, at, xyz, ndim, bas_nsh, bas_lsh, qeff and the AO basis); writes intcom
// (s_at, d_at, qint_at, norm, s).
void build_integrals(double intcut);

// The pair blocks of the current geometry and basis with the primitive cut-off intcut, the
// overlaps of the projector functions with the AOs and the diatomic-scaled overlap, kept for the
// displaced geometries of a derivative run, which move one or two atoms at a time: their integral
// records, projector potentials and core Hamiltonians then compute only the pairs of the moved
// atoms (and the blocks on each atom). Nothing
// is kept beyond 64 MiB together. Scopes nest; the innermost of the cut-off serves.
// Records: reads bascom (the AO basis at its making).
class kept_pair_integrals;

// The kept blocks of the innermost scope that keeps projector overlaps, else null.
const jov_intgrad::kept_pair_blocks* kept_projector_overlaps();
// The kept blocks of the innermost scope that keeps the diatomic-scaled overlap, else null.
const jov_intgrad::kept_pair_blocks* kept_scaled_overlaps();

class kept_pair_integrals {
 public:
  explicit kept_pair_integrals(double intcut);
  ~kept_pair_integrals();
  kept_pair_integrals(const kept_pair_integrals&) = delete;
  kept_pair_integrals& operator=(const kept_pair_integrals&) = delete;

  // The kept blocks (when they serve the cut-off intcut), else null; the scope made before this one.
  const jov_intgrad::kept_pair_blocks* blocks() const;
  const jov_intgrad::kept_pair_blocks* blocks(double intcut) const;
  const kept_pair_integrals* previous() const { return previous_; }

 private:
  jov_intgrad::kept_pair_blocks blocks_;
  bool kept_ = false;
  const kept_pair_integrals* previous_;
};

}  // namespace vorn
