// Reference data and run switches: the return to the process-start state.
#include "driver/refcom.hpp"

namespace refcom {

void allocate(int n, int nmol) {
  psh_ref.allocate(4, n, 2);
  q_ref.allocate(n);
  fragc_ref.allocate(nmol);
}

void reset() {
  rdref = gref = href = raman = polgrad = orca = tmpop = false;
  eps_ref.fill(0.0);
  etot_ref = 0.0;
  dip_ref.fill(0.0);
  alp_ref.fill(0.0);
  grad_ref = farray<double, 2>();
  hess_ref = farray<double, 2>();
  dipd_ref = farray<double, 2>();
  alpd_ref = farray<double, 2>();
  psh_ref = farray<double, 3>();
  q_ref = farray<double, 1>();
  fragc_ref = farray<double, 1>();
  checksum = 0.0;
}

}  // namespace refcom
