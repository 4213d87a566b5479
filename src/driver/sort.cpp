// Quicksort with Hoare partitioning around the middle element.
#include "driver/sort.hpp"

#include <utility>

namespace vorn {

namespace {

// Sorts the section and, when `ind` is given, permutes it alike: the lower part of each partition
// first (by recursion), then the upper part (in the loop). When the scans cross by two, both parts
// share one element equal to the pivot, so this order decides where tied index entries end up.
void hoare_sort(farray_view<double, 1> a, int first, int last, farray_view<int, 1>* ind) {
  while (first < last) {
    const double x = a((first + last) / 2);
    int i = first, j = last;
    for (;;) {
      while (a(i) < x) ++i;
      while (x < a(j)) --j;
      if (i >= j) break;
      std::swap(a(i), a(j));
      if (ind) std::swap((*ind)(i), (*ind)(j));
      ++i, --j;
    }
    if (first < i - 1) hoare_sort(a, first, i - 1, ind);
    first = j + 1;
  }
}

}  // namespace

void qsort(farray_view<double, 1> a, int first, int last, farray_view<int, 1> ind) {
  hoare_sort(a, first, last, &ind);
}
void qsort(farray<double, 1>& a, int first, int last, farray<int, 1>& ind) {
  qsort(a.view(), first, last, ind.view());
}
void qqsort(farray_view<double, 1> a, int first, int last) { hoare_sort(a, first, last, nullptr); }
void qqsort(farray<double, 1>& a, int first, int last) { qqsort(a.view(), first, last); }

}  // namespace vorn
