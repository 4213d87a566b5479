// Fortran formatted output: edit descriptors and gfortran's list-directed lines.
//
// Digits come from std::to_chars, which gives the correctly rounded decimal form of the exact
// binary value (ties to even), the same digits gfortran prints. Each descriptor then lays the
// digits out as Fortran does: sign, optional leading zero, exponent field, asterisks on overflow.
#include "common/fortran_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace vorn {

std::ostream& out() { return std::cout; }

void put_line(std::string_view line) {
  std::ostream& o = out();
  o.write(line.data(), static_cast<std::streamsize>(line.size()));
  o.put('\n');
}

namespace ff {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Right-aligns `body` (with an optional '-' in front) in a field of width w; w = 0 means the
// minimal width.
std::string right(std::string_view body, int w) {
  if (w <= 0) return std::string(body);
  if (static_cast<int>(body.size()) > w) return stars(w);
  std::string s(static_cast<std::size_t>(w) - body.size(), ' ');
  s += body;
  return s;
}

// Scratch buffer for digit generation: on the stack for ordinary fields, on the heap for the
// rare huge precision.
class scratch {
 public:
  explicit scratch(std::size_t n) {
    if (n > stack_.size()) heap_.resize(n);
  }
  char* begin() { return heap_.empty() ? stack_.data() : heap_.data(); }
  char* end() { return heap_.empty() ? stack_.data() + stack_.size() : heap_.data() + heap_.size(); }

 private:
  std::array<char, 192> stack_;
  std::vector<char> heap_;
};

// Inf and NaN as gfortran writes them in a field of width w: "Inf" or "Infinity" (with '-' when
// negative) as room allows, "NaN"; asterisks when even the short form does not fit.
std::string infnan(double x, int w) {
  if (std::isnan(x)) {
    if (w == 0) return "NaN";
    return w < 3 ? stars(w) : right("NaN", w);
  }
  const bool neg = std::signbit(x);
  if (w == 0) return neg ? "-Inf" : "Inf";
  const int need = neg ? 4 : 3;
  if (w < need) return stars(w);
  if (w >= need + 5) return right(neg ? "-Infinity" : "Infinity", w);
  return right(neg ? "-Inf" : "Inf", w);
}

// Significant digits of a finite a >= 0 rounded to n digits: a ~ 0.d1 d2 ... dn * 10^exp.
// Zero gives n zeros and exp = 0.
struct digits {
  std::string_view d;
  int exp;
};

digits significant(double a, int n, scratch& buf) {
  char* b = buf.begin();
  if (a == 0.0) {
    for (int i = 0; i < n; ++i) b[i] = '0';
    return {std::string_view(b, static_cast<std::size_t>(n)), 0};
  }
  // "d.ddde+XX": the first digit, the point, n-1 digits, the exponent.
  auto r = std::to_chars(b, buf.end(), a, std::chars_format::scientific, n - 1);
  char* e = b;
  while (*e != 'e') ++e;
  int x = 0;
  std::from_chars(e + 1 + (e[1] == '+'), r.ptr, x);
  // Close the gap left by the point.
  if (n > 1) {
    for (char* p = b + 1; p + 1 < e; ++p) *p = p[1];
  }
  return {std::string_view(b, static_cast<std::size_t>(n)), x + 1};
}

// Fixed form with d decimals of a finite value, optional leading zero dropped if the field is
// too narrow. `trailing` blanks follow the number (G editing); the number itself is right-aligned
// in w - trailing columns.
std::string fixed(double x, int w, int d, int trailing = 0) {
  if (!std::isfinite(x)) return infnan(x, w);
  if (d < 0) d = 0;
  const bool neg = std::signbit(x);
  const double a = std::fabs(x);
  const int room = w > 0 ? w - trailing : 0;
  // Quick overflow test before generating digits: a >= 10^room can never fit.
  if (w > 0 && a >= 1.0 && std::log10(a) >= room + 1) return stars(w);
  scratch buf(static_cast<std::size_t>(d) + 320);
  char* b = buf.begin() + 1;  // room for the sign
  auto r = std::to_chars(b, buf.end(), a, std::chars_format::fixed, d);
  char* end = r.ptr;
  if (d == 0) *end++ = '.';
  char* start = b;
  // Leading zero before the point: dropped when the field has no room for it, and in the minimal
  // width of F0.d. A zero without decimals ("F2.0" of 0.3) keeps its "0.".
  const bool zero_int = b[0] == '0' && b[1] == '.';
  int len = static_cast<int>(end - start) + (neg ? 1 : 0);
  if (zero_int && d > 0 && (w <= 0 || len > room)) {
    ++start;
    --len;
  }
  if (neg) *--start = '-';
  std::string_view body(start, static_cast<std::size_t>(end - start));
  if (w <= 0) return std::string(body);
  if (len > room) return stars(w);
  std::string s(static_cast<std::size_t>(room - len), ' ');
  s += body;
  s.append(static_cast<std::size_t>(trailing), ' ');
  return s;
}

// Exponent field of a decimal exponent x: "E+dd" / "+ddd" (e = 0) or "E+" and e digits.
// Returns false when the exponent does not fit.
bool exponent_field(int x, int e, char letter, std::string& s) {
  const int ax = std::abs(x);
  char digits_buf[16];
  auto r = std::to_chars(digits_buf, digits_buf + sizeof digits_buf, ax);
  const int nd = static_cast<int>(r.ptr - digits_buf);
  int width;
  if (e > 0) {
    if (nd > e) return false;
    s += letter;
    width = e;
  } else if (ax <= 99) {
    s += letter;
    width = 2;
  } else if (ax <= 999) {
    width = 3;
  } else {
    return false;
  }
  s += x < 0 ? '-' : '+';
  s.append(static_cast<std::size_t>(width - nd), '0');
  s.append(digits_buf, r.ptr);
  return true;
}

// Exponent form with `lead` digits before the point and `after` digits after it (lead = 0: the
// 0.ddd mantissa with its optional leading zero). The exponent is that of the mantissa as laid out.
// `carried` asks for the mantissa 10...0 of a value that rounded up to the next power of ten
// 10^carried, laid out with `lead` digits before the point.
std::string exponential(double x, int w, int lead, int after, int e, char letter, const int* carried = nullptr) {
  if (!std::isfinite(x)) return infnan(x, w);
  const bool neg = std::signbit(x);
  const double a = std::fabs(x);
  const int nsig = (lead == 0 ? 0 : lead) + after;
  if (nsig <= 0) return stars(w);
  scratch buf(static_cast<std::size_t>(nsig) + 32);
  digits g;
  if (carried) {
    char* b = buf.begin();
    b[0] = '1';
    for (int i = 1; i < nsig; ++i) b[i] = '0';
    g = {std::string_view(b, static_cast<std::size_t>(nsig)), *carried + 1};
  } else {
    g = significant(a, nsig, buf);
  }
  const int xexp = a == 0.0 ? 0 : g.exp - lead;
  std::string s;
  s.reserve(static_cast<std::size_t>(nsig) + 8);
  if (neg) s += '-';
  const bool room_for_zero = lead == 0;
  if (lead == 0) s += '0';
  s.append(g.d.substr(0, static_cast<std::size_t>(lead)));
  s += '.';
  s.append(g.d.substr(static_cast<std::size_t>(lead)));
  if (!exponent_field(xexp, e, letter, s)) return stars(w);
  if (w <= 0) return s;
  if (static_cast<int>(s.size()) > w && room_for_zero) s.erase(neg ? 1 : 0, 1);
  return right(s, w);
}

// Engineering form: exponent a multiple of three, one to three digits before the point. The
// digits before the point follow from the exact value's decade; a rounding carry adds one
// (99.96 in EN9.1 is "100.0E+00"), or moves to the next multiple of three (999.96 is "1.0E+03").
std::string engineering(double x, int w, int d, int e) {
  if (!std::isfinite(x)) return infnan(x, w);
  const double a = std::fabs(x);
  if (a == 0.0) return exponential(x, w, 1, d, e, 'E');
  // 40 digits decide the decade of any double: none lies within 1e-40 of a power of ten
  // without being it.
  scratch buf(static_cast<std::size_t>(d) + 64);
  const int p = significant(a, 40, buf).exp - 1;  // 10^p <= a < 10^(p+1)
  const int lead = ((p % 3) + 3) % 3 + 1;
  const bool carry = significant(a, lead + d, buf).exp - 1 > p;
  if (carry && lead < 3) {
    const int power = p + 1;
    return exponential(x, w, lead + 1, d, e, 'E', &power);
  }
  // A carry from three digits moves to the next multiple of three: one digit before the point.
  return exponential(x, w, carry ? 1 : lead, d, e, 'E');
}

}  // namespace

std::string F(double x, int w, int d) { return fixed(x, w, d); }

std::string E(double x, int w, int d, int e) { return exponential(x, w, 0, d, e, 'E'); }

std::string D(double x, int w, int d) { return exponential(x, w, 0, d, 0, 'D'); }

std::string ES(double x, int w, int d, int e) { return exponential(x, w, 1, d, e, 'E'); }

std::string EN(double x, int w, int d, int e) { return engineering(x, w, d, e); }

// With the scale factor 1P, one digit stands before the point and d after it.
std::string P1E(double x, int w, int d, int e) { return exponential(x, w, 1, d, e, 'E'); }

// Gw.d: fixed form with d significant digits for 0.1 <= |x| < 10^d, exponent form otherwise. The
// decade is decided by comparing |x| with 10^s (1 - 0.5 10^-d) in double arithmetic, as the Fortran
// runtime does, so a value just below a rounding boundary may show one decimal fewer.
std::string G(double x, int w, int d, int e) {
  if (!std::isfinite(x)) return infnan(x, w);
  const int trailing = e > 0 ? e + 2 : 4;
  const double a = std::fabs(x);
  if (d <= 0) return exponential(x, w, 0, d, e, 'E');
  if (a == 0.0) return fixed(x, w, d - 1, trailing);
  const double r_sc = 1.0 - 0.5 / std::pow(10.0, d);
  if (a < 0.1 * r_sc) return exponential(x, w, 0, d, e, 'E');
  double decade = 1.0;
  for (int s = 0; s <= d; ++s) {
    if (a < decade * r_sc) return fixed(x, w, d - s, trailing);
    decade *= 10.0;
  }
  return exponential(x, w, 0, d, e, 'E');
}

std::string I(long long v, int w, int m) {
  char buf[24];
  const bool neg = v < 0;
  const unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  // Iw.0 of zero is all blanks.
  int nd = 0;
  if (!(mag == 0 && m == 0)) {
    auto r = std::to_chars(buf, buf + sizeof buf, mag);
    nd = static_cast<int>(r.ptr - buf);
  }
  const int digits_shown = std::max(nd, m);
  const int len = digits_shown + (neg ? 1 : 0);
  if (w <= 0) w = std::max(len, 1);  // I0.0 of zero is one blank
  if (len > w) return stars(w);
  std::string s(static_cast<std::size_t>(w - len), ' ');
  if (neg) s += '-';
  s.append(static_cast<std::size_t>(digits_shown - nd), '0');
  s.append(buf, static_cast<std::size_t>(nd));
  return s;
}

std::string A(std::string_view s, int w) {
  if (w < 0 || static_cast<std::size_t>(w) == s.size()) return std::string(s);
  if (static_cast<std::size_t>(w) < s.size()) return std::string(s.substr(0, static_cast<std::size_t>(w)));
  std::string r(static_cast<std::size_t>(w) - s.size(), ' ');
  r += s;
  return r;
}

std::string L(bool v, int w) {
  if (w < 1) w = 1;
  std::string s(static_cast<std::size_t>(w - 1), ' ');
  s += v ? 'T' : 'F';
  return s;
}

// ---- list-directed output ------------------------------------------------------------------

namespace {

// A real as gfortran's list-directed output writes it: nsig significant digits, fixed form for
// 0.1 <= |x| < 10^nsig (after rounding), in a field of fw columns followed by ed + 2 blanks,
// exponent form (one digit before the point, ed exponent digits) otherwise; the whole item
// occupies fw + ed + 2 columns.
void list_real(std::string& s, double x, int nsig, int fw, int ed) {
  const int w = fw + ed + 2;
  if (!std::isfinite(x)) {
    s += infnan(x, w);
    return;
  }
  const double a = std::fabs(x);
  if (a == 0.0) {
    s += fixed(x, w, nsig - 1, ed + 2);
    return;
  }
  scratch buf(static_cast<std::size_t>(nsig) + 32);
  const digits g = significant(a, nsig, buf);
  if (g.exp >= 0 && g.exp <= nsig) {
    s += fixed(x, w, nsig - g.exp, ed + 2);
  } else {
    s += exponential(x, w, 1, nsig - 1, ed, 'E');
  }
}

int integer_width(int kind_bytes) {
  switch (kind_bytes) {
    case 1: return 4;
    case 2: return 6;
    case 8: return 20;
    case 16: return 40;
    default: return 11;
  }
}

}  // namespace

list_line::list_line() { s_.reserve(80); }

list_line& list_line::operator<<(std::string_view text) {
  // Two text items in a row are written with no separator.
  if (last_ == item::none || last_ == item::number) s_ += ' ';
  s_ += text;
  last_ = item::text;
  return *this;
}

list_line& list_line::operator<<(char c) { return *this << std::string_view(&c, 1); }

list_line& list_line::operator<<(bool b) {
  s_ += ' ';
  s_ += b ? 'T' : 'F';
  last_ = item::number;
  return *this;
}

list_line& list_line::integer(long long v, int kind_bytes) {
  s_ += ' ';
  const int w = integer_width(kind_bytes);
  std::string f = I(v, w);
  if (f[0] == '*') f = I(v, 0);  // a value wider than its kind's field keeps all its digits
  s_ += f;
  last_ = item::number;
  return *this;
}

list_line& list_line::operator<<(double v) {
  s_ += ' ';
  list_real(s_, v, 17, 20, 3);
  last_ = item::number;
  return *this;
}

list_line& list_line::operator<<(single v) {
  s_ += ' ';
  list_real(s_, static_cast<double>(v.v), 9, 12, 2);
  last_ = item::number;
  return *this;
}

}  // namespace ff
}  // namespace vorn
