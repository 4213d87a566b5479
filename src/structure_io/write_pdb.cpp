// PDB writer: ATOM/HETATM records with the residue data read from a PDB file, or as HETATM
// records of residue UNK when the structure carries none; TER where the record kind or chain changes.
#include "structure_io/write_pdb.hpp"

#include <string>

#include "common/fortran_format.hpp"

namespace zavo_io_write_pdb {

namespace ff = vorn::ff;
using zavo_io_structure_info::pdb_data;

namespace {

// The first two characters of the species symbol, right-justified in two columns.
std::string element_field(const zavo_io_structure::structure_type& mol, int iat) {
  const std::string two = zavo_io_support::fixed(mol.species_symbol(mol.species_index(iat)), 2);
  return ff::A(zavo_io_support::trim_right(two), 2);
}

void atom_record(std::ostream& unit, const zavo_io_structure::structure_type& mol, int iat, int serial,
                 const pdb_data& rec, std::string_view charge) {
  std::string line;
  line.reserve(81);
  line += rec.hetero_atom ? "HETATM" : "ATOM  ";
  line += ff::I(serial, 5);
  line += ' ';
  line += zavo_io_support::fixed(rec.atom_name, 4);
  line += zavo_io_support::fixed(rec.alt_location, 1);
  line += zavo_io_support::fixed(rec.residue_name, 3);
  line += ' ';
  line += zavo_io_support::fixed(rec.chain_id, 1);
  line += ff::I(rec.residue_number, 4);
  line += zavo_io_support::fixed(rec.insertion_code, 1);
  line += "   ";
  for (int k = 1; k <= 3; ++k) line += ff::F(mol.xyz(k, iat) * zavo_io_support::autoaa, 8, 3);
  line += ff::F(1.0, 6, 2);
  line += ff::F(0.0, 6, 2);
  line += "      ";
  line += zavo_io_support::fixed(rec.segment_id, 4);
  line += element_field(mol, iat);
  line += charge;
  unit << line << '\n';
}

void ter_record(std::ostream& unit, int serial, const pdb_data& last, std::string_view chain) {
  unit << "TER   " << ff::I(serial, 5) << "      " << zavo_io_support::fixed(last.residue_name, 3) << ' '
       << zavo_io_support::fixed(chain, 1) << ff::I(last.residue_number, 4) << '\n';
}

}  // namespace

namespace {

// Where TER records go: before an atom whose record kind differs from the remembered one, or else
// whose chain differs from the remembered chain. A change of record kind leaves the remembered
// chain as it is, so the TER names that chain.
class ter_tracker {
 public:
  explicit ter_tracker(const pdb_data& first) : het_(first.hetero_atom), chain_(first.chain_id) {}
  // True when a TER record goes before `rec`; `chain` is then the chain it names.
  bool before(const pdb_data& rec, std::string& chain) {
    chain = chain_;
    if (rec.hetero_atom != het_) {
      het_ = rec.hetero_atom;
      return true;
    }
    if (rec.chain_id != chain_) {
      chain_ = rec.chain_id;
      return true;
    }
    return false;
  }

 private:
  bool het_;
  std::string chain_;
};

}  // namespace

int ter_count(const zavo_io_structure::structure_type& mol) {
  if (!mol.pdb_records.allocated() || mol.atom_count < 1) return 0;
  ter_tracker ter(mol.pdb_records(1));
  std::string chain;
  int t = 0;
  for (int iat = 1; iat <= mol.atom_count; ++iat) t += ter.before(mol.pdb_records(iat), chain) ? 1 : 0;
  return t;
}

void write_pdb(const zavo_io_structure::structure_type& mol, std::ostream& unit, std::optional<int> number) {
  if (number) unit << "MODEL " << "    " << ff::I(*number, 4) << '\n';
  if (!mol.pdb_records.allocated()) {
    for (int iat = 1; iat <= mol.atom_count; ++iat) {
      pdb_data rec;
      rec.hetero_atom = true;
      rec.atom_name = element_field(mol, iat) + "  ";
      rec.residue_name = "UNK";
      rec.chain_id = "A";
      rec.residue_number = 1;
      atom_record(unit, mol, iat, iat, rec, "  ");
    }
  } else if (mol.atom_count > 0) {
    ter_tracker ter(mol.pdb_records(1));
    std::string chain;
    int t = 0;
    for (int iat = 1; iat <= mol.atom_count; ++iat) {
      const auto& rec = mol.pdb_records(iat);
      if (ter.before(rec, chain)) {
        ter_record(unit, iat + t, mol.pdb_records(iat - 1), chain);
        ++t;
      }
      std::string charge = "  ";
      if (rec.charge < 0) charge = ff::I(-static_cast<long long>(rec.charge), 1) + "-";
      else if (rec.charge > 0) charge = ff::I(rec.charge, 1) + "+";
      atom_record(unit, mol, iat, iat + t, rec, charge);
    }
  }
  unit << (number ? "ENDMDL" : "END") << '\n';
}

}  // namespace zavo_io_write_pdb
