// The memory one calculation holds at once.
#include "scf/scf_memory.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/farray.hpp"
#include "dispersion/reference.hpp"
#include "driver/bascom.hpp"
#include "driver/refcom.hpp"
#include "scf/lumeno_solver.hpp"
#include "scf/scf.hpp"

namespace vorn {

namespace {

// A sum of arrays, each in the storage it takes.
struct array_tally {
  std::uint64_t bytes = 0;
  // k arrays of count elements of the given size (8: a double).
  void add(int k, std::uint64_t count, std::uint64_t size = sizeof(double)) {
    bytes += static_cast<std::uint64_t>(k) * farray_storage_bytes(count * size);
  }
};

}  // namespace

std::uint64_t calculation_bytes(int maxdiis) {
  const std::uint64_t m = static_cast<std::uint64_t>(std::max(bascom::n, 0));
  const std::uint64_t nao = static_cast<std::uint64_t>(std::max(bascom::ndim, 0));
  const std::uint64_t nsh = static_cast<std::uint64_t>(std::max(bascom::nsh, 0));
  const std::uint64_t nn = nao * nao, npk = nao * (nao + 1) / 2, mm = m * m;
  const int nspin = std::max(bascom::nspin, 1);
  const int ngen = maxdiis >= 1 ? maxdiis : default_diis_generations(nspin == 2);
  constexpr std::uint64_t int_size = sizeof(int);
  array_tally t;

  // Integrals: overlap, dipole (3) and second-moment (6) matrices as packed triangles, the packed
  // overlap, the norms; the dipole integrals of the electric-field term when the polarizability is
  // computed.
  t.add(1, nn), t.add(1, 3 * npk), t.add(1, 6 * npk), t.add(1, npk), t.add(1, nao);
  if (refcom::raman) t.add(1, 3 * nn);
  // The charge model's matrix and its factor, (n + 1)^2 each.
  t.add(2, (m + 1) * (m + 1));
  // The main program's density.
  t.add(1, npk * nspin);

  // SCF set-up: coordination numbers, core Hamiltonian, shell terms (reference populations, third-
  // and fourth-order coefficients, two packed shell kernels), the exchange term's kernel (packed
  // over shell pairs, the first AO of each shell), four packed multipole kernels, the overlap,
  // dipole and quadrupole pair lists (two ints a pair) and the moment pairs (at most every packed
  // pair each), the level energies.
  t.add(1, m), t.add(1, npk), t.add(3, nsh), t.add(3, nsh * (nsh + 1) / 2), t.add(1, nsh + 1, int_size);
  t.add(4, m * (m + 1) / 2);
  t.add(3, 2 * npk, int_size), t.add(1, 2 * npk, int_size), t.add(1, nao);
  // The density, shell populations and charges, atomic charges, S P (of a closed
  // shell its on-site blocks, at most 16 x 16 an atom), the exchange and one-centre terms, atomic
  // dipoles and quadrupoles.
  t.add(1, npk * nspin), t.add(1, nsh * nspin), t.add(1, nsh), t.add(1, m);
  if (nspin == 2)
    t.add(1, nn * nspin);
  else
    t.add(1, 256 * m);
  t.add(1, npk * nspin), t.add(1, 3 * m), t.add(1, 6 * m);
  // Potentials: atomic, shell (four, with the spin potential), AO, dipole and quadrupole.
  t.add(3, m), t.add(4, nsh), t.add(1, nao), t.add(1, 3 * m), t.add(1, 6 * m);
  // Fock matrix (then its residual), the previous matrix, the DIIS error vector, the newest input
  // matrix of the DIIS, and its two histories in single precision: the residuals of ngen
  // generations, the input matrices of the older ngen - 1.
  t.add(1, npk * nspin), t.add(1, npk * nspin), t.add(1, npk * nspin), t.add(1, npk * nspin);
  t.add(1, npk * ngen * nspin, sizeof(float)), t.add(1, npk * std::max(ngen - 1, 1) * nspin, sizeof(float));
  // Orbitals, orbital energies, reference occupations, the exchange term's three full matrices (its
  // overlap is the integrals').
  t.add(1, nn * nspin), t.add(2, nao * nspin), t.add(3, nn);
  // Diagonalisation: the scaled orbitals of each channel (at most every one; its expanded overlap, then
  // density, the eigenvectors of the standard problem and the divide-and-conquer scratch are the
  // exchange term's matrices, one of them 5 columns wider), the eigen-solver's kept Cholesky factor
  // (packed above the inverted order), its workspaces (at most 65 n reals, 12 n integers) and the
  // factor's diagonal.
  const bool inverted = nao <= static_cast<std::uint64_t>(lumeno_lapack_sygvr::inverse_factor_order);
  t.add(nspin, nn), t.add(1, inverted ? nn : npk), t.add(1, 70 * nao), t.add(1, 12 * nao, int_size), t.add(1, nao);
  // Where the overlap is dense: the solver's S C of its vectors and the scaled columns of it, and up
  // to 256 functions the factor beside its inverse (counted whatever the overlap).
  t.add(2, nn);
  if (inverted) t.add(1, nn);
  // The level-shift route's full Fock matrix, scratch and previous orbitals.
  if (bascom::lshift > 0.0) t.add(2, nn), t.add(1, nn * nspin);
  // The reference orbitals of a restart.
  std::error_code ec;
  if (std::filesystem::exists("vornrestart", ec)) t.add(1, nn * nspin);

  // Dispersion: references of the molecule's elements (the most any element has), the container's
  // coordination numbers (without derivatives: the SCF takes no dispersion gradient), the three
  // weight arrays resolved by atom and partner
  // species, the pair damping, and its set-up's weights and C6 table; the model's reference C6 and
  // polarisabilities per pair and per element of the molecule.
  std::set<int> elements;
  for (int i = 1; i <= bascom::n; ++i) elements.insert(bascom::at(i));
  std::uint64_t mref = 0;
  for (int z : elements) mref = std::max<std::uint64_t>(mref, static_cast<std::uint64_t>(ondal_reference::get_nref_num(z)));
  const std::uint64_t nid = elements.size();
  t.add(1, m), t.add(3, mref * m * nid), t.add(1, mm);
  t.add(1, mref * m * nid), t.add(1, mm), t.add(2, m);
  t.add(1, mref * mref * nid * nid), t.add(1, 23 * mref * nid);
  return t.bytes;
}

}  // namespace vorn
