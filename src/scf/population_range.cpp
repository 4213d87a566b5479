// Shell populations outside 0 .. 2(2l+1).
#include "scf/population_range.hpp"

#include "common/fortran_format.hpp"
#include "driver/bascom.hpp"
#include "driver/elem.hpp"

namespace vorn {

// Walks the shells atom by atom in basis order, with one running index into psh, and keeps the
// worst violation for the text builder to put into words.
std::optional<shell_outside_range> shell_outside(const farray<double, 2>& psh) {
  std::optional<shell_outside_range> worst;
  double worst_excess = 0.0;
  int is = 0;
  for (int a = 1; a <= bascom::n; ++a) {
    const int z = bascom::at(a);
    for (int k = 1; k <= bascom::bas_nsh(z); ++k) {
      const int l = bascom::bas_lsh(k, z);
      const double pop = psh(++is, 1), cap = 2.0 * (2 * l + 1);
      // Inside the range this is zero or negative: a p shell holding 4 gives 4 - 6 = -2, an s
      // shell holding 2.095 gives 0.095.
      const double excess = pop < 0.0 ? -pop : pop - cap;
      // The strict comparison keeps the first of equal excesses; a NaN population fails both tests
      // and is passed over.
      if (excess > population_tolerance(l) && excess > worst_excess) {
        worst_excess = excess;
        worst = shell_outside_range{a, k, l, pop, cap};
      }
    }
  }
  return worst;
}

std::string shell_outside_text(const shell_outside_range& s) {
  auto trimmed = [](std::string t) { return t.substr(t.find_first_not_of(' ')); };
  const char* shell_letter = "spdfg";
  std::string element = asym(bascom::at(s.atom));
  // An all-blank symbol becomes empty, since npos + 1 wraps to 0.
  element = element.substr(0, element.find_last_not_of(' ') + 1);
  const std::string where = "atom " + std::to_string(s.atom) + " (" + element + "), " +
                            std::string(1, shell_letter[s.l]) + " shell population " + trimmed(ff::F(s.population, 12, 4));
  return where + (s.population < 0.0 ? " below 0" : " above its capacity " + std::to_string(int(s.capacity)));
}

}  // namespace vorn
