// Fortran-style input: list-directed records ("read(unit, *) a, b, c") and fixed-column Fw.d fields.
//
// List-directed records, as the Fortran runtime reads them:
// - Items are separated by blanks, tabs, a comma or a semicolon (with optional blanks around it);
//   the end of a line counts as a blank, so one record may span several lines when a line holds
//   too few values, and blank lines are skipped.
// - Each read starts on a new line: the rest of the last line read by the previous read is dropped.
//   A caller may take lines from the same stream between reads (a title line, say); line() counts
//   only the lines the reader itself took.
// - Reals: optional sign, digits with an optional point, an optional exponent written with E or D
//   (either case) or as a bare signed number ("1.5-3" is 1.5e-3); "NaN", "Inf" and "Infinity" (any
//   case, signed) are accepted. A value beyond the double range reads as an infinity, one below it
//   as zero, as the Fortran runtime does. Integers: optional sign and digits only ("3.0" and "1e2"
//   are bad items); a value outside the int range is a bad item. Texts (read_items into a
//   std::string): the item as it stands up to a separator, or a text in quotes ('...' or "...",
//   a doubled quote standing for one, continued on the next line if the line ends inside it).
// - Null values leave their target unchanged: an empty item between two commas, a comma at the
//   start of a record, and "r*" (r nulls). A comma at the end of a line is only a separator.
// - Repeat counts "r*v" stand for r copies of v (r a positive integer; "0*5" is a bad item; a
//   quoted text is not repeated). Copies beyond the end of the read are dropped with the rest of
//   the line.
// - A "/" ends the record: the targets not yet read keep their values, and the read succeeds.
// A read fails with end_of_file when the input ends before every target got an item (or a "/"),
// and with bad_item when an item is not a number of the target's type; line() and item() then
// name the line and the text so that callers can report them with the file name.
#pragma once

#include <istream>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace vorn::ff {

enum class read_status { ok, end_of_file, bad_item };

class list_reader {
 public:
  // Reads from a stream the caller keeps alive.
  explicit list_reader(std::istream& in);
  // Reads from a copy of the text (lines separated by '\n').
  explicit list_reader(std::string_view text);

  // One list-directed read into the targets; true on success (also when a "/" ended it early).
  // An empty span skips one line.
  bool read(std::span<double> v);
  bool read_ints(std::span<int> v);
  // One read into scalars (double, int, std::string), in order: read_items(sym, x, y, z) is
  // "read(u, *) sym, x, y, z".
  template <class... T>
  bool read_items(T&... targets);

  read_status status() const { return status_; }
  // Number (1-based) of the line holding the last item read, the bad item, or the last line
  // before the end of the input; 0 before anything was read.
  long line() const { return line_no_; }
  // The item that was not a number of its target's type (after bad_item).
  const std::string& item() const { return bad_; }

 private:
  enum class kind { real, integer, text };
  struct target {
    kind k;
    void* p;
  };
  // The targets of one read: a list of scalars, or one array of reals or integers.
  struct target_list {
    const target* list;
    void* array;
    kind array_kind;
    std::size_t n;
    target operator[](std::size_t k) const {
      if (list) return list[k];
      return {array_kind, array_kind == kind::integer ? static_cast<void*>(static_cast<int*>(array) + k)
                                                      : static_cast<void*>(static_cast<double*>(array) + k)};
    }
  };
  bool fill(const target_list& targets);
  template <class T>
  static target target_of(T& x);
  bool next_line();
  bool store(const target& t, std::string_view token, bool quoted);
  bool read_quoted(std::string& text);

  std::unique_ptr<std::istringstream> own_;
  std::istream* in_;
  std::string buf_;
  std::size_t pos_ = 0;
  long line_no_ = 0;
  read_status status_ = read_status::ok;
  std::string bad_;
  std::string quoted_;
};

template <class T>
list_reader::target list_reader::target_of(T& x) {
  static_assert(std::is_same_v<T, double> || std::is_same_v<T, int> || std::is_same_v<T, std::string>,
                "list_reader reads double, int and std::string items");
  if constexpr (std::is_same_v<T, double>) return {kind::real, &x};
  else if constexpr (std::is_same_v<T, int>) return {kind::integer, &x};
  else return {kind::text, &x};
}

template <class... T>
bool list_reader::read_items(T&... targets) {
  const target t[] = {target_of(targets)..., target{kind::real, nullptr}};
  return fill(target_list{t, nullptr, kind::real, sizeof...(T)});
}

// Thrown by read_fixed for a field that is not a number.
class read_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value of an Fw.d input field: blanks are ignored (an all-blank field, or a sign alone, is
// zero); without a decimal point the last d digits of the mantissa are decimals ("12345" with d = 2
// is 123.45, "12345E2" is 123.45e2); the exponent is written with E or D (either case) or as a bare
// signed number; "NaN" and "Inf"/"Infinity" are accepted. Throws read_error naming the field when
// it holds anything else.
double read_fixed(std::string_view field, int d);

// The value of an Iw input field: blanks are ignored and an all-blank field is zero; otherwise an
// optional sign and decimal digits. Throws read_error naming the field for anything else (a sign
// alone, a tab, a point) and for a value outside the int range, as the Fortran runtime refuses them.
int read_fixed_int(std::string_view field);

}  // namespace vorn::ff
