// Reference results of a reference quantum-chemistry calculation, stored in Turbomole format in the
// sub-directory "TZ" (rdtm reads them all): energy, dipole, polarizability, gradient, Hessian, dipole
// and polarizability derivatives, and shell populations.
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace vorn {

// Resets refcom's flags and values, then reads "TZ/control" (nothing more when it is missing),
// "TZ/gradient", "TZ/hessian" with "TZ/dipgrad", "TZ/polgrad" and "TZ/scf.out", each when present.
// refcom::psh_ref (4, n, 2) must be allocated. Stops with "TZ charge inconsistency" when the
// reference charge differs from bascom::chrg by more than 0.1, with "inconsistent coordinates in
// gradient and coord" when the gradient's geometry is not the molecule's, and with a message
// naming the file and line when a file ends before its structure is complete, holds a value that
// is not finite (also written as a word, "nan" or "Inf") or a Hessian line out of place. Each
// file is read only when it is a regular file.
// Records: reads bascom (n, chrg, xyz, at, bas_nsh, bas_lsh) and com (valel); writes refcom
// (the flags rdref, gref, href, raman, orca, tmpop and every reference array).
void rdtm();

// Reads the reference gradient "TZ/gradient" (last cycle) into refcom::grad_ref and sets gref;
// checks its coordinates against bascom::xyz.
// Records: reads bascom (n, xyz); writes refcom (grad_ref, gref).
void rdtmgrad();

// Reads the first "$hessian" block of `fname` into h(m, m): per row lines of a 5-character label and
// up to five fields of 15 characters. The label (the row modulo 100, then the line of the row) must
// be that of the line read, and every field of it must hold a value.
void rdhess(int m, farray<double, 2>& h, std::string_view fname);

// Reads the shell populations (total and unpaired density) of a Turbomole population analysis into
// refcom::psh_ref; negative f-shell populations become 0.
// Records: reads bascom (n, at, bas_nsh); writes refcom (psh_ref).
void rdpoptz(std::string_view fname);

// Reads a population analysis of the same layout as rdpoptz, without clamping; a hydrogen atom's
// second shell is merged into its first; the HOMO and LUMO energies go to refcom::eps_ref. The core
// electrons of every shell (those of the preceding noble-gas core and of the filled inner d and f
// shells, with `f_in_core` also the 4f electrons of Ce..Lu) are taken off the total populations,
// and `valence_excess` receives the sum over atoms of the valence electrons minus the populations.
// Records: reads bascom (n, at, bas_nsh, bas_lsh) and com (valel); writes refcom (psh_ref,
// eps_ref).
void rdpop(std::string_view fname, bool f_in_core, double& valence_excess);

// Core electrons of angular momentum l (0..3) of element z, as rdpop subtracts them.
int core_electrons(int z, int l, bool f_in_core);

}  // namespace vorn
