// Process environment: the argument list as the kernel holds it (/proc/self/cmdline, NUL-separated)
// and the environment of the process.
#include "structure_io/system.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zavo_env_system {

void get_argument(int idx, std::optional<std::string>& arg) {
  arg.reset();
  if (idx < 0) return;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  if (!cmdline) return;
  const std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  // Every argument, the last one included, ends with a NUL.
  std::size_t start = 0;
  for (int k = 0; start < all.size(); ++k) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (k == idx) {
      arg = all.substr(start, end - start);
      return;
    }
    start = end + 1;
  }
}

void get_variable(std::string_view var, std::optional<std::string>& val) {
  val.reset();
  const auto last = var.find_last_not_of(' ');
  const std::string name(last == std::string_view::npos ? std::string_view{} : var.substr(0, last + 1));
  if (name.empty()) return;
  if (const char* value = std::getenv(name.c_str())) val = std::string(value);
}

bool is_windows() {
  std::optional<std::string> val;
  get_variable("OS", val);
  if (val && val->find("Windows_NT") != std::string::npos) return true;
  get_variable("OSTYPE", val);
  return val && (val->find("win") != std::string::npos || val->find("msys") != std::string::npos);
}

bool is_unix() { return !is_windows(); }

}  // namespace zavo_env_system
