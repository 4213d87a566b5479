// The fit-data file ".data0" and its hand-over as ".data" at the normal end.
#include "driver/fitdata.hpp"

#include <string>

#include "common/stop.hpp"

namespace vorn {

fit_data_file::fit_data_file(std::filesystem::path path, std::filesystem::path final_path)
    : path_(std::move(path)), final_(std::move(final_path)) {}

fit_data_file::~fit_data_file() = default;

void fit_data_file::open() {
  if (open_) return;
  file_.reset();
  file_ = std::make_unique<output_file>(final_, output_file::mode::replace, path_);
  open_ = true;
}

std::ostream& fit_data_file::stream() {
  if (!open_) stop("the fit-data file " + path_.string() + " is not open");
  return file_->stream();
}

void fit_data_file::put_line(std::string_view line) { stream() << line << '\n'; }

void fit_data_file::close() {
  if (!open_) return;
  open_ = false;
  file_->flush();
}

void fit_data_file::finish() {
  open_ = false;
  if (!file_) return;
  file_->commit();
  file_.reset();
}

void fit_data_file::discard() {
  open_ = false;
  file_.reset();
}

fit_data_file& fitdata() {
  static fit_data_file file;
  return file;
}

}  // namespace vorn
