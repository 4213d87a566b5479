// Orbital occupations: aufbau filling of the alpha and beta channels, Fermi-Dirac smearing of one
// channel at an electronic temperature, and occupations from a given pattern around the HOMO.
// Orbitals are numbered 1..ndim in ascending order of energy; occupations per channel are 0 to 1.
// Records: none are read or written; the SCF passes the arrays of its records as arguments.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Boltzmann constant, Hartree per Kelvin.
constexpr double k_boltzmann_hartree = 3.1668084830016596e-6;

// Aufbau occupations of nel electrons with nopen unpaired ones (singly occupied orbitals are alpha):
// focca, foccb (ndim) get 0 or 1, ihomoa and ihomob the highest orbital of each channel whose
// occupation exceeds 0.99 (0 when none). An odd nel with nopen = 0 counts as nopen = 1, an odd
// nopen above 1 with an even nel as nopen - 1. Stops the run with "internal error in occu" when the
// electrons do not fit into the ndim orbitals or no orbital gets an alpha electron.
void occu(int ndim, int nel, int nopen, int& ihomoa, int& ihomob, farray_view<double, 1> focca,
          farray_view<double, 1> foccb);

// Fermi-Dirac occupations fch (norb) of nelch electrons in the orbitals of energies eig (norb,
// ascending) at temp Kelvin: the Fermi level by Newton iteration from the HOMO-LUMO midpoint (at
// most 200 sweeps; should they all fail, by bisection), the count fod of holes below plus
// electrons above the Fermi level efermi, and the entropy term ets = -T S (Hartree, never
// positive). With prt one line " T,E(Fermi),NFOD : " is printed. Needs 1 <= nelch <= norb - 1 and
// temp > 0; other counts stop the run with "internal error in fermismear".
// Returns true when the Fermi level came from the bisection.
bool fermismear(bool prt, int norb, int nelch, double temp, farray_view<const double, 1> eig,
                farray_view<double, 1> fch, double& fod, double& efermi, double& ets);

// Alpha (column 1) and beta (column 2) occupations of focc2 (ndim, 2) for nel electrons with a
// window of 2 (nwin / 2) orbitals around the HOMO taken from the pattern pocc: alpha values from
// pocc(1), beta values from pocc(nwin + 1); the orbitals below the window are doubly occupied.
// A window reaching below orbital 1 or above ndim, or a pattern too short for it, stops the run
// with "internal error in get_perm_occ".
void get_perm_occ(int ndim, int nel, int nwin, farray_view<const double, 1> pocc, farray_view<double, 2> focc2);

}  // namespace vorn
