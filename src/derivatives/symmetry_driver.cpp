// Point-group drivers and the finder's stand-alone front end.
#include "derivatives/symmetry_driver.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "derivatives/report_line.hpp"
#include "common/stop.hpp"
#include "derivatives/molsym.hpp"
#include "derivatives/point_group_finder.hpp"
#include "derivatives/symmetry_frame.hpp"
#include "derivatives/symtrans.hpp"
#include "driver/readl.hpp"

namespace vorn {

namespace {

// The finder's tunables as the drivers set them, with the threshold in position 6.
void fill_paramar(double thr, double paramar[11]) {
  // Entry 4, the 0.5 just before thr, is read again by getsymmetry2 as the least distance within
  // which atom images are sought, so the order of this list matters outside the finder too.
  const double values[11] = {-1.0, 10.0, 100.0, 0.001, 0.5, thr, 0.5, 1e-7, 1e-7, 1e-8, 5.0};
  for (int k = 0; k < 11; ++k) paramar[k] = values[k];
}

// The finder's point group of the molecule.
pgfind::point_group_found finder_result(int n, const farray<int, 1>& at, const farray<double, 2>& xyz,
                                        const double paramar[11]) {
  // The finder refines each plane's distance from the origin together with its normal; far from
  // the origin the two are so strongly coupled that its optimiser misses true elements (the
  // molecular plane of water a few Bohr away). The copy handed to it is therefore centred on the
  // mean atom position, which changes no element of the molecule.
  std::vector<pgfind::atom> atoms(static_cast<std::size_t>(n));
  // Dividing each term by n inside the loop keeps an empty molecule free of a division by zero.
  double mean[3] = {0.0, 0.0, 0.0};
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) mean[c - 1] += xyz(c, i) / n;
  for (int i = 1; i <= n; ++i) {
    atoms[i - 1].type = at(i);
    for (int c = 1; c <= 3; ++c) atoms[i - 1].x[c - 1] = xyz(c, i) - mean[c - 1];
  }
  // The shift leaves the directions of the elements unchanged, so they can be used with the
  // uncentred coordinates afterwards; symtrans_in_frame forms the same mean again for its own
  // centre.
  return pgfind::find_point_group(atoms, paramar);
}

// The finder's name cut to three characters after a blank (" C2v", " Td ").
std::string cut_name(const std::string& name) {
  // Names of other lengths are padded or cut: "Td" becomes " Td " and "Dinfh" becomes " Din", the
  // form that normalise_symbol looks for.
  std::string three = name;
  three.resize(3, ' ');
  return " " + three;
}

std::string threshold_line(const std::string& sym3, double thr) {
  return sym3 + " symmetry found (for desy threshold: " + ff::E(thr, 9, 2) + ")";
}

// Other letters pass unchanged, so a name starting with S keeps its capital.
void lower_group_letter(char& c) {
  if (c == 'D' || c == 'C' || c == 'T' || c == 'O' || c == 'I') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

// The length that name has on entry decides the length of the result, so the caller must size it
// first. With length 4 the record fits exactly; a longer name is filled with blanks and an empty
// one stays empty.
void get_schoenflies(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, std::string& name,
                     const double paramar[11]) {
  const std::size_t len = name.size();
  std::string record = cut_name(finder_result(n, at, xyz, paramar).name);
  record.resize(len, ' ');
  name = record;
}

// The leading character is skipped, so atmp must hold at least that one; substr throws on an empty
// string. The letter is lowered before the linear groups are tested, since the patterns are lower
// case: " Din" gives "din " and then "d6h ".
std::string normalise_symbol(const std::string& atmp) {
  std::string sfsym = atmp.substr(1, 3);
  sfsym.resize(4, ' ');
  lower_group_letter(sfsym[0]);
  if (sfsym.find("din") != std::string::npos) sfsym = "d6h ";
  if (sfsym.find("cin") != std::string::npos) sfsym = "c6v ";
  // Only a letter from a to v survives as the suffix. The second digit of a two-digit order is
  // blanked here, so "c10 " becomes "c1  ", while the h of "d6h " stays.
  if (!(sfsym[2] >= 'a' && sfsym[2] <= 'v')) sfsym[2] = ' ';
  sfsym[3] = ' ';
  return sfsym;
}

// The cut must come first, because it adds the leading blank that normalise_symbol drops.
std::string builder_symbol(const std::string& name) { return normalise_symbol(cut_name(name)); }

// The finder runs on a centred copy, its name is reduced to the builder's symbol, and
// symtrans_in_frame then fits that group's operations to the unshifted atoms and fills ntrans, ict
// and trans. The elements in pg.found must come from the same molecule, since the trial frames are
// built on them.
point_group_result getsymmetry2(bool pr, int n, const farray<int, 1>& at, const farray<double, 2>& xyz, double thr,
                                int& ntrans, farray<int, 2>& ict, farray<double, 3>& trans) {
  if (pr) emit("");
  double paramar[11];
  fill_paramar(thr, paramar);
  point_group_result pg;
  pg.found = finder_result(n, at, xyz, paramar);
  pg.symbol = builder_symbol(pg.found.name);
  std::string shown = pg.symbol;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  if (pr) print("PG for symtrans:", shown);
  // Images are sought as far as the finder paired atoms, or the threshold when that is looser.
  const double reach = std::max(thr, paramar[4]);
  // With thr 0.1 the reach is 0.5, with thr 0.8 it is 0.8. The reach serves the refinement of the
  // frame, while thr still decides whether the operations map the atoms.
  pg.frame = symtrans_in_frame(pg.symbol.c_str(), thr, xyz, n, ntrans, ict, trans, at, pg.found, reach);
  // A single operation is the identity, which leaves nothing to announce.
  if (pr && ntrans > 1) {
    emit(threshold_line(pg.symbol.substr(0, 3), thr));
    emit("# symmetry operations : ", ff::I(ntrans, 4));
  }
  return pg;
}

void getsymmetry(bool pr, int n, const farray<int, 1>& at, const farray<double, 2>& xyz, double thr, int maxat,
                 int& flag) {
  // Set before the size test, so that the early return hands back a defined value.
  flag = 0;
  if (n > maxat) return;
  if (pr) emit("");
  double paramar[11];
  fill_paramar(thr, paramar);
  // The three-character symbol, linear groups mapped as the newer driver maps them.
  const std::string sfsym = builder_symbol(finder_result(n, at, xyz, paramar).name).substr(0, 3);
  if (pr) emit(threshold_line(sfsym, thr));
  farray<double, 1> numbers(10);
  int count = 0;
  // The three characters are padded to a line of 80 and the axis order is read out of them as a
  // number: "c2v" gives 2 and leaves flag at 0, "c3v" gives 3 and sets -1. Linear groups arrive as
  // d6h or c6v and so exceed the limit through their 6.
  readl(sfsym + std::string(77, ' '), numbers, count);
  if ((count > 0 && static_cast<int>(numbers(1)) > 2) || n <= 2) flag = -1;
  // Oh and Ih carry no digit in their symbols, so the test on the axis order cannot catch them and
  // they are matched by name.
  if (sfsym.find("in") != std::string::npos || sfsym.find("oh") != std::string::npos ||
      sfsym.find("ih") != std::string::npos)
    flag = -1;
}

// Each column of modes is added to the geometry in one small step, and checksym decides whether
// the result still has the stored operations. These act about the origin without a shift, so xyz
// must be given in the frame they were written for.
void symmetry(int n, int nvar, const farray<double, 2>& xyz, const farray<double, 2>& modes,
              const farray<double, 1>& values, farray<int, 1>& mask, int& count) {
  std::ifstream f("trans", std::ios::binary);
  if (!f) stop("symmetry: cannot open the symmetry-operation file trans", 1);
  // One record of the sequential file: its byte count, the data, the byte count again. A record
  // longer than the data is read in part, as a Fortran read does; a shorter one, or counts that
  // disagree, mean a damaged or truncated file.
  int records = 0;
  // For a matrix of 72 bytes, a leading count of 80 means 72 bytes read, 8 skipped and a closing
  // count of 80 expected. When the leading count is too small no data are read and the run stops.
  auto record = [&](void* data, std::int32_t bytes) {
    ++records;
    std::int32_t head = 0, tail = 0;
    f.read(reinterpret_cast<char*>(&head), 4);
    if (f && head >= bytes) {
      f.read(static_cast<char*>(data), bytes);
      f.ignore(head - bytes);
      f.read(reinterpret_cast<char*>(&tail), 4);
    }
    if (!f || head < bytes || tail != head)
      stop("symmetry: the symmetry-operation file trans is short or damaged in record " + std::to_string(records), 1);
  };
  std::int32_t nt = 0;
  record(&nt, 4);
  // Checked before nt is used as an array extent and a loop bound.
  if (nt < 1 || nt > molsym::max_ops)
    stop("symmetry: the symmetry-operation file trans holds " + std::to_string(nt) + " operations (1 to " +
             std::to_string(molsym::max_ops) + " allowed)",
         1);
  farray<double, 3> trans(3, 3, nt);
  // Nine doubles, 72 bytes, go straight into the storage of operation k, so the file must hold
  // each matrix in the element order of the array.
  for (int k = 1; k <= nt; ++k) record(&trans(1, 1, k), 9 * static_cast<std::int32_t>(sizeof(double)));
  // The tolerance grows with the molecule: 10 atoms give 1e-5, well below the 0.005 that a mode
  // component of 1 moves an atom.
  const double tol = n * 1e-6;
  // The single-precision constant is widened, which gives a value slightly below 0.005; writing
  // 0.005 directly would change the displaced coordinates in their last digits.
  const double step = static_cast<double>(0.005f);
  for (int k = 1; k <= nvar; ++k) mask(k) = 0;
  count = 0;
  farray<double, 2> moved(3, n);
  // Components run over x, y, z of atom 1, then atom 2, so y of atom 2 is row 5. The step is taken
  // in the positive direction only.
  for (int k = 1; k <= nvar; ++k) {
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) moved(c, i) = xyz(c, i) + step * modes(3 * (i - 1) + c, k);
    bool keeps = false;
    checksym(tol, n, nt, trans, moved, keeps);
    // A column whose value is practically zero stays masked out even when its displacement keeps
    // the symmetry.
    if (keeps && std::fabs(values(k)) > 1e-8) {
      ++count;
      mask(k) = 1;
    }
  }
  emit(" ", "Number of symmetry operations ", ff::I(nt, 11));
  emit(" ", "Nvar, symmetry restricted     ", ff::I(count, 11));
}

// Positions alone decide, as the kinds of atoms are not passed in. Operation 1 is taken to be the
// identity and skipped, so ntrans of 1 or less gives true. The first atom without a partner ends
// the search.
void checksym(double thr, int n, int ntrans, const farray<double, 3>& trans, const farray<double, 2>& xyz,
              bool& flag) {
  flag = true;
  for (int m = 2; m <= ntrans; ++m)
    for (int i = 1; i <= n; ++i) {
      double y[3];
      for (int r = 1; r <= 3; ++r)
        y[r - 1] = trans(r, 1, m) * xyz(1, i) + trans(r, 2, m) * xyz(2, i) + trans(r, 3, m) * xyz(3, i);
      bool found = false;
      for (int j = 1; j <= n && !found; ++j) {
        const double d[3] = {y[0] - xyz(1, j), y[1] - xyz(2, j), y[2] - xyz(3, j)};
        found = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) <= thr;
      }
      if (!found) {
        flag = false;
        return;
      }
    }
}

// The orbit of an atom has as many members as the group order divided by the number of operations
// that leave it in place. In water with the four operations of C2v, oxygen is fixed by all 4 and
// gets 1; a hydrogen is fixed by the identity and the molecular plane and gets 4 / 2 = 2.
void orbit_sizes(int n, int ntrans, const farray<int, 2>& ict, farray<int, 1>& dgen) {
  for (int i = 1; i <= n; ++i) {
    if (ntrans <= 1) {
      dgen(i) = 1;
      continue;
    }
    int fixed = 0;
    for (int k = 1; k <= ntrans; ++k)
      if (ict(i, k) == i) ++fixed;
    // An atom that no operation fixes, not even the identity, would mean a division by zero; it
    // counts as an orbit of one.
    dgen(i) = fixed > 0 ? ntrans / fixed : 1;
  }
}

namespace pgfind {

namespace {

// The numbers shown are those held in f at the time of the call, so options given before -help
// already appear with their new values.
void usage(const char* prog, const finder& f) {
  auto say = [](const std::string& s) { vorn::out() << s << '\n'; };
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s [option value ...] [filename]", prog);
  say(buf);
  say("Valid options are:");
  std::snprintf(buf, sizeof buf, "  -verbose      (%3d) Determines verbosity level", f.verbose);
  say(buf);
  say("                      All values above 0 are intended for debugging purposes");
  std::snprintf(buf, sizeof buf, "  -maxaxisorder (%3d) Maximum order of rotation axis to look for", f.MaxAxisOrder);
  say(buf);
  std::snprintf(buf, sizeof buf, "  -maxoptcycles (%3d) Maximum allowed number of cycles in symmetry element optimization",
                f.MaxOptCycles);
  say(buf);
  say("  --                  Terminates option processing");
  say("Defaults should be Ok for these:");
  // Each text is itself the format string and must contain exactly one conversion for a double.
  const std::pair<const char*, double> reals[] = {
      {"  -same         (%8g) Atoms are colliding if distance falls below this value", f.ToleranceSame},
      {"  -primary      (%8g) Initial loose criterion for atom equivalence", f.TolerancePrimary},
      {"  -final        (%8g) Final criterion for atom equivalence", f.ToleranceFinal},
      {"  -maxoptstep   (%8g) Largest step allowed in symmetry element optimization", f.MaxOptStep},
      {"  -minoptstep   (%8g) Termination criterion in symmetry element optimization", f.MinOptStep},
      {"  -gradstep     (%8g) Finite step used in numeric gradient evaluation", f.GradientStep},
      {"  -minchange    (%8g) Minimum allowed change in target function", f.OptChangeThreshold}};
  for (const auto& r : reals) {
    std::snprintf(buf, sizeof buf, r.first, r.second);
    say(buf);
  }
  std::snprintf(buf, sizeof buf, "  -minchgcycles (%8d)  Number of minchange cycles before optimization stops",
                f.OptChangeHits);
  say(buf);
  say("");
  say("");
  say("Input is expected in the following format:");
  say("number_of_atoms");
  say("AtomicNumber X Y Z");
  say("...");
  say("");
  say("Note that only primitive rotations will be reported");
  say("This is version $Revision: 1.16 $ ($Date: 2003/04/04 13:05:03 $)");
}

// Being noreturn, it lets the code after a failed check rely on the check having passed.
[[noreturn]] void front_end_error(const std::string& msg) { vorn::stop(msg, 1, vorn::stop_stream::err); }

}  // namespace

// Options are stored in the finder first, then the coordinates are read, then the elements are
// searched, sorted, summarised and reported, and the point group is named last. Errors leave
// through front_end_error, so a normal return is 0.
int old_main(int argc, char** argv) {
  finder f;
  int a = 1;
  const char* file = nullptr;
  // An option and its value take two arguments: the body steps over the value and the loop header
  // over the option. For "-same 0.001 mol" a goes from 1 to 3, where the file name stands.
  for (; a < argc && argv[a][0] == '-'; ++a) {
    const std::string opt = argv[a];
    if (opt == "-help" || opt == "-h" || opt == "-?") {
      usage(argv[0], f);
      vorn::out().flush();
      return 0;
    }
    // Stepping past the marker by hand is needed because break skips the loop's own increment; a
    // file name starting with a dash can then follow.
    if (opt == "--") {
      ++a;
      break;
    }
    // Tested before the name is looked up, so an unknown option in last place is reported as
    // lacking its argument.
    if (a + 1 >= argc) front_end_error("Missing argument for \"" + opt + "\"");
    // The value is taken whatever its first character, which lets negative numbers through, as in
    // "-verbose -1".
    const char* value = argv[a + 1];
    struct int_opt {
      const char* name;
      int* target;
    };
    struct real_opt {
      const char* name;
      double* target;
    };
    const int_opt ints[] = {{"-minchgcycles", &f.OptChangeHits},
                            {"-verbose", &f.verbose},
                            {"-maxoptcycles", &f.MaxOptCycles},
                            {"-maxaxisorder", &f.MaxAxisOrder}};
    const real_opt reals[] = {{"-minchange", &f.OptChangeThreshold}, {"-same", &f.ToleranceSame},
                              {"-primary", &f.TolerancePrimary},     {"-final", &f.ToleranceFinal},
                              {"-maxoptstep", &f.MaxOptStep},        {"-minoptstep", &f.MinOptStep},
                              {"-gradstep", &f.GradientStep}};
    bool known = false;
    for (const auto& o : ints) {
      if (opt != o.name) continue;
      known = true;
      char* end = nullptr;
      const long v = std::strtol(value, &end, 10);
      // The end pointer equals the start only when no number could be read at all; text after a
      // number is ignored, so "12x" gives 12.
      if (end == value) front_end_error("Invalid parameter for " + opt + ": \"" + value + "\"");
      *o.target = static_cast<int>(v);
    }
    for (const auto& o : reals) {
      if (opt != o.name) continue;
      known = true;
      char* end = nullptr;
      const double v = std::strtod(value, &end);
      if (end == value) front_end_error("Invalid parameter for " + opt + ": \"" + value + "\"");
      *o.target = v;
    }
    if (!known) front_end_error("Unrecognized option \"" + opt + "\"");
    ++a;
  }
  // The first argument left after the options is the input file; without one the coordinates come
  // from standard input.
  if (a < argc) file = argv[a];
  int status = 0;
  if (file != nullptr) {
    std::ifstream in(file);
    if (!in) front_end_error(std::string(file) + ": " + std::strerror(errno));
    status = f.read_coordinates(in);
  } else {
    status = f.read_coordinates(std::cin);
  }
  if (status < 0) front_end_error("Error reading in atomic coordinates");
  f.find_symmetry_elements();
  f.sort_symmetry_elements();
  f.summarize_symmetry_elements();
  // Read only after the search, which is where the elements are refined.
  if (f.BadOptimization) {
    vorn::out() << "Refinement of some symmetry elements was terminated before convergence was reached.\n"
                << "Some symmetry elements may remain unidentified.\n";
  }
  // A negative verbosity drops the detailed list, while the brief one is printed regardless.
  if (f.verbose >= 0) f.report_symmetry_elements_verbose();
  f.report_symmetry_elements_brief();
  f.identify_point_group();
  vorn::out().flush();
  return 0;
}

}  // namespace pgfind

}  // namespace vorn
