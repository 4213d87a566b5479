// Number extraction from text lines (readl; the token scanner readline is in readline.hpp): every
// number of a line, wherever it stands and whatever text surrounds it ("x 0.1 y 0.2 z 0.3 a.u."
// gives 0.1, 0.2, 0.3 and 0).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/farray.hpp"

namespace vorn {

// The text cut or blank-padded to `len` characters: the fixed-length line buffer of a reader.
// readl scans its whole buffer, trailing blanks included, so callers hand it a padded buffer.
std::string fixed_text(std::string_view text, std::size_t len);

// Makes sure the 1-based list holds at least `n` slots; slots already there keep their values,
// new slots are zero (or empty).
template <class T>
void ensure_slots(farray<T, 1>& list, index_t n) {
  if (list.allocated() && list.lbound(1) == 1 && list.extent(1) >= n) return;
  farray<T, 1> grown(std::max<index_t>(n, list.allocated() ? list.extent(1) : 0));
  if (list.allocated())
    for (index_t i = list.lbound(1); i <= list.ubound(1); ++i) grown(i - list.lbound(1) + 1) = std::move(list(i));
  list = std::move(grown);
}

// Every number of `line` (the whole buffer, positions 1..L), left to right, into numbers(1..count);
// numbers(count + 1) is set to 0. The list grows when the line holds more numbers than it has
// slots. Never fails: a line without numbers gives count 0.
void readl(std::string_view line, farray<double, 1>& numbers, int& count);

// Whether a word spells a value that is not finite ("nan", "-Inf", "infinity", "NaN(0x1)"): both
// scanners take such a word for text, so a value written that way would be skipped and the next
// number taken in its place.
bool spells_non_finite(std::string_view word);
// The first item of `line` (items separated by blanks, tabs or commas) that spells a value that is
// not finite, or empty when there is none.
std::string non_finite_word(std::string_view line);

// The next number of `line` at or after position `from` (1-based). Returns its value; `start` is
// the position where it begins and `stop` the position where the next search starts, both 0 when
// there is no further number.
double readaa(std::string_view line, int from, int& start, int& stop);

}  // namespace vorn
