// Result files written to a temporary beside them and renamed over their final name when whole.
#include "common/output_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/stop.hpp"
#include "common/worker_pool.hpp"

namespace vorn {

namespace fs = std::filesystem;

// The stream buffer over the temporary's file descriptor. The first failed write is kept (its
// errno); from then on nothing more is written and every further write fails at once.
class output_file::fd_buffer : public std::streambuf {
 public:
  fd_buffer() : buf_(64 * 1024) { setp(buf_.data(), buf_.data() + buf_.size()); }

  int fd = -1;
  int error = 0;  // errno of the first failed write, 0 while every write succeeded

  // Writes out what the buffer holds; false once a write has failed.
  bool drain() {
    const char* p = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (error == 0 && left > 0) {
      const ssize_t w = ::write(fd, p, left);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) error = errno;
      else if (w == 0) error = EIO;
      else p += w, left -= static_cast<std::size_t>(w);
    }
    setp(buf_.data(), buf_.data() + buf_.size());
    return error == 0;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  std::vector<char> buf_;
};

namespace {

// The temporaries of this process's open result files, by absolute path, for the handler of an
// interrupt or a termination request, which removes them before the process ends. The handler
// reads the table as it stands; a slot is filled before it is marked used and unmarked before it
// is reused, with the two signals blocked while the table and the files change together.
constexpr int temporary_slots = 64;
struct temporary_slot {
  volatile std::sig_atomic_t used = 0;
  pid_t owner = 0;
  char path[PATH_MAX] = {};
};
temporary_slot temporaries[temporary_slots];

// Blocks SIGINT and SIGTERM for its lifetime.
class termination_signals_blocked {
 public:
  termination_signals_blocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~termination_signals_blocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// The slot now holding `path`, or -1 when the table is full or the path too long (the file is then
// not removed by the handler).
int remember_temporary(const fs::path& path) {
  std::error_code ec;
  const std::string p = fs::absolute(path, ec).string();
  if (ec || p.size() >= PATH_MAX) return -1;
  for (int i = 0; i < temporary_slots; ++i) {
    if (temporaries[i].used) continue;
    std::memcpy(temporaries[i].path, p.c_str(), p.size() + 1);
    temporaries[i].owner = ::getpid();
    temporaries[i].used = 1;
    return i;
  }
  return -1;
}

void forget_temporary(int slot) {
  if (slot >= 0) temporaries[slot].used = 0;
}

// SIGINT, SIGTERM: the temporaries this process created are removed, and the signal ends the
// process as it would have without the handler, so the caller sees the signal's conventional status.
void remove_temporaries_and_end(int sig) {
  const int saved = errno;
  const pid_t self = ::getpid();
  for (auto& t : temporaries)
    if (t.used && t.owner == self) ::unlink(t.path);
  errno = saved;
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered, with the default action, when the handler returns
}

// A fresh hidden temporary name beside `path`: ".<name>.<pid>-<n>.tmp".
fs::path temporary_name(const fs::path& path, unsigned n) {
  return path.parent_path() /
         ("." + path.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
}

// Creates the file `p`, which must not exist yet; its descriptor, or -1 with the reason in error.
int create_exclusive(const fs::path& p, int& error) {
  int fd = -1;
  do {
    fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  error = fd < 0 ? errno : 0;
  return fd;
}

}  // namespace

output_file::output_file(fs::path path, mode m)
    : path_(std::move(path)), buffer_(std::make_unique<fd_buffer>()), stream_(buffer_.get()), owner_(::getpid()) {
  // Result files are the parent's: a worker computes and sends back, it writes no file.
  if (in_worker_process()) stop("internal error: a worker process cannot write the file " + path_.string());
  std::error_code ec;
  if (fs::is_directory(path_, ec)) fail(EISDIR);
  int error = 0;
  // The temporary and its entry in the table of the signal handler come into being together.
  termination_signals_blocked blocked;
  static unsigned serial = 0;
  do {
    temporary_ = temporary_name(path_, serial++);
    buffer_->fd = create_exclusive(temporary_, error);
  } while (buffer_->fd < 0 && error == EEXIST && serial % 1000 != 0);
  if (buffer_->fd < 0) fail(error);
  open_ = true;
  slot_ = remember_temporary(temporary_);

  if (m == mode::append && fs::exists(path_, ec)) {
    errno = 0;
    std::ifstream old(path_, std::ios::binary);
    if (!old) fail(errno != 0 ? errno : EIO);
    char chunk[64 * 1024];
    while (old.read(chunk, sizeof chunk) || old.gcount() > 0) stream_.write(chunk, old.gcount());
    if (old.bad()) fail(EIO);
  }
}

output_file::~output_file() { abandon(); }

void output_file::abandon() {
  if (!open_) return;
  open_ = false;
  // A forked copy leaves the file to the process that owns it.
  if (::getpid() != owner_) return;
  if (buffer_->fd >= 0) ::close(buffer_->fd), buffer_->fd = -1;
  termination_signals_blocked blocked;
  std::error_code ec;
  fs::remove(temporary_, ec);
  forget_temporary(slot_);
  slot_ = -1;
}

void output_file::fail(int error) {
  abandon();
  stop("cannot write the file " + path_.string() + ": " + std::strerror(error));
}

void output_file::flush() {
  if (!open_) stop("internal error: the file " + path_.string() + " is not open for writing");
  stream_.flush();
  if (!buffer_->drain() || !stream_) fail(buffer_->error != 0 ? buffer_->error : EIO);
}

void output_file::commit() {
  flush();
  // The new file keeps the permissions of the file it replaces (a result the user made read-only
  // stays read-only); a new name gets the default permissions under the umask.
  struct stat old {};
  if (::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(buffer_->fd, old.st_mode & 07777) != 0)
    fail(errno);
  // The content reaches the disk before the rename makes it the file: a crash right after the
  // rename must not leave an empty file under the final name.
  if (::fsync(buffer_->fd) != 0) fail(errno);
  const int fd = buffer_->fd;
  buffer_->fd = -1;
  if (::close(fd) != 0) fail(errno);
  termination_signals_blocked blocked;
  std::error_code ec;
  fs::rename(temporary_, path_, ec);
  if (ec) fail(ec.value());
  open_ = false;
  forget_temporary(slot_);
  slot_ = -1;
}

void remove_temporaries_on_termination_signals() {
  struct sigaction sa {};
  sa.sa_handler = remove_temporaries_and_end;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  for (const int sig : {SIGINT, SIGTERM}) ::sigaction(sig, &sa, nullptr);
}

void write_whole_file(const fs::path& path, std::string_view content, output_file::mode m) {
  output_file f(path, m);
  f.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
  f.commit();
}

}  // namespace vorn
