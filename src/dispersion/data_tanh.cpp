// Charge-scaling parameters from data/d4_tanh_params.dat.
#include "dispersion/data_tanh.hpp"

#include "data/d4_tanh_params.hpp"

namespace ondal_data_tanh {

namespace {
vorn::farray<double, 2> table() {
  vorn::farray<double, 2> t(4, 118);
  for (int z = 1; z <= 118; ++z)
    for (int k = 1; k <= 4; ++k) t(k, z) = vorn::data::d4_tanh_params[4 * (z - 1) + (k - 1)];
  return t;
}
}  // namespace

const vorn::farray<double, 2> tanh_params = table();

void get_tanh_params(int num, double& p1, double& p2, double& p3, double& p4) {
  if (num < 1 || num > 118) {  // outside the table: no element, no charge scaling
    p1 = p2 = p3 = p4 = 0.0;
    return;
  }
  p1 = tanh_params(1, num);
  p2 = tanh_params(2, num);
  p3 = tanh_params(3, num);
  p4 = tanh_params(4, num);
}

}  // namespace ondal_data_tanh
