// Result files written whole or not at all. The text goes to a temporary file beside the final one
// (same directory, so the rename below cannot cross file systems); only when every write, the sync
// to the disk and the close have succeeded is the temporary renamed over the final name. A reader
// of the final name therefore sees the earlier file or the whole new one, never a file cut short by
// a full disk, a file-size limit or a crash. A file that cannot be written stops the run naming it,
// with the earlier file of that name untouched and the temporary removed.
//
// Only the parent process writes result files: a worker process (common/worker_pool.hpp) that tries
// stops, and one that unwinds through its copy of a file the parent has open leaves the parent's
// temporary alone (only the process that opened a file finishes or removes it).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

namespace vorn {

class output_file {
 public:
  enum class mode {
    replace,  // the new content replaces the file
    append,   // the new content follows the file's old content (a file that is missing starts empty)
  };

  // Opens the temporary file beside `path`, a fresh hidden name (".<name>.<pid>-<n>.tmp"); in
  // append mode it starts with a copy of the existing file.
  // Stops the run naming the file when the temporary cannot be created or the old content not
  // copied.
  explicit output_file(std::filesystem::path path, mode m = mode::replace);
  ~output_file();  // a file not committed is abandoned: the temporary is removed
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // The stream of the new content (text or binary). Write errors are kept and reported by commit.
  std::ostream& stream() { return stream_; }

  // Writes out what the stream holds so far (the file stays a temporary); a failed write stops the
  // run as commit does.
  void flush();

  // Flushes the content, gives it the permissions of the file it replaces (if that is a regular
  // file), syncs it to the disk, closes the temporary and renames it over the final name. Any failure stops the run with "cannot write the file <path>: <reason>"; the temporary is removed and an
  // earlier file of that name is left as it was.
  void commit();

  // Removes the temporary without touching the final name (a run that stops before the file is
  // whole). Nothing happens once the file is committed or abandoned.
  void abandon();

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  class fd_buffer;
  [[noreturn]] void fail(int error);

  std::filesystem::path path_, temporary_;
  std::unique_ptr<fd_buffer> buffer_;
  std::ostream stream_;
  pid_t owner_;       // the process that created the temporary
  bool open_ = false; // the temporary exists and is neither committed nor abandoned
  int slot_ = -1;     // its entry in the table of the termination-signal handler
};

// The signals that end a run from outside: a hang-up, an interrupt, a quit, a termination request,
// the two user signals, an alarm and the CPU-time limit.
inline constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};

// Makes the signals that end a run remove the temporaries of the result files this process has
// open (the fit data among them) before the signal ends the process with its conventional status
// (128 plus its number to a shell). A signal the process was started with ignored stays ignored.
void remove_temporaries_on_termination_signals();

// In a worker process, which holds no temporary of its own: the signals that end a run end it at
// once, with their default action.
void end_on_signals_without_removing_temporaries();

// Removes the temporaries (".<name>.<pid>-<n>.tmp", beside each of `files`) that earlier runs
// killed outright left behind: only those whose process is gone and whose lock no process holds.
// A temporary of a live process, of this machine or (where the file system keeps locks) of another
// that shares the directory, is never touched, nor is any file of another form.
void remove_stale_temporaries(const std::vector<std::filesystem::path>& files);

// Writes `content` as the file `path` through an output_file (replaced, or appended to what the
// file holds), whole or not at all.
void write_whole_file(const std::filesystem::path& path, std::string_view content,
                      output_file::mode m = output_file::mode::replace);

}  // namespace vorn
