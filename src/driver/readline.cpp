// Token scanning of text lines.
#include "driver/readline.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "driver/readl.hpp"

namespace vorn {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a Fortran numeric input field of width field.size() with `implied` implied decimal places,
// blanks ignored: an optional sign, digits with at most one point (at least one digit), an optional
// exponent letter E, e, D or d followed by an optionally signed integer. Without a point the last
// `implied` digits of the mantissa are decimals. Nothing else converts.
std::optional<double> numeric_field(std::string_view field, int implied) {
  std::string s;
  for (char c : field)
    if (c != ' ') s += c;
  std::size_t i = 0;
  std::string mantissa;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) mantissa += s[i++];
  bool point = false;
  int digits = 0;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      ++digits;
      mantissa += s[i];
    } else if (s[i] == '.' && !point) {
      point = true;
      mantissa += '.';
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  long exponent = 0;
  if (i < s.size()) {
    if (s[i] != 'E' && s[i] != 'e' && s[i] != 'D' && s[i] != 'd') return std::nullopt;
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return std::nullopt;
      exponent = std::min(10 * exponent + (s[i] - '0'), 100000L);
    }
    if (negative) exponent = -exponent;
  }
  if (!point) exponent -= implied;
  const std::string text = mantissa + "e" + std::to_string(exponent);
  return std::strtod(text.c_str(), nullptr);
}

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// Splits `line` into tokens and sorts them; `blanked` word slots are emptied first.
void scan_tokens(std::string_view line, farray<double, 1>& numbers, farray<std::string, 1>& words, int blanked,
                 int& nwords, int& nnumbers) {
  ensure_slots(words, blanked);
  for (int k = 1; k <= blanked; ++k) words(k).clear();
  nwords = nnumbers = 0;

  std::size_t last = line.find_last_not_of(' ');
  if (last == std::string_view::npos) return;

  std::string token;
  auto classify = [&]() {
    double value = 0.0;
    std::string word;
    int kind = 1;
    checktype(token, value, word, kind);
    if (kind == 0) {
      ensure_slots(numbers, nnumbers + 1);
      numbers(++nnumbers) = value;
    } else {
      ensure_slots(words, nwords + 1);
      words(++nwords) = std::move(word);
    }
    token.clear();
  };
  for (std::size_t i = 0; i <= last; ++i) {
    const char c = line[i];
    if (!is_blank_or_tab(c)) {
      if (token.size() < token_length) token += c;
    } else if (!token.empty()) {
      classify();
    }
    if (i == last && !token.empty()) classify();
  }
}

}  // namespace

void checktype(std::string_view token, double& value, std::string& word, int& kind) {
  word.clear();
  token = token.substr(0, token_length);
  // The first ten characters decide whether the token is a number at all.
  if (!numeric_field(token.substr(0, 10), 5)) {
    kind = 1;
    word = std::string(token.substr(0, token.find_last_not_of(' ') + 1));
    return;
  }
  // The value comes from the whole token, to full precision. A token without a point gets ".0" so that an
  // integer such as 5 is not read with implied decimals; an exponent without a point ("1E5") takes
  // the point before its letter instead.
  std::string text(token.substr(0, token.find_last_not_of(' ') + 1));
  std::optional<double> v;
  if (text.find('.') != std::string::npos) {
    v = numeric_field(text, 16);
  } else {
    v = numeric_field(text + ".0", 16);
    if (!v) {
      const std::size_t letter = text.find_first_of("EeDd");
      if (letter != std::string::npos) {
        std::string pointed = text;
        pointed.insert(letter, ".");
        v = numeric_field(pointed, 16);
      }
    }
  }
  if (!v) {
    // Numeric at its start but not as a whole ("1234567890abc"): a word.
    kind = 1;
    word = text;
    return;
  }
  kind = 0;
  value = *v;
}

void readline(std::string_view line, farray<double, 1>& numbers, farray<std::string, 1>& words, int& nwords,
              int& nnumbers) {
  scan_tokens(line, numbers, words, word_slots, nwords, nnumbers);
}

void cutline(std::string_view line, farray<double, 1>& numbers, farray<std::string, 1>& words) {
  int nwords = 0, nnumbers = 0;
  scan_tokens(fixed_text(line, 128), numbers, words, 3, nwords, nnumbers);
}

namespace {

void shift_to_capitals(std::string& text, std::size_t len) {
  text.resize(len, ' ');
  for (char& c : text)
    if (c != ' ') c = static_cast<char>(static_cast<unsigned char>(c) - 32);
}

}  // namespace

void upper(std::string& text) { shift_to_capitals(text, 2); }
void upper10(std::string& text) { shift_to_capitals(text, 10); }

}  // namespace vorn
