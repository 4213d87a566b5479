// Format hints and per-atom file records that the structure-file readers keep beside a molecule,
// so that its file can be written back: the lattice scale and the format flags, the molfile/SDF
// atom fields and the PDB atom fields.
#pragma once

#include <optional>
#include <string>

#include "common/farray.hpp"

namespace zavo_io_structure_info {

// Scale factor of the lattice and the flags of the file format the structure came from.
struct structure_info {
  double scale = 1.0;                    // lattice scale factor (POSCAR)
  bool selective_dynamics = false;       // the POSCAR file had a selective-dynamics line
  bool two_dimensional = false;          // molfile header dimension code "2D"
  bool hydrogen_counts = false;          // some molfile atom line had a hydrogen-count field >= 2
  bool cartesian = true;                 // Cartesian, not fractional, coordinates
  bool lattice_vectors = true;           // lattice given as three vectors, not as cell parameters
  bool lattice_in_angstrom = false;      // lattice or cell given in Angstrom
  bool coordinates_in_angstrom = false;  // coordinates given in Angstrom
};

// One atom of a PDB file; texts are blank-padded to their field widths.
struct pdb_data {
  bool hetero_atom = false;  // the atom came from a HETATM record
  int charge = 0;            // formal charge of the charge columns
  int residue_number = 0;
  std::string atom_name = "    ";
  std::string alt_location = " ";
  std::string residue_name = "   ";
  std::string chain_id = " ";
  std::string insertion_code = " ";
  std::string segment_id = "    ";
};

// One atom of a molfile or SDF record.
struct sdf_data {
  int mass_difference = 0;
  int charge = 0;          // formal charge from the atom line, or from a charge line when present
  int hydrogen_count = 0;  // hydrogen-count field as read
  int valence = 0;         // valence field as read
};

// Grows a list of PDB records: a list never allocated becomes n records (64 without n); a list of
// s records is left alone when n <= s, else grows to n records (s + s/2 + 1 without n), keeping
// the first s records in order; new records hold the defaults.
void resize_pdb_data(vorn::farray<pdb_data, 1>& var, std::optional<int> n = std::nullopt);

}  // namespace zavo_io_structure_info
