// Version of the charge-model library.
#include "charge_model/version.hpp"

namespace quorvane_version {

// Derives the numbers and the text from the same compact array, so a version change is made in one
// place and the outputs cannot disagree.
void get_quorvane_version(int* major, int* minor, int* patch, std::string* version) {
  if (major) *major = quorvane_version_compact[0];
  if (minor) *minor = quorvane_version_compact[1];
  if (patch) *patch = quorvane_version_compact[2];
  if (version)
    *version = std::to_string(quorvane_version_compact[0]) + "." + std::to_string(quorvane_version_compact[1]) +
               "." + std::to_string(quorvane_version_compact[2]);
}

}  // namespace quorvane_version
