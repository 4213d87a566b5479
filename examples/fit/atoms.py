"""The charge energy of a lone atom, and the lone atoms and atomic ions the fit constrains.

The program's on-site shell electrostatics of an atom, as a function of its shell charges q (the
reference occupation minus the population of each shell, positive where electrons are missing):
    E(q) = 1/2 sum_ij g_ij q_i q_j + 1/3 x Q sum_ij (-1/2 g_ij^2) q_i q_j + 1/4 c4 sum_i q_i^4,
with g_ij the harmonic mean of the shell hardnesses eta_i = gam(Z) gam2(i, Z) (a lone atom has no
neighbours, so its coordination number is 0), Q the atom's charge, x the built-in third-order
coefficient of the element and c4 = 0.021. It is what the program prints as "ES2+3" for a lone atom.

The fit asks of it, for H, C, N and O, over every shell occupation with |Q| <= CHARGE_RANGE:
- convexity: the smallest eigenvalue of its Hessian in the shell charges is at least CONVEX_MARGIN;
- rising away from the neutral atom: along the charge path of the free atom (electrons added to
  the outer shell up to its capacity, removed from the outer shell, then the inner one) dE/dQ has
  the sign of Q.
And of the lone atoms computed by vorn: no atom with two or more added electrons, up to full shells,
lies below the neutral atom (by BOUND_MARGIN at least).
"""
import os

import numpy as np

import params
import vornrun

GAM = params.table("com_gam.dat")
GAM3 = params.table("zr3_gam3.dat")
_OCC = params.table("shellocc_ref.dat")
REFERENCE = {z: [_OCC[3 * (z - 1)], _OCC[3 * (z - 1) + 1]][:1 if z == 1 else 2] for z in params.ELEMENTS}
NEUTRAL = {1: [1], 6: [2, 2], 7: [2, 3], 8: [2, 4]}   # free-atom occupations of the s and p shells
CAPACITY = {1: [2], 6: [2, 6], 7: [2, 6], 8: [2, 6]}
C4 = 0.021
CHARGE_RANGE = 2.0
CONVEX_MARGIN = 0.02   # Hartree per e^2
BOUND_MARGIN = 0.01    # Hartree
# Lone-atom states that vorn computes: charge -> unpaired electrons (Hund's rule).
STATES = {1: {1: 0, 0: 1, -1: 0},
          6: {2: 0, 1: 1, 0: 2, -1: 3, -2: 2, -3: 1, -4: 0},
          7: {2: 1, 1: 2, 0: 3, -1: 2, -2: 1, -3: 0},
          8: {2: 2, 1: 3, 0: 2, -1: 1, -2: 0}}


def hardness(p, z):
    block = p["elements"][z]["gam2"]
    return np.array([GAM[z - 1] * block[k] for k in range(len(NEUTRAL[z]))])


def energy(p, z, pops):
    """E(q) of the element for shell populations pops (s, p)."""
    eta = hardness(p, z)
    q = np.array(REFERENCE[z]) - np.asarray(pops, dtype=float)
    g = 2.0 / (1.0 / eta[:, None] + 1.0 / eta[None, :])
    e2 = q @ g @ q
    e3 = -0.5 * (q @ (g * g) @ q) * q.sum() * GAM3[z - 1]
    return 0.5 * e2 + e3 / 3.0 + 0.25 * C4 * float(np.sum(q ** 4))


def hessian(p, z, pops, h=1e-4):
    n = len(pops)
    H = np.zeros((n, n))
    for i in range(n):
        for j in range(n):
            def e(di, dj):
                x = np.array(pops, dtype=float)
                x[i] += di
                x[j] += dj
                return energy(p, z, x)
            H[i, j] = (e(h, h) - e(h, -h) - e(-h, h) + e(-h, -h)) / (4 * h * h)
    return H


def path(z, charge):
    """Shell populations of the free atom at a (fractional) charge."""
    pops = np.array(NEUTRAL[z], dtype=float)
    extra = -charge
    outer = len(pops) - 1
    if extra >= 0:
        pops[outer] += min(extra, CAPACITY[z][outer] - pops[outer])
    else:
        take = min(-extra, pops[outer])
        pops[outer] -= take
        if outer > 0:
            pops[0] -= -extra - take
    return pops


def charge_grid(z, steps=13):
    """Shell occupations within the shells' capacities and |Q| <= CHARGE_RANGE."""
    nval = sum(NEUTRAL[z])
    if z == 1:
        return [np.array([n]) for n in np.linspace(0.0, 2.0, steps) if abs(nval - n) <= CHARGE_RANGE]
    out = []
    for s in np.linspace(0.0, 2.0, steps):
        for pp in np.linspace(0.0, 6.0, 3 * steps):
            if abs(nval - s - pp) <= CHARGE_RANGE + 1e-9:
                out.append(np.array([s, pp]))
    return out


def violations(p, elements=params.ELEMENTS):
    """Per element: (convexity shortfall, rise shortfall), each the root mean square of how far the
    grid points miss the condition (0 when it holds everywhere)."""
    out = {}
    for z in elements:
        short = [max(0.0, CONVEX_MARGIN - float(np.linalg.eigvalsh(hessian(p, z, x)).min()))
                 for x in charge_grid(z)]
        rise = []
        for charge in np.linspace(-CHARGE_RANGE, CHARGE_RANGE, 41):
            if abs(charge) < 1e-9 or sum(path(z, charge)) < 0 or -charge > sum(CAPACITY[z]) - sum(NEUTRAL[z]):
                continue
            h = 1e-4
            slope = (energy(p, z, path(z, charge + h)) - energy(p, z, path(z, charge - h))) / (2 * h)
            rise.append(max(0.0, -slope * np.sign(charge)))
        out[z] = (float(np.sqrt(np.mean(np.square(short)))), float(np.sqrt(np.mean(np.square(rise)))))
    return out


def lone_atoms(vorn, pdir, work, states_of=None):
    """{(Z, charge): (total energy or None, ES2+3)} of every state of STATES (or states_of)."""
    out = {}
    for z, states in (states_of or STATES).items():
        for charge, unpaired in states.items():
            directory = os.path.join(work, "atom_%d_%+d" % (z, charge))
            ref = {"symbols": [params.SYMBOL[z]], "multiplicity": unpaired + 1, "charge": charge}
            vornrun.prepare(directory, ref, {"xyz": [[0.0, 0.0, 0.0]]}, with_reference=False)
            rc, stdout = vornrun.run(vorn, pdir, directory, ["-maxiter", "300"], timeout=60)
            e = vornrun.energy(directory) if rc == 0 else None
            es = next((float(l.split()[-1]) for l in stdout.split("\n") if l.startswith("ES2+3")), None)
            out[(z, charge)] = (e, es)
    return out


def bound_anions(atoms):
    """[(Z, charge, how far below the neutral atom the anion lies)] of the atoms with two or more
    added electrons: positive values break the constraint."""
    out = []
    for (z, charge), (e, _) in sorted(atoms.items()):
        if charge <= -2:
            e0 = atoms[(z, 0)][0]
            out.append((z, charge, None if e is None or e0 is None else e0 - e + BOUND_MARGIN))
    return out


# ---- The elements F, Si, P, S, Cl and Br: their s and p shells (the d shell of Si to Br is empty
# in the free atom and stays out of these conditions), and their lone-atom states ----
_NEW_SP = {9: (2, 5), 14: (2, 2), 15: (2, 3), 16: (2, 4), 17: (2, 5), 35: (2, 5)}
for _z, _occ in _NEW_SP.items():
    REFERENCE[_z] = [_OCC[3 * (_z - 1)], _OCC[3 * (_z - 1) + 1]]
    NEUTRAL[_z] = list(_occ)
    CAPACITY[_z] = [2, 6]
_HALOGEN = {2: 3, 1: 2, 0: 1, -1: 0}
ELEMENT_STATES = {9: _HALOGEN, 17: _HALOGEN, 35: _HALOGEN, 14: STATES[6], 15: STATES[7],
                  16: STATES[8]}
