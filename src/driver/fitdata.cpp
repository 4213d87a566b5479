// The fit-data file, written to a temporary of the run's own and moved to ".data" at the normal end.
#include "driver/fitdata.hpp"

#include <string>

#include "common/stop.hpp"

namespace vorn {

fit_data_file::fit_data_file(std::filesystem::path final_path) : final_(std::move(final_path)) {}

fit_data_file::~fit_data_file() = default;

void fit_data_file::open() {
  if (open_) return;
  // The old object is destroyed first; the assignment below alone would build the new one while
  // the old still existed.
  file_.reset();
  file_ = std::make_unique<output_file>(final_, output_file::mode::replace);
  open_ = true;
}

std::ostream& fit_data_file::stream() {
  if (!open_) stop("the fit-data file " + final_.string() + " is not open");
  return file_->stream();
}

void fit_data_file::put_line(std::string_view line) { stream() << line << '\n'; }

void fit_data_file::close() {
  if (!open_) return;
  // Cleared before the flush, so a flush that throws still leaves the file closed; file_ stays set
  // for finish().
  open_ = false;
  file_->flush();
}

std::filesystem::path fit_data_file::temporary() const { return file_ ? file_->temporary() : std::filesystem::path(); }

void fit_data_file::finish() {
  open_ = false;
  if (!file_) return;
  file_->commit();
  // Makes written() false, so a second finish() does nothing.
  file_.reset();
}

void fit_data_file::discard() {
  open_ = false;
  file_.reset();
}

fit_data_file& fitdata() {
  // Constructed at the first call, so static initialisers elsewhere can use it.
  static fit_data_file file;
  return file;
}

}  // namespace vorn
