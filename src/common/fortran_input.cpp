// Fortran-style input: the list-directed record reader and the Fw.d field reader.
#include "common/fortran_input.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace vorn::ff {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Parses a Fortran real constant without blanks: [sign] mantissa [exponent], where the exponent is
// E or D (either case) with an optional sign, or a bare sign, followed by digits. Without a point
// the last `implied` digits of the mantissa are decimals (implied < 0: none). `empty_is_zero`
// accepts an empty text or a sign alone as zero (fixed fields). Returns false for anything else.
bool parse_real(std::string_view s, int implied, bool empty_is_zero, double& x) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  const std::string_view rest = s.substr(i);
  if (rest.empty()) {
    if (!empty_is_zero) return false;
    x = 0.0;
    return true;
  }
  if (equals_nocase(rest, "nan")) {
    x = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (equals_nocase(rest, "inf") || equals_nocase(rest, "infinity")) {
    x = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  // Mantissa: the digits without the point, and how many of them follow it.
  const std::size_t m0 = i;
  std::size_t ndigits = 0, nfrac = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      ++ndigits;
      if (point) ++nfrac;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (ndigits == 0) return false;
  const std::size_t m1 = i;
  long exp = 0;
  if (i < s.size()) {
    const char c = lower(s[i]);
    if (c == 'e' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return false;
      if (exp < 1000000) exp = exp * 10 + (s[i] - '0');
    }
    if (eneg) exp = -exp;
  }
  if (!point && implied > 0) exp -= implied;
  exp -= static_cast<long>(nfrac);
  // Digits and exponent as "ddddde-x" for the correctly rounded conversion.
  std::array<char, 96> stack;
  std::vector<char> heap;
  char* b = stack.data();
  if (ndigits + 16 > stack.size()) {
    heap.resize(ndigits + 16);
    b = heap.data();
  }
  char* p = b;
  std::size_t lead_zeros = 0;
  bool nonzero = false;
  for (std::size_t k = m0; k < m1; ++k) {
    if (s[k] == '.') continue;
    if (!nonzero && s[k] == '0') ++lead_zeros;
    if (s[k] != '0') nonzero = true;
    *p++ = s[k];
  }
  *p++ = 'e';
  p = std::to_chars(p, b + (heap.empty() ? stack.size() : heap.size()), exp).ptr;
  double v = 0.0;
  const auto r = std::from_chars(b, p, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the double range: an infinity when the value is large, zero when it is tiny.
    const long magnitude = exp + static_cast<long>(ndigits - lead_zeros);
    v = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc() || r.ptr != p) {
    return false;
  }
  x = neg ? -v : v;
  return true;
}

bool parse_int(std::string_view s, int& n) {
  std::size_t i = 0;
  if (!s.empty() && s[0] == '+') i = 1;
  if (i >= s.size() || (s[i] == '-' && i + 1 >= s.size())) return false;
  int v = 0;
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  n = v;
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool ends_item(char c) { return is_blank(c) || c == ',' || c == ';' || c == '/'; }

}  // namespace

list_reader::list_reader(std::istream& in) : in_(&in) {}

list_reader::list_reader(std::string_view text)
    : own_(std::make_unique<std::istringstream>(std::string(text))), in_(own_.get()) {}

bool list_reader::next_line() {
  if (!std::getline(*in_, buf_)) return false;
  if (!buf_.empty() && buf_.back() == '\r') buf_.pop_back();  // a line ended by CR LF
  ++line_no_;
  pos_ = 0;
  return true;
}

bool list_reader::store(const target& t, std::string_view token, bool quoted) {
  bool ok = true;
  switch (t.k) {
    case kind::text: static_cast<std::string*>(t.p)->assign(token); break;
    case kind::integer: ok = !quoted && parse_int(token, *static_cast<int*>(t.p)); break;
    case kind::real: ok = !quoted && parse_real(token, -1, false, *static_cast<double*>(t.p)); break;
  }
  if (!ok) {
    status_ = read_status::bad_item;
    bad_.assign(token);
  }
  return ok;
}

// A text in quotes starting at pos_: a doubled quote stands for one; a line that ends inside the
// text continues with the next line.
bool list_reader::read_quoted(std::string& text) {
  const char q = buf_[pos_++];
  text.clear();
  for (;;) {
    if (pos_ >= buf_.size()) {
      if (!next_line()) return false;
      continue;
    }
    const char c = buf_[pos_++];
    if (c != q) {
      text += c;
    } else if (pos_ < buf_.size() && buf_[pos_] == q) {
      text += q;
      ++pos_;
    } else {
      return true;
    }
  }
}

bool list_reader::fill(const target_list& targets) {
  status_ = read_status::ok;
  bad_.clear();
  // Each read starts on a new line.
  if (!next_line()) {
    status_ = read_status::end_of_file;
    return false;
  }
  bool after_value = false;  // a value was read and its separator not yet seen
  long repeat = 0;           // copies left of the last "r*v"
  bool repeat_null = false;
  std::string_view repeat_value;
  std::size_t k = 0;
  while (k < targets.n) {
    if (repeat > 0) {
      if (!repeat_null && !store(targets[k], repeat_value, false)) return false;
      --repeat;
      ++k;
      continue;
    }
    while (pos_ < buf_.size() && is_blank(buf_[pos_])) ++pos_;
    if (pos_ >= buf_.size()) {
      // The end of a line is a blank: the record goes on in the next one.
      if (!next_line()) {
        status_ = read_status::end_of_file;
        return false;
      }
      continue;
    }
    const char c = buf_[pos_];
    if (c == ',' || c == ';') {
      ++pos_;
      if (after_value) {
        after_value = false;
      } else {
        ++k;  // null value: the target keeps its value
      }
      continue;
    }
    if (c == '/') return true;
    after_value = true;
    if (c == '\'' || c == '"') {
      if (!read_quoted(quoted_)) {
        status_ = read_status::end_of_file;
        return false;
      }
      if (!store(targets[k], quoted_, true)) return false;
      ++k;
      continue;
    }
    const std::size_t start = pos_;
    while (pos_ < buf_.size() && !ends_item(buf_[pos_])) ++pos_;
    const std::string_view token(buf_.data() + start, pos_ - start);
    // A repeat count r*v or r* (r nulls) starts with digits and a star; any other item is a value.
    const std::size_t star = token.find('*');
    const std::string_view count = token.substr(0, star == std::string_view::npos ? 0 : star);
    bool counted = !count.empty();
    for (char ch : count) counted = counted && is_digit(ch);
    if (!counted) {
      if (!store(targets[k], token, false)) return false;
      ++k;
      continue;
    }
    long r = 0;
    for (char ch : count) {
      if (r < 1000000000L) r = r * 10 + (ch - '0');
    }
    repeat_value = token.substr(star + 1);
    repeat_null = repeat_value.empty();
    if (r == 0 || repeat_value.find('*') != std::string_view::npos) {
      status_ = read_status::bad_item;
      bad_.assign(token);
      return false;
    }
    repeat = r;
  }
  return true;
}

bool list_reader::read(std::span<double> v) { return fill(target_list{nullptr, v.data(), kind::real, v.size()}); }

bool list_reader::read_ints(std::span<int> v) {
  return fill(target_list{nullptr, v.data(), kind::integer, v.size()});
}

double read_fixed(std::string_view field, int d) {
  // Blanks are ignored: squeeze them out first.
  std::array<char, 64> stack;
  std::string heap;
  char* b = stack.data();
  if (field.size() > stack.size()) {
    heap.resize(field.size());
    b = heap.data();
  }
  std::size_t n = 0;
  for (char c : field) {
    if (c != ' ' && c != '\t') b[n++] = c;
  }
  double x = 0.0;
  if (!parse_real(std::string_view(b, n), d, true, x)) {
    throw read_error("bad number in field \"" + std::string(field) + "\"");
  }
  return x;
}

int read_fixed_int(std::string_view field) {
  bool neg = false, sign = false, digits = false;
  long long v = 0;
  for (const char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign && !digits) {
      sign = true;
      neg = c == '-';
    } else if (is_digit(c)) {
      digits = true;
      v = v * 10 + (c - '0');
      if (v > 2147483648LL) throw read_error("integer out of range in field \"" + std::string(field) + "\"");
    } else {
      throw read_error("bad integer in field \"" + std::string(field) + "\"");
    }
  }
  if (sign && !digits) throw read_error("sign without digits in field \"" + std::string(field) + "\"");
  if (neg) v = -v;
  if (v > 2147483647LL) throw read_error("integer out of range in field \"" + std::string(field) + "\"");
  return static_cast<int>(v);
}

}  // namespace vorn::ff
