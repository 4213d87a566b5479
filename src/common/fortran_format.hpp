// Fortran formatted output: edit descriptors with Fortran semantics and gfortran's list-directed
// lines. Every line the program prints goes through these, never through a printf field width
// (printf widens a field where Fortran fills it with asterisks).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace vorn {

// The program's one report stream (standard output); every report line goes through it so that
// lines come out in order.
std::ostream& out();

namespace ff {

// Edit descriptors, laid out as the Fortran runtime does. Each returns exactly w characters (w = 0:
// the minimal width, as F0.d and I0; A with w < 0 returns the text as it is). A value that does not
// fit fills the field with '*'. Digits are the correctly rounded decimal form of the binary value
// (ties to even). "0." stands before the point only when there is room (F5.3 of 0.5 is "0.500",
// F4.3 is ".500", F0.3 is ".500"); a negative value that rounds to zero keeps its sign ("-0.00").
// The exponent field is "E+dd", or "+ddd" without the letter for a three-digit exponent; with an
// exponent width e it is "E+" and e digits. Infinities are "Inf"/"Infinity" (with '-' if negative)
// as the width allows, NaN is "NaN". Gw.d switches between F and E as the runtime does, comparing
// |x| with 10^s (1 - 0.5 10^-d) in double arithmetic. E, D and G with d = 0, which the runtime
// rejects, give asterisks.
std::string F(double x, int w, int d);                // Fw.d
std::string E(double x, int w, int d, int e = 0);     // Ew.d / Ew.dEe (0.ddd mantissa); e = 0: default
std::string D(double x, int w, int d);                // Dw.d
std::string ES(double x, int w, int d, int e = 0);    // ESw.d / ESw.dEe
std::string EN(double x, int w, int d, int e = 0);    // ENw.d (engineering)
std::string G(double x, int w, int d, int e = 0);     // Gw.d / Gw.dEe
std::string P1E(double x, int w, int d, int e = 0);   // 1PEw.d (one digit before the point)
std::string I(long long v, int w, int m = -1);        // Iw / Iw.m (m < 0: Iw; Iw.0 of zero is blank)
std::string A(std::string_view s, int w = -1);        // A / Aw (Aw: right-aligned if w > length, else first w)
std::string L(bool v, int w);                         // Lw
inline std::string X(int n) { return std::string(n > 0 ? n : 0, ' '); }  // nX

// gfortran list-directed output ("print *, ..."): one leading blank; then each item, preceded by
// one blank unless it is a text following a text: a text as it stands; a default integer
// right-aligned in 11 columns (integer(v, kind_bytes) for other kinds: 4, 6, 20 or 40 columns for
// kinds 1, 2, 8 and 16); a logical as T or F; a REAL(8) with 17 significant digits and a REAL(4)
// (`single`) with 9, in fixed form for 0.1 <= |x| < 10^17 (10^9) followed by five (four) blanks,
// else as d.dddE+ddd (d.dddE+dd), right-aligned in 25 (16) columns. Lines are never broken.
struct single {
  float v;
};

class list_line {
 public:
  list_line();
  list_line& operator<<(std::string_view s);
  list_line& operator<<(const char* s) { return *this << std::string_view(s); }
  list_line& operator<<(const std::string& s) { return *this << std::string_view(s); }
  list_line& operator<<(char c);
  list_line& operator<<(bool b);
  list_line& operator<<(int v) { return integer(v); }
  list_line& operator<<(long v) { return integer(v); }
  list_line& operator<<(long long v) { return integer(v); }
  list_line& operator<<(unsigned v) { return integer(static_cast<long long>(v)); }
  list_line& operator<<(unsigned long v) { return integer(static_cast<long long>(v)); }
  list_line& operator<<(unsigned long long v) { return integer(static_cast<long long>(v)); }
  list_line& operator<<(double v);
  list_line& operator<<(single v);
  // A value wider than its kind's field is written with all its digits.
  list_line& integer(long long v, int kind_bytes = 4);
  const std::string& str() const { return s_; }

 private:
  enum class item { none, text, number };
  std::string s_;
  item last_ = item::none;
};

template <class... Args>
std::string list(const Args&... args) {
  list_line l;
  ((l << args), ...);
  return l.str();
}

}  // namespace ff

// Writes one already formatted line (edit descriptors joined by the caller) to the report stream
// and flushes it, so that every line appears at once through a pipe or in a file. When the report
// stream has failed (this line or an earlier write: a full disk, a closed pipe, /dev/full) the run
// stops with status 1 and no message of its own: its end reports the failure (flush_report).
void put_line(std::string_view line);

// Flushes the report stream; false when a write to it has failed, now or before.
bool flush_report();

// The line for standard error of a run whose report could not be written, with the reason.
std::string report_error_line();

// Writes one list-directed line ("print *, a, b, ...") to the report stream.
template <class... Args>
void print(const Args&... args) {
  put_line(ff::list(args...));
}

}  // namespace vorn
