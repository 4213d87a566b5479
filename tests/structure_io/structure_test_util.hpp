// Test helpers: run a structure reader on a text, a writer into a text.
#pragma once

#include <sstream>
#include <string>

#include "structure_io/read.hpp"
#include "structure_io/write.hpp"

namespace structure_test {

// Reads `text` with the reader of `format`; returns the error message, empty on success.
inline std::string read_text(zavo_io_structure::structure_type& mol, const std::string& text, int format) {
  std::istringstream in(text);
  zavo_io_support::error_slot error;
  zavo_io_read::read_structure_from_unit(mol, in, format, error);
  if (error) {
    EXPECT_EQ(error->status, 1);
    return error->message;
  }
  return {};
}

// The text the writer of `format` makes of a structure (the front end's layout check included).
inline std::string write_text(const zavo_io_structure::structure_type& mol, int format) {
  std::ostringstream out;
  zavo_io_support::error_slot error;
  zavo_io_write::write_structure_to_unit(mol, out, format, error);
  EXPECT_FALSE(error) << error->message;
  return out.str();
}

// Each case's text, read in `format`, fails with the case's message; with `left_empty` the failed
// reader has also left the structure without atoms and comment.
template <class Case, std::size_t N>
void expect_refusals(const Case (&cases)[N], int format, bool left_empty = false) {
  for (const auto& c : cases) {
    zavo_io_structure::structure_type mol;
    EXPECT_EQ(read_text(mol, c.text, format), c.message) << c.text;
    if (left_empty) {
      EXPECT_EQ(mol.atom_count, 0) << c.text;
      EXPECT_FALSE(mol.comment) << c.text;
    }
  }
}

// Line k (1-based) of a text.
inline std::string line_of(const std::string& text, int k) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < k; ++i) std::getline(in, line);
  return line;
}

}  // namespace structure_test
