// Ending a run: every stop of the program, normal or not, is a vorn::run_stop thrown through
// vorn::stop(); main() catches it, prints its message on the named stream, flushes and exits with
// its status. Nothing else calls exit().
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vorn {

enum class stop_stream { out, err };

class run_stop : public std::runtime_error {
 public:
  run_stop(std::string message, int status, stop_stream stream)
      : std::runtime_error(message), message_(std::move(message)), status_(status), stream_(stream) {}

  // Text printed as one line when the run ends (may be empty: nothing printed).
  const std::string& message() const { return message_; }
  int status() const { return status_; }
  stop_stream stream() const { return stream_; }

 private:
  std::string message_;
  int status_;
  stop_stream stream_;
};

// Error stop: prints `message` (standard output unless told otherwise) and exits with `status`.
[[noreturn]] inline void stop(std::string_view message, int status = 1, stop_stream stream = stop_stream::out) {
  throw run_stop(std::string(message), status, stream);
}

// An input error: the message names the file, the line or the atom; status 1.
[[noreturn]] inline void input_error(std::string_view message) { stop(message, 1, stop_stream::out); }

}  // namespace vorn
