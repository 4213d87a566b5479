// Memory of the process: the address-space limit it runs under, the memory the system has
// available, the check that a calculation's arrays fit both before they are allocated, and the
// message of an allocation that fails.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

namespace vorn {

// The address-space limit that leaves the least room: the soft RLIMIT_AS (ulimit -v) against the
// address space the process maps, or the soft RLIMIT_DATA (ulimit -d) against its private writable
// mappings. Reads the limits and /proc/self/statm with plain system calls and allocates nothing, so
// it can run before the program's and the libraries' start-up code.
struct address_space_room {
  bool limited = false;     // a finite limit is set
  std::uint64_t limit = 0;  // the limit, bytes
  std::uint64_t room = 0;   // what it leaves beyond the present mappings, bytes
  const char* name = "";    // "the address-space limit (ulimit -v)" or "the data-size limit (ulimit -d)"
};
address_space_room room_under_limit();

// Memory the system can give the run without swapping, bytes: MemAvailable of /proc/meminfo, or
// what the process's control group leaves when its memory.max is lower; 0 when unknown.
std::uint64_t available_memory();

// A size for messages in whole mebibytes of 2^20 bytes, rounded up: the number, and the text ("132 MiB").
// What a run needs is rounded up, what a limit leaves or the system has available is rounded down
// (megabytes_below), so that a message never shows a need that seems to fit.
constexpr std::uint64_t whole_mebibytes(std::uint64_t bytes) {
  return (bytes >> 20) + ((bytes & ((std::uint64_t{1} << 20) - 1)) != 0 ? 1 : 0);
}
constexpr std::uint64_t whole_mebibytes_below(std::uint64_t bytes) { return bytes >> 20; }
std::string megabytes(std::uint64_t bytes);
std::string megabytes_below(std::uint64_t bytes);

// Stops the run (status 1) with "not enough memory for <what>: it needs <needed>; ..." giving the
// room the address-space limit leaves and the available memory, when needed exceeds either.
void check_memory(std::uint64_t needed, std::string_view what);

// An allocation of the program's arrays that the system refused, with its size.
class allocation_failure : public std::bad_alloc {
 public:
  explicit allocation_failure(std::uint64_t bytes) : bytes_(bytes) {}
  std::uint64_t bytes() const { return bytes_; }
  const char* what() const noexcept override { return "allocation of an array failed"; }

 private:
  std::uint64_t bytes_;
};

// What the run computes at present, named by the message of an allocation that fails; the main
// program sets it at each step of the calculation.
void set_memory_purpose(std::string_view what);

// "not enough memory <what>" with the size of the refused allocation when it is known; what
// defaults to "for" and the purpose set last.
std::string not_enough_memory_message(const std::bad_alloc& e, std::string_view what = {});

}  // namespace vorn
