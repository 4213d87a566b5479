// A text input file of the readers: whole lines with their numbers, and free-format records of
// numbers, with errors that name the file and the line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

namespace vorn {

// What a reader opens: any file that can be read (the coordinate file may be a named pipe or
// standard input), or only a regular file. Control, reference, occupation and restart files are
// regular files only: opening a named pipe that no process writes blocks the run for ever, and a
// device such as /dev/zero feeds it without end.
enum class file_kind { any, regular };

// Why `path` is no regular file to read ("is a directory", "is not a regular file"; also for a
// path that does not exist), or empty when it is one. Looked up without opening it.
std::string not_regular_file(const std::filesystem::path& path);

// A file opened once and read by several passes (the coordinate file is counted, then read). The
// text a pass reads is kept, so every pass reads the same text from its start without opening the
// file again; a named pipe or standard input ("/dev/stdin"), which can be read only once, serves as
// well as a plain file. Only as much of the file is read as the passes ask for.
class input_text {
 public:
  // Opens `name`; stops the run as input_file does when it cannot be read.
  input_text(std::string_view name, std::string_view what);
  const std::string& name() const { return name_; }
  const std::string& what() const { return what_; }

  // A stream buffer over the text from its start (the file read further as the buffer is read).
  std::unique_ptr<std::streambuf> reader() const;

  struct source;  // the open file and what has been read of it

 private:
  std::string name_, what_;
  std::shared_ptr<source> source_;
};

class input_file {
 public:
  // Opens `name`; stops the run ("cannot open <what> <name>", "<what> <name> is a directory",
  // "<what> <name> is not a regular file" for a file_kind::regular) when it cannot be read.
  input_file(std::string_view name, std::string_view what, file_kind kind = file_kind::any);
  // Reads `text` from its start (another pass over a file already open).
  explicit input_file(const input_text& text);

  // The next line without its line end (a trailing carriage return is dropped, and a UTF-8
  // byte-order mark before the first line); false at the end.
  // A line longer than max_line_length stops the run: an endless line (a link to a device) is
  // never read into memory whole.
  bool getline(std::string& line);

  // One free-format record of values.size() numbers: blanks or commas separate them, E or D
  // exponents, the record continues over further lines until all are read and the rest of its last
  // line is dropped. False when the file ends before the first value; the run stops when it ends
  // inside the record, an item is not a number or a value is not finite.
  bool read_record(std::span<double> values);
  // The same for integers (an item with a point or an exponent is not an integer).
  bool read_record(std::span<int> values);

  // A record of one word (the first item, as it stands) followed by values.size() numbers.
  bool read_record(std::string& word, std::span<double> values);

  // The same record read without stopping, for a reader that words its own errors: ok, the end of
  // the file before the first value, the end inside the record, or an item that is not a number
  // (bad_item() then holds it, and line_number() is its line), or a value that is not finite.
  enum class record_status { ok, end_of_file, ends_inside, bad_item, not_finite };
  record_status try_read_record(std::span<double> values);
  // The same for a record that stands on one line (a file of one line per record): ends_inside
  // when the line holds fewer values, so that a short line is named rather than completed from
  // the next one.
  record_status try_read_line_record(std::span<double> values);
  const std::string& bad_item() const { return bad_; }

  // Stops the run with "<name>, line <n>: <message>" (the line last read).
  [[noreturn]] void fail(std::string_view message) const;

  // Stops the run naming the line when one of the values is infinite or not a number.
  void require_finite(std::span<const double> values) const;

  const std::string& name() const { return name_; }
  // The line last read, by getline or inside a record.
  const std::string& last_line() const { return last_; }
  int line_number() const { return line_; }

 private:
  // One record read by read(list_reader&), after an optional leading word; scan_items reports,
  // read_items stops the run on a broken record.
  template <class F>
  record_status scan_items(F&& read, bool leading_word, std::string* word, bool one_line = false);
  template <class F>
  bool read_items(F&& read, bool leading_word, std::string* word);
  record_status try_read(std::span<double> values, bool one_line);

  std::string name_;
  std::ifstream file_;                   // the file opened by name
  std::unique_ptr<std::streambuf> text_;  // or a pass over an input_text
  std::istream in_{nullptr};
  int line_ = 0;
  std::string last_;
  std::string bad_;
};

// The UTF-8 byte-order mark, which some editors write before the first line of a text file.
inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// Longest line a reader takes: far beyond any line of the formats, short enough to hold in memory.
inline constexpr std::size_t max_line_length = std::size_t(1) << 20;

// The next line of `in` without its line end, read up to `limit` characters; `too_long` is set
// (and reading stops) when the line goes on beyond that. False at the end of the stream.
bool read_bounded_line(std::istream& in, std::string& line, bool& too_long, std::size_t limit = max_line_length);

// Whether the file `name` exists; a name the system cannot look up (too long, a broken path)
// stops the run with "cannot open <what> <name>".
bool input_exists(std::string_view name, std::string_view what);

// Value of a fixed-column numeric field read as Fortran Fw.d input (d implied decimals, blanks
// ignored, an all-blank field is 0); false when the field is not a finite number.
bool read_fixed_field(std::string_view field, int d, double& value);

}  // namespace vorn
