// Test tool for the peer round trips: converts a structure file through the front ends, or dumps
// what the reader made of it as JSON (Bohr, full precision).
//   structure_convert IN OUT [IN_CODE [OUT_CODE]]
//   structure_convert IN --dump [IN_CODE]
// A failure prints the error message on standard error and exits 1.
#include <cstdio>
#include <iostream>
#include <string>

#include "structure_io/read.hpp"
#include "structure_io/write.hpp"

namespace {

// Puts a backslash before each quote or backslash and copies other characters unchanged, so a"b
// comes out as "a\"b".
std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// 17 significant digits let a reader recover the same double. The longest finite result, such as
// -1.2345678901234567e-308, has 24 characters and fits the buffer.
std::string num(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

void dump(const zavo_io_structure::structure_type& mol) {
  std::string s = "{\"symbols\": [";
  for (int i = 1; i <= mol.atom_count; ++i) {
    std::string sym = mol.species_symbol(mol.species_index(i));
    // Symbols are padded with blanks. For an all-blank symbol the search returns npos, npos + 1
    // wraps to 0, and the whole string is erased.
    sym.erase(sym.find_last_not_of(' ') + 1);
    s += (i > 1 ? ", " : "") + json_text(sym);
  }
  s += "], \"numbers\": [";
  for (int i = 1; i <= mol.atom_count; ++i) s += (i > 1 ? ", " : "") + std::to_string(mol.species_number(mol.species_index(i)));
  s += "], \"xyz\": [";
  // The explicit std::string is needed because two character literals cannot be joined with +.
  for (int i = 1; i <= mol.atom_count; ++i)
    s += std::string(i > 1 ? ", " : "") + "[" + num(mol.xyz(1, i)) + ", " + num(mol.xyz(2, i)) + ", " + num(mol.xyz(3, i)) + "]";
  s += "], \"lattice\": [";
  // Without a 3 by 3 lattice the JSON array stays empty. Column k of the array is lattice vector
  // k.
  if (mol.lattice.allocated() && mol.lattice.extent(1) == 3 && mol.lattice.extent(2) == 3) {
    for (int k = 1; k <= 3; ++k)
      s += std::string(k > 1 ? ", " : "") + "[" + num(mol.lattice(1, k)) + ", " + num(mol.lattice(2, k)) + ", " +
           num(mol.lattice(3, k)) + "]";
  }
  s += "], \"periodic\": [";
  for (int k = 1; k <= mol.periodic.size(); ++k) s += std::string(k > 1 ? ", " : "") + (mol.periodic(k) ? "true" : "false");
  s += "], \"charge\": " + num(mol.charge) + ", \"uhf\": " + std::to_string(mol.unpaired_electrons) + ", \"bonds\": [";
  for (int j = 1; j <= mol.bond_count; ++j) {
    // A bond array with only two rows holds no bond order; 1 is written in its place.
    s += std::string(j > 1 ? ", " : "") + "[" + std::to_string(mol.bonds(1, j)) + ", " + std::to_string(mol.bonds(2, j)) +
         ", " + std::to_string(mol.bonds.extent(1) >= 3 ? mol.bonds(3, j) : 1) + "]";
  }
  s += "], \"atom_charges\": [";
  for (int i = 1; i <= mol.atom_count; ++i) {
    // SDF records take precedence over PDB records; without either, each atom gets 0.
    const int q = mol.sdf_records.allocated() ? mol.sdf_records(i).charge
                  : mol.pdb_records.allocated() ? mol.pdb_records(i).charge
                                                : 0;
    s += (i > 1 ? ", " : "") + std::to_string(q);
  }
  // A structure without a comment gives null, which keeps it apart from an empty comment, "".
  s += "], \"comment\": " + (mol.comment ? json_text(*mol.comment) : std::string("null")) + "}";
  std::cout << s << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: structure_convert IN OUT [IN_CODE [OUT_CODE]] | IN --dump [IN_CODE]\n";
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  const bool to_dump = out == "--dump";
  // A code not given leaves its optional empty, and the front end then goes by the file name.
  std::optional<int> in_code, out_code;
  if (argc > 3) in_code = std::stoi(argv[3]);
  if (argc > 4) out_code = std::stoi(argv[4]);
  zavo_io_structure::structure_type mol;
  zavo_io_support::error_slot error;
  zavo_io_read::read_structure_from_file(mol, in, error, in_code);
  // Reading and writing share one error slot, so a failed read skips the write and the single
  // check below reports either failure.
  if (!error && !to_dump) zavo_io_write::write_structure_to_file(mol, out, error, out_code);
  if (error) {
    std::cerr << error->message << '\n';
    return 1;
  }
  if (to_dump) dump(mol);
  return 0;
}
