"""SCF paths that ordinary runs never take, run with the parameter set in which every term of the
Hamiltonian is switched on (tests/fixtures/params_every_term):

- the one-atom override: a single atom with ".zr3_shell_occ" is evaluated once at the density of the
  file, whose energy terms are computed here from their formulas;
- an open-shell molecule: every energy term non-zero, the repulsion and the atomic increments from
  their formulas, and the open-shell lines of the printout (eigenvalue tables, population rows of
  both spins, spin lines, the three gaps, the energy labels);
- the level shift of ".UHF", switched off once the energy change falls below 1e-6;
- the switch of the DIIS error vectors to commutators at iteration 1000;
- the reference branch of the Hessian: with a reference Hessian and "TZ/polgrad" the run writes the
  Raman spectrum of the reference Hessian to "TZ/ramanspectrum" and "g98_TM_RAMAN.out", checked
  against numpy and read back by cclib.
"""
import math
import os
import re
import shutil
import unittest

import numpy as np

from vorn_run import FIXTURES, PARAM_FILES, VornTestCase

EVERY_TERM = os.path.join(FIXTURES, "params_every_term")
HEADER = "SCF iter         E             dE                dP               gap(eV)"
TABLE_LINE = re.compile(r"^( {0,3}\d{1,4})( {0,17}-?\d*\.\d{8}){4}( {0,3}\d{1,4})(    [TF])$")
SEPARATOR = "-----------------        "
# The lines of the energy decomposition as printed, in their order: separators and labels.
DECOMPOSITION = [SEPARATOR, "ES1 (charge SIE)        :", "ES2+3                   :", "ES multipole            :",
                 "ES total                :", "Ex (Mulliken)           :", "Espinpol                :", SEPARATOR,
                 "electronic              :", SEPARATOR, "atomic core increments  :", "dispersion              :",
                 "nuclear repulsion       :", SEPARATOR, "total                    ", SEPARATOR]
SYMBOLS = {1: "h", 6: "c", 7: "n", 8: "o"}
VALENCE = {1: 1, 6: 4, 7: 5, 8: 6}
BOHR = 0.52917726


def f32(x):
    """A constant the program holds in single precision."""
    return float(np.float32(x))


# Element data the Parts state: hardness (single precision), third-order coefficient, reference
# shell occupations, the pp spin constant, and the covalent radii (Angstrom) of the coordination
# numbers printed after the SCF.
GAM = {8: f32(0.58691865)}
GAM3 = {8: f32(-0.6)}
REFOCC = {8: (f32(1.6730304), f32(4.3269696))}
NEWSPIN_PP = {8: f32(-0.089275)}
RCOV_PRINTED = {1: 0.32, 7: 0.71}
PERIOD = {1: 1, 7: 2}


class Parameters:
    """The method parameters of a ".vorn" file: its two global records and element blocks of ten
    records, one record a line (as make_params.py writes them)."""

    def __init__(self, path):
        with open(path) as f:
            rows = [[float(v) for v in line.split()] for line in f if line.strip()]
        self.glob = rows[0] + rows[1]
        self.element = {}
        for k in range(2, len(rows), 10):
            b = rows[k:k + 10]
            z = int(b[0][0])
            self.element[z] = {
                "rep": b[1][:5] + [b[8][6]], "rad": b[1][5], "g2cn": b[1][6], "poly": b[1][7], "e1cn": b[1][8],
                "atspin": b[1][9], "lev": b[2], "lev_cn": b[3], "fam": b[5], "gam2": b[6], "gam1": b[7],
                "at": b[8][5],
            }


PARAMS = Parameters(os.path.join(EVERY_TERM, ".vorn"))


def coord_text(numbers, xyz):
    return "$coord\n" + "".join("%22.14f %22.14f %22.14f %s\n" % (*r, SYMBOLS[z]) for z, r in zip(numbers, xyz)) \
        + "$end\n"


def table(lines):
    rows = []
    for line in lines[lines.index(HEADER) + 1:]:
        if not TABLE_LINE.match(line):
            break
        rows.append(line)
    return rows


def energy_terms(lines):
    """The energy decomposition: checks its labels and order and returns {label: value}."""
    start = len(lines) - 1 - lines[::-1].index(SEPARATOR) - (len(DECOMPOSITION) - 1)
    block = lines[start:start + len(DECOMPOSITION)]
    terms = {}
    for want, line in zip(DECOMPOSITION, block):
        assert line.startswith(want), (want, line)
        if want != SEPARATOR:
            assert len(line) == 25 + 18, line
            terms[want.rstrip(" :")] = float(line[25:])
    return terms


def population_rows(lines):
    """Per atom the four rows of an open-shell population table: [(head, values a+b), a-b, a, b]."""
    start = lines.index("        ord   CN    Z    Nel          s      p      d      f") + 1
    atoms = []
    while lines[start].startswith("## "):
        head = lines[start]
        rows = [head] + lines[start + 1:start + 4]
        for row, tag in zip(rows, ("a+b dens", "a-b", "a", "b")):
            assert row.endswith("     " + tag) and len(row) == 35 + 28 + 5 + len(tag), row
        atoms.append({"number": int(head[3:8]), "symbol": head[9:11], "cn": float(head[11:17]),
                      "z": float(head[17:22]), "nel": float(head[22:30]),
                      "rows": [[float(row[35 + 7 * k:42 + 7 * k]) for k in range(4)] for row in rows]})
        start += 4
    return atoms


class EveryTermCase(VornTestCase):
    def setUp(self):
        super().setUp()
        for name in PARAM_FILES:
            shutil.copy(os.path.join(EVERY_TERM, name), self.home)

    def exists(self, name):
        return os.path.exists(os.path.join(self.work, name))


class OneAtomOverride(EveryTermCase):
    """O- (doublet) with ".zr3_shell_occ": alpha s 1, p 3, beta s 1, p 2 electrons. One atom has no
    coordination number, no pair terms, and an overlap matrix that is the unit matrix, so every
    energy term of that density follows from the parameters by hand."""

    def setUp(self):
        super().setUp()
        self.write("coord", coord_text([8], [(0.0, 0.0, 0.0)]))
        self.write(".CHRG", "-1\n")
        self.write(".UHF", "1\n")
        self.write(".zr3_shell_occ", "1 1\n3 2\n")

    @staticmethod
    def expected_terms():
        o = PARAMS.element[8]
        glob = PARAMS.glob
        psh = np.array([2.0, 5.0])                  # s, p: alpha + beta
        q = np.array(REFOCC[8]) - psh               # shell charges against the reference occupations
        qat = q.sum()
        # First order, cn = 0: o_k = gam1_k (1 + 0.024 S), S = (erf(q - c) + erf(q + c)) / 2.
        c = 0.666666666
        switch = 0.5 * (math.erf(qat - c) + math.erf(qat + c))
        es1 = float(np.sum(q * np.array(o["gam1"][:2]) * (1 + 0.024 * switch)))
        # Second to fourth order with the on-site kernels (R = 1e-12).
        eta = GAM[8] * np.array(o["gam2"][:2])
        a = 0.5 * (1 / eta[:, None] + 1 / eta[None, :])
        G = 1e-12 + a * math.exp(-glob[11] * 1e-12)
        e2 = q @ (1 / G) @ q
        e3 = np.sum(-0.5 / G ** 2 * (q * qat * GAM3[8])[:, None] * q[None, :])
        e4 = 0.021 * np.sum(q ** 4)
        es23 = 0.5 * e2 + e3 / 3 + 0.25 * e4
        # Exchange-type term with S = 1 and a diagonal density: -1/2 sum_s sum_mu P_mu^2 W_mu,
        # W the on-site range-separated kernel 0.15 1.39 h (the R-dependent parts are 1e-12 away).
        h = np.array(o["fam"][:2]) * GAM[8]
        w = 0.15 * 1.39 * h
        ex = -0.5 * (w[0] * (1 + 1) + w[1] * (3 + 2))
        # Spin polarisation of the magnetisations s 0, p 1.
        espin = 0.5 * NEWSPIN_PP[8] * o["atspin"] * 1.0 ** 2
        return {"ES1 (charge SIE)": es1, "ES2+3": es23, "ES multipole": 0.0, "Ex (Mulliken)": ex,
                "Espinpol": espin, "atomic core increments": o["at"], "dispersion": 0.0, "nuclear repulsion": 0.0}

    def test_one_pass_at_the_density_of_the_file(self):
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        # No table line: the header is followed by the iteration count of 1.
        i = r.lines.index(HEADER)
        self.assertEqual(r.lines[i + 1], "           1  scf iterations")
        # Occupations are the diagonal of the density of the file.
        for title, occ in (("alpha eigenvalues", "1.000      1.000      1.000      1.000"),
                           ("beta eigenvalues", "1.000      1.000      1.000      0.000")):
            k = r.lines.index("          " + title)
            self.assertEqual(r.lines[k + 2], " occ. :        " + occ)
        # No convergence verdict and no restart file, but the energy and fit-data files.
        self.assertNotIn(" restart written", r.lines)
        self.assertFalse(self.exists("vornrestart"))
        with open(os.path.join(self.work, "energy")) as f:
            energy = float(f.read().splitlines()[1][4:28])
        with open(os.path.join(self.work, ".data")) as f:
            self.assertEqual(f.read(), " 0.0 0.0\n")
        # The population rows of both spins and the spin lines.
        k = r.lines.index("        ord   CN    Z    Nel          s      p      d      f")
        self.assertEqual(r.lines[k + 1:k + 7], [
            "##     1 O   0.00  6.0  7.0000       2.000  5.000  0.000  0.000     a+b dens",
            " " * 35 + "  0.000  1.000  0.000  0.000     a-b",
            " " * 35 + "  1.000  3.000  0.000  0.000     a",
            " " * 35 + "  1.000  2.000  0.000  0.000     b",
            "total spin density:    1.000000",
            "spin-contamination:    0.000000"])
        # The energy terms of that density; the printout has 8 decimals.
        terms = energy_terms(r.lines)
        for label, value in self.expected_terms().items():
            self.assertAlmostEqual(terms[label], value, delta=6e-9, msg=label)
        self.assertNotEqual(terms["ES1 (charge SIE)"], 0.0)
        self.assertAlmostEqual(terms["total"], energy, places=8)


# The NH2 radical (Bohr): N-H 1.024 Angstrom, H-N-H 103.4 degrees, in the xz plane.
NH2 = ([7, 1, 1], np.array([[0.0, 0.0, 0.0],
                            [1.024 / BOHR * math.sin(math.radians(51.7)), 0.0, 1.024 / BOHR * math.cos(math.radians(51.7))],
                            [-1.024 / BOHR * math.sin(math.radians(51.7)), 0.0, 1.024 / BOHR * math.cos(math.radians(51.7))]]))


def scf_coordination_numbers(numbers, xyz):
    glob = PARAMS.glob
    n = len(numbers)
    cn = np.zeros(n)
    for a in range(n):
        for b in range(a):
            r0 = 0.5 * (PARAMS.element[numbers[a]]["rad"] + PARAMS.element[numbers[b]]["rad"])
            f = 0.5 * (1 + math.erf(glob[10] * (np.linalg.norm(xyz[a] - xyz[b]) - r0) / r0))
            cn[a] += f
            cn[b] += f
    return cn


def repulsion(numbers, xyz, q):
    """The repulsion energy with the square roots of the SCF coordination numbers."""
    glob = PARAMS.glob
    cn = np.sqrt(scf_coordination_numbers(numbers, xyz))
    site = []
    for z, qa, c in zip(numbers, q, cn):
        rep = PARAMS.element[z]["rep"]
        site.append((rep[2] * (1 - rep[4] * qa - rep[5] * qa ** 2), 1 / ((1 + rep[3] * c) * rep[0]),
                     glob[8] if PERIOD[z] == 1 else glob[3], rep[1]))
    e = 0.0
    for a in range(len(numbers)):
        for b in range(a + 1, len(numbers)):
            r = np.linalg.norm(xyz[a] - xyz[b])
            za, xa, ka, sa = site[a]
            zb, xb, kb, sb = site[b]
            d = r + math.sqrt(sa * sb)
            e += math.exp(-2 / (xa + xb) * d ** 1.5) * za * zb * (
                1 + 0.5 * (ka + kb) / r + glob[12] / r ** 2 + glob[13] / r ** 3 + glob[14] / r ** 4)
    return e


class OpenShellMolecule(EveryTermCase):
    def setUp(self):
        super().setUp()
        self.write("coord", coord_text(*NH2))
        self.write(".UHF", "1\n")

    def eeq_charges(self, lines):
        k = next(k for k, l in enumerate(lines) if l.strip() == "CN       q_CN    CN(basis)   q")
        return np.array([float(l.split()[-1]) for l in lines[k + 1:k + 1 + len(NH2[0])]])

    def test_every_energy_term_contributes_and_the_geometry_terms_follow_their_formulas(self):
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        terms = energy_terms(r.lines)
        for label in ("ES1 (charge SIE)", "ES2+3", "ES multipole", "Ex (Mulliken)", "Espinpol",
                      "atomic core increments", "dispersion", "nuclear repulsion"):
            self.assertGreater(abs(terms[label]), 1e-4, label)
        self.assertAlmostEqual(terms["ES total"], terms["ES1 (charge SIE)"] + terms["ES2+3"] + terms["ES multipole"],
                               delta=2e-8)
        self.assertAlmostEqual(terms["atomic core increments"], sum(PARAMS.element[z]["at"] for z in NH2[0]),
                               places=8)
        # The repulsion depends on the EEQ charges, printed with 4 decimals: the tolerance is what
        # their rounding can move it.
        q = self.eeq_charges(r.lines)
        e = repulsion(*NH2, q)
        slope = [abs(repulsion(*NH2, q + 1e-6 * np.eye(3)[a]) - e) / 1e-6 for a in range(3)]
        self.assertAlmostEqual(terms["nuclear repulsion"], e, delta=5e-5 * sum(slope) + 6e-9)
        self.assertGreater(abs(e - repulsion(*NH2, 0 * q)), 10 * (5e-5 * sum(slope) + 6e-9))  # charges matter

    def test_open_shell_printout(self):
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        for title in ("alpha eigenvalues", "beta eigenvalues"):
            self.assertIn("          " + title, r.lines)
        atoms = population_rows(r.lines)
        numbers, xyz = NH2
        self.assertEqual([a["number"] for a in atoms], [1, 2, 3])
        self.assertEqual([a["symbol"] for a in atoms], ["N ", "H ", "H "])
        for a, z in zip(atoms, numbers):
            tot, spin, alpha, beta = (np.array(v) for v in a["rows"])
            self.assertEqual(a["z"], VALENCE[z])
            self.assertAlmostEqual(a["nel"], tot.sum(), delta=0.0021)
            np.testing.assert_allclose(alpha, 0.5 * (tot + spin), atol=0.0011)
            np.testing.assert_allclose(beta, tot - 0.5 * (tot + spin), atol=0.0016)
            if z == 1:
                self.assertTrue(all(v == 0.0 for row in a["rows"] for v in row[1:]))  # one shell
        self.assertAlmostEqual(sum(a["nel"] for a in atoms), 7.0, delta=3e-4)
        # The coordination numbers of the table: error-function counts with their own radii.
        for a in range(3):
            cn = 0.0
            for b in range(3):
                if b != a:
                    r0 = (RCOV_PRINTED[numbers[a]] + RCOV_PRINTED[numbers[b]]) * 2.519634673757629
                    cn += 0.5 * (1 + math.erf(-7.5 * (np.linalg.norm(xyz[a] - xyz[b]) - r0) / r0))
            self.assertAlmostEqual(atoms[a]["cn"], cn, delta=0.0051)
        # Spin lines after the table: one unpaired electron of integer occupations.
        k = r.lines.index("total spin density:    1.000000")
        sc = r.lines[k + 1]
        self.assertTrue(sc.startswith("spin-contamination:") and len(sc) == 31, sc)
        self.assertGreaterEqual(float(sc[19:]), 0.0)
        # The three gaps of an open shell, alpha->alpha first.
        gaps = [l for l in r.lines if l.startswith(("gap (eV)  alpha->alpha  :", "          beta ->beta   :",
                                                    "          alpha->beta   :"))]
        self.assertEqual([g[:25] for g in gaps], ["gap (eV)  alpha->alpha  :", "          beta ->beta   :",
                                                  "          alpha->beta   :"])
        self.assertTrue(all(len(g) == 43 and float(g[25:]) > 0 for g in gaps), gaps)
        energy_terms(r.lines)  # the labels of the decomposition, in their order

    def test_the_level_shift_is_switched_off_once_the_energy_change_falls_below_1e_6(self):
        plain = self.run_vorn()
        self.assertEqual(plain.status, 0, plain.stdout)
        self.write(".UHF", "1 0.5\n")
        os.remove(os.path.join(self.work, "vornrestart"))  # the shifted run starts from the guess too
        shifted = self.run_vorn()
        self.assertEqual(shifted.status, 0, shifted.stdout)
        rows = table(shifted.lines)
        flags = [row.endswith("T") for row in rows]
        changes = [abs(float(row[22:40])) for row in rows]
        # The shift is on up to and including the first row whose energy change is below 1e-6 and
        # off after it. The change is printed with 8 decimals, so a row printed as 0.00000100 may lie
        # on either side: the switch row lies between the first row printed at or below that value
        # and the first printed clearly below it.
        on = flags.count(True)
        self.assertEqual(flags, [True] * on + [False] * (len(flags) - on), rows)
        maybe = next(k for k, c in enumerate(changes) if c < 0.000001005)
        surely = next(k for k, c in enumerate(changes) if c < 0.000000995)
        self.assertTrue(maybe + 1 <= on <= surely + 1, rows)
        self.assertGreater(on, 1)
        self.assertLess(on, len(rows))
        # The shift moves only the path: the same SCF solution.
        self.assertAlmostEqual(energy_terms(shifted.lines)["total"], energy_terms(plain.lines)["total"], delta=2e-6)
        self.assertFalse(any(row.endswith("T") for row in table(plain.lines)))


class CommutatorErrorVectors(EveryTermCase):
    """Two hydrogen atoms 300 Bohr apart in one closed shell: the electron pair jumps from atom to
    atom and the SCF never converges. Every matrix is diagonal (no overlap at that distance), so the
    commutators F P S - S P F vanish exactly while the Fock-matrix changes never do. With two stored
    generations the DIIS is solvable as long as it compares the Fock-matrix changes; from iteration
    1000 on it compares commutators, its matrix is singular, and the run stops there, whatever the
    iteration limit."""

    def setUp(self):
        super().setUp()
        self.write("coord", coord_text([1, 1], [(0.0, 0.0, 0.0), (0.0, 0.0, 300.0)]))

    def test_the_error_vectors_are_commutators_from_iteration_1000_on(self):
        before = self.run_vorn("-maxiter", "999", "-diisgen", "2")
        self.assertEqual(before.status, 2, before.stdout[-2000:])
        self.assertIn(" no SCF convergence", before.lines)
        rows = table(before.lines)
        self.assertEqual(len(rows), 999)
        after = self.run_vorn("-maxiter", "1200", "-diisgen", "2")
        self.assertEqual(after.status, 1, after.stdout[-2000:])
        self.assertIn(" Error in DIIS matrix equation solver!", after.lines)
        rows_after = table(after.lines)
        self.assertEqual(rows_after[:999], rows)
        self.assertTrue(1000 <= len(rows_after) < 1010, len(rows_after))


# Reference Hessian branch ------------------------------------------------------------------------
CO = ([6, 8], np.array([[0.0, 0.0, 0.0], [0.3, 0.2, 2.13]]))
MASS = {6: 12.0107359, 8: 15.99940492}  # amu, the program's table
HESS_REF = np.fromfunction(lambda i, j: 0.03 * np.cos(i + 2 * j) + 0.03 * np.cos(2 * i + j), (6, 6))
HESS_REF = HESS_REF + np.diag([0.4, 0.3, 0.5, 0.35, 0.45, 0.6])
ALPD_REF = np.fromfunction(lambda c, k: 0.3 - 0.07 * c + 0.02 * k * (c % 3 - 1), (6, 6))


def raman_intensity(nu, activity, nu0=19435.0, temperature=298.15):
    h, c, kb = 6.62607015e-34, 299792458.0, 1.380649e-23
    x = h * c * 100 * nu / (kb * temperature)
    d = 100 * nu0 - 100 * nu
    return h / (100 * nu * c * (1 - math.exp(-x))) * 0.43864908449286033 * d ** 4 * (activity / 16605390045184.0) * 1e20


def reference_spectrum():
    """Wavenumbers and Raman activities of the reference Hessian (mass-weighted, not projected) and
    the reference polarizability derivatives."""
    rsqm = np.repeat([1 / math.sqrt(MASS[z]) for z in CO[0]], 3)
    lam, modes = np.linalg.eigh(HESS_REF * np.outer(rsqm, rsqm))
    nu = np.sign(lam) * np.sqrt(np.abs(lam)) * 219474.63067 / 42.69529816422847
    activity = []
    for m in range(6):
        xx, xy, yy, xz, yz, zz = ALPD_REF @ (modes[:, m] * rsqm / 42.69529816422847)
        tr = xx + yy + zz
        activity.append((45 * tr ** 2 / 9 + 3.5 * ((xx - yy) ** 2 + (yy - zz) ** 2 + (zz - xx) ** 2
                                                   + 6 * (xy ** 2 + yz ** 2 + xz ** 2))) * 142.9434)
    return nu, np.array(activity)


class ReferenceHessianBranch(EveryTermCase):
    def setUp(self):
        super().setUp()
        self.write("coord", coord_text(*CO))
        self.write("TZ/control", "$title\n$atoms\n$charge from ridft\n          0.000\n"
                   "$subenergy  Etot\n-112.5   -1.0  1.0  0.0\n$end\n")
        rows = []
        for i in range(6):
            for k, start in enumerate(range(0, 6, 5), 1):
                rows.append("%2d%3d" % (i + 1, k) + "".join("%15.10f" % v for v in HESS_REF[i, start:start + 5]))
        self.write("TZ/hessian", "$hessian\n" + "\n".join(rows) + "\n$end\n")

    def write_polgrad(self):
        pol = ["$polgrad", "  cartesian polarizability derivatives"]
        for c in range(6):
            pol.append("component %d" % (c + 1))
            for start in range(0, 6, 3):
                pol.append("".join("%22.14E" % v for v in ALPD_REF[c, start:start + 3]))
        self.write("TZ/polgrad", "\n".join(pol) + "\n$end\n")

    def test_the_reference_raman_spectrum_needs_the_reference_polarizability_derivatives(self):
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout[-3000:] + r.stderr)
        self.assertTrue(self.exists("g98.out"))  # the reference Hessian asks for the Hessian
        self.assertFalse(self.exists("TZ/ramanspectrum"))
        self.assertFalse(self.exists("g98_TM_RAMAN.out"))

        self.write_polgrad()
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout[-3000:] + r.stderr)
        nu, activity = reference_spectrum()
        with open(os.path.join(self.work, "TZ", "ramanspectrum")) as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 6)
        self.assertTrue(all(len(l) == 46 for l in lines), lines)
        table_ = np.array([[float(l[0:14]), float(l[14:28]), float(l[28:46].replace("D", "E"))] for l in lines])
        np.testing.assert_allclose(table_[:, 0], nu, atol=6e-5)
        np.testing.assert_allclose(table_[:, 1], activity, atol=6e-5)
        np.testing.assert_allclose(table_[:, 2], [raman_intensity(v, s) for v, s in zip(nu, activity)], rtol=1e-7)

        import cclib
        data = cclib.parser.Gaussian(os.path.join(self.work, "g98_TM_RAMAN.out"), loglevel=50).parse()
        shown = np.abs(nu) > 0.5
        np.testing.assert_allclose(data.vibfreqs, nu[shown], atol=6e-5)
        np.testing.assert_allclose(data.vibirs, 0.0)
        np.testing.assert_allclose(data.vibramans, activity[shown], atol=6e-5)
        np.testing.assert_allclose(data.atomcoords[-1], CO[1] * 0.5291772484779358, atol=1e-6)


if __name__ == "__main__":
    unittest.main()
