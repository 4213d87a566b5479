// Version getters of the dispersion and structure libraries.
#include "dispersion/version.hpp"

namespace {

// Copies the three numbers of a compact version array into whichever outputs are non-null and
// joins them with dots for the text, so {3, 2, 0} gives "3.2.0"; both public getters only pass
// their own constant array here.
void get_version(const std::array<int, 3>& v, int* major, int* minor, int* patch, std::optional<std::string>* string) {
  if (major) *major = v[0];
  if (minor) *minor = v[1];
  if (patch) *patch = v[2];
  if (string) {
    string->reset();
    *string = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
  }
}

}  // namespace

namespace ondal_version {
void get_ondal_version(int* major, int* minor, int* patch, std::optional<std::string>* string) {
  get_version(ondal_version_compact, major, minor, patch, string);
}
}  // namespace ondal_version

namespace zavo_version {
void get_zavo_version(int* major, int* minor, int* patch, std::optional<std::string>* string) {
  get_version(zavo_version_compact, major, minor, patch, string);
}
}  // namespace zavo_version
