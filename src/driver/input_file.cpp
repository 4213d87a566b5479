// Text input files of the readers: lines, numbers and free-format records with file and line in
// every error.
#include "driver/input_file.hpp"

#include <string>

#include "common/fortran_input.hpp"
#include "common/stop.hpp"

namespace vorn {

input_file::input_file(std::string_view name, std::string_view what) : name_(name) {
  in_.open(name_);
  if (!in_) stop("cannot open " + std::string(what) + " " + name_);
}

bool input_file::getline(std::string& line) {
  if (!std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++line_;
  last_ = line;
  return true;
}

void input_file::fail(std::string_view message) const {
  stop(name_ + ", line " + std::to_string(line_) + ": " + std::string(message));
}

template <class F>
input_file::record_status input_file::scan_items(F&& read, bool leading_word, std::string* word) {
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
  // The record goes on over further lines until every value is read.
  for (;;) {
    ff::list_reader r(text);
    if (read(r)) return record_status::ok;
    if (r.status() == ff::read_status::bad_item) {
      bad_ = r.item();
      return record_status::bad_item;
    }
    if (!getline(line)) return record_status::ends_inside;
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
    case record_status::ends_inside:
      break;
  }
  fail("the file ends inside a record");
}

input_file::record_status input_file::try_read_record(std::span<double> values) {
  return scan_items([&](ff::list_reader& r) { return r.read(values); }, false, nullptr);
}

bool input_file::read_record(std::span<double> values) {
  return read_items([&](ff::list_reader& r) { return r.read(values); }, false, nullptr);
}

bool input_file::read_record(std::span<int> values) {
  return read_items([&](ff::list_reader& r) { return r.read_ints(values); }, false, nullptr);
}

bool input_file::read_record(std::string& word, std::span<double> values) {
  return read_items([&](ff::list_reader& r) { return r.read(values); }, true, &word);
}

bool read_fixed_field(std::string_view field, int d, double& value) {
  try {
    value = ff::read_fixed(field, d);
    return true;
  } catch (const ff::read_error&) {
    return false;
  }
}

}  // namespace vorn
