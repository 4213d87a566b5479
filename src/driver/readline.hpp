// Token scanning of text lines: a line is split at blanks and tabs, and each token is sorted into a
// list of numbers or a list of words ("  0.0  1.5 -2.25  c" gives three numbers and the word c).
#pragma once

#include <string>
#include <string_view>

#include "common/farray.hpp"

namespace vorn {

// Longest token kept; further characters of the same token are dropped.
inline constexpr std::size_t token_length = 80;

// Word slots blanked by every scan (the lists grow beyond them when a line holds more).
inline constexpr int word_slots = 10;

// Splits `line` at blanks and tabs and classifies each token (checktype): numbers go to
// numbers(1..nnumbers), words to words(1..nwords), in the order met. The word slots are blanked
// (made empty) first; the number list is never cleared, so slots beyond nnumbers keep what earlier
// scans left there. Both lists grow when a line holds more tokens than they have slots.
void readline(std::string_view line, farray<double, 1>& numbers, farray<std::string, 1>& words, int& nwords,
              int& nnumbers);

// Classifies one token. kind 0: a number; `value` is set and `word` is empty. kind 1: a word;
// `word` holds the token and `value` is untouched. A token is a number when its first ten
// characters form a Fortran numeric field (optional sign, digits with at most one point, optional
// exponent E or D in either case with an optionally signed integer) and the whole token converts
// to a value (to full double precision; a value beyond the range of a double is an infinity).
void checktype(std::string_view token, double& value, std::string& word, int& kind);

// The same splitting and classification as readline on a 128-character line, without counts; only
// the first three word slots are blanked before they are filled.
void cutline(std::string_view line, farray<double, 1>& numbers, farray<std::string, 1>& words);

// Subtracts 32 from the code of every non-blank character of a 2- or 10-character text (lower-case
// letters become capitals; other characters change as well). The text is cut or padded to its length.
void upper(std::string& text);
void upper10(std::string& text);

}  // namespace vorn
