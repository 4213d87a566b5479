// The program's start before the libraries' start-up code.
#include "common/start.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "common/memory.hpp"

namespace vorn {

start_line& start_line::operator<<(const char* s) {
  while (*s && n + 1 < sizeof text) text[n++] = *s++;
  return *this;
}

start_line& start_line::operator<<(std::uint64_t v) {
  char digits[24];
  int k = 0;
  do digits[k++] = static_cast<char>('0' + v % 10), v /= 10;
  while (v > 0);
  while (k > 0 && n + 1 < sizeof text) text[n++] = digits[--k];
  return *this;
}

const char* start_line::c_str() {
  text[n < sizeof text ? n : sizeof text - 1] = '\0';
  return text;
}

namespace {

// Whether entry ("NAME=value") assigns the variable whose name is the first len characters of name.
bool assigns(const char* entry, const char* name, std::size_t len) {
  return std::strncmp(entry, name, len) == 0 && entry[len] == '=';
}

std::size_t name_length(const char* assignment) {
  const char* eq = std::strchr(assignment, '=');
  return eq ? static_cast<std::size_t>(eq - assignment) : std::strlen(assignment);
}

// Whether the system gives transparent huge pages only to memory that asks for them.
bool huge_pages_on_request() {
  const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[128];
  const ssize_t got = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (got <= 0) return false;
  buf[got] = '\0';
  return std::strstr(buf, "[madvise]") != nullptr;
}

}  // namespace

const char* start_variable(char** envp, const char* name) {
  const std::size_t len = std::strlen(name);
  for (char** e = envp; e && *e; ++e)
    if (assigns(*e, name, len)) return *e + len + 1;
  return nullptr;
}

void execute_again_with(char** argv, char** envp, const char* assignment) {
  // The environment with the assignment, in memory mapped for it (nothing is allocated yet).
  const std::size_t len = name_length(assignment);
  std::size_t count = 0;
  while (envp && envp[count]) ++count;
  const std::size_t bytes = (count + 2) * sizeof(char*);
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return;
  char** env = static_cast<char**>(block);
  std::size_t k = 0;
  env[k++] = const_cast<char*>(assignment);
  for (std::size_t i = 0; i < count; ++i)
    if (!assigns(envp[i], assignment, len)) env[k++] = envp[i];
  env[k] = nullptr;
  ::execve("/proc/self/exe", argv, env);
  ::munmap(block, bytes);  // no new program: this one goes on as it is
}

void choose_heap_pages_before_start(int, char** argv, char** envp) {
  static constexpr char tunables[] = "GLIBC_TUNABLES", hugetlb[] = "glibc.malloc.hugetlb";
  if (room_under_limit().limited) return;
  // Under valgrind, /proc/self/exe is the tool itself, which cannot be started on its own; its
  // allocator is its own anyway.
  const char* preload = start_variable(envp, "LD_PRELOAD");
  if (preload && std::strstr(preload, "vgpreload")) return;
  const char* set = start_variable(envp, tunables);
  if (set && std::strstr(set, hugetlb)) return;  // the user's choice, or this program's second start
  if (!huge_pages_on_request()) return;
  static start_line assignment;
  assignment << tunables << "=";
  if (set && *set) assignment << set << ":";
  assignment << hugetlb << "=1";
  // A value cut short by the line's length would lose the user's tunables: then nothing changes.
  if (assignment.n + 1 >= sizeof assignment.text) return;
  execute_again_with(argv, envp, assignment.c_str());
}

}  // namespace vorn
