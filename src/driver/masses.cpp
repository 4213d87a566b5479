// The atomic-mass table, from the built-in data.
#include "driver/masses.hpp"

#include "data/ams.hpp"

namespace vorn {

const farray<double, 1>& ams() {
  static const farray<double, 1> table = [] {
    farray<double, 1> a(static_cast<int>(data::ams_size));
    for (std::size_t z = 0; z < data::ams_size; ++z) a(static_cast<int>(z) + 1) = data::ams[z];
    return a;
  }();
  return table;
}

}  // namespace vorn
