"""Independent evaluation of the Hamiltonian's kernels and energy terms, for the unit tests.

Every quantity is written down from its defining formula with numpy: the shell Coulomb kernels,
the first- to fourth-order shell electrostatics and their potentials, the repulsion energy, the
damped multipole kernels, the atomic multipoles of a density, the multipole potentials, energy and
one-electron term, the exchange-type term in its four-index form (the two-electron integrals in the
Mulliken approximation, contracted directly), the energy of the one-centre term in its closed form,
the spin polarisation and the spin contamination. Derived quantities are formed in their closed
forms where one exists (the first-order on-site value as gam1 f (1 + 0.024 S), the potentials as
derivatives of the energies), not in the order of any loop.

Usage: kernel_reference.py input.json output.json. The input holds the molecule (atomic numbers,
coordinates in Bohr), its shells (atom, element shell number, l, flag, first and last AO), the
parameters of every atom and shell, the coordination numbers, charges and reference values, the AO
integrals (overlap, dipole, second moments about the origin; full matrices), densities of every
spin channel and a core Hamiltonian, and the element tables the terms read. All indices are 1-based
as in the input; matrices are nested lists [row][column].
"""
import json
import math
import sys

import numpy as np

erf = np.vectorize(math.erf)

# Values the Parts quote for a few elements; the tables the test passes must agree with them.
NEWSPIN_QUOTED = {  # ss, sp, sd, sf, pp, pd, pf, dd, df, ff (single precision)
    1: (-0.20045, -0.021363, 0, 0, -0.00375, 0, 0, 0, 0, 0),
    6: (-0.1827, -0.028837, 0, 0, -0.0678, 0, 0, 0, 0, 0),
    8: (-0.21725, -0.038212, 0, 0, -0.089275, 0, 0, 0, 0, 0),
    58: (-0.088275, -0.006587, -0.001687, -0.00075, -0.0018, -0.001638, -0.0003, -0.023325, -0.0024,
         -0.037325),
}
GMUNU_QUOTED = {  # unscaled sp, pp, sd, pd, dd, sf, pf, df, ff
    1: (0.1092956, 0.0282702, 0, 0, 0, 0, 0, 0, 0),
    6: (0.1321082, 0.0332146, 0.0414313, 0.0489387, 0.0162883, 0, 0, 0, 0),
}
GAM3_QUOTED = {1: -0.35, 6: -0.67, 8: -0.6, 58: -0.25}


def single(x):
    return float(np.float32(x))


def pair_index(la, lb):
    """Row of the spin-constant table for two angular momenta (ss, sp, sd, sf, pp, ...)."""
    rows = ((1, 2, 3, 4), (2, 5, 6, 7), (3, 6, 8, 9), (4, 7, 9, 10))
    return rows[la][lb] - 1


def one_centre_type(la, lb):
    """Pair type of the one-centre constants (sp, pp, sd, pd, dd, sf, pf, df, ff), None for s-s."""
    table = ((None, 1, 3, 6), (1, 2, 4, 7), (3, 4, 5, 8), (6, 7, 8, 9))
    t = table[la][lb]
    return None if t is None else t - 1


def main():
    with open(sys.argv[1]) as f:
        d = json.load(f)
    at = np.array(d["at"])
    n = len(at)
    xyz = np.array(d["xyz"])
    shells = d["shells"]
    nsh = len(shells)
    sh_atom = np.array([s["atom"] - 1 for s in shells])
    sh_l = np.array([s["l"] for s in shells])
    ndim = shells[-1]["last"]
    glob = np.array(d["glob"])
    atoms = d["atoms"]
    cn = np.array(d["cn"])
    nspin = d["nspin"]
    out = {}

    # Element tables against the values the Parts quote.
    for a in range(n):
        z = int(at[a])
        if z in NEWSPIN_QUOTED:
            assert np.allclose(atoms[a]["newspin"], [single(v) for v in NEWSPIN_QUOTED[z]], rtol=0, atol=0), z
        if z in GMUNU_QUOTED:
            want = np.array([single(v) for v in GMUNU_QUOTED[z]]) * d["gmunu_scale"]
            assert np.allclose(atoms[a]["gmunu"], want, rtol=1e-7, atol=0), z
        if z in GAM3_QUOTED:
            assert atoms[a]["gam3"] == single(GAM3_QUOTED[z]), z

    R = np.linalg.norm(xyz[:, None, :] - xyz[None, :, :], axis=2) + np.eye(n) * 1e-12
    Rsh = R[sh_atom][:, sh_atom]
    same_atom = sh_atom[:, None] == sh_atom[None, :]
    R0 = np.array(d["aesr0"])

    # ---- shell Coulomb kernels -------------------------------------------------------------
    gam = np.array([atoms[a]["gam"] for a in sh_atom])
    eta = gam * np.array([s["gam2"] for s in shells]) * (1 + np.array([atoms[a]["g2cn"] for a in sh_atom]) * cn[sh_atom])
    hs = np.array([s["fam"] for s in shells]) * gam
    a_ij = 0.5 * (1 / eta[:, None] + 1 / eta[None, :])
    G = Rsh + a_ij * np.exp(-glob[11] * Rsh)
    gab = 1 / G
    gab3 = np.where(same_atom, -0.5 / G ** 2,
                    0.5 * Rsh * np.exp(-1.15 * Rsh * a_ij) * a_ij * (3.2 - 1.84 * Rsh * a_ij))
    weight_l = np.where(sh_l == 0, glob[4], glob[5])
    g = np.sqrt(weight_l[:, None] * weight_l[None, :])
    np.fill_diagonal(g, 1.39)
    pol = np.array([s["pol"] for s in shells])
    flagged = np.maximum(pol[:, None], pol[None, :]) == 1
    hbar = np.where(flagged, 2 * hs[:, None] * hs[None, :] / (hs[:, None] + hs[None, :]),
                    np.sqrt(hs[:, None] * hs[None, :]))
    omega, alpha = glob[18], 0.15
    R0sh = R0[sh_atom][:, sh_atom]
    lr = (alpha + (1 - alpha) * erf(omega * Rsh)) / (Rsh + np.exp(-(glob[6] + glob[7] * R0sh) * Rsh) / (g * hbar))
    lrao = np.zeros((ndim, ndim))
    for i, si in enumerate(shells):
        for j, sj in enumerate(shells):
            lrao[si["first"] - 1:si["last"], sj["first"] - 1:sj["last"]] = lr[i, j]
    out.update(gab=gab.tolist(), gab3rd=gab3.tolist(), lrao=lrao.tolist())

    # ---- isotropic electrostatics -----------------------------------------------------------
    q = np.array(d["qsh"])
    refpop = np.array(d["refpop"])
    x = np.array(d["x"])
    c4 = np.array(d["c4"])
    qat = np.array([q[sh_atom == a].sum() for a in range(n)])
    gam1 = np.array([s["gam1"] for s in shells])
    f1 = 1 + np.array([atoms[a]["e1cn"] for a in sh_atom]) * cn[sh_atom]
    c = 0.666666666
    switch = 0.5 * (erf(qat - c) + erf(qat + c))
    onsite = gam1 * f1 * (1 + 0.024 * switch[sh_atom])
    other = np.where(same_atom, 0.0, gab)
    out["pot1"] = (other @ refpop + onsite).tolist()
    dswitch = (np.exp(-(qat - c) ** 2) + np.exp(-(qat + c) ** 2)) / math.sqrt(math.pi)
    out["w"] = [float(np.sum((q * gam1 * f1 * 0.024)[sh_atom == a]) * dswitch[a]) for a in range(n)]
    out["pot2"] = (gab @ q).tolist()
    # E3 = 1/3 sum_ij K_ij q_i q_j x_i Q_A(i); its derivative by q_k (Q_A depends on q_k too)
    QA = qat[sh_atom]
    t = (gab3 * (q * x * QA)[:, None]).sum(axis=0)          # sum_i K_ik q_i x_i Q_A(i)
    u = (gab3 @ q) * x * QA                                  # sum_j K_kj q_j x_k Q_A(k)
    v = (gab3 @ q) * q * x                                   # per shell i: sum_j K_ij q_j q_i x_i
    vA = np.array([v[sh_atom == a].sum() for a in range(n)])
    out["pot3"] = ((t + u + vA[sh_atom]) / 3).tolist()
    es1 = float(np.sum(q * onsite) + np.sum(np.triu(other * (refpop[None, :] * q[:, None] + q[None, :] * refpop[:, None]), 1)))
    e2 = q @ gab @ q
    e3 = np.sum(gab3 * (q * QA * x)[:, None] * q[None, :])
    e4 = np.sum(c4 * q ** 4)
    es23 = 0.5 * e2 + e3 / 3 + 0.25 * e4
    P = np.array(d["P"])          # (nspin, ndim, ndim)
    H0 = np.array(d["H0"])
    out.update(es1=es1, es23=float(es23), eel=float(np.sum(P * H0[None]) + es23))

    # ---- repulsion ----------------------------------------------------------------------------
    qe = np.array(d["q_eeq"])
    rep = np.array([atoms[a]["rep"] for a in range(n)])
    zeff = rep[:, 2] * (1 - rep[:, 4] * qe - rep[:, 5] * qe ** 2)
    xr = 1 / ((1 + rep[:, 3] * cn) * rep[:, 0])
    krow = np.array([glob[8] if atoms[a]["ipse"] == 1 else glob[3] for a in range(n)])
    erep = 0.0
    for A in range(n):
        for B in range(A + 1, n):
            r = R[A, B]
            alpha_ab = 2 / (xr[A] + xr[B])
            dd = r + math.sqrt(rep[A, 1] * rep[B, 1])
            erep += math.exp(-alpha_ab * dd ** 1.5) * zeff[A] * zeff[B] * (
                1 + 0.5 * (krow[A] + krow[B]) / r + glob[12] / r ** 2 + glob[13] / r ** 3 + glob[14] / r ** 4)
    out["erep"] = erep

    # ---- multipole kernels --------------------------------------------------------------------
    off = ~np.eye(n, dtype=bool) & (R <= 200.0)
    f3 = 1 - erf(-0.45 * (R - R0))
    f5 = 0.5 * (1 - erf(-1.05 * (R - R0)))
    k3 = np.where(off, 0.5 * glob[15] * f3 / R ** 3, 0.0)
    k5 = np.where(off, glob[16] * f5 / R ** 5, 0.0)
    k7 = np.where(off, glob[17] * f5 / R ** 7, 0.0)
    k9 = np.where(off, -0.003 * f5 / R ** 9, 0.0)
    out.update(gab3m=k3.tolist(), gab5m=k5.tolist(), gab7m=k7.tolist(), gab9m=k9.tolist())

    # ---- atomic multipoles of the total density ----------------------------------------------
    S = np.array(d["S"])
    D = np.array(d["D"])           # (3, ndim, ndim), components x, y, z
    Q = np.array(d["Q"])           # (6, ndim, ndim), components xx, yy, zz, xy, xz, yz
    Pt = P.sum(axis=0)
    ao_atom = np.zeros(ndim, dtype=int)
    for s in shells:
        ao_atom[s["first"] - 1:s["last"]] = s["atom"] - 1
    comp = {(0, 0): 0, (1, 1): 1, (2, 2): 2, (0, 1): 3, (1, 0): 3, (0, 2): 4, (2, 0): 4, (1, 2): 5, (2, 1): 5}
    dip = np.zeros((n, 3))
    theta = np.zeros((n, 3, 3))
    for A in range(n):
        rows = ao_atom == A
        PA = Pt[rows]              # the AOs of A with every partner
        RA = xyz[A]
        ps = np.sum(PA * S[rows])
        pd = np.array([np.sum(PA * D[k][rows]) for k in range(3)])
        dip[A] = RA * ps - pd
        m2 = np.zeros((3, 3))
        for k in range(3):
            for l in range(3):
                pq = np.sum(PA * Q[comp[k, l]][rows])
                m2[k, l] = -(pq - RA[k] * pd[l] - RA[l] * pd[k] + RA[k] * RA[l] * ps)
        theta[A] = 1.5 * m2 - 0.5 * np.trace(m2) * np.eye(3)
    packed = [(0, 0), (0, 1), (1, 1), (0, 2), (1, 2), (2, 2)]
    out["dipm"] = dip.tolist()
    out["qp"] = [[theta[A][k, l] for k, l in packed] for A in range(n)]

    # ---- multipole potentials, energy and one-electron term -----------------------------------
    qa = np.array(d["qat"])
    vs = np.zeros(n)
    vd = np.zeros((n, 3))
    vq = np.zeros((n, 6))
    for i in range(n):
        Ri = xyz[i]
        for j in range(n):
            if j == i:
                continue
            dv = Ri - xyz[j]
            r2 = dv @ dv
            g3, g5 = k3[j, i], k5[j, i]
            mu, th, qj = dip[j], theta[j], qa[j]
            dR, dmu = dv @ Ri, dv @ mu
            vs[i] += g3 * (-qj * dR - dmu) + g5 * ((0.5 * qj * (Ri @ Ri) + Ri @ mu) * r2 - 3 * dR * dmu
                                                    - dv @ th @ dv - 1.5 * qj * dR ** 2)
            vd[i] += g3 * qj * dv + g5 * (3 * dmu * dv - r2 * mu - r2 * qj * Ri + 3 * qj * dR * dv)
            vq[i, :3] += qj * g5 * (0.5 * r2 - 1.5 * dv ** 2)
            vq[i, 3:] += -3 * qj * g5 * np.array([dv[0] * dv[1], dv[0] * dv[2], dv[1] * dv[2]])
    out.update(vs=vs.tolist(), vd=vd.tolist(), vq=vq.tolist())
    e = {"qd": 0.0, "qQ": 0.0, "dd": 0.0, "dQ": 0.0, "QQ": 0.0}
    for i in range(n):
        for j in range(i):
            r = xyz[j] - xyz[i]
            r2 = r @ r
            mi, mj, ti, tj, qi, qj = dip[i], dip[j], theta[i], theta[j], qa[i], qa[j]
            e["qd"] += k3[i, j] * (qj * (mi @ r) - qi * (mj @ r))
            e["qQ"] += k5[i, j] * (qi * (r @ tj @ r) + qj * (r @ ti @ r))
            e["dd"] += k5[i, j] * (r2 * (mi @ mj) - 3 * (mi @ r) * (mj @ r))
            e["dQ"] += k7[i, j] * (2 * r2 * (r @ ti @ mj - r @ tj @ mi)
                                    - 5 * ((mj @ r) * (r @ ti @ r) - (mi @ r) * (r @ tj @ r)))
            e["QQ"] += k9[i, j] * (3 * r2 ** 2 * np.sum(ti * tj) - 20 * r2 * ((ti @ r) @ (tj @ r))
                                    + 35 * (r @ ti @ r) * (r @ tj @ r))
    out["eaes"] = e["qd"] + e["qQ"] + e["dd"] + e["dQ"] + e["QQ"] / 3
    vsA, vdA, vqA = vs[ao_atom], vd[ao_atom], vq[ao_atom]
    h1 = 0.5 * S * (vsA[:, None] + vsA[None, :])
    h1 += 0.5 * np.einsum("kij,ik->ij", D, vdA) + 0.5 * np.einsum("kij,jk->ij", D, vdA)
    h1 += 0.5 * np.einsum("kij,ik->ij", Q, vqA) + 0.5 * np.einsum("kij,jk->ij", Q, vqA)
    out["h1"] = h1.tolist()

    # ---- exchange-type term: Kx_mn = sum_ls P_ls (m l|n s), (m n|l s) ~ S_mn S_ls (W_ml + W_ms
    #      + W_nl + W_ns) / 4, so (m l|n s) ~ S_ml S_ns (W_mn + W_ms + W_ln + W_ls) / 4 ----------
    W = lrao
    spin_factor = 0.5 if nspin == 1 else 1.0
    Fx, ex = [], 0.0
    for s in range(nspin):
        Ps = P[s]
        kx = 0.25 * (np.einsum("ls,ml,ns,mn->mn", Ps, S, S, W) + np.einsum("ls,ml,ns,ms->mn", Ps, S, S, W)
                     + np.einsum("ls,ml,ns,ln->mn", Ps, S, S, W) + np.einsum("ls,ml,ns,ls->mn", Ps, S, S, W))
        fs = -spin_factor * kx
        Fx.append(fs.tolist())
        ex += 0.5 * np.sum(Ps * fs)
    out.update(Fx=Fx, ex=ex)

    # ---- one-centre term: E = -f sum_s sum_A [ 2 sum_{m>n on A} g_mn M_mn^2
    #      + sum over the p, d, f shells of A of g_ll sum_n (M_nn - mean of the shell)^2 ], M = (SP + PS)/2
    ao_l = np.zeros(ndim, dtype=int)
    for sh in shells:
        ao_l[sh["first"] - 1:sh["last"]] = sh["l"]
    eindo = 0.0
    for s in range(nspin):
        M = 0.5 * (S @ P[s] + P[s] @ S)
        for A in range(n):
            gm = atoms[A]["gmunu"]
            aos = np.nonzero(ao_atom == A)[0]
            for a_ in aos:
                for b_ in aos:
                    if a_ > b_:
                        t_ = one_centre_type(ao_l[a_], ao_l[b_])
                        if t_ is not None:
                            eindo -= spin_factor * 2 * gm[t_] * M[a_, b_] ** 2
            for sh in shells:
                if sh["atom"] - 1 != A or sh["l"] == 0:
                    continue
                diag = np.diag(M)[sh["first"] - 1:sh["last"]]
                eindo -= spin_factor * gm[one_centre_type(sh["l"], sh["l"])] * np.sum((diag - diag.mean()) ** 2)
    out["eindo"] = eindo

    # ---- spin polarisation and contamination ---------------------------------------------------
    m = np.array(d["magnetisation"])
    Wsp = np.zeros((nsh, nsh))
    for i in range(nsh):
        for j in range(nsh):
            if sh_atom[i] == sh_atom[j]:
                A = sh_atom[i]
                Wsp[i, j] = atoms[A]["newspin"][pair_index(sh_l[i], sh_l[j])] * atoms[A]["atspin"]
    out["vspin"] = (Wsp @ m).tolist()
    out["espin"] = float(0.5 * m @ Wsp @ m)
    if nspin == 2:
        out["spin_contamination"] = float(d["nelb"] - np.trace((S @ P[0]) @ (S @ P[1])))

    with open(sys.argv[2], "w") as f:
        json.dump(out, f)


if __name__ == "__main__":
    main()
