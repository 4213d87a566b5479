// Growing the per-atom PDB record list.
#include "dispersion/structure_info.hpp"

#include <algorithm>

namespace zavo_io_structure_info {

void resize_pdb_data(vorn::farray<pdb_data, 1>& var, std::optional<int> n) {
  if (!var.allocated()) {
    // A negative n is treated as 0.
    var.allocate(std::max(0, n.value_or(64)));
    return;
  }
  const int s = static_cast<int>(var.extent(1));
  if (n && *n <= s) return;
  // The added 1 guarantees growth from small sizes: 0 becomes 1, 1 becomes 2, and 64 becomes 97.
  const int size = n ? *n : s + s / 2 + 1;
  vorn::farray<pdb_data, 1> grown(size);
  // Copied before var is replaced, which discards the old records.
  for (int i = 1; i <= s; ++i) grown(i) = var(i);
  var = std::move(grown);
}

}  // namespace zavo_io_structure_info
