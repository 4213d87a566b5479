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
#include <map>
#include <string>
#include <string_view>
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

// The temporaries of this process's open result files, by absolute path, for the handler of the
// signals that end a run, which removes them before the process ends. The handler reads the table
// as it stands; a slot is filled before it is marked used and unmarked before it is reused, with
// those signals blocked while the table and the files change together.
constexpr int temporary_slots = 64;
struct temporary_slot {
  volatile std::sig_atomic_t used = 0;
  pid_t owner = 0;
  char path[PATH_MAX] = {};
};
temporary_slot temporaries[temporary_slots];

// The set of the signals that end a run.
sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : ending_signals) sigaddset(&set, sig);
  return set;
}

// Whether the handler below is installed for a signal (one that the process was started with
// ignored keeps being ignored).
volatile std::sig_atomic_t handled[NSIG] = {};

// Blocks the signals that end a run for its lifetime.
class termination_signals_blocked {
 public:
  termination_signals_blocked() {
    const sigset_t set = ending_signal_set();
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

// A signal that ends a run: the temporaries this process created are removed, and the signal ends
// the process as it would have without the handler, so the caller sees the signal's conventional
// status.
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

// A write lock on the whole of a temporary, held by its open file description: the kernel (or
// the file server) releases it when the last descriptor of the owner closes, also when the owner
// is killed, so a lock that is still held marks a temporary of a live run, on any machine that
// shares the directory.
struct flock whole_file_lock(short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  l.l_len = 0;
  return l;
}

// Creates the file `p`, which must not exist yet, and locks it (where the file system keeps no
// locks the temporary goes without); its descriptor, or -1 with the reason in error.
int create_exclusive(const fs::path& p, int& error) {
  int fd = -1;
  do {
    fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct flock l = whole_file_lock(F_WRLCK);
    ::fcntl(fd, F_OFD_SETLK, &l);
  }
  return fd;
}

// The process id of a temporary's name ".<name>.<pid>-<n>.tmp" for one of `names`, or 0 when the
// name has another form.
pid_t temporary_owner(std::string_view file, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    const std::string head = "." + name + ".";
    if (!file.starts_with(head) || !file.ends_with(".tmp")) continue;
    const std::string_view rest = file.substr(head.size(), file.size() - head.size() - 4);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) continue;
    const std::string_view pid = rest.substr(0, dash), serial = rest.substr(dash + 1);
    const auto digits = [](std::string_view d) {
      return !d.empty() && d.size() <= 9 && d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(pid) || !digits(serial)) continue;
    const long id = std::stol(std::string(pid));
    if (id > 0) return static_cast<pid_t>(id);
  }
  return 0;
}

// Whether the process `pid` exists (also one of another user, which cannot be signalled).
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Whether a live process holds the lock of the temporary at `p`; also true when the file cannot be
// opened as a regular file or its lock not asked for, so that a file in doubt stays.
bool held_or_in_doubt(const fs::path& p) {
  int fd = -1;
  do {
    fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return true;
  struct stat st {};
  struct flock l = whole_file_lock(F_WRLCK);
  const bool free = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_GETLK, &l) == 0 &&
                    l.l_type == F_UNLCK;
  ::close(fd);
  return !free;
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
  sa.sa_mask = ending_signal_set();
  for (const int sig : ending_signals) {
    struct sigaction old {};
    // A signal ignored from the start (nohup, a background job of a shell without job control)
    // stays ignored: the run was asked not to end by it.
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    if (::sigaction(sig, &sa, nullptr) == 0) handled[sig] = 1;
  }
}

void end_on_signals_without_removing_temporaries() {
  for (const int sig : ending_signals) {
    if (!handled[sig]) continue;
    ::signal(sig, SIG_DFL);
    handled[sig] = 0;
  }
}

void remove_stale_temporaries(const std::vector<fs::path>& files) {
  std::map<fs::path, std::vector<std::string>> names_in;
  for (const auto& f : files) names_in[f.parent_path()].push_back(f.filename().string());
  for (const auto& [dir, names] : names_in) {
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path p = dir / it->path().filename();
      const pid_t owner = temporary_owner(it->path().filename().string(), names);
      // A live process's temporary stays, whatever it holds: a pid in use again (by another
      // program, or by a run that reused it) keeps an old temporary until that process is gone too.
      if (owner == 0 || process_exists(owner) || held_or_in_doubt(p)) continue;
      std::error_code gone;
      fs::remove(p, gone);
    }
  }
}

void write_whole_file(const fs::path& path, std::string_view content, output_file::mode m) {
  output_file f(path, m);
  f.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
  f.commit();
}

}  // namespace vorn
