// The memory one calculation holds at once, counted from the arrays it allocates: what the run
// checks against the address-space limit and the available memory before it allocates them, and
// what every worker process of the derivatives needs beside its parent.
#pragma once

#include <cstdint>

namespace vorn {

// The bytes one calculation of the molecule in bascom holds at once (each large array in the whole
// 2 MB pages it is mapped in): the integral matrices, the charge model's matrices, the SCF workspace
// (set-up terms and kernels, AO-pair lists, the density and its terms, the Fock matrices and DIIS
// histories of maxdiis generations, below 1 the SCF's default, the orbitals, the diagonalisation's
// matrices and eigen-solver), the dispersion container with the scratch of its set-up, and the main
// program's density. Arrays of the set-up and of the iterations are counted together, as the SCFs
// of a derivative run keep the one while they make the other; sizes that depend on the integrals
// (pair lists) are counted at their largest.
// Records: reads bascom (n, at, ndim, nsh, nspin, lshift) and refcom (raman); whether the restart
// file "vornrestart" exists (its reference orbitals).
std::uint64_t calculation_bytes(int maxdiis);

}  // namespace vorn
