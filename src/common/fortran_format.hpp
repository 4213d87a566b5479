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

// Edit descriptors. Each returns exactly w characters (A with w < 0 returns the text as it is).
// A value that does not fit fills the field with '*'.
std::string F(double x, int w, int d);                // Fw.d
std::string E(double x, int w, int d, int e = 0);     // Ew.d / Ew.dEe (0.ddd mantissa); e = 0: default
std::string D(double x, int w, int d);                // Dw.d
std::string ES(double x, int w, int d, int e = 0);    // ESw.d / ESw.dEe
std::string EN(double x, int w, int d, int e = 0);    // ENw.d (engineering)
std::string G(double x, int w, int d, int e = 0);     // Gw.d / Gw.dEe
std::string P1E(double x, int w, int d, int e = 0);   // 1PEw.d (one digit before the point)
std::string I(long long v, int w, int m = -1);         // Iw / Iw.m  (m < 0: no minimum digit count)
std::string A(std::string_view s, int w = -1);        // A / Aw (Aw: right-aligned if w > length, else first w)
std::string L(bool v, int w);                         // Lw
inline std::string X(int n) { return std::string(n > 0 ? n : 0, ' '); }  // nX

// gfortran list-directed output ("print *, ..."): one leading blank, then each item in gfortran's
// form (text as it stands, integers in 12 columns, logicals as " T"/" F", double reals with 17
// significant digits, single reals with 9). `single` marks a REAL(4) value.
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
  list_line& operator<<(double v);
  list_line& operator<<(single v);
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

// Writes one already formatted line (edit descriptors joined by the caller) to the report stream.
void put_line(std::string_view line);

// Writes one list-directed line ("print *, a, b, ...") to the report stream.
template <class... Args>
void print(const Args&... args) {
  put_line(ff::list(args...));
}

}  // namespace vorn
