// The energy file, the fit-data pairs and the non-convergence marker of the main SCF.
#include "scf/scf_files.hpp"

#include <cmath>
#include <system_error>

#include "common/fortran_format.hpp"
#include "common/output_file.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/fitdata.hpp"
#include "driver/refcom.hpp"

namespace vorn {

namespace fs = std::filesystem;

std::string energy_file_line(double etot, double checksum) {
  return "  1 " + ff::F(etot, 24, 14) + ff::F(checksum, 24, 14) + "  99.9 99.9 99.9";
}

void write_energy_file(const fs::path& path, double etot, double checksum) {
  write_whole_file(path, "$energy\n" + energy_file_line(etot, checksum) + "\n$end\n");
}

void mark_not_converged() {
  // The restart and energy files go, and with them the Molden file, the fit data and the derivative
  // results of an earlier run, which would otherwise pass for results of this one (a fit reading
  // ".data" would take the earlier parameters' pairs). Only plain files are removed: a directory of
  // that name is left alone.
  for (const char* name :
       {"vornrestart", "energy", "molden.input", ".data", "gradient", "vibspec", "g98.out", "ramanspec"}) {
    std::error_code ec;
    if (!fs::is_directory(name, ec)) fs::remove(name, ec);
  }
  // Created as touch does: an existing marker keeps its content.
  write_whole_file("NOT_CONVERGED", "", output_file::mode::append);
  print("no SCF convergence");
}

std::string working_directory_tag() {
  std::error_code ec;
  const std::string dir = fs::current_path(ec).string();
  if (ec) stop("cannot determine the working directory for the fit data");
  return dir.substr(0, 80);
}

double fit_energy_weight(int n, int at1, int at2, int nel, int nspin, double etot_ref) {
  double w = 20.0;
  if (n == 2) {
    if (at1 + at2 == 2 && nel == 2) w = 100.0;
    if (std::abs(etot_ref) < 0.001) w = 0.0;
    if (nspin > 1) w = 0.0;
  } else {
    if (std::abs(etot_ref) < 0.001) w = 0.0;
    if (n > 84) w = 0.0;
  }
  return w;
}

void write_fit_data(double etot, const farray<double, 2>& psh, const farray<double, 1>& q, const farray<double, 1>& dip) {
  auto& fd = fitdata();
  if (!refcom::rdref) {
    fd.open();
    fd.put_line(ff::list("0.0 0.0"));
    fd.close();
    return;
  }
  const std::string tag = working_directory_tag();
  fd.open();
  const int n = bascom::n;
  const double we = fit_energy_weight(n, bascom::at(1), n >= 2 ? bascom::at(2) : 0, bascom::nel, bascom::nspin,
                                      refcom::etot_ref);
  auto pair = [&](double r, double c) { return ff::F(r, 22, 12) + ff::F(c, 22, 12); };
  fd.put_line(pair(we * refcom::etot_ref, we * etot) + "  " + tag.substr(0, tag.find_last_not_of(' ') + 1));
  if (bascom::nel == 0) return;
  bool seen = false;
  int k0 = 0;
  for (int i = 1; i <= n; ++i) {
    const int nsh = bascom::bas_nsh(bascom::at(i));
    if (nsh == 4) {
      seen = true;
      if (std::abs(refcom::psh_ref(4, i, 1)) > 2e-4)
        fd.put_line(pair(0.3 * refcom::psh_ref(4, i, 1), 0.3 * psh(k0 + 4, 1)));
      // One spin channel has no spin population: its computed value is 0.
      if (std::abs(refcom::psh_ref(4, i, 2)) > 2e-4)
        fd.put_line(pair(0.3 * refcom::psh_ref(4, i, 2), bascom::nspin == 2 ? 0.3 * psh(k0 + 4, 2) : 0.0));
    }
    k0 += nsh;
  }
  if (seen && std::abs(bascom::chrg) < 1e-6)
    for (int i = 1; i <= n; ++i)
      if (bascom::bas_nsh(bascom::at(i)) == 4) fd.put_line(pair(3.0 * bascom::q_eeq(i), 2.0 * q(i)));
  const bool dipfit = !(std::abs(bascom::chrg) > 1e-6 && refcom::orca);
  print("fit on dipole?", dipfit);
  if (!dipfit) return;
  const double wd = n == 2 ? 0.1 : 0.4;
  for (int k = 1; k <= 3; ++k)
    if (std::abs(refcom::dip_ref(k)) > 0.001) fd.put_line(pair(wd * refcom::dip_ref(k), wd * dip(k)));
}

}  // namespace vorn
