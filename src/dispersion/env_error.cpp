// Creation of the structure library's error record.
#include "dispersion/env_error.hpp"

namespace zavo_env_error {

void fatal_error(std::optional<error_type>& error, std::optional<std::string_view> message, std::optional<int> stat) {
  error.reset();
  error.emplace();
  error->status = stat.value_or(zavo_stat.fatal);
  error->message = message ? std::string(*message) : std::string("Fatal error");
}

}  // namespace zavo_env_error
