// Runs one of the Fortran reference programs built beside the tests and returns the lines it
// writes on standard output.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::testing {

// Scratch directory of the reference runs: one of the test process's own under the system's
// temporary directory, removed when the process ends.
inline std::filesystem::path reference_dir() {
  struct scratch {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("vorn-fortran-reference-" + std::to_string(::getpid()));
    scratch() { std::filesystem::create_directories(dir); }
    ~scratch() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const scratch s;
  return s.dir;
}

inline void write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::ofstream f(file);
  for (const auto& l : lines) f << l << '\n';
}

// Runs `program args...` with standard input from `input` (none if empty) and standard output
// into `output`; returns the lines written.
inline std::vector<std::string> run_reference(const std::string& program, std::vector<std::string> args,
                                              const std::filesystem::path& input,
                                              const std::filesystem::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string in = input.string(), out = output.string();
  if (!in.empty()) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string prog = program;
  std::vector<char*> argv{prog.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "cannot start " << prog;
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << prog << " failed";
  std::vector<std::string> lines;
  std::ifstream f(output);
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

}  // namespace vorn::testing
