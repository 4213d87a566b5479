// Memory of the process: address-space limits, available memory, the tally check and the message of
// a failed allocation.
#include "common/memory.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/stop.hpp"

namespace vorn {

namespace {

// The first count whole numbers of a /proc file, read with plain system calls (nothing allocated).
bool read_numbers(const char* path, std::uint64_t* v, int count) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[256];
  const ssize_t got = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (got <= 0) return false;
  int k = 0;
  for (ssize_t i = 0; i < got && k < count;) {
    if (buf[i] < '0' || buf[i] > '9') {
      ++i;
      continue;
    }
    std::uint64_t x = 0;
    for (; i < got && buf[i] >= '0' && buf[i] <= '9'; ++i) x = 10 * x + static_cast<std::uint64_t>(buf[i] - '0');
    v[k++] = x;
  }
  return k == count;
}

// The memory a control group and its ancestors leave (limit minus use, the least over the levels)
// under dir, with the limit and use files of the controller's version; false when none is set.
bool cgroup_room(std::string dir, const std::string& root, const char* limit_file, const char* use_file,
                 std::uint64_t& room) {
  bool found = false;
  for (;;) {
    std::ifstream lf(dir + "/" + limit_file), uf(dir + "/" + use_file);
    std::uint64_t limit = 0, use = 0;
    // "max" (version 2) and the huge page-rounded maximum (version 1) mean no limit.
    if ((lf >> limit) && (uf >> use) && limit < (std::uint64_t{1} << 60)) {
      room = found ? std::min(room, limit > use ? limit - use : 0) : (limit > use ? limit - use : 0);
      found = true;
    }
    if (dir.size() <= root.size()) return found;
    dir.erase(dir.find_last_of('/'));
  }
}

// The room the process's control group leaves (memory controller of version 2, else 1).
bool control_group_room(std::uint64_t& room) {
  std::ifstream f("/proc/self/cgroup");
  std::string line;
  while (std::getline(f, line)) {
    // "0::/path" (version 2) or "4:memory:/path" (version 1).
    const auto a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    const std::string base = path == "/" ? "" : path;
    if (controllers.empty() && cgroup_room("/sys/fs/cgroup" + base, "/sys/fs/cgroup", "memory.max",
                                           "memory.current", room))
      return true;
    std::istringstream list(controllers);
    for (std::string c; std::getline(list, c, ',');)
      if (c == "memory" && cgroup_room("/sys/fs/cgroup/memory" + base, "/sys/fs/cgroup/memory",
                                       "memory.limit_in_bytes", "memory.usage_in_bytes", room))
        return true;
  }
  return false;
}

std::string& purpose() {
  static std::string p = "the calculation";
  return p;
}

}  // namespace

address_space_room room_under_limit() {
  address_space_room r;
  std::uint64_t statm[6] = {};  // size resident shared text library data (pages)
  const bool mapped = read_numbers("/proc/self/statm", statm, 6);
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  struct limit_kind {
    int resource;
    std::uint64_t in_use;
    const char* name;
  };
  const limit_kind kinds[2] = {{RLIMIT_AS, statm[0] * page, "the address-space limit (ulimit -v)"},
                                {RLIMIT_DATA, statm[5] * page, "the data-size limit (ulimit -d)"}};
  for (const limit_kind& k : kinds) {
    struct rlimit l {};
    if (::getrlimit(k.resource, &l) != 0 || l.rlim_cur == RLIM_INFINITY) continue;
    const std::uint64_t limit = l.rlim_cur;
    const std::uint64_t room = !mapped ? limit : limit > k.in_use ? limit - k.in_use : 0;
    if (!r.limited || room < r.room) r.limited = true, r.limit = limit, r.room = room, r.name = k.name;
  }
  return r;
}

std::uint64_t available_memory() {
  std::uint64_t avail = 0;
  std::ifstream f("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  while (f >> key >> kb) {
    if (key == "MemAvailable:") avail = kb * 1024;
    f.ignore(256, '\n');
  }
  std::uint64_t group = 0;
  if (control_group_room(group) && (avail == 0 || group < avail)) avail = group;
  return avail;
}

std::string megabytes(std::uint64_t bytes) {
  return std::to_string(whole_mebibytes(bytes)) + " MiB";
}

std::string megabytes_below(std::uint64_t bytes) {
  return std::to_string(whole_mebibytes_below(bytes)) + " MiB";
}

void check_memory(std::uint64_t needed, std::string_view what) {
  const address_space_room r = room_under_limit();
  const std::uint64_t avail = available_memory();
  const bool over_limit = r.limited && needed > r.room;
  const bool over_avail = avail > 0 && needed > avail;
  if (!over_limit && !over_avail) return;
  std::string m = "not enough memory for " + std::string(what) + ": it needs " + megabytes(needed) + ";";
  if (r.limited)
    m += " " + std::string(r.name) + " of " + megabytes(r.limit) + " leaves " +
         megabytes_below(r.room) + " and";
  m += avail > 0 ? " " + megabytes_below(avail) + " of memory are available" : " the available memory is unknown";
  stop(m, 1);
}

void set_memory_purpose(std::string_view what) { purpose() = what; }

std::string not_enough_memory_message(const std::bad_alloc& e, std::string_view what) {
  std::string m = "not enough memory " + (what.empty() ? "for " + purpose() : std::string(what));
  if (const auto* f = dynamic_cast<const allocation_failure*>(&e))
    m += ": an array of " + megabytes(f->bytes()) + " could not be allocated";
  return m;
}

}  // namespace vorn
