// Version of the charge-model library.
#pragma once

#include <array>
#include <string>

namespace quorvane_version {

// Major, minor and patch number.
inline constexpr std::array<int, 3> quorvane_version_compact = {0, 1, 0};

// Sets each argument that is given (not null): 0, 1, 0 and the text "0.1.0" (replacing whatever the
// text held). With no argument it does nothing.
void get_quorvane_version(int* major = nullptr, int* minor = nullptr, int* patch = nullptr,
                          std::string* version = nullptr);

}  // namespace quorvane_version
