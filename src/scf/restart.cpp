// The restart file in gfortran's sequential unformatted layout.
#include "scf/restart.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "common/output_file.hpp"
#include "common/stop.hpp"
#include "driver/input_file.hpp"

namespace vorn {

static_assert(std::endian::native == std::endian::little, "the restart file is little-endian");

namespace {

bool put_marker(std::ostream& os, std::int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  return static_cast<bool>(os.write(b, 4));
}

bool get_marker(std::istream& is, std::int32_t& v) {
  char b[4];
  if (!is.read(b, 4)) return false;
  std::memcpy(&v, b, 4);
  return true;
}

}  // namespace

bool write_sequential_record(std::ostream& os, const void* data, std::int64_t bytes, std::int64_t limit) {
  const char* d = static_cast<const char*>(data);
  std::int64_t done = 0;
  bool first = true;
  do {
    const std::int64_t len = std::min(bytes - done, limit);
    const bool more = done + len < bytes;
    const auto l32 = static_cast<std::int32_t>(len);
    if (!put_marker(os, more ? -l32 : l32)) return false;
    if (len > 0 && !os.write(d + done, len)) return false;
    if (!put_marker(os, first ? l32 : -l32)) return false;
    done += len;
    first = false;
  } while (done < bytes);
  return static_cast<bool>(os);
}

record_status read_sequential_record(std::istream& is, void* data, std::int64_t bytes, std::int64_t* found,
                                     std::int64_t unit) {
  char* d = static_cast<char*>(data);
  std::int64_t done = 0;
  bool more = true, first = true, longer = false;
  while (more) {
    std::int32_t lead = 0, trail = 0;
    if (!get_marker(is, lead)) return record_status::incomplete;
    more = lead < 0;
    const std::int64_t len = lead < 0 ? -static_cast<std::int64_t>(lead) : lead;
    // A record in one piece holds whole values.
    if (first && !more && len % unit != 0) return record_status::broken;
    // A record longer than the array is followed to its end, so that a file cut short inside it
    // is told from a complete file of another size.
    longer = longer || done + len > bytes;
    if (longer) {
      if (!is.seekg(len, std::ios::cur) || is.peek() == std::char_traits<char>::eof()) return record_status::incomplete;
    } else if (len > 0 && !is.read(d + done, len)) {
      return record_status::incomplete;
    }
    if (!get_marker(is, trail)) return record_status::incomplete;
    if ((trail < 0 ? -static_cast<std::int64_t>(trail) : trail) != len || (trail < 0) == first)
      return record_status::broken;
    done += len;
    first = false;
  }
  if (found != nullptr) *found = done;
  return done == bytes ? record_status::ok : record_status::other_length;
}

void write_restart(const std::filesystem::path& path, const farray<double, 2>& p, const farray<double, 3>& c,
                   std::int64_t limit) {
  // A failed write shows in the stream, whose error the commit reports.
  output_file f(path);
  if (write_sequential_record(f.stream(), p.data(), static_cast<std::int64_t>(p.size()) * 8, limit))
    write_sequential_record(f.stream(), c.data(), static_cast<std::int64_t>(c.size()) * 8, limit);
  f.commit();
}

std::string read_restart(const std::filesystem::path& path, farray<double, 2>& p, farray<double, 3>& c) {
  // Only a regular file is read: a named pipe or a device of that name would block the run, or feed
  // it, for ever.
  if (std::string why = not_regular_file(path); !why.empty()) return why;
  std::ifstream is(path, std::ios::binary);
  if (!is) return "cannot be opened";
  // Each record must fill its array exactly and hold finite numbers only: a density of NaN or
  // infinity would run through the whole SCF and reach the printout.
  const auto record = [&](int k, double* data, std::int64_t size) -> std::string {
    const std::string which = "record " + std::to_string(k);
    std::int64_t found = 0;
    switch (read_sequential_record(is, data, size * 8, &found, 8)) {
      case record_status::ok:
        break;
      case record_status::incomplete:
        return "is incomplete (the file ends inside " + which + ")";
      case record_status::broken:
        return "is not a restart file (" + which + " is not framed by its length)";
      case record_status::other_length:
        return "was written for another basis size or spin state (" + which + " holds " +
               std::to_string(found / 8) + " numbers, this run needs " + std::to_string(size) + ")";
    }
    if (!std::all_of(data, data + size, [](double v) { return std::isfinite(v); }))
      return "holds a value that is not a finite number (" + which + ")";
    return {};
  };
  std::string why = record(1, p.data(), p.size());
  if (why.empty()) why = record(2, c.data(), c.size());
  return why;
}

}  // namespace vorn
