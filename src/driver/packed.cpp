// Packed symmetric matrices: packing and unpacking walk the columns of the full matrix, so every
// copy is a contiguous column piece.
#include "driver/packed.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

// A plain narrowing conversion, spelt out for values beyond the float range: those that do not
// round to the largest float become infinities.
float narrow(double v) {
  constexpr double overflow = 0x1.ffffffp127;  // largest float plus half its last unit
  constexpr float inf = std::numeric_limits<float>::infinity();
  if (std::fabs(v) >= overflow) return v > 0 ? inf : -inf;
  return static_cast<float>(v);
}

template <class To, class From>
To convert(From v) {
  if constexpr (std::is_same_v<To, float> && std::is_same_v<From, double>)
    return narrow(v);
  else
    return static_cast<To>(v);
}

// Column i (rows 1..i) of the full matrix is row i of the packed triangle.
template <class From, class To>
void pack(int n, const From* a, To* p) {
  if (n <= 0) return;
  const std::int64_t ld = n;
  std::int64_t k = 0;
  for (std::int64_t i = 0; i < ld; ++i) {
    const From* col = a + i * ld;
    std::transform(col, col + i + 1, p + k, convert<To, From>);
    k += i + 1;
  }
}

template <class From, class To>
void blow(int n, const From* p, To* a) {
  if (n <= 0) return;
  const std::int64_t ld = n;
  std::int64_t k = 0;
  for (std::int64_t i = 0; i < ld; ++i) {
    std::transform(p + k, p + k + i + 1, a + i * ld, convert<To, From>);
    k += i + 1;
  }
  // Mirror the upper triangle into the lower one, a(i, j) = a(j, i) for j < i, in square tiles, so
  // that the reads along rows of a tile stay in the cache instead of striding over the matrix.
  constexpr std::int64_t tile = 64;
  for (std::int64_t j0 = 0; j0 < ld; j0 += tile)
    for (std::int64_t i0 = j0; i0 < ld; i0 += tile) {
      const std::int64_t i1 = std::min(ld, i0 + tile), j1 = std::min(ld, j0 + tile);
      for (std::int64_t j = j0; j < j1; ++j)
        for (std::int64_t i = std::max(i0, j + 1); i < i1; ++i) a[j * ld + i] = a[i * ld + j];
    }
}

}  // namespace

void packsym(int n, const double* a, double* p) { pack(n, a, p); }
void blowsym(int n, const double* p, double* a) { blow(n, p, a); }
void packsym48(int n, const float* a4, double* p) { pack(n, a4, p); }
void blowsym84(int n, const double* p, float* a4) { blow(n, p, a4); }

}  // namespace vorn
