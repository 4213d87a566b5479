// The fit-data file ".data": reference/computed pairs for an outside fitting tool. The SCF opens
// and writes it, the main program appends its pairs, and the normal end moves it to ".data". While
// the run goes on the pairs are in a temporary of this run's own beside ".data" (a hidden name
// ending in ".tmp", common/output_file.hpp), so two runs in one directory never write into each
// other's file; it is checked at every flush and synced before the rename, so ".data" is always a
// whole file. A run that stops before its normal end removes its temporary, and ".data" of an
// earlier run is then left as it was.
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
  explicit fit_data_file(std::filesystem::path final_path = ".data");
  ~fit_data_file();

  // Creates the run's temporary for writing (a file this run wrote before is started anew) and
  // records that this run wrote it. Stops the run when the file cannot be created. Opening an open
  // file keeps it as it is.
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
  // (replacing an older one).
  void finish();

  // A run that stops before its normal end: the temporary this run wrote is removed, an older final
  // file is left as it was.
  void discard();

  // The temporary holding the pairs so far (empty when this run has not written it).
  std::filesystem::path temporary() const;
  const std::filesystem::path& final_path() const { return final_; }

  // Back to the state at process start (tests): the file this run wrote is removed.
  void reset() { discard(); }

 private:
  std::filesystem::path final_;
  std::unique_ptr<output_file> file_;  // the file this run wrote, until renamed or removed
  bool open_ = false;                  // lines may be appended
};

// The run's fit-data file ".data" in the working directory.
fit_data_file& fitdata();

// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool fitdata_registered = register_kept_state("fitdata", [] { fitdata().reset(); });

}  // namespace vorn
