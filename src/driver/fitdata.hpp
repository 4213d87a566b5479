// The fit-data file ".data0": reference/computed pairs for an outside fitting tool. The SCF opens
// and writes it, the main program appends its pairs, and the normal end renames it to ".data".
// Only a ".data0" that this run wrote is renamed, so a file left behind by an earlier run that
// stopped half-way is never passed on as this run's data; a run that stops before its normal end
// removes the ".data0" it wrote. ".data0" is the temporary of ".data" (common/output_file.hpp): it
// is checked at every flush and synced before the rename, so ".data" is always a whole file.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>

#include "common/kept_state.hpp"
#include "common/output_file.hpp"

namespace vorn {

class fit_data_file {
 public:
  explicit fit_data_file(std::filesystem::path path = ".data0", std::filesystem::path final_path = ".data");
  ~fit_data_file();

  // Creates (or truncates) the file for writing and records that this run wrote it. Stops the run
  // when the file cannot be created. Opening an open file keeps it as it is.
  void open();
  bool is_open() const { return open_; }
  // True once this run has opened the file (until it is renamed or removed).
  bool written() const { return file_ != nullptr; }

  // The open file; appends one line (the text and a newline). Stops the run when the file is not open.
  std::ostream& stream();
  void put_line(std::string_view line);

  // Ends the writing: the lines so far are flushed to the file (a failed write stops the run naming
  // it), which stays under its name until the end of the run.
  void close();

  // End of run: closes the file if open and, if this run wrote it, renames it to the final name
  // (replacing an older one). A file this run did not write is left where it is.
  void finish();

  // A run that stops before its normal end: the file this run wrote is removed, an older final
  // file is left as it was. A file this run did not write is left where it is.
  void discard();

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& final_path() const { return final_; }

  // Back to the state at process start (tests): the file this run wrote is removed.
  void reset() { discard(); }

 private:
  std::filesystem::path path_, final_;
  std::unique_ptr<output_file> file_;  // the file this run wrote, until renamed or removed
  bool open_ = false;                  // lines may be appended
};

// The run's fit-data file ".data0" in the working directory.
fit_data_file& fitdata();

// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool fitdata_registered = register_kept_state("fitdata", [] { fitdata().reset(); });

}  // namespace vorn
