// The integral record of the current geometry, rebuilt by the set-up and by every displaced or
// finite-field run.
#pragma once

namespace vorn {

// The integral record for the current geometry: jov_intgrad::sdqint3 with the primitive cut-off
// intcut into intcom, then intcom::s = packed intcom::s_at.
// Records: reads bascom (n, at, xyz, ndim, bas_nsh, bas_lsh and the AO basis); writes intcom (s_at,
// d_at, qint_at, norm, s).
void build_integrals(double intcut);

}  // namespace vorn
