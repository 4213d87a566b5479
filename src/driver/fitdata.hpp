// The fit-data file ".data0": reference/computed pairs for an outside fitting tool. The SCF opens
// and writes it, the main program appends its pairs, and the normal end closes it and renames it to
// ".data". Only a ".data0" that this run wrote is renamed, so a file left behind by an earlier run
// that stopped half-way is never passed on as this run's data.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

#include "common/kept_state.hpp"

namespace vorn {

class fit_data_file {
 public:
  explicit fit_data_file(std::filesystem::path path = ".data0", std::filesystem::path final_path = ".data");

  // Creates (or truncates) the file for writing and records that this run wrote it. Stops the run
  // when the file cannot be created. Opening an open file keeps it as it is.
  void open();
  bool is_open() const { return file_.is_open(); }
  // True once this run has opened the file.
  bool written() const { return written_; }

  // The open file; appends one line (the text and a newline). Stops the run when the file is not open.
  std::ostream& stream();
  void put_line(std::string_view line);

  void close();

  // End of run: closes the file if open and, if this run wrote it, renames it to the final name
  // (replacing an older one). A file this run did not write is left where it is.
  void finish();

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& final_path() const { return final_; }

  // Back to the state at process start (tests): closes the file without renaming it.
  void reset();

 private:
  std::filesystem::path path_, final_;
  std::ofstream file_;
  bool written_ = false;
};

// The run's fit-data file ".data0" in the working directory.
fit_data_file& fitdata();

// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool fitdata_registered = register_kept_state("fitdata", [] { fitdata().reset(); });

}  // namespace vorn
