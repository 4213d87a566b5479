// The molecule record: the built-in shell flags and the return to the process-start state.
#include "driver/bascom.hpp"

#include "driver/packed.hpp"

namespace bascom {

namespace {

bool in(int z, int lo, int hi) { return z >= lo && z <= hi; }

// 1 for shell 2 of Li, Na, K, Zn, Rb, Cd, Cs, Ce-Lu, Hg, Fr, Th-Lr and for shell 3 of Mg-Ar, Ca,
// Ga-Kr, Sr, In-Xe, Ba, Tl-Rn, Ra; 0 everywhere else (all of shells 1 and 4).
farray<int, 2> make_bas_pol() {
  farray<int, 2> a(103, 4);
  for (int z = 1; z <= 103; ++z) {
    if (z == 3 || z == 11 || z == 19 || z == 30 || z == 37 || z == 48 || z == 55 || in(z, 58, 71) || z == 80 ||
        z == 87 || in(z, 90, 103))
      a(z, 2) = 1;
    if (in(z, 12, 18) || z == 20 || in(z, 31, 36) || z == 38 || in(z, 49, 54) || z == 56 || in(z, 81, 86) ||
        z == 88)
      a(z, 3) = 1;
  }
  return a;
}

template <class A>
void clear(A& a) {
  a = A();
}

}  // namespace

const farray<int, 2> bas_pol = make_bas_pol();

void allocate(int atoms) { allocate_atoms(atoms), allocate_distances(atoms); }

void allocate_atoms(int atoms) {
  at.allocate(atoms), xyz.allocate(3, atoms), grad.allocate(3, atoms), z.allocate(atoms), cn_eeq.allocate(atoms);
  q_eeq.allocate(atoms), qeff.allocate(atoms), molvec.allocate(atoms);
}

void allocate_distances(int atoms) { rab.allocate(vorn::packed_size(atoms)); }

void allocate_fragments(int fragments) { fragc.allocate(fragments); }

void allocate_basis(int atoms, int spherical, int cartesian, int primitives) {
  prim_npr.allocate(cartesian), prim_count.allocate(cartesian), ao2sh.allocate(cartesian);
  prim_exp.allocate(primitives), prim_cnt.allocate(primitives);
  caoshell.allocate(4, atoms), aoshell.allocate(4, atoms), shmap.allocate(4, atoms);
  aostart.allocate(atoms), aoend.allocate(atoms);
  shell2ao.allocate(spherical), aoat.allocate(spherical);
}

void allocate_occupations(int orbitals) { focc.allocate(orbitals, 2); }

void reset() {
  n = 0;
  clear(at), clear(xyz), clear(z), clear(rab), clear(molvec);
  nmol = 0;
  clear(fragc);
  chrg = 0.0;
  nel = nela = nelb = nopen = 0;
  nspin = 1;
  ihomo = 0;
  clear(focc);
  lshift = 0.0;
  scf_tel = 0.0;
  n_perms = 0;
  clear(permute), clear(q_eeq), clear(cn_eeq), clear(qeff), clear(grad);

  bas_nsh.fill(0), bas_lsh.fill(0), bas_npr.fill(0), bas_ec.fill(0.0), bas_par.fill(0.0), wll.fill(0.0);

  ndim = nsao = ncao = nsh = npr = 0;
  clear(aoat), clear(aostart), clear(aoend), clear(aoshell), clear(caoshell), clear(shmap), clear(ao2sh),
      clear(shell2ao), clear(prim_npr), clear(prim_count), clear(prim_exp), clear(prim_cnt);
  ndp = nqp = 0;
}

}  // namespace bascom
