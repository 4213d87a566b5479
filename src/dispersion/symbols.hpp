// Element symbols of the periodic table (1..118) and the conversions between symbols, atomic
// numbers and species (chemical identities) that the structure and dispersion libraries use.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/farray.hpp"

namespace zavo_io_symbols {

// A constant table of 118 two-character symbols, indexed by atomic number 1..118.
struct symbol_table {
  std::array<std::string_view, 118> s;
  std::string_view operator()(int z) const {
    if (z < 1 || z > 118) throw std::out_of_range("element symbol table index " + std::to_string(z));
    return s[static_cast<std::size_t>(z - 1)];
  }
};

// Symbols as printed: first letter upper case, second lower case, a one-letter symbol blank-padded
// (the program's one list, vorn::element_symbols of driver/elem.hpp).
extern const symbol_table pse;
// The same symbols in lower case ("h ", "he", ... "og").
extern const symbol_table lcpse;

// Atomic number of an element symbol, 0 when unknown. Case is ignored, leading non-letters and
// characters other than letters are skipped, at most two letters count (a third letter, or a
// blank or tab after the first letter, ends the reading); "d" and "t" give hydrogen.
void symbol_to_number(int& number, std::string_view symbol);
int to_number(std::string_view symbol);

// Two-character symbol of an atomic number, "--" outside 1..118.
void number_to_symbol(std::string& symbol, int number);
void number_to_lcsymbol(std::string& symbol, int number);
std::string to_symbol(int number);
std::string to_lcsymbol(int number);

// Species of a list of atoms, numbered in order of first appearance: nid is the species count,
// identity(i) the species of entry i. Species differ by atomic number, or by the symbol compared
// exactly over four characters (so "C" and "c" are two species).
void get_identity_number(int& nid, vorn::farray<int, 1>& identity, const vorn::farray<int, 1>& number);
void get_identity_symbol(int& nid, vorn::farray<int, 1>& identity, const vorn::farray<std::string, 1>& symbol);

// mapping(i) = first position j with identity(j) = i; entries with no such j keep their value.
void collect_identical(const vorn::farray<int, 1>& identity, vorn::farray<int, 1>& mapping);

// First position of a symbol (blank-padded comparison) or a number in a list, 0 when absent.
int find_symbol(const vorn::farray<std::string, 1>& list, std::string_view symbol);
int find_number(const vorn::farray<int, 1>& list, int number);

// Appends to a growable list holding nlist entries: when full, the list grows from s to
// s + s/2 + 1 entries (s = 64 for a list never allocated). Texts are blank-padded or cut to the
// list's element length `length`.
void append_symbol(vorn::farray<std::string, 1>& list, int& nlist, std::string_view symbol,
                   std::size_t length = 4);
void append_number(vorn::farray<int, 1>& list, int& nlist, int number);

}  // namespace zavo_io_symbols
