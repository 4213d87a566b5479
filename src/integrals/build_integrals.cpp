// The integral record of the current geometry.
#include "integrals/build_integrals.hpp"

#include <new>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/setupbas.hpp"
#include "integrals/ebas.hpp"
#include "integrals/intcom.hpp"
#include "integrals/intgrad.hpp"
#include "integrals/sint_diat.hpp"

namespace vorn {

namespace {

// Room for the kept pair blocks: up to some 900 basis functions of an organic molecule.
constexpr std::int64_t kept_limit_bytes = std::int64_t{64} << 20;

// Head of the chain of living scopes, null when there is none. It is returned by reference so that
// the constructor and destructor can move it.
const kept_pair_integrals*& innermost() {
  static const kept_pair_integrals* scope = nullptr;
  return scope;
}

}  // namespace

void build_integrals(double intcut) {
  const jov_intgrad::kept_pair_blocks* kept = nullptr;
  // Searches outwards and stops at the first scope with usable blocks for this cut-off; kept stays
  // null if none has them.
  for (const kept_pair_integrals* k = innermost(); k && !kept; k = k->previous()) kept = k->blocks(intcut);
  jov_intgrad::sdqint3(jov_intgrad::bascom_basis(), intcut, intcom::s_at, intcom::d_at, intcom::qint_at, intcom::norm,
                       kept, &bascom::qeff);
  packsym(bascom::ndim, intcom::s_at, intcom::s);
}

// Takes its snapshot from the geometry and basis in bascom, so these must be set up first.
// previous_ is read before the head moves to this object.
kept_pair_integrals::kept_pair_integrals(double intcut) : previous_(innermost()) {
  // The kept blocks only save work: where there is no room for them, the run goes on without.
  try {
    farray<double, 1> fixed, per_charge;
    farray<int, 1> atom;
    coefficient_parts(0, fixed, per_charge, atom);
    kept_ = jov_intgrad::keep_pair_blocks(jov_intgrad::bascom_basis(), intcut, fixed, per_charge, atom,
                                          kept_limit_bytes, blocks_);
    if (kept_) {
      // Recomputed at each call, so each later part gets only what is left: if the pair blocks
      // take 50 MiB, the projector overlaps may use 14.
      auto room = [&] {
        return kept_limit_bytes - static_cast<std::int64_t>((blocks_.values.size() + blocks_.projector_values.size() +
                                                             blocks_.scaled_values.size()) *
                                                            sizeof(double));
      };
      keep_projector_overlaps(blocks_, room());
      keep_scaled_overlap(blocks_, room());
    }
  } catch (const std::bad_alloc&) {
    // Drops whatever was partly filled, and blocks() then returns null.
    blocks_ = jov_intgrad::kept_pair_blocks{};
    kept_ = false;
  }
  // Linked even when nothing was kept; lookups pass over such a scope to the outer ones.
  innermost() = this;
}

// Restores the outer scope, which is right only if scopes end in reverse order of their making, as
// nested local objects do.
kept_pair_integrals::~kept_pair_integrals() { innermost() = previous_; }

const jov_intgrad::kept_pair_blocks* kept_projector_overlaps() {
  // A scope may hold pair blocks without projector overlaps, when those did not fit; the search
  // then continues outwards.
  for (const kept_pair_integrals* k = innermost(); k; k = k->previous())
    if (const jov_intgrad::kept_pair_blocks* b = k->blocks(); b && !b->projector_start.empty()) return b;
  return nullptr;
}

const jov_intgrad::kept_pair_blocks* kept_scaled_overlaps() {
  for (const kept_pair_integrals* k = innermost(); k; k = k->previous())
    if (const jov_intgrad::kept_pair_blocks* b = k->blocks(); b && !b->scaled_start.empty()) return b;
  return nullptr;
}

const jov_intgrad::kept_pair_blocks* kept_pair_integrals::blocks() const { return kept_ ? &blocks_ : nullptr; }

const jov_intgrad::kept_pair_blocks* kept_pair_integrals::blocks(double intcut) const {
  // The cut-offs must be exactly equal, so pass the same value to the scope and to
  // build_integrals.
  return kept_ && blocks_.intcut == intcut ? &blocks_ : nullptr;
}

}  // namespace vorn
