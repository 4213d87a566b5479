"""Bad input as a careless user gives it: every case stops with status 1 and a message that names
the file (and line) or the option, and leaves the working directory as it was."""
import os
import stat
import unittest

from vorn_run import VornTestCase


def fixture_text(*path):
    return open(os.path.join(os.environ["VORN_FIXTURES"], *path)).read() if os.environ.get("VORN_FIXTURES") else ""


WATER_XYZ = fixture_text("molecules", "water.xyz")
WATER_ATOMS = " 0 0 0 o\n 0 1.43 1.11 h\n 0 -1.43 1.11 h\n"
PARAMETERS = fixture_text("params", ".vorn")
BASIS = fixture_text("params", ".basisq")
# The test basis with an s, p basis for magnesium, whose reference occupation puts 0.35 electrons
# into a d shell.
MG_BASIS = BASIS + "*\n 12 0.04 0.08 0.01\n  1 s\n   0.5 1.0 0.0\n  1 p\n   0.5 1.0 0.0\n*\n"
LONG_NAME = "c" * 5000
EEQ_LINES = fixture_text("params", ".eeq").splitlines(keepends=True)
# The test basis with a d shell of no primitives closing oxygen's block (line 41).
_O_CLOSER = BASIS.index("*", BASIS.index("\n  8 ")) if BASIS else 0
BASIS_EMPTY_D = BASIS[:_O_CLOSER] + "  0 d\n" + BASIS[_O_CLOSER:]


def tz(*changes):
    """The reference files of tests/fixtures/TZ as working-directory files, each change (file, old,
    new) applied once."""
    files = {f"TZ/{name}": fixture_text("TZ", name) for name in ("control", "gradient", "hessian", "dipgrad")}
    for name, old, new in changes:
        files[f"TZ/{name}"] = files[f"TZ/{name}"].replace(old, new, 1)
    return files


# One case per kind of bad input: (name, files of the working directory, files of the home, options,
# message part). A file's content is its text (or bytes), DIR for a directory, ZERO for a link to
# /dev/zero, FIFO for a named pipe that no process writes.
DIR, ZERO, FIFO = object(), object(), object()
CASES = [
    # Signed overflow of the electron count.
    ("charge at the integer limit", {".CHRG": "-2147483647\n"}, {}, [],
     "control file .CHRG: the charge -2147483647 gives more electrons than can be counted"),
    # Endless lines.
    ("endless coord line", {"coord": ZERO}, {}, [], "coord, line 1: line longer than 1048576 characters"),
    ("endless parameter line", {}, {".vorn": ZERO}, [], ".vorn, line 1: line longer than 1048576 characters"),
    ("endless control-file line", {".CHRG": "0" + " " * (2 << 20) + "\n"}, {}, [],
     ".CHRG, line 1: line longer than 1048576 characters"),
    ("endless start-occupation line", {".zr3_shell_occ": " " * (2 << 20)}, {}, [],
     ".zr3_shell_occ, line 1: line longer than 1048576 characters"),
    # Control, occupation and reference files that are no regular files: a named pipe would block the
    # run for ever in its opening, a device feed it without end.
    ("charge file is a named pipe", {".CHRG": FIFO}, {}, [], "control file .CHRG is not a regular file"),
    ("unpaired-electron file is a named pipe", {".UHF": FIFO}, {}, [], "control file .UHF is not a regular file"),
    ("charge file linked to /dev/zero", {".CHRG": ZERO}, {}, [], "control file .CHRG is not a regular file"),
    ("start occupations from a named pipe", {".zr3_shell_occ": FIFO}, {}, [],
     "occupation file .zr3_shell_occ is not a regular file"),
    ("start occupations linked to /dev/zero", {".zr3_shell_occ": ZERO}, {}, [],
     "occupation file .zr3_shell_occ is not a regular file"),
    ("reference control file is a named pipe", {"TZ/control": FIFO}, {}, [], "reference file TZ/control is not a regular file"),
    ("reference Hessian is a named pipe", {**tz(), "TZ/hessian": FIFO}, {}, [],
     "Hessian file TZ/hessian is not a regular file"),
    # Counts that are not whole numbers, and words before the number (which the scanner skips).
    ("unpaired electrons of 2.5", {".UHF": "2.5\n"}, {}, [],
     "control file .UHF: the number of unpaired electrons 2.5 is not a whole number"),
    ("unpaired electrons of 0.5", {".UHF": "0.5\n"}, {}, [],
     "control file .UHF: the number of unpaired electrons 0.5 is not a whole number"),
    ("a word before the charge", {".CHRG": "junk 1\n"}, {}, [],
     'control file .CHRG: "junk" stands before the number; the first line must start with the charge'),
    ("a word before the unpaired electrons", {".UHF": "x 2\n"}, {}, [],
     'control file .UHF: "x" stands before the number; the first line must start with the number of unpaired'),
    ("DIIS generations of 1e30", {}, {}, ["-diisgen", "1e30"],
     "option -diisgen: 1e+30 generations are beyond the bound of 1000000"),
    # Reference data: values written as words that are no numbers, and a Hessian line gone.
    ("reference energy not a number", tz(("control", "-76.4123456789", "nan")), {}, [],
     'TZ/control, line 15: a value that is not a finite number ("nan")'),
    ("reference dipole of infinity", tz(("control", "z     0.80000000000000", "z     inf")), {}, [],
     'TZ/control, line 12: a value that is not a finite number ("inf")'),
    ("a line missing from the reference Hessian", tz(("hessian", " 1  2   0.0000000000   0.0100000000   0.0000000000"
                                                       "   0.0000000000\n", "")), {}, [],
     "TZ/hessian, line 3: the label ' 2  1' is not that of row 1, line 2 of the Hessian (a line is missing"),
    # Parameter files: a short or missing charge-model record, a basis header or shell without its numbers.
    ("charge-model record of two values", {}, {".eeq": "".join(EEQ_LINES[:4]) + "1.0 2.0\n" + "".join(EEQ_LINES[5:])},
     [], ".eeq, record 5 (B), line 5: fewer than the eight values of a record"),
    ("charge-model record missing", {}, {".eeq": "".join(EEQ_LINES[:4] + EEQ_LINES[5:])}, [],
     ".eeq: the file ends after 102 records; it needs one line of eight values for each element H to Lr (103)"),
    ("basis header of the element number only", {}, {".basisq": BASIS.replace("  1  0.050  0.100  0.020", "  1", 1)},
     [], ".basisq, line 3: the block header of element 1 holds 1 of its four numbers"),
    ("basis shell of no primitives", {}, {".basisq": BASIS_EMPTY_D}, [],
     ".basisq, line 41: a shell of 0 primitives (at least 1)"),
    # Geometries that are no molecule, and an xyz file that holds more atoms than it counts.
    ("a hydrogen 0.003 Bohr from another", {"coord": "$coord\n" + WATER_ATOMS + " 0 -1.43 1.113 h\n$end\n"}, {}, [],
     "atoms 3 H and 4 H are 0.003000 Bohr (0.001588 Angstrom) apart, closer than a quarter of the sum of their "
     "covalent radii"),
    ("a hydrogen 0.001 Bohr from the oxygen", {"coord": "$coord\n" + WATER_ATOMS + " 0 0 0.001 h\n$end\n"}, {}, [],
     "atoms 1 O and 4 H are 0.001000 Bohr (0.000529 Angstrom) apart"),
    ("xyz count below its atom lines", {"w.xyz": "2\n" + WATER_XYZ.split("\n", 1)[1]}, {}, ["-c", "w.xyz"],
     "w.xyz, line 5: an atom line after the 2 atoms that the first line counts (the count is too small)"),
    # Values that are not finite.
    ("coord beyond the double range", {"coord": "$coord\n 0 0 1e309 o\n 0 1.4 1.1 h\n 0 -1.4 1.1 h\n$end\n"}, {},
     [], "coord, line 2: a coordinate that is not a finite number"),
    ("xyz infinity", {"w.xyz": WATER_XYZ.replace("0.585882276618295", "Inf", 1)}, {}, ["-c", "w.xyz"],
     "w.xyz, line 4: a value that is not a finite number"),
    ("parameter NaN", {}, {".vorn": "nan 1 1 1 1 1 1 1 1 1\n"}, [], ".vorn, line 1: a value that is not a finite number"),
    ("charge-model infinity", {}, {".eeq": "inf 1 1 1 1 1 1 1\n"}, [],
     ".eeq, record 1 (H), line 1: a value that is not a finite number"),
    ("temperature beyond the double range", {}, {}, ["-tel", "1e99999"],
     'option -tel needs a finite number, got "1e99999"'),
    ("level shift not a number", {".UHF": "0 nan\n"}, {}, [], 'control file .UHF holds a value that is not finite ("nan")'),
    ("start occupation not a number", {".zr3_shell_occ": "1 1\n2 nan\n1 0\n1 0\n"}, {}, [],
     "occupation file .zr3_shell_occ, record 2 (atom 1 O, shell 2), line 2: populations 2 and"),
    # Values far out of any sensible range.
    ("iteration limit beyond the integer range", {}, {}, ["-maxiter", "3e9"],
     "option -maxiter: 3000000000 iterations are beyond the bound of 1000000"),
    ("iteration limit of 1e30", {}, {}, ["-maxiter", "1e30"], "option -maxiter: 1e+30 iterations are beyond"),
    ("fractional charge", {".CHRG": "0.5\n"}, {}, [], "control file .CHRG: the charge 0.5 is not a whole number"),
    ("parameter of 1e308", {}, {".vorn": PARAMETERS.replace("1.800000", "1e308", 1)}, [],
     ".vorn, line 1: a parameter value of 1e+308, beyond the bound of 10000 in magnitude"),
    ("temperature of 1e308", {}, {}, ["-tel", "1e308"],
     "option -tel: an electronic temperature of 1e+308 K is beyond the bound of 100000 K"),
    ("temperature of eleven digits", {}, {}, ["-tel", "99999999999"],
     "option -tel: an electronic temperature of 99999999999 K is beyond"),
    ("temperature of 33 digits", {}, {}, ["-tel", "9" * 33], "option -tel: an electronic temperature of 1e+33 K"),
    ("coordinate of eleven digits", {"coord": "$coord\n 0 0 99999999999 o\n 0 1.43 1.11 h\n 0 -1.43 1.11 h\n$end\n"},
     {}, [], "coord, line 2: a coordinate of 99999999999 Bohr, beyond the bound of 10000 Bohr (5291.77 Angstrom)"),
    ("xyz coordinate of eleven digits", {"w.xyz": WATER_XYZ.replace("0.585882276618295", "99999999999", 1)}, {},
     ["-c", "w.xyz"], "w.xyz, line 4: a coordinate of 99999999999 Angstrom, beyond the bound of 10000 Bohr"),
    ("level shift of 1e308", {".UHF": "2 1e308\n"}, {}, [],
     "control file .UHF, line 1: a level shift of 1e+308 Hartree is beyond the bound of 10 Hartree"),
    ("basis charge coefficient of 1e308", {}, {".basisq": BASIS.replace("0.050", "1.0E308", 1)}, [],
     ".basisq, line 3: the effective-charge coefficient b (sqrt(CN)) of 1e+308 is beyond the bound of 100"),
    ("basis exponent of zero", {}, {".basisq": BASIS.replace("3.42525091", "0.0", 1)}, [],
     ".basisq, line 5: a primitive exponent of 0 (it must be positive"),
    # Periodic systems.
    ("fractional coordinates", {"coord": "$coord frac\n" + WATER_ATOMS + "$end\n"}, {}, [],
     'coord, line 1: fractional coordinates ("frac"): periodic systems are not supported'),
    ("periodic group", {"coord": "$coord\n" + WATER_ATOMS + "$periodic 3\n$cell\n 20 20 20 90 90 90\n$end\n"}, {}, [],
     'coord, line 5: "$periodic 3": periodic systems are not supported'),
    # Start occupations of one spin channel that miss the electron count (O s 2, O p 3, H 1, H 1).
    ("start occupations of 7 electrons", {".zr3_shell_occ": "1 1\n2 1\n1 0\n1 0\n"}, {}, [],
     "occupation file .zr3_shell_occ: its populations add up to 7 electrons, but the molecule has 8"),
    # Set-up that does not fit together.
    ("basis without a shell of the reference occupation",
     {"coord": "$coord\n 0 0 0 mg\n 0 0 3.2 h\n 0 0 -3.2 h\n$end\n"}, {".basisq": MG_BASIS}, [],
     "basis of element Mg: no d shell, which holds 0.3468 of the element's reference electrons"),
    ("element without basis functions", {"coord": "$coord\n 0 0 0 ne\n$end\n"}, {}, [],
     "the basis file has no basis functions for element Ne (atom 1)"),
    ("negative unpaired electrons", {".UHF": "-2\n"}, {}, [],
     "control file .UHF: the number of unpaired electrons is negative"),
    ("more unpaired electrons than electrons", {".UHF": "10\n"}, {}, [],
     "control file .UHF: 10 unpaired electrons but only 8 electrons"),
    ("unpaired electrons of the wrong parity", {".UHF": "1\n"}, {}, [],
     "control file .UHF: 1 unpaired electrons do not fit 8 electrons (the parity differs)"),
    # A million atoms of an unknown element: named before the distance table (n^2/2 values) is sized.
    ("a million unknown symbols", {"big.xyz": "1000000\n\n" + "Xx 0 0 0\n" * 1000000}, {}, ["-c", "big.xyz"],
     "unknown element symbol 'Xx' of atom 1 in big.xyz"),
    # Messages that name what is wrong.
    ("charge file is a directory", {".CHRG": DIR}, {}, [], "control file .CHRG is a directory"),
    ("coord is a directory", {"coord": DIR}, {}, [], "coordinate file coord is a directory"),
    ("coordinate file name too long", {}, {}, ["-c", LONG_NAME], "cannot open coordinate file " + LONG_NAME),
]


class BadInputTest(VornTestCase):
    def snapshot(self):
        """Every entry of the working directory with its kind and content."""
        seen = {}
        for root, dirs, files in os.walk(self.work):
            for name in dirs + files:
                path = os.path.join(root, name)
                rel = os.path.relpath(path, self.work)
                if os.path.islink(path):
                    seen[rel] = ("link", os.readlink(path))
                elif stat.S_ISFIFO(os.stat(path).st_mode):
                    seen[rel] = ("fifo", None)
                elif os.path.isdir(path):
                    seen[rel] = ("dir", None)
                else:
                    with open(path, "rb") as f:
                        seen[rel] = ("file", f.read())
        return seen

    def place(self, directory, files):
        for name, content in files.items():
            path = os.path.join(directory, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if os.path.lexists(path):
                os.remove(path)
            if content is DIR:
                os.makedirs(path)
            elif content is ZERO:
                os.symlink("/dev/zero", path)
            elif content is FIFO:
                os.mkfifo(path)
            else:
                with open(path, "wb" if isinstance(content, bytes) else "w") as f:
                    f.write(content)

    def test_each_kind_of_bad_input_stops_with_status_1_naming_it(self):
        self.assertTrue(WATER_XYZ)
        for name, work, home, options, message in CASES:
            with self.subTest(case=name):
                self.setUp()
                try:
                    self.copy_params()
                    self.copy_fixture("molecules/water.coord", "coord")
                    self.place(self.home, home)
                    self.place(self.work, work)
                    before = self.snapshot()
                    r = self.run_vorn(*options)
                    self.assertEqual(r.status, 1, r.stdout[-2000:])
                    self.assertIn(message, r.stdout)
                    self.assertNotIn("internal error", r.stdout + r.stderr)
                    self.assertEqual(self.snapshot(), before)
                finally:
                    self.tearDown()


if __name__ == "__main__":
    unittest.main()
