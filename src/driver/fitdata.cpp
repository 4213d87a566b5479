// The fit-data file ".data0" and its hand-over as ".data" at the normal end.
#include "driver/fitdata.hpp"

#include <string>
#include <system_error>

#include "common/stop.hpp"

namespace vorn {

fit_data_file::fit_data_file(std::filesystem::path path, std::filesystem::path final_path)
    : path_(std::move(path)), final_(std::move(final_path)) {}

void fit_data_file::open() {
  if (file_.is_open()) return;
  file_.open(path_, std::ios::out | std::ios::trunc);
  if (!file_) stop("cannot create the fit-data file " + path_.string());
  written_ = true;
}

std::ostream& fit_data_file::stream() {
  if (!file_.is_open()) stop("the fit-data file " + path_.string() + " is not open");
  return file_;
}

void fit_data_file::put_line(std::string_view line) { stream() << line << '\n'; }

void fit_data_file::close() {
  if (!file_.is_open()) return;
  file_.close();
  if (file_.fail()) stop("error writing the fit-data file " + path_.string());
}

void fit_data_file::finish() {
  close();
  if (!written_) return;
  std::error_code ec;
  std::filesystem::rename(path_, final_, ec);
  if (ec) stop("cannot rename " + path_.string() + " to " + final_.string() + ": " + ec.message());
  written_ = false;
}

void fit_data_file::reset() {
  if (file_.is_open()) file_.close();
  file_.clear();
  written_ = false;
}

fit_data_file& fitdata() {
  static fit_data_file file;
  return file;
}

}  // namespace vorn
