"""Structure files against Open Babel and ASE: each program reads what the other writes.

For every fixture the library's reading is compared with the peers' reading of the same file, the
peers read the files the library writes, and the library reads the files the peers write, format by
format. Tolerances follow the decimals each writer keeps (Angstrom unless stated):
xyz 1e-5 (Open Babel writes five decimals), molfile/SDF 5e-5 (four), PDB 5e-4 (three),
POSCAR 1e-8, gen 1e-10; Turbomole coord files hold Bohr, and each program has its own Bohr
radius, so coordinates there agree to 3e-7 relative.
"""
import json
import os
import subprocess
import tempfile
import unittest

import numpy as np
from ase import io as aseio
from ase.geometry import cellpar_to_cell
from openbabel import openbabel as ob
from openbabel import pybel
from pymatgen.io.vasp import Poscar

CONVERT = os.environ["STRUCTURE_CONVERT"]
FIXTURES = os.path.join(os.environ["VORN_FIXTURES"], "structures")
AUTOAA = 0.5291773267937889  # the library's Angstrom per Bohr

# Formats that carry formal charges and bond tables.
CARRIES_CHARGES = {"mol", "sdf", "pdb"}
CARRIES_BONDS = {"mol", "sdf"}
TOL = {"xyz": 1e-5, "coord": 3e-7, "mol": 5e-5, "sdf": 5e-5, "pdb": 5e-4, "vasp": 1e-8, "gen": 1e-10}
ASE_FORMAT = {"xyz": "xyz", "coord": "turbomole", "pdb": "proteindatabank", "vasp": "vasp", "gen": "gen", "sdf": "sdf"}
OB_FORMAT = {"xyz": "xyz", "coord": "tmol", "mol": "mol", "sdf": "sdf", "pdb": "pdb", "vasp": "POSCAR"}
FILE_NAME = {"xyz": "out.xyz", "coord": "out.coord", "mol": "out.mol", "sdf": "out.sdf", "pdb": "out.pdb",
             "vasp": "POSCAR", "gen": "out.gen"}
ob.obErrorLog.SetOutputLevel(0)


def fixture(name):
    return os.path.join(FIXTURES, name)


# A structure as every reader below returns it: symbols, positions and lattice vectors (rows) in
# Angstrom, and where the format carries them atom charges and bonds (1-based, sorted).
def structure(symbols, xyz, lattice=None, charges=None, bonds=None):
    return {"symbols": [s.strip().capitalize() for s in symbols], "xyz": np.array(xyz, dtype=float).reshape(-1, 3),
            "lattice": None if lattice is None else np.array(lattice, dtype=float), "charges": charges,
            "bonds": bonds}


def ours_read(path):
    out = subprocess.run([CONVERT, path, "--dump"], capture_output=True, text=True)
    if out.returncode != 0:
        raise AssertionError(f"library cannot read {path}: {out.stderr.strip()}")
    d = json.loads(out.stdout)
    lattice = np.array(d["lattice"]) * AUTOAA if any(d["periodic"]) else None
    bonds = sorted(tuple(sorted(b[:2])) + (b[2],) for b in d["bonds"]) or None
    return structure(d["symbols"], np.array(d["xyz"]) * AUTOAA, lattice, d["atom_charges"], bonds)


def ours_write(src, dst):
    out = subprocess.run([CONVERT, src, dst], capture_output=True, text=True)
    if out.returncode != 0:
        raise AssertionError(f"library cannot convert {src}: {out.stderr.strip()}")


def ase_read(path, fmt):
    atoms = aseio.read(path, format=ASE_FORMAT[fmt])
    lattice = atoms.cell[:] if atoms.pbc.any() else None
    return structure(atoms.get_chemical_symbols(), atoms.positions, lattice)


def ase_write(src_fmt_path, fmt, dst):
    path, src_fmt = src_fmt_path
    atoms = aseio.read(path, format=ASE_FORMAT[src_fmt])
    kwargs = {"vasp5": True, "direct": True} if fmt == "vasp" else {}
    aseio.write(dst, atoms, format=ASE_FORMAT[fmt], **kwargs)


def ob_read(path, fmt):
    mol = next(pybel.readfile(OB_FORMAT[fmt], path))
    symbols = [ob.GetSymbol(a.atomicnum) for a in mol.atoms]
    lattice = None
    cell = mol.OBMol.GetData(ob.UnitCell)
    if cell is not None:
        cell = ob.toUnitCell(cell)
        lattice = [[v.GetX(), v.GetY(), v.GetZ()] for v in cell.GetCellVectors()]
    bonds = sorted(tuple(sorted((b.GetBeginAtomIdx(), b.GetEndAtomIdx()))) + (b.GetBondOrder(),)
                   for b in ob.OBMolBondIter(mol.OBMol)) or None
    return structure(symbols, [a.coords for a in mol.atoms], lattice, [a.formalcharge for a in mol.atoms], bonds)


def ob_write(src_fmt_path, fmt, dst):
    path, src_fmt = src_fmt_path
    conv = ob.OBConversion()
    conv.SetInAndOutFormats(OB_FORMAT[src_fmt], OB_FORMAT[fmt])
    mol = ob.OBMol()
    assert conv.ReadFile(mol, path)
    assert conv.WriteFile(mol, dst)
    conv.CloseOutFile()


class PeerRoundTrips(unittest.TestCase):
    def assert_same(self, got, ref, fmt, what, ordered=True, charges=True):
        tol = TOL[fmt]
        msg = f"{what} ({fmt})"
        self.assertEqual(sorted(got["symbols"]), sorted(ref["symbols"]), msg)
        gx, rx = got["xyz"], ref["xyz"]
        if not ordered:
            # Open Babel's POSCAR writer groups the atoms by element: match each to its nearest twin.
            order = [min((j for j in range(len(rx)) if ref["symbols"][j] == s),
                         key=lambda j: np.linalg.norm(gx[i] - rx[j])) for i, s in enumerate(got["symbols"])]
            rx = rx[order]
        else:
            self.assertEqual(got["symbols"], ref["symbols"], msg)
        scale = np.maximum(1.0, np.abs(rx)) if fmt == "coord" else 1.0
        np.testing.assert_array_less(np.abs(gx - rx) / scale, tol * (1 + 1e-9), err_msg=msg)
        if ref["lattice"] is not None:
            self.assertIsNotNone(got["lattice"], msg)
            np.testing.assert_allclose(got["lattice"], ref["lattice"], atol=max(tol, 1e-12), rtol=0, err_msg=msg)
        for key, formats in (("charges", CARRIES_CHARGES), ("bonds", CARRIES_BONDS)):
            if fmt in formats and ref[key] is not None and got[key] is not None and (charges or key != "charges"):
                self.assertEqual(got[key], ref[key], f"{key} of {msg}")

    def check(self, name, src_fmt, formats, source_readers=("ase", "obabel")):
        """The fixture through the library and the peers, in every format each of them knows."""
        src = fixture(name)
        ours = ours_read(src)
        peers = {"ase": (ase_read, ase_write, ASE_FORMAT), "obabel": (ob_read, ob_write, OB_FORMAT)}
        for peer in source_readers:
            read = peers[peer][0]
            self.assert_same(ours, read(src, src_fmt), src_fmt, f"{name}: library reading vs {peer}")
        with tempfile.TemporaryDirectory() as tmp:
            for fmt, peer_names in formats.items():
                for peer in peer_names:
                    read, write, known = peers[peer]
                    ordered = not (peer == "obabel" and fmt == "vasp")
                    # The library writes, the peer reads.
                    os.makedirs(os.path.join(tmp, "library", peer), exist_ok=True)
                    ours_file = os.path.join(tmp, "library", peer, FILE_NAME[fmt])
                    ours_write(src, ours_file)
                    self.assert_same(read(ours_file, fmt), ours, fmt, f"{name}: {peer} reading the library's file")
                    # The peer writes (from the fixture when it reads that, else from the library's
                    # file in the same format), the library reads.
                    if peer == "ase" and fmt == "sdf":
                        continue  # ASE reads SDF but does not write it
                    os.makedirs(os.path.join(tmp, peer), exist_ok=True)
                    peer_file = os.path.join(tmp, peer, FILE_NAME[fmt])
                    origin = (src, src_fmt) if peer in source_readers else (ours_file, fmt)
                    write(origin, fmt, peer_file)
                    # ASE writes no formal charges.
                    self.assert_same(ours_read(peer_file), ours, fmt, f"{name}: library reading {peer}'s file", ordered,
                                     charges=peer != "ase")
        return ours

    def test_water_in_every_molecular_format(self):
        both = ["ase", "obabel"]
        self.check("water.xyz", "xyz", {"xyz": both, "coord": both, "pdb": both, "mol": ["obabel"],
                                        "sdf": ["obabel", "ase"], "gen": ["ase"]})

    def test_acetate_keeps_bonds_and_charges(self):
        ours = self.check("acetate.mol", "mol", {"mol": ["obabel"], "sdf": ["obabel", "ase"], "xyz": ["obabel"]},
                          source_readers=("obabel",))
        self.assertEqual(ours["charges"], [0, 0, 0, -1, 0, 0, 0])
        self.assertEqual(len(ours["bonds"]), 6)

    def test_two_chains_with_hetero_water(self):
        ours = self.check("twochain.pdb", "pdb", {"pdb": ["ase", "obabel"]})
        self.assertEqual(ours["charges"][3], 1)
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.pdb")
            ours_write(fixture("twochain.pdb"), out)
            mol = next(pybel.readfile("pdb", out))
            residues = [(a.OBAtom.GetResidue().GetName(), a.OBAtom.GetResidue().GetChain()) for a in mol.atoms]
            self.assertEqual(residues, [("GLY", "A")] * 3 + [("ALA", "B")] * 3 + [("HOH", "C")] * 3)
            # A TER closes chain A, one the ATOM records; the chain that a change of record kind
            # leaves remembered (B) differs from the water's chain C at its second atom, so a
            # third TER stands inside the water.
            with open(out) as f:
                ters = [line for line in f if line.startswith("TER")]
            self.assertEqual([t[6:11].strip() for t in ters], ["4", "8", "10"])

    def test_silicon_poscars(self):
        for name in ("Si_direct.vasp", "Si_cartesian.vasp", "Si_selective.vasp", "Si_scale2.vasp"):
            with self.subTest(name=name):
                self.check(name, "vasp", {"vasp": ["ase", "obabel"], "gen": ["ase"]})

    def test_selective_dynamics_flags_come_back_as_read(self):
        # pymatgen reads the flags of each atom: those of the library's file are the fixture's.
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "POSCAR")
            ours_write(fixture("Si_selective.vasp"), out)
            read = Poscar.from_file(out)
            self.assertEqual(read.selective_dynamics, [[False, False, False], [True, True, False]])

    def test_negative_scale_is_the_cell_volume(self):
        # pymatgen reads a negative scaling factor as the cell volume, as VASP does (ASE and Open
        # Babel of this system take it as a multiplier); the fixture is the diamond cell of
        # Si_direct.vasp given by its volume.
        ours = ours_read(fixture("Si_volume.vasp"))
        ref = Poscar.from_file(fixture("Si_volume.vasp")).structure
        np.testing.assert_allclose(ours["lattice"], ref.lattice.matrix, atol=1e-12, rtol=0)
        np.testing.assert_allclose(ours["xyz"], ref.cart_coords, atol=1e-12, rtol=0)
        np.testing.assert_allclose(ours["lattice"], ours_read(fixture("Si_direct.vasp"))["lattice"], atol=1e-9, rtol=0)
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "POSCAR")
            ours_write(fixture("Si_volume.vasp"), out)
            back = Poscar.from_file(out).structure
            np.testing.assert_allclose(back.lattice.matrix, ref.lattice.matrix, atol=1e-12, rtol=0)

    def test_blank_element_columns_take_the_element_of_the_atom_name(self):
        # Open Babel reads the element from columns 13-14 of the name as the PDB convention has it:
        # " CA " of glycine is carbon, "CA  " of the ion calcium.
        ours = self.check("ions.pdb", "pdb", {"pdb": ["obabel"]}, source_readers=("obabel",))
        self.assertEqual(ours["symbols"], ["N", "C", "C", "O", "H", "Ca", "Fe", "Zn", "Cl", "Na"])

    def test_v3000_connection_table_from_open_babel_is_refused(self):
        # Open Babel writes the V3000 form on request; the library refuses it rather than reading a
        # molecule without atoms.
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "water.mol")
            conv = ob.OBConversion()
            conv.SetInAndOutFormats("xyz", "mol")
            conv.AddOption("3", ob.OBConversion.OUTOPTIONS)
            mol = ob.OBMol()
            self.assertTrue(conv.ReadFile(mol, fixture("water.xyz")))
            self.assertTrue(conv.WriteFile(mol, out))
            conv.CloseOutFile()
            run = subprocess.run([CONVERT, out, "--dump"], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stderr.strip(), "V3000 connection tables are not supported")

    def test_rock_salt_gen(self):
        self.check("NaCl.gen", "gen", {"gen": ["ase"], "vasp": ["ase", "obabel"]}, source_readers=("ase",))

    def test_lower_case_turbomole_symbols_reach_the_peers_as_elements(self):
        # Symbols stay as read ("cl"), but the molfile, SDF, POSCAR and gen files carry them in the
        # case their readers look elements up with.
        self.check("chloromethane.coord", "coord", {"xyz": ["ase", "obabel"], "mol": ["obabel"], "sdf": ["obabel", "ase"],
                                                   "pdb": ["ase", "obabel"]})
        with tempfile.TemporaryDirectory() as tmp:
            for name, fmt in (("out.sdf", "sdf"), ("out.gen", "gen")):
                out = os.path.join(tmp, name)
                ours_write(fixture("chloromethane.coord"), out)
                self.assertEqual(aseio.read(out, format=ASE_FORMAT[fmt]).get_chemical_symbols(),
                                 ["C", "Cl", "H", "H", "H"], fmt)

    def test_turbomole_cells_and_lattices(self):
        ours = ours_read(fixture("cell.coord"))
        ref = cellpar_to_cell([3.8, 4.1, 4.4, 61.0, 64.0, 58.0])
        edge = 4.4
        np.testing.assert_allclose(ours["lattice"], ref, atol=1e-14 * edge, rtol=0)
        np.testing.assert_allclose(ours["xyz"][1], 0.25 * ref.sum(axis=0), atol=1e-14 * edge, rtol=0)
        for name in ("cell.coord", "lattice.coord"):
            with self.subTest(name=name):
                # Neither peer reads periodic coord files: they read what the library writes.
                self.check(name, "coord", {"vasp": ["ase", "obabel"], "gen": ["ase"]}, source_readers=())


if __name__ == "__main__":
    unittest.main()
