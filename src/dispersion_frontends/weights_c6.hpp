// Reference weights of the D4 model (per atom or pair-resolved) and the atomic C6 they give,
// with their coordination-number and charge derivatives on request: the chain the dispersion
// drivers run once with the charges and once with neutral atoms.
#pragma once

#include "common/farray.hpp"
#include "dispersion/model.hpp"
#include "dispersion/structure.hpp"

namespace ondal_weights_c6 {

using vorn::farray;
using zavo_io_structure::structure_type;

inline double sum(const farray<double, 1>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

// Rank 2: per-atom weights (mref, n); rank 3: pair-resolved weights (mref, n, n).
template <int Rank>
struct weights_and_c6 {
  farray<double, Rank> gw, gwdcn, gwdq;
  farray<double, 2> c6, dc6dcn, dc6dq;

  weights_and_c6(int mref, int n, bool derivatives) : c6(n, n) {
    allocate(gw, mref, n);
    if (!derivatives) return;
    allocate(gwdcn, mref, n), allocate(gwdq, mref, n);
    dc6dcn.allocate(n, n), dc6dq.allocate(n, n);
  }

  static void allocate(farray<double, Rank>& a, int mref, int n) {
    if constexpr (Rank == 2)
      a.allocate(mref, n);
    else
      a.allocate(mref, n, n);
  }

  void compute(const ondal_model::d4_model& disp, const structure_type& mol, const farray<double, 1>& cn,
               const farray<double, 1>& q, bool d) {
    if constexpr (Rank == 2) {
      disp.weight_references(mol, cn, q, gw, d ? &gwdcn : nullptr, d ? &gwdq : nullptr);
      disp.get_atomic_c6(mol, gw, d ? &gwdcn : nullptr, d ? &gwdq : nullptr, c6, d ? &dc6dcn : nullptr,
                         d ? &dc6dq : nullptr);
    } else {
      disp.weight_references_pair(mol, cn, q, gw, d ? &gwdcn : nullptr, d ? &gwdq : nullptr);
      disp.get_atomic_c6_pair(mol, gw, d ? &gwdcn : nullptr, d ? &gwdq : nullptr, c6, d ? &dc6dcn : nullptr,
                              d ? &dc6dq : nullptr);
    }
  }
};

}  // namespace ondal_weights_c6
