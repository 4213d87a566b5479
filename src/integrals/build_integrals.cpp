// The integral record of the current geometry.
#include "integrals/build_integrals.hpp"

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "integrals/intcom.hpp"
#include "integrals/intgrad.hpp"

namespace vorn {

void build_integrals(double intcut) {
  jov_intgrad::sdqint3(jov_intgrad::bascom_basis(), intcut, intcom::s_at, intcom::d_at, intcom::qint_at, intcom::norm);
  packsym(bascom::ndim, intcom::s_at, intcom::s);
}

}  // namespace vorn
