// Symmetry operations from the point-group symbol: generators, group closure, atom images.
#include "derivatives/symtrans.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "derivatives/atom_grid.hpp"
#include "derivatives/report_line.hpp"
#include "common/stop.hpp"

namespace vorn {

namespace {

// Turns a four-character point-group symbol into its operation matrices and a table of the atom
// that each operation carries an atom to. The symbol is split into letter, order and class, which
// choose up to three generators, and the generators are multiplied out until no new product
// appears. The operations are then applied to the atoms, and each image is matched to the nearest
// atom of its element. If the matches are not one to one, only the largest subgroup that permutes
// the atoms is kept. Operation 1 is the identity throughout, and later loops rely on that.
constexpr double two_pi = 6.283185307179586;

// Frobenius distance of two 3 x 3 matrices stored column by column.
double frob(const double* a, const double* b) {
  // Between the identity and a rotation by angle a this gives 2 sqrt(2) sin(a/2): 2.449 for 120
  // degrees, 0.148 for 6 degrees. A tolerance above the smallest such distance in a group would
  // merge distinct operations.
  double s = 0.0;
  for (int k = 0; k < 9; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(s);
}

// c = a b for 3 x 3 matrices stored column by column.
void matmul(const double* a, const double* b, double* c) {
  // c is written while a and b are still being read, so it must not overlap either of them.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += a[i + 3 * k] * b[k + 3 * j];
      c[i + 3 * j] = s;
    }
}

// Element (i, j) of operation k, counted from 1, lies at offset (i - 1) + 3 (j - 1) from this
// pointer.
double* op(farray<double, 3>& t, int k) { return &t(1, 1, k); }
const double* op(const farray<double, 3>& t, int k) { return &t(1, 1, k); }

constexpr double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The closure; returns true when the group would exceed limit operations (with its message when
// report).
bool close_group(const farray<double, 3>& gen, int ngen, farray<double, 3>& trans, int& nt, int limit, double thr,
                 farray<int, 1>& invt, farray<int, 1>& mi, farray<int, 1>& mj, int& ierr, int iprint,
                 bool report = true) {
  ierr = 0;
  for (int k = 0; k < 9; ++k) op(trans, 1)[k] = identity[k];
  mi(1) = 0, mj(1) = 0;
  nt = 1;
  int cur = 1;
  // The test is strict, so a tolerance of 0 recognises nothing, not even an exact copy, and a
  // closure with any generator then grows until it hits the limit.
  auto known = [&](const double* m) {
    for (int l = 1; l <= cur; ++l)
      if (frob(m, op(trans, l)) < thr) return true;
    return false;
  };
  // Appends the coset p times each of the first h operations; false beyond the limit.
  auto add_coset = [&](const double* p, int h, int first_mi, int first_mj) {
    double prod[9];
    // p itself becomes operation head and carries the caller's record; the rest of the coset is
    // recorded as head times l.
    const int head = cur + 1;
    for (int l = 1; l <= h; ++l) {
      // Checked before writing, so the tables are not filled past limit. On this exit nt still
      // holds the order of the last finished subgroup, though further matrices already stand
      // behind it in trans.
      if (cur + 1 > limit) {
        if (report) emit(" size of group larger than parameter ndi14 =", ff::I(limit, 4));
        ierr = 1;
        return false;
      }
      matmul(p, op(trans, l), prod);
      ++cur;
      for (int k = 0; k < 9; ++k) op(trans, cur)[k] = prod[k];
      mi(cur) = l == 1 ? first_mi : head;
      mj(cur) = l == 1 ? first_mj : l;
    }
    return true;
  };
  for (int g = 1; g <= ngen; ++g) {
    const double* gk = op(gen, g);
    // A generator already in the group adds nothing. The order-1 rotation of c1 normally ends
    // here, since a turn by 2 pi differs from the identity only by rounding.
    if (known(gk)) continue;
    // The first h operations are a closed subgroup, and the larger group is laid out behind them
    // as whole cosets of h entries. For d3 the three-fold rotation gives operations 1 to 3; the
    // two-fold axis then has h = 3 and adds 4 to 6, recorded as -2*0, 4*2 and 4*3.
    const int h = nt;
    double gcopy[9];
    for (int k = 0; k < 9; ++k) gcopy[k] = gk[k];
    if (!add_coset(gcopy, h, -g, 0)) return true;
    int c = 1;
    bool added = true;
    // Testing products with the first member of each coset is enough: a product with another
    // member differs by a right factor from the subgroup, so it falls in the same coset as the
    // tested one. The scan restarts after each addition because the new operations must be tried
    // as left factors too.
    while (added) {
      added = false;
      for (int i = 1; i <= cur && !added; ++i) {
        for (int m = 1; m <= c && !added; ++m) {
          // Coset m occupies entries m h + 1 to (m + 1) h, so with h = 3 the first added coset
          // starts at operation 4.
          const int rep = m * h + 1;
          double p[9];
          matmul(op(trans, i), op(trans, rep), p);
          if (known(p)) continue;
          if (!add_coset(p, h, i, rep)) return true;
          ++c;
          added = true;
        }
      }
    }
    nt = cur;
  }
  invt(1) = 1;
  for (int k = 2; k <= nt; ++k) {
    invt(k) = 0;
    for (int j = 2; j <= nt; ++j) {
      double p[9];
      matmul(op(trans, k), op(trans, j), p);
      if (frob(p, identity) <= thr) {
        invt(k) = j;
        break;
      }
    }
    // A missing inverse shows in ierr and the printed line; the return value speaks only of the
    // size limit.
    if (invt(k) == 0) {
      put_line(ff::list(" inversion problem "));
      ierr = 1;
    }
  }
  // A negative iprint matches neither branch, so the closure then prints no summary.
  if (iprint == 0 || iprint == 1) {
    emit("");
    emit(ff::I(nt, 5), " symmetry operations found");
  } else if (iprint >= 2) {
    emit("");
    emit(ff::I(nt, 5), " symmetry operations found :");
    emit("");
    emit(ff::X(10), "xx", ff::X(6), "yx", ff::X(6), "zx", ff::X(6), "xy", ff::X(6), "yy", ff::X(6), "zy", ff::X(6),
          "xz", ff::X(6), "yz", ff::X(6), "zz");
    for (int k = 1; k <= nt; ++k) {
      std::string line = ff::I(k, 4) + " ";
      for (int e = 0; e < 9; ++e) line += ff::F(op(trans, k)[e], 8, 4);
      emit(line);
    }
    emit("");
    emit("");
    emit(" group element generation record", " (negative numbers correspond to generators) :");
    std::string line;
    for (int k = 1; k <= nt; ++k) {
      line += "  " + ff::I(k, 3) + "=" + ff::I(mi(k), 3) + "*" + ff::I(mj(k), 3);
      if (k % 6 == 0 || k == nt) {
        emit(line);
        line.clear();
      }
    }
  }
  return false;
}

// Whether operation k maps the n atoms one to one (its column of the image table is a permutation).
bool permutes_atoms(const farray<int, 2>& ict, int n, int k) {
  std::vector<char> taken(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const int j = ict(i, k);
    // An image of 0 means that no atom was found, which rules the operation out just as a doubly
    // used atom does.
    if (j < 1 || taken[static_cast<std::size_t>(j)]) return false;
    taken[static_cast<std::size_t>(j)] = 1;
  }
  return true;
}

// The largest subgroup of the nt operations whose every member satisfies `allowed`, as ascending
// operation indices (the identity, operation 1, first). Subgroups are grown one operation at a time
// from the trivial group and closed under products through the multiplication table, so every
// subgroup made of allowed operations is met.
std::vector<int> largest_allowed_subgroup(const farray<double, 3>& trans, int nt, double thr,
                                          const std::vector<char>& allowed) {
  using members = std::bitset<120>;
  // product(a, b): the index of operation a times operation b, 0 when it lies outside the table.
  std::vector<int> product(static_cast<std::size_t>(nt * nt), 0);
  for (int a = 1; a <= nt; ++a)
    for (int b = 1; b <= nt; ++b) {
      double p[9];
      // Products are tabulated once as indices, so the subgroup search below compares integers
      // instead of matrices.
      matmul(op(trans, a), op(trans, b), p);
      for (int c = 1; c <= nt; ++c)
        if (frob(p, op(trans, c)) < thr) {
          product[static_cast<std::size_t>((a - 1) * nt + b - 1)] = c;
          break;
        }
    }
  struct subgroup {
    members set;
    std::vector<int> generators;
  };
  // The closure of a subgroup and one more generator g, or an empty set when it needs an operation
  // that is not allowed or a product outside the table.
  auto close = [&](const subgroup& h, int g) {
    subgroup out{h.set, h.generators};
    out.generators.push_back(g);
    std::vector<int> queue;
    for (int k = 1; k <= nt; ++k)
      if (h.set[static_cast<std::size_t>(k - 1)]) queue.push_back(k);
    out.set.set(static_cast<std::size_t>(g - 1));
    queue.push_back(g);
    // Multiplying each member on the right by the generators alone reaches the whole subgroup,
    // because in a finite group inverses are powers. The queue grows while it is walked, hence the
    // index loop.
    for (std::size_t q = 0; q < queue.size(); ++q)
      for (int s : out.generators) {
        const int c = product[static_cast<std::size_t>((queue[q] - 1) * nt + s - 1)];
        // Take c4 with operations 1, c4, c2, c4^3 and c4 not allowed: growing from operation 4
        // gives 4*4 = 3, then 3*4 = 2, which is rejected, while operation 3 closes to {1, 3}.
        if (c == 0 || !allowed[static_cast<std::size_t>(c)]) return subgroup{};
        if (!out.set[static_cast<std::size_t>(c - 1)]) {
          out.set.set(static_cast<std::size_t>(c - 1));
          queue.push_back(c);
        }
      }
    return out;
  };
  std::vector<subgroup> found{{members().set(0), {}}};
  std::size_t best = 0;
  // found grows inside the loop and may move in memory, so its entries are reached by index and no
  // reference is held across push_back.
  for (std::size_t f = 0; f < found.size(); ++f)
    for (int g = 2; g <= nt; ++g) {
      if (!allowed[static_cast<std::size_t>(g)] || found[f].set[static_cast<std::size_t>(g - 1)]) continue;
      subgroup grown = close(found[f], g);
      if (grown.set.none()) continue;
      // The same subgroup can be reached through different generators; dropping repeats keeps the
      // search finite.
      if (std::any_of(found.begin(), found.end(), [&](const subgroup& s) { return s.set == grown.set; })) continue;
      found.push_back(std::move(grown));
      // The strict comparison keeps the first subgroup found among those of equal order.
      if (found.back().set.count() > found[best].set.count()) best = found.size() - 1;
    }
  std::vector<int> ops;
  for (int k = 1; k <= nt; ++k)
    if (found[best].set[static_cast<std::size_t>(k - 1)]) ops.push_back(k);
  return ops;
}

}  // namespace

void grpsmb(const char sym[4], char& g, char& s, int& n) {
  g = sym[0];
  // A digit after the letter starts the order, with a second digit optional: d10h gives n = 10 and
  // s = h, c2v gives n = 2 and s = v. Without a digit, as in td, n is 0 and the class letter comes
  // second.
  if (sym[1] >= '1' && sym[1] <= '9') {
    n = sym[1] - '0';
    if (sym[2] >= '0' && sym[2] <= '9') {
      n = 10 * n + (sym[2] - '0');
      s = sym[3];
    } else {
      s = sym[2];
    }
    return;
  }
  n = 0;
  s = sym[1];
  if (g == 'c') {
    if (s == 's' || s == 'h') {
      s = 'h';
      n = 1;
    } else if (s == 'i') {
      // With order 2 the improper rotation turns by 180 degrees and flips z, which is the
      // inversion.
      g = 's';
      n = 2;
      s = ' ';
    }
  }
}

void getgen(char g, int n, char s, farray<double, 3>& gen, int& ngen, int& ierr, int iprint) {
  ierr = 0;
  ngen = 0;
  if (gen.size() < 27) gen.allocate(3, 3, 3);
  // An icosahedral group has no mirror plane perpendicular to a five-fold axis, and that axis is z
  // here, so ih must be generated with the xz plane instead of xy.
  if (s == 'h' && g == 'i') s = 'v';
  const bool pr = iprint >= 0;
  if (pr) {
    emit("");
    emit(" the group has the following generators :");
  }
  // Hands out the next matrix preset to the identity, so callers set only the entries that differ;
  // a fourth request gives a null pointer and ierr 1.
  auto next = [&]() -> double* {
    if (ngen == 3) {
      put_line(ff::list(" more than ", 3, " generators"));
      ierr = 1;
      return nullptr;
    }
    ++ngen;
    double* m = &gen(1, 1, ngen);
    for (int k = 0; k < 9; ++k) m[k] = identity[k];
    return m;
  };
  auto order_text = [](int r) { return ff::I(r, r > 9 ? 2 : 1); };
  // Class d gets no proper rotation here, because the improper one chosen below yields it: the
  // square of s4 is c2, so d2d needs no separate c2.
  int r = (n > 0 && (g == 'c' || g == 'd') && s != 'd') ? n : 0;
  if (g == 't' && s != 'd') r = 2;
  if (g == 'o') r = 4;
  if (g == 'i') r = 5;
  if (r > 0) {
    double* m = next();
    const double a = two_pi / r;
    // Counter-clockwise about z in column order: for r = 4 the first column is (0, 1, 0), so x
    // goes to y.
    m[0] = m[4] = std::cos(a);
    m[1] = std::sin(a);
    m[3] = -std::sin(a);
    if (pr) emit("   c", order_text(r), "(z)");
  }
  int p = g == 's' ? n : 0;
  // The letters agree for symbols such as d3d, where n = 3 gives p = 6: a 60-degree turn combined
  // with z to -z.
  if (g == s) p = 2 * n;
  if (g == 't' && s == 'd') p = 4;
  if (p > 0) {
    double* m = next();
    const double a = two_pi / p;
    m[0] = m[4] = std::cos(a);
    m[1] = std::sin(a);
    m[3] = -std::sin(a);
    m[8] = -1.0;
    if (pr) emit("   s", order_text(p), "(z)");
  }
  if (g == 't' || g == 'o') {
    double* m = next();
    for (int k = 0; k < 9; ++k) m[k] = 0.0;
    m[1] = m[5] = m[6] = 1.0;  // (2,1), (3,2), (1,3)
    if (pr) emit("   c3(1,1,1)");
  }
  if (g == 'i') {
    double* m = next();
    if (m == nullptr) return;
    // The trace is 0, so this turns by 120 degrees. Its axis is proportional to (1.051, 0, 1.376),
    // which lies in the xz plane, so it fits the mirror plane used for ih.
    const double c3[9] = {0.05278640450004213, 0.6881909602355867,  0.723606797749979,
                          -0.6881909602355867, -0.5,                0.5257311121191336,
                          0.723606797749979,   -0.5257311121191336, 0.44721359549995787};
    for (int k = 0; k < 9; ++k) m[k] = c3[k];
    if (pr) emit("   c3 for i or ih");
  }
  if (g == 'd') {
    double* m = next();
    if (m == nullptr) return;
    m[4] = -1.0, m[8] = -1.0;
    if (pr) emit("   c2(x)");
  }
  if (s == 'v') {
    double* m = next();
    if (m == nullptr) return;
    m[4] = -1.0;
    if (pr) emit("   mirror plane sigma(xz)");
  } else if (s == 'h') {
    double* m = next();
    if (m == nullptr) return;
    m[8] = -1.0;
    if (pr) emit("   mirror plane sigma(xy)");
  }
}

void group(const farray<double, 3>& gen, int ngen, farray<double, 3>& trans, int& nt, int limit, double thr,
           farray<int, 1>& invt, farray<int, 1>& mi, farray<int, 1>& mj, int& ierr, int iprint) {
  close_group(gen, ngen, trans, nt, limit, thr, invt, mi, mj, ierr, iprint);
}

namespace {

// The atom-image table of nucex; the line " error in nuclear exchange group determination" only
// when report.
int map_atoms(farray<int, 2>& ict, int n, const farray<double, 3>& trans, int nt, double thr,
              const farray<double, 2>& xyz, const farray<int, 1>& at, bool report) {
  int ierr = 0;
  for (int i = 1; i <= n; ++i) ict(i, 1) = i;
  if (nt <= 1 || n < 1) return ierr;
  std::vector<char> taken(static_cast<std::size_t>(n) + 1);
  const atom_grid grid(&xyz(1, 1), &xyz(2, 1), &xyz(3, 1), n, 3, thr);
  // Result 1 ends the loop and leaves later columns unfilled. Result 2 does not, so the remaining
  // columns are still computed for the subgroup choice, and a later atom without an image turns 2
  // into 1.
  for (int k = 2; k <= nt && ierr != 1; ++k) {
    const double* t = op(trans, k);
    std::fill(taken.begin(), taken.end(), 0);
    bool one_to_one = true;
    for (int i = 1; i <= n; ++i) {
      double y[3];
      for (int r = 0; r < 3; ++r) y[r] = t[r] * xyz(1, i) + t[r + 3] * xyz(2, i) + t[r + 6] * xyz(3, i);
      // The image is the nearest atom of the same element within thr (the first in index order
      // among equally near ones): with a loose threshold the first one within thr may be a
      // neighbour of the true image.
      int image = 0;
      // Starting at thr with image 0 lets an atom at exactly thr count, and the index test in the
      // tie case makes the result independent of the order in which the grid visits atoms.
      double nearest = thr;
      grid.for_each_near(y, [&](int j0) {
        const int j = j0 + 1;
        if (!at.empty() && at(j) != at(i)) return;
        const double d[3] = {y[0] - xyz(1, j), y[1] - xyz(2, j), y[2] - xyz(3, j)};
        const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (dist < nearest || (dist == nearest && (image == 0 || j < image))) {
          image = j;
          nearest = dist;
        }
      });
      ict(i, k) = image;
      if (image == 0) {
        if (report) put_line(ff::list(" error in nuclear exchange group determination"));
        ierr = 1;
        break;
      }
      if (taken[static_cast<std::size_t>(image)]) one_to_one = false;
      taken[static_cast<std::size_t>(image)] = 1;
    }
    if (!one_to_one && ierr == 0) ierr = 2;
  }
  return ierr;
}

}  // namespace

void nucex(farray<int, 2>& ict, int n, const farray<double, 3>& trans, int nt, double thr,
           const farray<double, 2>& xyz, int& ierr, bool print_table, const farray<int, 1>& at) {
  ierr = map_atoms(ict, n, trans, nt, thr, xyz, at, true);
  // Result 2 still prints, since the table is then complete; after result 1 it is not.
  if (!print_table || ierr == 1) return;
  emit("");
  emit(ff::X(10), "nuclear exchange table :");
  emit("");
  std::string head = " it  ";
  for (int k = 1; k <= nt; ++k) head += ff::I(k, 3);
  emit(head);
  emit("");
  for (int i = 1; i <= n; ++i) {
    std::string line = ff::X(5);
    for (int k = 1; k <= nt; ++k) {
      line += ff::I(ict(i, k), 3);
      // Rows wrap after 24 operations; the k < nt test avoids an empty last line when nt is a
      // multiple of 24.
      if (k % 24 == 0 && k < nt) {
        emit(line);
        line = ff::X(5);
      }
    }
    emit(line);
  }
}

bool standard_group(const char sym[4], double thr, farray<double, 3>& trans, int& nt, bool report) {
  // These work arrays are shared by all calls, so calls must not overlap in time. Their 120
  // entries match the limit passed to the closure, which is the order of ih.
  static farray<double, 3> gen(3, 3, 3);
  static farray<int, 1> invt(120), mi(120), mj(120);
  char g = ' ', s = ' ';
  int order = 0, ngen = 0, ierr = 0;
  grpsmb(sym, g, s, order);
  getgen(g, order, s, gen, ngen, ierr, -1);
  if (ierr != 0) stop(std::string(sym, 4) + " : Error in getgen", 1);
  nt = 1;
  return !close_group(gen, ngen, trans, nt, 120, thr, invt, mi, mj, ierr, -1, report);
}

symtrans_result symtrans_report(const char sym[4], double thr, const farray<double, 2>& xyz, int n, int& ntrans,
                                farray<int, 2>& ict, farray<double, 3>& trans, const farray<int, 1>& at,
                                bool report) {
  // Clearing all 120 columns leaves zeros wherever the mapping stops early or is not reached.
  for (int k = 1; k <= 120; ++k)
    for (int i = 1; i <= n; ++i) ict(i, k) = 0;
  int nt = 1;
  if (!standard_group(sym, thr, trans, nt, report)) {
    ntrans = 1;
    return symtrans_result::too_large;
  }
  const int ierr = map_atoms(ict, n, trans, nt, thr, xyz, at, report);
  if (ierr == 1) {
    ntrans = 1;
    return symtrans_result::no_image;
  }
  if (ierr == 2) {
    // A threshold so loose that some operations send two atoms onto one: keep the largest subgroup
    // of the operations that permute the atoms, moved to the front of the tables.
    std::vector<char> allowed(static_cast<std::size_t>(nt) + 1);
    for (int k = 1; k <= nt; ++k) allowed[static_cast<std::size_t>(k)] = permutes_atoms(ict, n, k);
    const std::vector<int> kept = largest_allowed_subgroup(trans, nt, thr, allowed);
    nt = static_cast<int>(kept.size());
    for (int m = 1; m <= nt; ++m) {
      // The kept indices ascend, so k is at least m and copying forward never overwrites an
      // operation that is still to be moved.
      const int k = kept[static_cast<std::size_t>(m - 1)];
      for (int e = 0; e < 9; ++e) op(trans, m)[e] = op(trans, k)[e];
      for (int i = 1; i <= n; ++i) ict(i, m) = ict(i, k);
    }
    // Only the image columns are cleared; trans keeps old matrices behind entry nt, so readers
    // must stop at ntrans.
    for (int m = nt + 1; m <= 120; ++m)
      for (int i = 1; i <= n; ++i) ict(i, m) = 0;
  }
  ntrans = nt;
  return symtrans_result::mapped;
}

void symtrans(const char sym[4], double thr, const farray<double, 2>& xyz, int n, int& ntrans, farray<int, 2>& ict,
              farray<double, 3>& trans, const farray<int, 1>& at) {
  symtrans_report(sym, thr, xyz, n, ntrans, ict, trans, at, true);
}

void mult3(farray<double, 2>& out, const double T[9], const farray<double, 2>& in, int n) {
  for (int i = 1; i <= n; ++i) {
    // The three components are read before any is written, so out and in may be the same array.
    const double x = in(1, i), y = in(2, i), z = in(3, i);
    for (int r = 0; r < 3; ++r) out(r + 1, i) = T[r] * x + T[r + 3] * y + T[r + 6] * z;
  }
}

double dif(const double* a, const double* b, int n) {
  double s = 0.0;
  // n counts single values, so comparing the coordinates of m atoms takes n = 3 m.
  for (int i = 0; i < n; ++i) s += (b[i] - a[i]) * (b[i] - a[i]);
  return std::sqrt(s);
}

}  // namespace vorn
