// Shared pieces of the reader fuzz targets: every target runs in a scratch directory of its own
// (the readers take fixed file names from the working directory), with the program's printout
// sent to /dev/null, and takes a stop of the run (an input error) as a handled input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/kept_state.hpp"
#include "common/stop.hpp"

namespace vorn_fuzz {

// Moves into a fresh directory under the system's temporary directory and silences stdout.
inline void enter_scratch_dir() {
  std::string dir = (std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) std::abort();
  if (std::getenv("VORN_FUZZ_VERBOSE") == nullptr && std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline void write_file(const std::filesystem::path& name, std::string_view text) {
  if (name.has_parent_path()) std::filesystem::create_directories(name.parent_path());
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The input cut at every "\n@@\n": one input feeds several files of one reader.
inline std::vector<std::string_view> split_parts(std::string_view text, std::size_t max_parts) {
  std::vector<std::string_view> parts;
  constexpr std::string_view mark = "\n@@\n";
  while (parts.size() + 1 < max_parts) {
    const auto at = text.find(mark);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + mark.size());
  }
  parts.push_back(text);
  return parts;
}

// Runs one reader call from the process-start state; an input error ends it cleanly.
template <class F>
void run_reader(F&& f) {
  vorn::reset_kept_state();
  try {
    f();
  } catch (const vorn::run_stop&) {
  }
  std::fflush(stdout);
}

// The whole input as the one file `name`, read by reader(name) from the process-start state.
template <class F>
void read_as_file(const char* name, const std::uint8_t* data, std::size_t size, F&& reader) {
  write_file(name, as_text(data, size));
  run_reader([&] { reader(name); });
}

}  // namespace vorn_fuzz
