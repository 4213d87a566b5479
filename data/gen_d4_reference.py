#!/usr/bin/env python3
"""Writes the reference-system tables of the dispersion model (d4_ref_*.dat, d4_sec_*.dat):
for every element 1..118 its reference systems (free atom, hydrides, simple compounds), their
coordination numbers, scalings, secondary-system counts, three sets of reference charges and
dynamic polarisabilities on the 23-point imaginary-frequency grid, and the secondary systems.
Run from this directory (standard library only):
    python3 gen_d4_reference.py

Inputs (published data, copied here with their sources in their headers):
    d4_static_polarizabilities_2018.tsv   free-atom static polarisabilities
    d4_free_atom_c6.tsv                   free-atom C6 coefficients (Z 1..86)
    d4_molecular_dosd.tsv                 molecular polarisabilities and C6 (calibration, checks)
    d4_pauling_en.dat, d4_tanh_params.dat, d4_frequency_grid.dat   tables of the model itself
The rules are written out in HEADER below, which goes into every file.
"""
import math

from table_io import read_values, write_table

# ---------------------------------------------------------------------------------------------
# Quadrature of the model: 23 imaginary frequencies and trapezoid weights, C6 = 3/pi sum w a b.
FREQ = read_values("d4_frequency_grid.dat")
WEIGHTS = ([(FREQ[1] - FREQ[0]) / 2]
           + [(FREQ[k + 1] - FREQ[k - 1]) / 2 for k in range(1, 22)]
           + [(FREQ[22] - FREQ[21]) / 2])
THREE_OVER_PI = 0.954929658551372


def c6(a, b):
    return THREE_OVER_PI * sum(w * x * y for w, x, y in zip(WEIGHTS, a, b))


def poles(terms):
    """alpha(iw) = sum a_p / (1 + (w / w_p)^2) on the grid."""
    return [sum(a / (1.0 + (f / wp) ** 2) for a, wp in terms) for f in FREQ]


def newton(fun, x0, tol=1e-14, iters=200):
    """Solves fun(x) = 0 (a list of equations in as many unknowns), numerical Jacobian."""
    x = list(x0)
    n = len(x)
    for _ in range(iters):
        f = fun(x)
        if max(abs(v) for v in f) < tol:
            return x
        jac = []
        for j in range(n):
            h = 1e-7 * max(1.0, abs(x[j]))
            xp = list(x)
            xp[j] += h
            fp = fun(xp)
            jac.append([(fp[i] - f[i]) / h for i in range(n)])
        # solve J dx = -f (J[j][i] = d f_i / d x_j), Gaussian elimination with pivoting
        a = [[jac[j][i] for j in range(n)] + [-f[i]] for i in range(n)]
        for c in range(n):
            p = max(range(c, n), key=lambda r: abs(a[r][c]))
            a[c], a[p] = a[p], a[c]
            for r in range(n):
                if r != c:
                    m = a[r][c] / a[c][c]
                    for k in range(c, n + 1):
                        a[r][k] -= m * a[c][k]
        dx = [a[i][n] / a[i][i] for i in range(n)]
        step = 1.0
        while step > 1e-6:
            xn = [xi + step * d for xi, d in zip(x, dx)]
            if all(v > 0 for v in xn) and max(abs(v) for v in fun(xn)) < max(abs(v) for v in f):
                break
            step /= 2
        x = xn
    raise RuntimeError("no convergence")


def bisect(fun, lo, hi):
    flo = fun(lo)
    for _ in range(200):
        mid = math.sqrt(lo * hi)
        fm = fun(mid)
        if (fm < 0) == (flo < 0):
            lo, flo = mid, fm
        else:
            hi = mid
    return math.sqrt(lo * hi)


def fixed(values, digits=6):
    return [round(v, digits) for v in values]


# ---------------------------------------------------------------------------------------------
# Stated values of the model (kept exact).
H2_POINTS = {0: 5.441516, 1: 5.391272, 2: 5.246678, 22: 0.019788}
H_C6 = {(1, 1): 7.63624, (2, 2): 3.03741, (1, 2): 4.75931}
H_CN2 = 0.91167370372952
CARBON = dict(
    refsys=[1, 1, 1, 1, 1, 1, 2],
    cn=[0.0, 0.987846565615, 1.99650389103652, 2.98910557476058, 3.97565272488059,
        3.02659483981806, 0.99997497482549],
    ascale=[1.0, 1.0, 0.5, 0.5, 0.5, 0.16666666666667, 1.0],
    hcount=[0, 1, 2, 4, 6, 6, 1],
    vornq=[0.0, -0.1115, -0.1986, -0.2741, -0.3678, -0.1363, 0.1995],
    vornh=[0.0, 0.1115, 0.1986, 0.13705, 0.1226, 0.1363, -0.1995],
    # carbon's partners per carbon atom (for the rules of the other charge sets): H, or He for 7
    bonds=[0, 1, 1, 2, 3, 1, 1],
    partner=[None, 1, 1, 1, 1, 1, 2],
)
NI_LARGEST_CN = 6.30325735929692
Z113_REFCN, Z113_REFCOVCN = 0.94277714762458, 0.83118288370659
REFN = [2, 1, 3, 4, 5, 7, 5, 4, 2, 1, 3, 4, 4, 5, 4, 3, 2, 1, 3, 4,
        4, 4, 4, 4, 3, 3, 4, 4, 2, 2, 3, 5, 4, 3, 2, 1, 3, 4, 3, 4,
        4, 4, 3, 3, 4, 3, 2, 2, 4, 5, 4, 3, 2, 1, 3, 4, 3, 1, 2, 2,
        2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 3, 3, 3, 5, 3, 2, 2,
        4, 5, 4, 3, 2, 1, 2, 3, 7, 5, 6, 7, 7, 7, 7, 7, 5, 7, 7, 7,
        5, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1]
NO_POLARISABILITY = {(92, 3), (95, 5), (98, 6)}
SSCALE = {1: 0.5, 6: 0.1666667, 7: 1.0, 8: 1.0, 9: 0.5, 10: 0.5, 11: 0.5, 17: 0.5}
# the reference whose stored polarisability at the highest frequency lies below its partner share
CLAMPED = (3, 3, 22)

ALKALI = {3, 11, 19, 37, 55, 87}
ALKALINE_EARTH = {4, 12, 20, 38, 56, 88}
HALOGEN_HYDRIDE = {9, 17}
HALOGEN_SODIUM = {35, 53, 85}
D_OR_F_BLOCK = (set(range(21, 31)) | set(range(39, 49)) | set(range(57, 81)) | set(range(89, 104)))
HYDRIDE_SUPERHEAVY = {113, 115, 116, 117}

# bond partner index -> element number (secondary system index used as atomic number)
PARTNER_Z = {1: 1, 2: 2, 8: 8, 9: 9, 11: 11, 17: 17}


def read_tsv(name, columns):
    rows = {}
    for line in open(name):
        if line.startswith("#") or not line.strip():
            continue
        f = line.split("\t")
        rows[int(f[0])] = [f[c].strip() for c in columns]
    return rows


def main():
    en = read_values("d4_pauling_en.dat")
    tanh = read_values("d4_tanh_params.dat")
    tanh_p = {z: tanh[4 * (z - 1):4 * z] for z in range(1, 119)}
    alpha0 = {z: v[0] for z, v in read_tsv("d4_static_polarizabilities_2018.tsv", [2]).items()}
    c6_gb = {z: v[0] for z, v in read_tsv("d4_free_atom_c6.tsv", [2]).items()}
    dosd = {}
    for line in open("d4_molecular_dosd.tsv"):
        if line.startswith("#") or not line.strip():
            continue
        name, a, c, cal = line.split()
        dosd[name] = (float(a), float(c), cal == "1")

    def zeta(z, q):
        """Charge factor of element z at charge q relative to the neutral atom (1 above 111)."""
        p1, p2, p3, p4 = tanh_p[z]
        if p1 == 0.0:
            return 1.0
        return (p1 + p2 * math.tanh(p3 * q + p4)) / (p1 + p2 * math.tanh(p4))

    # --- hydrogen: H2 with three poles through the stated points and C6; the atom with one pole
    h2_c6 = 4.0 * H_C6[(2, 2)]

    def h2_terms(x, w3):
        return [(x[0], x[1]), (x[2], x[3]), (x[4], w3)]

    def h2_equations(x, w3):
        a = poles(h2_terms(x, w3))
        return [a[0] - H2_POINTS[0], a[1] - H2_POINTS[1], a[2] - H2_POINTS[2],
                a[22] - H2_POINTS[22], c6(a, a) - h2_c6]

    W3 = 4.0
    x = newton(lambda x: h2_equations(x, W3), [5.2, 0.52, 0.2, 1.5, 0.05])
    h2 = fixed(poles(h2_terms(x, W3)))
    for k, v in H2_POINTS.items():
        h2[k] = v
    half_h2 = [0.5 * v for v in h2]

    def h_equations(y):
        a = poles([(y[0], y[1])])
        return [c6(a, a) - H_C6[(1, 1)], c6(a, half_h2) - H_C6[(1, 2)]]

    y = newton(h_equations, [4.5, 0.55])
    h_atom = fixed(poles([(y[0], y[1])]))
    for (i, j), v in H_C6.items():
        a = h_atom if i == 1 else half_h2
        b = h_atom if j == 1 else half_h2
        assert abs(c6(a, b) - v) < 5e-6, (i, j, c6(a, b))

    # --- free atoms: one pole through the static polarisability and the C6 coefficient
    a0 = {}
    for z in range(1, 119):
        if alpha0[z] == "?":  # Lv: mean of its neighbours
            a0[z] = 0.5 * (float(alpha0[z - 1]) + float(alpha0[z + 1]))
        else:
            a0[z] = float(alpha0[z])
    w0 = {}
    for z in range(1, 87):
        target = float(c6_gb[z])
        w0[z] = bisect(lambda w: c6(poles([(a0[z], w)]), poles([(a0[z], w)])) - target, 1e-3, 1e3)
    for z in range(87, 119):  # no published C6: the pole frequency of the homologue one row up
        w0[z] = w0[z - 32]

    # --- reference systems: (bonds, partner index, secondary count, ascale) per reference
    unit_cn = 0.5 * (1.0 + math.erf(1.875))  # one bond at the sum of single-bond radii

    def layout(z):
        n = REFN[z - 1]
        refs = [(0, None, 0, 1.0)]  # the free atom
        if n == 0:
            return []
        for ir in range(2, n + 1):
            k = ir - 1
            if z in ALKALI:
                refs.append((1, 1, 1, 1.0) if ir == 2 else (1, 8, 1, 0.5))
            elif z in ALKALINE_EARTH:
                refs.append((k, 1, k, 1.0) if ir < n else (2, 9, 2, 1.0))
            elif z in HALOGEN_SODIUM:
                refs.append((1, 11, 1, 1.0))
            elif z == 28:
                refs.append({2: (1, 1, 1, 1.0), 3: (6, 1, 6, 1.0), 4: (6, 17, 6, 1.0)}[ir])
            elif z in D_OR_F_BLOCK and ir == n:
                refs.append((k, 17, k, 1.0))
            else:
                refs.append((k, 1, k, 1.0))
        if z in HYDRIDE_SUPERHEAVY:
            refs = [(1, 1, 1, 1.0)]
        return refs

    kappa_num = kappa_den = 0.0  # linear electronegativity rule fitted on the carbon charges
    for b, q in zip(CARBON["bonds"][1:6], CARBON["vornq"][1:6]):
        x_ = -b * (en[5] - en[0])
        kappa_num += q * x_
        kappa_den += x_ * x_
    kappa = kappa_num / kappa_den

    def linear_charge(z, bonds, partner):
        if partner is None or bonds == 0:
            return 0.0
        q = -kappa * bonds * (en[z - 1] - en[PARTNER_Z[partner] - 1])
        return round(max(-2.0, min(2.0, q)), 6)

    def ionic_charge(z, bonds, partner):
        if partner is None or bonds == 0:
            return 0.0
        d = en[z - 1] - en[PARTNER_Z[partner] - 1]
        q = -math.copysign(1.0 - math.exp(-0.25 * d * d), d) * bonds
        return round(max(-2.0, min(2.0, q)), 6)

    def secondary_charge(q, hcount, ascale):
        return round(-q / (hcount * ascale), 6) if hcount > 0 else 0.0

    # --- atom-in-molecule polarisability: the free-atom pole, scaled per coordination
    def aim(z, cn, beta, gamma):
        return poles([(a0[z] * math.exp(-beta * cn), w0[z] * math.exp(gamma * cn))])

    def molecules(beta, gamma):
        """Molecular alpha and C6 as the model's dominant references give them (additive)."""
        out = {}
        cn1 = unit_cn
        c_ch4 = aim(6, CARBON["cn"][4], beta, gamma)
        n_nh3 = aim(7, 3 * cn1, beta, gamma)
        o_h2o = aim(8, 2 * cn1, beta, gamma)
        n_n2 = aim(7, cn1, beta, gamma)
        c_bz = aim(6, CARBON["cn"][5], beta, gamma)
        for name, parts in (("CH4", [(c_ch4, 1), (half_h2, 4)]), ("NH3", [(n_nh3, 1), (half_h2, 3)]),
                            ("H2O", [(o_h2o, 1), (half_h2, 2)]), ("N2", [(n_n2, 2)]),
                            ("C6H6", [(c_bz, 6), (half_h2, 6)])):
            a = [sum(n * p[k] for p, n in parts) for k in range(23)]
            out[name] = (a[0], c6(a, a))
        return out

    def misfit(beta, gamma):
        m = molecules(beta, gamma)
        return sum(math.log(m[k][0] / v[0]) ** 2 + math.log(m[k][1] / v[1]) ** 2
                   for k, v in dosd.items() if v[2])

    best = min(((misfit(b / 200, g / 200), b / 200, g / 200) for b in range(0, 101) for g in range(0, 101)))
    beta, gamma = best[1], best[2]
    check = molecules(beta, gamma)

    # --- secondary systems
    sec = {s: [0.0] * 23 for s in range(1, 18)}
    sec[1] = h2
    sec[2] = poles([(a0[2], w0[2])])
    sec[6] = [6 * c + 6 * h for c, h in zip(aim(6, CARBON["cn"][5], beta, gamma), half_h2)]
    sec[7] = [2 * v for v in aim(7, unit_cn, beta, gamma)]
    sec[8] = aim(8, 2 * unit_cn, beta, gamma)
    sec[9] = [2 * v for v in aim(9, unit_cn, beta, gamma)]
    sec[10] = [2 * v for v in poles([(a0[10], w0[10])])]
    sec[11] = [2 * v for v in aim(11, unit_cn, beta, gamma)]
    sec[17] = [2 * v for v in aim(17, unit_cn, beta, gamma)]
    for s in sec:
        sec[s] = fixed(sec[s])
    sec[1] = h2

    # --- every reference of every element
    tables = {name: {} for name in ("refsys", "refcn", "refcovcn", "ascale", "hcount", "clsq", "clsh",
                                    "refq", "refh", "vornq", "vornh")}
    alphaiw = {}
    for z in range(1, 119):
        refs = layout(z)
        for ir, (bonds, partner, hcount, ascale) in enumerate(refs, start=1):
            cn = round(bonds * unit_cn, 14)
            refsys = partner if partner is not None else 1
            if z == 1:
                cn = [0.0, H_CN2][ir - 1]
                bonds, partner, hcount, ascale, refsys = 0, None, 0, [1.0, 0.5][ir - 1], 1
            if z == 6:
                cn, ascale, hcount = CARBON["cn"][ir - 1], CARBON["ascale"][ir - 1], CARBON["hcount"][ir - 1]
                bonds, partner, refsys = CARBON["bonds"][ir - 1], CARBON["partner"][ir - 1], CARBON["refsys"][ir - 1]
            if z == 28 and ir >= 3:
                cn = NI_LARGEST_CN
            if (z, ir) in NO_POLARISABILITY:
                refsys, hcount, partner = 0, 0, None
            qe, qi = linear_charge(z, bonds, partner), ionic_charge(z, bonds, partner)
            qv = CARBON["vornq"][ir - 1] if z == 6 else qe
            he, hi = secondary_charge(qe, hcount, ascale), secondary_charge(qi, hcount, ascale)
            hv = CARBON["vornh"][ir - 1] if z == 6 else secondary_charge(qv, hcount, ascale)
            covcn, refcn = cn, cn
            if z == 113:
                refcn, covcn = Z113_REFCN, Z113_REFCOVCN
            elif z in HYDRIDE_SUPERHEAVY:
                refcn = round(cn * Z113_REFCN / Z113_REFCOVCN, 14)
            row = dict(refsys=refsys, refcn=refcn, refcovcn=covcn, ascale=ascale, hcount=hcount,
                       clsq=qe, clsh=he, refq=qi, refh=hi, vornq=qv, vornh=hv)
            for k, v in row.items():
                tables[k][(z, ir)] = v
            # stored molecular polarisability per ascale: atom in molecule plus its partners' share
            if refsys == 0:
                alphaiw[(z, ir)] = [0.0] * 23
                continue
            if z == 1:
                alphaiw[(z, ir)] = h_atom if ir == 1 else h2
                continue
            own = aim(z, covcn, beta, gamma) if bonds > 0 else poles([(a0[z], w0[z])])
            s = SSCALE.get(refsys, 0.0) * zeta(PARTNER_Z[refsys], hv)
            values = [o / ascale + hcount * s * p for o, p in zip(own, sec[refsys])]
            values = fixed(values)
            if (z, ir) == CLAMPED[:2]:
                k = CLAMPED[2]
                values[k] = round(0.5 * hcount * s * sec[refsys][k], 6)
            alphaiw[(z, ir)] = values

    header = [
        "Reference systems of the dispersion model, generated by gen_d4_reference.py from published",
        "free-atom data; rerun it after changing a rule. Not the reference data of any fitted method.",
        "",
        "Stated values, exact: the reference counts of all elements; the hydrogen and carbon rows",
        "(hydrogen reference 2 is secondary system 1, H2, whose points at w = 1e-6, 0.05, 0.1 and 10",
        "are 5.441516, 5.391272, 5.246678 and 0.019788, and whose reference C6 with the atom are",
        "c6(1,1) 7.63624, c6(2,2) 3.03741, c6(1,2) 4.75931 on the 23-point grid); nickel's largest",
        "coordination number 6.30325735929692 (references 3 and 4); element 113's two coordination",
        "numbers; no polarisability for uranium 3, americium 5 and californium 6 (secondary 0).",
        "",
        "Reference molecules: reference 1 is the free atom (coordination number 0); then hydrides AH_k",
        "of rising k, except: alkali metals M: MH, then M2O (oxygen partner, ascale 1/2); alkaline-",
        "earth metals: hydrides, the last MF2 (fluorine partners); Br, I, At: NaX (sodium partner);",
        "d and f blocks: hydrides, the last AClk (chlorine partners); nickel: NiH, NiH6, NiCl6 at",
        f"its stated coordination number; Nh, Mc, Lv, Ts: their hydride AH; Cn, Fl, Og: the atom.",
        "ascale = 1/(atoms of the element in the molecule); hcount = number of partner units.",
        "Secondary-system index = the partner: 1 H2 (scale 0.5, per H), 2 He atom (scale 0, never",
        "subtracted), 6 benzene (1/6), 7 N2 (1), 8 an oxide oxygen (1), 9 F2 (0.5), 10 Ne2 (0.5),",
        "11 Na2 (0.5), 17 Cl2 (0.5); systems 3-5 and 12-16 are zero; references use 1, 2, 8, 9, 11, 17.",
        "",
        f"Coordination numbers: each bond counts 0.5 (1 + erf(1.875)) = {unit_cn:.14f}, the model's",
        "own counting function at a bond length equal to the sum of the single-bond covalent radii;",
        "the grouping numbers of Mc, Lv, Ts carry element 113's ratio of its two stated numbers.",
        "",
        "Charges (e): eeq flavour (clsq, clsh): q = -kappa * sum over bonds (EN_A - EN_partner),",
        f"kappa = {kappa:.10f} fitted to the stated carbon charges of CH..C2H6, benzene; quz2 flavour",
        "(refq, refh): q = -sum over bonds sign(dEN) (1 - exp(-dEN^2/4)) (ionic bond character); vorn",
        "flavour (vornq, vornh): the stated carbon row, the eeq rule elsewhere; all clamped to",
        "[-2, 2]; the secondary charge h = -q/(hcount ascale) where hcount > 0, else 0; hydrogen 0;",
        "charges rounded to 6 decimals.",
        "",
        "Polarisabilities (atomic units): the free atom is one pole a/(1 + (w/w0)^2) with a the static",
        "polarisability (2018 table; Lv the mean of Mc and Ts) and w0 such that the 23-point",
        "quadrature gives the published C6 (Z <= 86), else the w0 of the homologue one period up.",
        "Hydrogen: H2 three poles through its stated points and C6 (w3 = 4.0), the atom one pole",
        "through its two stated C6. An atom with coordination number cn has the pole a exp(-beta cn)",
        f"at w0 exp(gamma cn), beta = {beta}, gamma = {gamma} fitted to the CH4, NH3 and H2O",
        "values of d4_molecular_dosd.tsv (its own reference charge does not scale it);",
        "alphaiw = (atom in molecule)/ascale + hcount * sscale * zeta_partner(h) * secaiw(partner),",
        "with the vorn charges, so that the model's subtraction returns the atom in the molecule.",
        "Lithium reference 3 (Li2O) stores at w = 10 half its oxygen share: the subtraction falls",
        "below zero there and the model's clamp stores 0.",
        "Values rounded to 6 decimals. Check of the additive molecules (alpha, C6) against the DOSD",
        "values: " + ", ".join(f"{k} {v[0]:.2f}/{dosd[k][0]} {v[1]:.1f}/{dosd[k][1]}"
                                 for k, v in check.items()) + ".",
    ]

    def per_reference(name, fmt, what):
        rows = []
        for z in range(1, 119):
            vals = [tables[name].get((z, ir), 0) for ir in range(1, 8)]
            rows.append(([fmt(v) for v in vals], f"Z = {z}"))
        write_table(f"d4_ref_{name}.dat", [what, "Shape (7, 118): one line per element, references 1..7.", ""]
                    + header, rows)

    def real(v):
        return repr(float(v)) if v != 0 else "0.0"

    per_reference("refsys", lambda v: str(int(v)), "Secondary system of each reference (0 = none).")
    per_reference("refcn", real, "Coordination number of each reference, for the grouping of the Gaussian weights.")
    per_reference("refcovcn", real, "Coordination number of each reference as the model uses it.")
    per_reference("ascale", real, "Scaling of each reference polarisability (1 / atoms of the element).")
    per_reference("hcount", real, "Number of secondary units subtracted from each reference polarisability.")
    for name, what in (("clsq", "Reference charges, eeq flavour."), ("clsh", "Secondary charges, eeq flavour."),
                       ("refq", "Reference charges, quz2 flavour."), ("refh", "Secondary charges, quz2 flavour."),
                       ("vornq", "Reference charges, vorn flavour."), ("vornh", "Secondary charges, vorn flavour.")):
        per_reference(name, real, what)
    rows = []
    for z in range(1, 119):
        for ir in range(1, 8):
            vals = alphaiw.get((z, ir), [0.0] * 23)
            rows.append(([real(v) for v in vals], f"Z = {z}, reference {ir}"))
    write_table("d4_ref_alphaiw.dat", ["Dynamic polarisability of each reference at the 23 frequencies.",
                                       "Shape (23, 7, 118): one line per (reference, element), references",
                                       "fastest; the 23 frequencies along the line.", ""] + header, rows)
    write_table("d4_sec_alphaiw.dat", ["Dynamic polarisability of each secondary system at the 23 frequencies.",
                                       "Shape (23, 17): one line per secondary system.", ""] + header,
                [([real(v) for v in sec[s]], f"system {s}") for s in range(1, 18)])
    write_table("d4_ref_refn.dat", ["Number of reference systems of each element.", "Shape (118), ten to a line.", ""]
                + header, [([str(n) for n in REFN[i:i + 10]], f"{i + 1}-{min(i + 10, 118)}") for i in range(0, 118, 10)])
    write_table("d4_sec_sscale.dat", ["Scaling of each secondary polarisability.", "Shape (17).", ""] + header,
                [([repr(SSCALE.get(s, 0.0)) if s in SSCALE else "0.0" for s in range(1, 18)], None)])
    print(f"kappa {kappa:.6f} beta {beta} gamma {gamma}")
    for k, v in check.items():
        print(f"{k:5s} alpha {v[0]:8.3f} / {dosd[k][0]:8.3f}   C6 {v[1]:9.2f} / {dosd[k][1]:9.2f}")


if __name__ == "__main__":
    main()
