// Fixed-width printers for eigenvalue lists and matrices.
#include "driver/prmat.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "common/fortran_format.hpp"
#include "driver/packed.hpp"

namespace vorn {

namespace {

using ff::F;
using ff::I;
using ff::X;

// prefix, then for each entry k = k1..k2: lead blanks, field(k), trail blanks; the trailing blanks
// of the last entry are left off.
std::string entries(std::string_view prefix, int k1, int k2, int lead, int trail,
                    const std::function<std::string(int)>& field) {
  std::string s(prefix);
  for (int k = k1; k <= k2; ++k) {
    if (k > k1) s += X(trail);
    s += X(lead) + field(k);
  }
  return s;
}

template <class T>
T element(std::span<const T> a, std::int64_t k) {
  if (k < 1 || k > static_cast<std::int64_t>(a.size()))
    throw std::out_of_range("matrix printer: element " + std::to_string(k) + " beyond the " +
                            std::to_string(a.size()) + " values given");
  return a[static_cast<std::size_t>(k - 1)];
}

// Entries 1..n in blocks of `width`, each block one line per row layout.
void list_blocks(int first, int last, int width, const std::function<void(int, int)>& block) {
  for (int k1 = first; k1 <= last; k1 += width) block(k1, std::min(k1 + width - 1, last));
}

void value_rows(std::ostream& os, std::span<const double> values, int n, std::string_view label) {
  list_blocks(1, n, 6, [&](int k1, int k2) {
    os << entries(std::string(label) + X(2), k1, k2, 0, 0, [&](int k) { return F(element(values, k), 9, 2); })
       << '\n';
  });
}

// The column layout of one matrix printer.
struct matrix_layout {
  int width;        // columns per block
  int head_indent;  // blanks after the leading blank of the column-numbers line
  int lead, digits, trail;  // per column number: blanks, I(digits), blanks
  std::function<std::string(std::int64_t)> field;  // element k (1-based) as its fixed-width field
};

void print_matrix(std::ostream& os, int n, int m, std::string_view title, const matrix_layout& lay) {
  os << '\n' << " MATRIX PRINTED:" << X(2) << title << '\n';
  const int ncol = m >= 1 ? m : n;
  for (int j1 = 1; j1 <= ncol; j1 += lay.width) {
    const int j2 = std::min(j1 + lay.width - 1, ncol);
    os << '\n'
       << entries(" " + X(lay.head_indent), j1, j2, lay.lead, lay.trail, [&](int j) { return I(j, lay.digits); })
       << '\n';
    // A full block is followed by an empty line, the shorter last one by a blank line.
    os << (j2 - j1 + 1 == lay.width ? "" : " ") << '\n';
    if (m >= 1) {
      for (int i = 1; i <= n; ++i)
        os << entries(" " + I(i, 4), j1, j2, 0, 0,
                      [&](int j) { return lay.field(std::int64_t{j - 1} * n + i); })
           << '\n';
    } else {
      // Rows inside the block show the triangle; the rows below it all columns of the block.
      for (int i = j1; i <= n; ++i)
        os << entries(" " + I(i, 4), j1, std::min(i, j2), 0, 0,
                      [&](int j) { return lay.field(packed_size(i - 1) + j); })
           << '\n';
    }
  }
  if (m >= 1) os << " \n";
}

matrix_layout six_columns(std::function<std::string(std::int64_t)> field) {
  return {6, 4, 3, 4, 3, std::move(field)};
}

}  // namespace

void preig(std::ostream& os, std::span<const double> occ, double scale, std::span<const double> eps, int first,
           int last, std::string_view title) {
  os << '\n' << X(10) << title << '\n';
  list_blocks(first, last, 8, [&](int k1, int k2) {
    os << entries(" #    : " + X(2), k1, k2, 3, 2, [](int k) { return I(k, 6); }) << '\n';
    os << entries(" occ. : " + X(2), k1, k2, 4, 1, [&](int k) { return F(element(occ, k), 6, 3); }) << '\n';
    os << entries(" eps  : " + X(2), k1, k2, 0, 0, [&](int k) { return F(element(eps, k) * scale, 11, 4); })
       << '\n';
  });
}

void preig2(std::ostream& os, std::span<const double> a, std::span<const double> b, int n) {
  list_blocks(1, n, 6, [&](int k1, int k2) {
    os << entries("#       :" + X(2), k1, k2, 4, 2, [](int k) { return I(k, 4); }) << '\n';
    os << entries("# atoms :" + X(2), k1, k2, 4, 1, [&](int k) { return F(element(a, k), 5, 3); }) << '\n';
    os << entries("shift ev:" + X(2), k1, k2, 0, 0, [&](int k) { return F(element(b, k), 10, 5); }) << '\n';
  });
}

void preig3(std::ostream& os, std::span<const double> values, int n) {
  list_blocks(1, n, 10, [&](int k1, int k2) {
    os << entries(" value" + I(k1, 5) + "-" + I(k2, 5) + ":" + X(2), k1, k2, 0, 0,
                  [&](int k) { return F(element(values, k), 6, 2); })
       << '\n';
  });
}

void preigf(std::ostream& os, std::span<const double> values, int n) { value_rows(os, values, n, "eigval : "); }
void preigf0(std::ostream& os, std::span<const double> values, int n) { value_rows(os, values, n, "eig.   : "); }

void prmat(std::ostream& os, std::span<const double> a, int n, int m, std::string_view title) {
  // A value of 100 or more fills its F10.6 field (or overflows it): it loses decimals until a blank
  // separates it from the row number or the value before it, as long as one decimal is left.
  print_matrix(os, n, m, title, six_columns([&](std::int64_t k) {
                 const double v = element(a, k);
                 std::string f = F(v, 10, 6);
                 for (int d = 5; d >= 1 && f[0] != ' '; --d) f = F(v, 10, d);
                 return f;
               }));
}

void prmat4(std::ostream& os, std::span<const float> a, int n, int m, std::string_view title) {
  print_matrix(os, n, m, title, six_columns([&](std::int64_t k) { return F(element(a, k), 10, 5); }));
}

void prmati(std::ostream& os, std::span<const int> a, int n, int m, std::string_view title) {
  print_matrix(os, n, m, title,
               six_columns([&](std::int64_t k) { return F(static_cast<float>(element(a, k)), 10, 5); }));
}

void prmats(std::ostream& os, std::span<const double> a, int n, int m, std::string_view title) {
  print_matrix(os, n, m, title, {12, 2, 3, 3, 2, [&](std::int64_t k) { return F(element(a, k), 15, 12); }});
}

}  // namespace vorn
