// Number extraction from text lines.
#include "driver/readl.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vorn {

std::string fixed_text(std::string_view text, std::size_t len) {
  std::string s(text.substr(0, len));
  s.resize(len, ' ');
  return s;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a decimal mantissa (sign, digits, point) times 10 to the power `expo`, correctly
// rounded; beyond the range of a double it is an infinity (large) or zero (tiny).
double decimal_value(const std::string& mantissa, long expo) {
  const std::string text = mantissa + "e" + std::to_string(expo);
  double v = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = mantissa[0] == '-';
    const bool nonzero = mantissa.find_first_of("123456789") != std::string::npos;
    v = (nonzero && expo > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -v : v;
  }
  return v;
}

}  // namespace

bool spells_non_finite(std::string_view word) {
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
  std::string w(word);
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w == "inf" || w == "infinity" || w.starts_with("nan");
}

std::string non_finite_word(std::string_view line) {
  std::size_t start = 0;
  while ((start = line.find_first_not_of(" \t,", start)) != std::string_view::npos) {
    std::size_t end = line.find_first_of(" \t,", start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view item = line.substr(start, end - start);
    if (spells_non_finite(item)) return std::string(item);
    start = end;
  }
  return {};
}

double readaa(std::string_view line, int from, int& start, int& stop) {
  const int len = static_cast<int>(line.size());
  auto at = [&](int pos) { return line[static_cast<std::size_t>(pos - 1)]; };

  // A number starts at a digit or a point, or at a minus sign followed by either; a plus sign never
  // starts one, and the last position of the buffer is never a start.
  start = 0;
  stop = 0;
  int j = 0;
  for (int p = std::max(from, 1); p <= len - 1; ++p) {
    const char c = at(p);
    if (is_digit(c) || c == '.' || (c == '-' && (is_digit(at(p + 1)) || at(p + 1) == '.'))) {
      j = p;
      break;
    }
  }
  if (j == 0) return 0.0;
  start = j;

  // Mantissa: the sign, every digit before the point and every digit after it.
  std::string text;
  int i = j;
  if (at(i) == '-') text += at(i++);
  bool digits = false;
  for (; i <= len && is_digit(at(i)); ++i) text += at(i), digits = true;
  if (i <= len && at(i) == '.') {
    text += at(i++);
    for (; i <= len && is_digit(at(i)); ++i) text += at(i), digits = true;
  }

  // The next search starts at the first blank after the number's start; whatever stands between the
  // number and that blank is skipped, except an exponent introduced by D, E, d or e.
  long expo = 0;
  for (int k = start; k <= len; ++k) {
    const char c = at(k);
    if (c == ' ') {
      stop = k;
      break;
    }
    if (c == 'D' || c == 'E' || c == 'd' || c == 'e') {
      // Exponent digits are gathered up to the next blank, across any other characters.
      long expo_sign = 1;
      stop = len;
      for (int m = k + 1; m <= len; ++m) {
        const char e = at(m);
        if (e == ' ') {
          stop = m;
          break;
        }
        if (is_digit(e)) expo = std::min(10 * expo + (e - '0'), 1000000L);
        if (e == '-') expo_sign = -1;
      }
      expo *= expo_sign;
      break;
    }
  }
  if (stop == 0) stop = len;
  return digits ? decimal_value(text, expo) : 0.0;
}

void readl(std::string_view line, farray<double, 1>& numbers, int& count) {
  int p = 1;
  int k = 1;
  for (;;) {
    int start = 0, stop = 0;
    const double v = readaa(line, p, start, stop);
    ensure_slots(numbers, k);
    numbers(k) = v;
    if (start > 0 && stop > 0) {
      p = stop;
      ++k;
    } else {
      count = k - 1;
      return;
    }
  }
}

}  // namespace vorn
