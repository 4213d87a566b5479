// The list of process-wide records and kept scanner states.
#include "common/kept_state.hpp"

#include <utility>

namespace vorn {

namespace {

// Built on first use, so that registrations from static initialisers of any translation unit find it.
std::vector<std::pair<std::string, kept_state_reset>>& registry() {
  static std::vector<std::pair<std::string, kept_state_reset>> list;
  return list;
}

}  // namespace

bool register_kept_state(const char* name, kept_state_reset reset) {
  auto& list = registry();
  for (const auto& entry : list)
    if (entry.first == name) return true;
  list.emplace_back(name, reset);
  return true;
}

void reset_kept_state() {
  for (const auto& entry : registry()) entry.second();
}

std::vector<std::string> kept_state_names() {
  std::vector<std::string> names;
  for (const auto& entry : registry()) names.push_back(entry.first);
  return names;
}

}  // namespace vorn
