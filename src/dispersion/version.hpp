// Version numbers of the dispersion library and of the structure library. Every argument is an
// optional output (nullptr: not wanted); the text form is "major.minor.patch".
#pragma once

#include <array>
#include <optional>
#include <string>

namespace ondal_version {
inline constexpr std::array<int, 3> ondal_version_compact{3, 2, 0};
void get_ondal_version(int* major = nullptr, int* minor = nullptr, int* patch = nullptr,
                       std::optional<std::string>* string = nullptr);
}  // namespace ondal_version

namespace zavo_version {
inline constexpr std::array<int, 3> zavo_version_compact{0, 2, 1};
void get_zavo_version(int* major = nullptr, int* minor = nullptr, int* patch = nullptr,
                      std::optional<std::string>* string = nullptr);
}  // namespace zavo_version
