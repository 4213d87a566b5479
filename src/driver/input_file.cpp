// Text input files of the readers: lines, numbers and free-format records with file and line in
// every error.
#include "driver/input_file.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <istream>
#include <string>
#include <system_error>

#include "common/fortran_input.hpp"
#include "common/stop.hpp"

namespace vorn {

bool read_bounded_line(std::istream& in, std::string& line, bool& too_long, std::size_t limit) {
  line.clear();
  too_long = false;
  std::streambuf* buf = in.rdbuf();
  if (!in.good() || buf == nullptr) return false;
  for (;;) {
    const auto c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      if (line.empty()) in.setstate(std::ios::failbit);
      return !line.empty();
    }
    if (c == '\n') return true;
    if (line.size() == limit) {
      too_long = true;
      return true;
    }
    line += static_cast<char>(c);
  }
}

bool input_exists(std::string_view name, std::string_view what) {
  std::error_code ec;
  const bool found = std::filesystem::exists(std::filesystem::path(name), ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    stop("cannot open " + std::string(what) + " " + std::string(name) + " (" + ec.message() + ")");
  return found;
}

std::string not_regular_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(st)) return "is a directory";
  if (!std::filesystem::is_regular_file(st)) return "is not a regular file";
  return {};
}

namespace {

// Opens `name` for reading; stops the run naming it when it cannot be read.
void open_input(std::ifstream& in, const std::string& name, std::string_view what, file_kind kind = file_kind::any) {
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::path(name), ec))
    stop(std::string(what) + " " + name + " is a directory");
  if (kind == file_kind::regular) {
    const std::string why = not_regular_file(name);
    if (!why.empty()) stop(std::string(what) + " " + name + " " + why);
  }
  in.open(name);
  if (!in) stop("cannot open " + std::string(what) + " " + name);
}

}  // namespace

// The file and the pieces of it read so far, in the order read. The pieces never move (a deque
// keeps its elements in place as it grows), so a pass's buffer can point into them.
struct input_text::source {
  std::ifstream in;
  std::deque<std::string> pieces;
  bool at_end = false;

  // Piece i, reading the file as far as needed; nullptr beyond its end. Each read takes what the
  // file has ready (one read of a pipe), so a pipe whose writer stays open is not waited on for
  // more than the passes ask for.
  const std::string* piece(std::size_t i) {
    while (pieces.size() <= i && !at_end) {
      std::streambuf* b = in.rdbuf();
      if (std::char_traits<char>::eq_int_type(b->sgetc(), std::char_traits<char>::eof())) {
        at_end = true;
        break;
      }
      std::string p(static_cast<std::size_t>(std::max<std::streamsize>(b->in_avail(), 1)), '\0');
      p.resize(static_cast<std::size_t>(b->sgetn(p.data(), static_cast<std::streamsize>(p.size()))));
      if (p.empty()) at_end = true;
      else pieces.push_back(std::move(p));
    }
    return i < pieces.size() ? &pieces[i] : nullptr;
  }
};

namespace {

// One pass over an input_text: its pieces one after another.
class text_pass : public std::streambuf {
 public:
  explicit text_pass(std::shared_ptr<input_text::source> s) : source_(std::move(s)) {}

 protected:
  int_type underflow() override {
    const std::string* p = source_->piece(next_);
    if (p == nullptr) return traits_type::eof();
    ++next_;
    char* b = const_cast<char*>(p->data());
    setg(b, b, b + p->size());
    return traits_type::to_int_type(*b);
  }

 private:
  std::shared_ptr<input_text::source> source_;
  std::size_t next_ = 0;
};

}  // namespace

input_text::input_text(std::string_view name, std::string_view what)
    : name_(name), what_(what), source_(std::make_shared<source>()) {
  open_input(source_->in, name_, what_);
}

std::unique_ptr<std::streambuf> input_text::reader() const { return std::make_unique<text_pass>(source_); }

input_file::input_file(std::string_view name, std::string_view what, file_kind kind) : name_(name) {
  open_input(file_, name_, what, kind);
  in_.rdbuf(file_.rdbuf());
}

input_file::input_file(const input_text& text) : name_(text.name()), text_(text.reader()) { in_.rdbuf(text_.get()); }

bool input_file::getline(std::string& line) {
  bool too_long = false;
  if (!read_bounded_line(in_, line, too_long)) return false;
  ++line_;
  if (too_long) {
    last_.clear();
    fail("line longer than " + std::to_string(max_line_length) + " characters");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A byte-order mark that an editor put before the first line belongs to no field of it: a
  // header such as "$coord angs" is read as it stands after the mark.
  if (line_ == 1 && line.starts_with(utf8_byte_order_mark)) line.erase(0, utf8_byte_order_mark.size());
  last_ = line;
  return true;
}

void input_file::require_finite(std::span<const double> values) const {
  for (const double v : values)
    if (!std::isfinite(v)) fail("a value that is not a finite number");
}

void input_file::fail(std::string_view message) const {
  stop(name_ + ", line " + std::to_string(line_) + ": " + std::string(message));
}

template <class F>
input_file::record_status input_file::scan_items(F&& read, bool leading_word, std::string* word, bool one_line) {
  // Blank lines before a record are skipped; the end of the file there is the clean end.
  std::string line;
  do {
    if (!getline(line)) return record_status::end_of_file;
  } while (line.find_first_not_of(" \t") == std::string::npos);

  std::string text = line;
  if (leading_word) {
    // The word is the first item as it stands, up to a blank or a comma.
    const auto b = text.find_first_not_of(" \t");
    auto e = text.find_first_of(" \t,", b);
    if (e == std::string::npos) e = text.size();
    *word = text.substr(b, e - b);
    if (e < text.size() && text[e] == ',') ++e;
    text.erase(0, e);
  }
  // The record goes on over further lines until every value is read, unless it is one line's.
  for (;;) {
    ff::list_reader r(text);
    if (read(r)) return record_status::ok;
    if (r.status() == ff::read_status::bad_item) {
      bad_ = r.item();
      return record_status::bad_item;
    }
    if (one_line || !getline(line)) return record_status::ends_inside;
    text += '\n';
    text += line;
  }
}

template <class F>
bool input_file::read_items(F&& read, bool leading_word, std::string* word) {
  switch (scan_items(read, leading_word, word)) {
    case record_status::ok:
      return true;
    case record_status::end_of_file:
      return false;
    case record_status::bad_item:
      fail("'" + bad_ + "' is not a number of the kind expected");
    case record_status::not_finite:
      fail("a value that is not a finite number");
    case record_status::ends_inside:
      break;
  }
  fail("the file ends inside a record");
}

namespace {

bool all_finite(std::span<const double> values) {
  for (const double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

input_file::record_status input_file::try_read(std::span<double> values, bool one_line) {
  const auto status = scan_items([&](ff::list_reader& r) { return r.read(values); }, false, nullptr, one_line);
  if (status == record_status::ok && !all_finite(values)) return record_status::not_finite;
  return status;
}

input_file::record_status input_file::try_read_record(std::span<double> values) { return try_read(values, false); }

input_file::record_status input_file::try_read_line_record(std::span<double> values) { return try_read(values, true); }

bool input_file::read_record(std::span<double> values) {
  if (!read_items([&](ff::list_reader& r) { return r.read(values); }, false, nullptr)) return false;
  require_finite(values);
  return true;
}

bool input_file::read_record(std::span<int> values) {
  return read_items([&](ff::list_reader& r) { return r.read_ints(values); }, false, nullptr);
}

bool input_file::read_record(std::string& word, std::span<double> values) {
  if (!read_items([&](ff::list_reader& r) { return r.read(values); }, true, &word)) return false;
  require_finite(values);
  return true;
}

bool read_fixed_field(std::string_view field, int d, double& value) {
  try {
    value = ff::read_fixed(field, d);
    return std::isfinite(value);
  } catch (const ff::read_error&) {
    return false;
  }
}

}  // namespace vorn
