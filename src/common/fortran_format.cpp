// Fortran formatted output: edit descriptors and gfortran's list-directed lines.
//
// Digits come from std::to_chars, which gives the correctly rounded decimal form of the exact
// binary value (ties to even), the same digits gfortran prints. Each descriptor then lays the
// digits out as Fortran does: sign, optional leading zero, exponent field, asterisks on overflow.
#include "common/fortran_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/stop.hpp"

namespace vorn {

std::ostream& out() { return std::cout; }

namespace {

int report_errno = 0;  // the reason of the first failed write, while the report stream is failed

// Notes the reason of a failed write: errno right after the flush that failed.
bool report_ok(int error) {
  if (out()) {
    report_errno = 0;
    return true;
  }
  if (report_errno == 0) report_errno = error != 0 ? error : EIO;
  return false;
}

}  // namespace

void put_line(std::string_view line) {
  std::ostream& o = out();
  errno = 0;
  o.write(line.data(), static_cast<std::streamsize>(line.size()));
  o.put('\n');
  // Each line leaves at once, also into a file or a pipe (where the stream is block-buffered), so
  // the iterations and stages of a long run can be followed while it runs.
  o.flush();
  // A report that cannot be written (a full disk, a reader that closed its pipe) ends the run: it
  // would otherwise go on, and end as a success, with its results lost.
  if (!report_ok(errno)) throw run_stop("", 1, stop_stream::err);
}

bool flush_report() {
  errno = 0;
  out().flush();
  return report_ok(errno);
}

std::string report_error_line() {
  return std::string("vorn: cannot write the standard output: ") + std::strerror(report_errno != 0 ? report_errno : EIO);
}

namespace ff {

namespace {

// Every field is built by appending to a string: the public descriptors append to an empty result
// (no allocation for fields of up to 15 characters), a list-directed line appends its items in
// place.

void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Appends `body` right-aligned in w - trailing columns, then `trailing` blanks; asterisks over the
// whole width when it does not fit; w = 0 means the minimal width.
void put_field(std::string& out, std::string_view body, int w, int trailing = 0) {
  if (w <= 0) {
    out += body;
    return;
  }
  const int room = w - trailing;
  if (static_cast<int>(body.size()) > room) {
    put_stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(room) - body.size(), ' ');
  out += body;
  out.append(static_cast<std::size_t>(trailing), ' ');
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
  std::array<char, 128> stack_;
  std::vector<char> heap_;
};

// Inf and NaN as gfortran writes them in a field of width w: "Inf" or "Infinity" (with '-' when
// negative) as room allows, "NaN"; asterisks when even the short form does not fit.
void put_infnan(std::string& out, double x, int w) {
  if (std::isnan(x)) {
    if (w > 0 && w < 3) return put_stars(out, w);
    return put_field(out, "NaN", w);
  }
  const bool neg = std::signbit(x);
  const int need = neg ? 4 : 3;
  if (w > 0 && w < need) return put_stars(out, w);
  if (w >= need + 5) return put_field(out, neg ? "-Infinity" : "Infinity", w);
  put_field(out, neg ? "-Inf" : "Inf", w);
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

// Fixed form with d decimals, right-aligned in w - trailing columns and followed by `trailing`
// blanks (G editing). The zero before the point is dropped when the field is too narrow for it,
// and in the minimal width of F0.d; a zero without decimals ("F2.0" of 0.3) keeps its "0.".
void put_fixed(std::string& out, double x, int w, int d, int trailing = 0) {
  if (!std::isfinite(x)) return put_infnan(out, x, w);
  if (d < 0) d = 0;
  const bool neg = std::signbit(x);
  const double a = std::fabs(x);
  const int room = w > 0 ? w - trailing : 0;
  // A value of 10^(room + 1) or more can never fit: no digits needed. Below that the digits
  // before the point number at most room + 1.
  if (w > 0 && a >= 1.0 && std::log10(a) >= room + 1) return put_stars(out, w);
  scratch buf(static_cast<std::size_t>(d) + static_cast<std::size_t>(w > 0 ? std::max(room, 0) + 8 : 320));
  char* b = buf.begin() + 1;  // room for the sign
  auto r = std::to_chars(b, buf.end(), a, std::chars_format::fixed, d);
  char* end = r.ptr;
  if (d == 0) *end++ = '.';
  char* start = b;
  const bool zero_int = b[0] == '0' && b[1] == '.';
  const int len = static_cast<int>(end - start) + (neg ? 1 : 0);
  if (zero_int && d > 0 && (w <= 0 || len > room)) ++start;
  if (neg) *--start = '-';
  put_field(out, std::string_view(start, static_cast<std::size_t>(end - start)), w, trailing);
}

// Appends the exponent field of a decimal exponent x: "E+dd" / "+ddd" (e = 0) or "E+" and e
// digits. Returns false when the exponent does not fit.
bool put_exponent(char*& p, int x, int e, char letter) {
  const int ax = std::abs(x);
  char digits_buf[16];
  auto r = std::to_chars(digits_buf, digits_buf + sizeof digits_buf, ax);
  const int nd = static_cast<int>(r.ptr - digits_buf);
  int width;
  if (e > 0) {
    if (nd > e) return false;
    *p++ = letter;
    width = e;
  } else if (ax <= 99) {
    *p++ = letter;
    width = 2;
  } else if (ax <= 999) {
    width = 3;
  } else {
    return false;
  }
  *p++ = x < 0 ? '-' : '+';
  for (int i = nd; i < width; ++i) *p++ = '0';
  for (const char* q = digits_buf; q < r.ptr; ++q) *p++ = *q;
  return true;
}

// Exponent form with `lead` digits before the point and `after` digits after it (lead = 0: the
// 0.ddd mantissa with its optional leading zero). The exponent is that of the mantissa as laid out.
// `carried` asks for the mantissa 10...0 of a value that rounded up to the next power of ten
// 10^carried, laid out with `lead` digits before the point.
void put_exponential(std::string& out, double x, int w, int lead, int after, int e, char letter,
                     const int* carried = nullptr) {
  if (!std::isfinite(x)) return put_infnan(out, x, w);
  const bool neg = std::signbit(x);
  const double a = std::fabs(x);
  const int nsig = lead + after;
  if (nsig <= 0) return put_stars(out, w);
  // Digits first, then the field laid out behind them in the same buffer.
  scratch buf(2 * static_cast<std::size_t>(nsig) + static_cast<std::size_t>(std::max(e, 0)) + 48);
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
  char* const start = buf.begin() + nsig + 24;
  char* p = start;
  if (neg) *p++ = '-';
  char* const zero = p;
  if (lead == 0) *p++ = '0';
  for (int i = 0; i < lead; ++i) *p++ = g.d[static_cast<std::size_t>(i)];
  *p++ = '.';
  for (int i = lead; i < nsig; ++i) *p++ = g.d[static_cast<std::size_t>(i)];
  if (!put_exponent(p, xexp, e, letter)) return put_stars(out, w);
  std::string_view body(start, static_cast<std::size_t>(p - start));
  if (lead == 0 && w > 0 && static_cast<int>(body.size()) > w) {
    // No room for the zero before the point: shift the sign over it.
    if (neg) zero[0] = '-';
    body.remove_prefix(1);
  }
  put_field(out, body, w);
}

// Engineering form: exponent a multiple of three, one to three digits before the point. The
// digits before the point follow from the exact value's decade; a rounding carry adds one
// (99.96 in EN9.1 is "100.0E+00"), or moves to the next multiple of three (999.96 is "1.0E+03").
void put_engineering(std::string& out, double x, int w, int d, int e) {
  if (!std::isfinite(x)) return put_infnan(out, x, w);
  const double a = std::fabs(x);
  if (a == 0.0) return put_exponential(out, x, w, 1, d, e, 'E');
  // 40 digits decide the decade of any double: none lies within 1e-40 of a power of ten
  // without being it.
  scratch buf(static_cast<std::size_t>(d) + 64);
  const int p = significant(a, 40, buf).exp - 1;  // 10^p <= a < 10^(p+1)
  const int lead = ((p % 3) + 3) % 3 + 1;
  const bool carry = significant(a, lead + d, buf).exp - 1 > p;
  if (carry && lead < 3) {
    const int power = p + 1;
    return put_exponential(out, x, w, lead + 1, d, e, 'E', &power);
  }
  // A carry from three digits moves to the next multiple of three: one digit before the point.
  put_exponential(out, x, w, carry ? 1 : lead, d, e, 'E');
}

// Gw.d: fixed form with d significant digits for 0.1 <= |x| < 10^d, exponent form otherwise. The
// decade is decided by comparing |x| with 10^s (1 - 0.5 10^-d) in double arithmetic, as the Fortran
// runtime does, so a value just below a rounding boundary may show one decimal fewer.
void put_general(std::string& out, double x, int w, int d, int e) {
  if (!std::isfinite(x)) return put_infnan(out, x, w);
  const int trailing = e > 0 ? e + 2 : 4;
  const double a = std::fabs(x);
  if (d <= 0) return put_stars(out, w);
  if (a == 0.0) return put_fixed(out, x, w, d - 1, trailing);
  const double r_sc = 1.0 - 0.5 / std::pow(10.0, d);
  if (a >= 0.1 * r_sc) {
    double decade = 1.0;
    for (int s = 0; s <= d; ++s) {
      if (a < decade * r_sc) return put_fixed(out, x, w, d - s, trailing);
      decade *= 10.0;
    }
  }
  put_exponential(out, x, w, 0, d, e, 'E');
}

template <class Put, class... Args>
std::string field(int w, Put put, Args... args) {
  std::string s;
  s.reserve(static_cast<std::size_t>(w > 0 ? w : 24));
  put(s, args...);
  return s;
}

}  // namespace

std::string F(double x, int w, int d) {
  return field(w, [](std::string& s, double v, int w_, int d_) { put_fixed(s, v, w_, d_); }, x, w, d);
}

std::string E(double x, int w, int d, int e) {
  return field(w, [](std::string& s, double v, int w_, int d_, int e_) { put_exponential(s, v, w_, 0, d_, e_, 'E'); }, x, w, d, e);
}

std::string D(double x, int w, int d) {
  return field(w, [](std::string& s, double v, int w_, int d_) { put_exponential(s, v, w_, 0, d_, 0, 'D'); }, x, w, d);
}

std::string ES(double x, int w, int d, int e) {
  return field(w, [](std::string& s, double v, int w_, int d_, int e_) { put_exponential(s, v, w_, 1, d_, e_, 'E'); }, x, w, d, e);
}

std::string EN(double x, int w, int d, int e) { return field(w, put_engineering, x, w, d, e); }

// With the scale factor 1P, one digit stands before the point and d after it.
std::string P1E(double x, int w, int d, int e) { return ES(x, w, d, e); }

std::string G(double x, int w, int d, int e) { return field(w, put_general, x, w, d, e); }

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
  if (len > w) return std::string(static_cast<std::size_t>(w), '*');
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
void put_list_real(std::string& s, double x, int nsig, int fw, int ed) {
  const int w = fw + ed + 2;
  if (!std::isfinite(x)) return put_infnan(s, x, w);
  const double a = std::fabs(x);
  scratch buf(2 * static_cast<std::size_t>(nsig) + 32);
  digits g = significant(a, nsig, buf);
  if (a == 0.0) g.exp = 1;  // zero is written as 0.000...
  if (g.exp < 0 || g.exp > nsig) return put_exponential(s, x, w, 1, nsig - 1, ed, 'E');
  // Fixed form straight from the significant digits: rounding to nsig digits is rounding to
  // nsig - exp decimals.
  char* const start = buf.begin() + nsig + 8;
  char* p = start;
  if (std::signbit(x)) *p++ = '-';
  if (g.exp == 0) *p++ = '0';
  const std::size_t point = static_cast<std::size_t>(g.exp);
  for (std::size_t i = 0; i < point; ++i) *p++ = g.d[i];
  *p++ = '.';
  for (std::size_t i = point; i < g.d.size(); ++i) *p++ = g.d[i];
  put_field(s, std::string_view(start, static_cast<std::size_t>(p - start)), w, ed + 2);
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
  put_list_real(s_, v, 17, 20, 3);
  last_ = item::number;
  return *this;
}

list_line& list_line::operator<<(single v) {
  s_ += ' ';
  put_list_real(s_, static_cast<double>(v.v), 9, 12, 2);
  last_ = item::number;
  return *this;
}

}  // namespace ff
}  // namespace vorn
