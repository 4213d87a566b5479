// Number extraction from text lines.
#include "driver/readl.hpp"

#include <cmath>

namespace vorn {

std::string fixed_text(std::string_view text, std::size_t len) {
  std::string s(text.substr(0, len));
  s.resize(len, ' ');
  return s;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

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

  // Mantissa: at most ten digits before and ten after the point; the first digit beyond that ends it.
  double sign = 1.0, whole = 0.0, frac = 0.0, scale = 1.0;
  int digits = 0;
  int i = j;
  bool point = false;
  for (; i <= len; ++i) {
    const char c = at(i);
    if (is_digit(c)) {
      if (++digits > 10) break;
      whole = 10.0 * whole + (c - '0');
    } else if (c == '-' && i == j) {
      sign = -1.0;
    } else {
      point = c == '.';
      break;
    }
  }
  if (point) {
    digits = 0;
    for (++i; i <= len; ++i) {
      const char c = at(i);
      if (!is_digit(c) || ++digits > 10) break;
      frac = 10.0 * frac + (c - '0');
      scale /= 10.0;
    }
  }
  double value = sign * (whole + frac * scale);

  // The next search starts at the first blank after the number's start; whatever stands between the
  // number and that blank is skipped, except an exponent introduced by a capital D or E.
  for (int k = start; k <= len; ++k) {
    const char c = at(k);
    if (c == ' ') {
      stop = k;
      return value;
    }
    if (c == 'D' || c == 'E') {
      // Exponent digits are gathered up to the next blank, across any other characters.
      double expo = 0.0, expo_sign = 1.0;
      stop = len;
      for (int m = k + 1; m <= len; ++m) {
        const char e = at(m);
        if (e == ' ') {
          stop = m;
          break;
        }
        if (is_digit(e)) expo = 10.0 * expo + (e - '0');
        if (e == '-') expo_sign = -1.0;
      }
      return value * std::pow(10.0, expo_sign * expo);
    }
  }
  stop = len;
  return value;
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
