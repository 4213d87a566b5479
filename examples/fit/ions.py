"""Ionisation energies, electron affinities, proton transfers and spin populations: reference data
and vorn's values.

- Vertical ionisation energies and electron affinities (reference/vertical/NAME.json): the neutral
  and its ions at the neutral reference minimum, each a single point; IE = E(cation) - E(neutral),
  EA = E(neutral) - E(anion), in eV.
- Proton transfers (sets.PROTON): E(base) - E(acid) at each species' own reference minimum; the bare
  proton has no electrons, zero energy in the reference and the energy of a lone H+ in vorn. The
  reference energies are all in the basis with diffuse functions: neutrals from their vertical
  record, ions from reference/ions/.
- Spin populations: the Mulliken spin (alpha - beta) of every atom of an open shell, from the
  vertical states and from the minima of the open-shell molecules and ions.
"""
import os

import numpy as np

import params
import sets
import vornrun

HERE = os.path.dirname(os.path.abspath(__file__))
VERTICAL = os.path.join(HERE, "reference", "vertical")


def vertical_reference(name, folder=VERTICAL):
    return vornrun.load(os.path.join(folder, name.replace(" ", "_") + ".json"))


def vertical_states(name, folder=VERTICAL):
    """[(state, reference record, point)] of one vertical record (in folder), as vornrun.prepare
    wants them."""
    ref = vertical_reference(name, folder)
    out = []
    for state, s in ref["states"].items():
        record = {"name": name, "symbols": ref["symbols"], "charge": s["charge"],
                  "multiplicity": s["multiplicity"]}
        out.append((state, record, {"xyz": ref["xyz"]}))
    return out


def ie_ea(energies):
    """{"ie": eV, "ea": eV} from {state: energy} (a missing energy gives None)."""
    out = {}
    for kind, state in (("ie", "cation"), ("ea", "anion")):
        if state in energies:
            e0, e1 = energies.get("neutral"), energies[state]
            out[kind] = None if e0 is None or e1 is None else (e1 - e0 if kind == "ie" else e0 - e1) * params.EV
    return out


def reference_ie_ea(name, folder=VERTICAL):
    return ie_ea({k: s["energy"] for k, s in vertical_reference(name, folder)["states"].items()})


def spins(stdout):
    """Mulliken spin population of every atom of a printing SCF (None for a closed shell)."""
    lines = stdout.split("\n")
    out = []
    for i, line in enumerate(lines):
        if line.startswith("##") and i + 1 < len(lines) and lines[i + 1].rstrip().endswith("a-b"):
            out.append(sum(float(v) for v in lines[i + 1].split()[:4]))
    return out or None


def proton_reference_energy(species):
    """Reference energy (basis with diffuse functions) of a species at its own minimum."""
    if species in sets.IONS:
        return vornrun.reference(species)["points"][0]["energy"]
    return vertical_reference(species)["states"]["neutral"]["energy"]


def proton_transfer(energy, proton, pairs=None):
    """E(base) + E(H+) - E(acid) in kcal/mol for every (acid, base) of pairs (default sets.PROTON
    and sets.PROTON_VALIDATION), from energy(species) and the proton's energy."""
    out = {}
    for acid, base in pairs if pairs is not None else sets.PROTON + sets.PROTON_VALIDATION:
        ea, eb = energy(acid), energy(base)
        out[(acid, base)] = None if ea is None or eb is None or proton is None else \
            (eb + proton - ea) * vornrun.HARTREE_KCAL
    return out


def spin_references():
    """{(source, name): reference spins}: open-shell vertical states and open-shell minima."""
    out = {}
    for name in sets.VERTICAL:
        if not os.path.exists(os.path.join(VERTICAL, name + ".json")):
            continue
        for state, s in vertical_reference(name)["states"].items():
            if "spin_mulliken" in s and len(s["spin_mulliken"]) > 1:
                out[("vertical " + state, name)] = s["spin_mulliken"]
    for name in sets.TRAINING + sets.VALIDATION + list(sets.IONS):
        ref = vornrun.reference(name)
        if "spin_mulliken" in ref["points"][0]:
            out[("minimum", name)] = ref["points"][0]["spin_mulliken"]
    return out


def h_spins(symbols, spin):
    return [s for e, s in zip(symbols, spin) if e == "H"]


def rms(values):
    values = [v for v in values if v is not None]
    return float(np.sqrt(np.mean(np.square(values)))) if values else 0.0
