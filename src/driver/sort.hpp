// Quicksort of a section of a real array into ascending order, optionally carrying an index array
// along so that the caller learns the permutation (orbital energies with their orbital numbers).
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Sorts a(first..last) ascending (1-based, inclusive) and applies the same exchanges to
// ind(first..last); nothing outside the section is touched. Hoare partition around the middle
// element, so the sort is not stable: equal keys may leave their index entries in any order.
// A section of one element, or an empty one (first >= last), is left as it is.
void qsort(farray<double, 1>& a, int first, int last, farray<int, 1>& ind);
void qsort(farray_view<double, 1> a, int first, int last, farray_view<int, 1> ind);

// The same sort without the index array.
void qqsort(farray<double, 1>& a, int first, int last);
void qqsort(farray_view<double, 1> a, int first, int last);

}  // namespace vorn
