// Process environment: command-line arguments, environment variables and the kind of system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavo_env_system {

// Argument idx of the process (0 is the command that started it); unset when there is no such
// argument, set and empty for an empty argument.
void get_argument(int idx, std::optional<std::string>& arg);
// Value of an environment variable (name without trailing blanks); unset when it is not defined.
void get_variable(std::string_view var, std::optional<std::string>& val);
// True when "OS" contains "Windows_NT", or else "OSTYPE" contains "win" or "msys".
bool is_windows();
bool is_unix();

}  // namespace zavo_env_system
