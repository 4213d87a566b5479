// Element symbols of the periodic table and the symbol, number and species conversions, built on
// the program's one list of element symbols.
#include "dispersion/symbols.hpp"

#include <algorithm>

#include "driver/elem.hpp"

namespace zavo_io_symbols {

namespace {

constexpr char lower_case(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The lower-case spelling of every symbol of the list, two characters each.
constexpr std::array<std::array<char, 2>, 118> lower_case_symbols = [] {
  std::array<std::array<char, 2>, 118> t{};
  for (std::size_t k = 0; k < t.size(); ++k)
    t[k] = {lower_case(vorn::element_symbols[k][0]), lower_case(vorn::element_symbols[k][1])};
  return t;
}();

constexpr symbol_table make_lcpse() {
  symbol_table t{};
  for (std::size_t k = 0; k < t.s.size(); ++k) t.s[k] = std::string_view(lower_case_symbols[k].data(), 2);
  return t;
}

}  // namespace

// Both tables are the program's one list of element symbols (driver/elem.hpp), as it stands and in
// lower case; filled at compile time, so no static initialiser can see them empty.
constinit const symbol_table pse{vorn::element_symbols};
constinit const symbol_table lcpse = make_lcpse();

namespace {

// The text blank-padded or cut to `len` characters (Fortran assignment to a fixed-length text).
std::string fixed_length(std::string_view s, std::size_t len) {
  std::string t(s.substr(0, std::min(s.size(), len)));
  t.resize(len, ' ');
  return t;
}

std::string_view without_trailing_blanks(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

}  // namespace

void symbol_to_number(int& number, std::string_view symbol) {
  // Normalise to at most two lower-case letters, blank-padded.
  char key[2] = {' ', ' '};
  int k = 0;
  for (const char ch : without_trailing_blanks(symbol)) {
    auto c = static_cast<unsigned char>(ch);
    if (k == 0 && c < 'A') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') {
      if (k == 2) break;
      key[k++] = static_cast<char>(c);
      continue;
    }
    if (k >= 1 && (c == ' ' || c == '\t')) break;
  }
  const std::string_view normalised(key, 2);
  number = 0;
  for (int z = 1; z <= 118; ++z) {
    if (lcpse(z) == normalised) {
      number = z;
      return;
    }
  }
  if (normalised == "d " || normalised == "t ") number = 1;  // deuterium and tritium
}

int to_number(std::string_view symbol) {
  int number = 0;
  symbol_to_number(number, symbol);
  return number;
}

void number_to_symbol(std::string& symbol, int number) { symbol = to_symbol(number); }
void number_to_lcsymbol(std::string& symbol, int number) { symbol = to_lcsymbol(number); }

std::string to_symbol(int number) {
  return number >= 1 && number <= 118 ? std::string(pse(number)) : std::string("--");
}

std::string to_lcsymbol(int number) {
  return number >= 1 && number <= 118 ? std::string(lcpse(number)) : std::string("--");
}

namespace {

// Species numbering in order of first appearance over any comparable values.
template <class Value, class Key>
void number_identities(int& nid, vorn::farray<int, 1>& identity, Key key) {
  const auto n = identity.size();
  std::vector<Value> seen;
  seen.reserve(static_cast<std::size_t>(n));
  nid = 0;
  for (vorn::index_t i = 1; i <= n; ++i) {
    const Value v = key(i);
    const auto it = std::find(seen.begin(), seen.end(), v);
    if (it != seen.end()) {
      identity(i) = static_cast<int>(it - seen.begin()) + 1;
    } else {
      seen.push_back(v);
      identity(i) = ++nid;
    }
  }
}

}  // namespace

void get_identity_number(int& nid, vorn::farray<int, 1>& identity, const vorn::farray<int, 1>& number) {
  number_identities<int>(nid, identity, [&](vorn::index_t i) { return number(i); });
}

void get_identity_symbol(int& nid, vorn::farray<int, 1>& identity, const vorn::farray<std::string, 1>& symbol) {
  number_identities<std::string>(nid, identity, [&](vorn::index_t i) { return fixed_length(symbol(i), 4); });
}

void collect_identical(const vorn::farray<int, 1>& identity, vorn::farray<int, 1>& mapping) {
  for (vorn::index_t i = 1; i <= mapping.size(); ++i) {
    for (vorn::index_t j = 1; j <= identity.size(); ++j) {
      if (identity(j) == i) {
        mapping(i) = static_cast<int>(j);
        break;
      }
    }
  }
}

int find_symbol(const vorn::farray<std::string, 1>& list, std::string_view symbol) {
  const auto key = without_trailing_blanks(symbol);
  for (vorn::index_t i = 1; i <= list.size(); ++i) {
    if (without_trailing_blanks(list(i)) == key) return static_cast<int>(i);
  }
  return 0;
}

int find_number(const vorn::farray<int, 1>& list, int number) {
  for (vorn::index_t i = 1; i <= list.size(); ++i) {
    if (list(i) == number) return static_cast<int>(i);
  }
  return 0;
}

namespace {

// Makes room for one more entry after nlist: s -> s + s/2 + 1, s = 64 for an unallocated list.
template <class T>
void grow_for_append(vorn::farray<T, 1>& list, int nlist, const T& fill) {
  if (list.allocated() && nlist < list.size()) return;
  const vorn::index_t old_size = list.allocated() ? list.size() : 0;
  const vorn::index_t s = list.allocated() ? list.size() : 64;
  const vorn::index_t new_size = s + s / 2 + 1;
  vorn::farray<T, 1> grown(new_size);
  grown.fill(fill);
  for (vorn::index_t i = 1; i <= std::min(old_size, new_size); ++i) grown(i) = list(i);
  list = std::move(grown);
}

}  // namespace

void append_symbol(vorn::farray<std::string, 1>& list, int& nlist, std::string_view symbol, std::size_t length) {
  grow_for_append(list, nlist, std::string(length, ' '));
  list(++nlist) = fixed_length(symbol, length);
}

void append_number(vorn::farray<int, 1>& list, int& nlist, int number) {
  grow_for_append(list, nlist, 0);
  list(++nlist) = number;
}

}  // namespace zavo_io_symbols
