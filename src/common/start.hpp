// The program's start before the start-up code of any library: text built without allocating, and
// the program executing itself once more with one variable of its environment changed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn {

// A line of text built without allocating (nothing may be allocated before the libraries start).
struct start_line {
  char text[512];
  std::size_t n = 0;
  start_line& operator<<(const char* s);
  start_line& operator<<(std::uint64_t v);
  // The text as a C string (the last character gives way to the terminator when it is full).
  const char* c_str();
};

// The value of the variable name in the environment block envp, or nullptr.
const char* start_variable(char** envp, const char* name);

// Executes this program again (/proc/self/exe) with the same words and the environment envp in
// which assignment ("NAME=value") replaces the variable of its name. Returns only when that fails;
// the program then goes on as it is.
void execute_again_with(char** argv, char** envp, const char* assignment);

// The heap of the C library in transparent huge pages: where the system gives huge pages only to
// memory that asks for them (transparent_hugepage/enabled "madvise"), the program executes itself
// again with the C library's allocator told to ask for them (GLIBC_TUNABLES glibc.malloc.hugetlb=1),
// unless GLIBC_TUNABLES already sets that tunable. The SCF's working arrays of a few hundred
// kilobytes to 2 MB live in that heap, and every 4 kB page of it costs a page fault on its first
// touch; in 2 MB pages a 200-atom single point takes a quarter of the faults. Not under an
// address-space limit, whose run chooses the library's threads instead (blas_threads.hpp), nor
// under valgrind.
void choose_heap_pages_before_start(int argc, char** argv, char** envp);

}  // namespace vorn
