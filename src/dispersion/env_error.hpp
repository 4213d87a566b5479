// The error record of the structure library: a status code and a message. An operation that can
// fail takes an empty std::optional<error_type> as output; it stays empty on success, and a
// filled record means failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavo_env_error {

struct error_type {
  int status = 0;
  std::string message;
};

// Status codes of the structure library.
struct stat_codes {
  int success = 0;
  int fatal = 1;
};
inline constexpr stat_codes zavo_stat{};

// Replaces error by a new record: status stat (default 1), message as given, its full length with
// trailing blanks kept (default "Fatal error").
void fatal_error(std::optional<error_type>& error, std::optional<std::string_view> message = std::nullopt,
                 std::optional<int> stat = std::nullopt);

}  // namespace zavo_env_error
