// Independent calculations in forked worker processes, their results gathered in task order.
#include "common/worker_pool.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <sstream>

#include "common/blas_threads.hpp"
#include "common/fortran_format.hpp"
#include "common/memory.hpp"
#include "common/output_file.hpp"

namespace vorn {

namespace {

bool worker_process = false;

// The pipe ends that this process holds for the workers of every pool alive in it. A worker forked
// for a later pool closes them all: holding the task pipe of another pool's worker would keep that
// worker waiting for tasks after its own pool has closed the pipe, and holding a result pipe would
// keep its reader from seeing the end. (Every end is also close-on-exec, so no program run from the
// process inherits one.)
std::vector<int>& pool_descriptors() {
  static std::vector<int> fds;
  return fds;
}

// Closes a pipe end of a pool and takes it off the list; fd becomes -1.
void close_pool_descriptor(int& fd) {
  if (fd < 0) return;
  auto& fds = pool_descriptors();
  fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
  ::close(fd);
  fd = -1;
}

// Records a worker sends: a task's result, a task that stopped the run.
enum record_kind : std::int32_t { finished = 2, stopped_run = 3 };

void append(std::string& buf, const void* p, std::size_t n) { buf.append(static_cast<const char*>(p), n); }
template <class T>
void append_value(std::string& buf, T v) {
  append(buf, &v, sizeof v);
}
void append_text(std::string& buf, const std::string& s) {
  append_value<std::int64_t>(buf, static_cast<std::int64_t>(s.size()));
  buf += s;
}

// Writes the whole buffer to the pipe; a worker whose parent is gone just ends.
void send(int fd, const std::string& buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const ssize_t w = ::write(fd, buf.data() + done, buf.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ::_exit(3);
    done += static_cast<std::size_t>(w);
  }
}

// Reads records from the front of buf; returns false when the next record is not complete yet.
class record_reader {
 public:
  explicit record_reader(const std::string& b) : b_(b) {}
  template <class T>
  bool value(T& v) {
    if (pos_ + sizeof v > b_.size()) return false;
    std::memcpy(&v, b_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return true;
  }
  bool text(std::string& s) {
    std::int64_t n = 0;
    if (!value(n) || pos_ + static_cast<std::size_t>(n) > b_.size()) return false;
    s.assign(b_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return true;
  }
  bool values(std::vector<double>& v) {
    std::int64_t n = 0;
    if (!value(n) || pos_ + static_cast<std::size_t>(n) * sizeof(double) > b_.size()) return false;
    v.resize(static_cast<std::size_t>(n));
    if (n > 0) std::memcpy(v.data(), b_.data() + pos_, static_cast<std::size_t>(n) * sizeof(double));
    pos_ += static_cast<std::size_t>(n) * sizeof(double);
    return true;
  }
  std::size_t pos() const { return pos_; }

 private:
  const std::string& b_;
  std::size_t pos_ = 0;
};

struct worker {
  pid_t pid = -1;       // its process id until it has been collected
  int fd = -1;          // read end of the worker's result pipe
  int tasks = -1;       // write end of its task pipe
  std::string pending;  // bytes received, not yet a whole record
  int current = -1;     // the task it was given and has not reported
  bool open = true;     // its result pipe has not reached its end
  int status = 0;       // how it ended, once collected (waitpid)
};

// The text a task writes to the report stream, collected while it runs in a worker.
class captured_output {
 public:
  captured_output() : old_(std::cout.rdbuf(buf_.rdbuf())) {}
  ~captured_output() { std::cout.rdbuf(old_); }
  std::string text() const { return buf_.str(); }

 private:
  std::ostringstream buf_;
  std::streambuf* old_;
};

// Reads the next task the parent gives; false at the end of the task pipe.
bool next_task(int fd, std::int32_t& k) {
  std::size_t got = 0;
  char* p = reinterpret_cast<char*>(&k);
  while (got < sizeof k) {
    const ssize_t r = ::read(fd, p + got, sizeof k - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// The outcome of task k, computed here with the report stream captured: its values, or the stop it
// ended with. Every exception of the task ends in the outcome, so that none leaves the worker.
task_outcome run_task(int k, const task_pool::task_fn& task, const task_pool::describe_fn& describe) {
  task_outcome o;
  captured_output capture;
  try {
    o.values = task(k);
  } catch (const run_stop& s) {
    o.stopped = true, o.message = s.message(), o.status = s.status(), o.stream = s.stream();
  } catch (const std::bad_alloc& e) {
    o.stopped = true, o.status = 1;
    o.message = not_enough_memory_message(e, "in a worker process computing " + describe(k));
  } catch (const std::exception& e) {
    o.stopped = true, o.status = 1;
    o.message = std::string("internal error in a worker process: ") + e.what();
  } catch (...) {
    o.stopped = true, o.status = 1;
    o.message = "internal error in a worker process: an exception of unknown type while computing " + describe(k);
  }
  std::cout.flush();
  o.output = capture.text();
  return o;
}

// The life of a worker after the fork; it ends here, by _exit, whatever happens: unwinding further
// would run the parent's code (its handlers, its open files, its workers) in this process.
[[noreturn]] void worker_main(pid_t parent, int tasks, int fd, const task_pool::task_fn& task,
                              const task_pool::describe_fn& describe) noexcept {
  // The worker ends with its parent: by the signal the kernel sends when the parent dies, and at
  // once when the parent died before the signal was asked for.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(0);
  worker_process = true;
  // A signal that ends a run ends a worker at once (the parent's handler, which removes the
  // parent's temporary files, is not the worker's).
  end_on_signals_without_removing_temporaries();
  // The linear algebra has the parent's count of one thread and no thread pool in this process;
  // setting the count here would start the pool anew.
  try {
    std::int32_t k = 0;
    while (next_task(tasks, k)) {
      const task_outcome o = run_task(k, task, describe);
      std::string rec;
      append_value<std::int32_t>(rec, o.stopped ? stopped_run : finished);
      append_value<std::int32_t>(rec, k);
      append_text(rec, o.output);
      if (o.stopped) {
        append_value<std::int32_t>(rec, o.status);
        append_value<std::int32_t>(rec, o.stream == stop_stream::err ? 1 : 0);
        append_text(rec, o.message);
      } else {
        append_value<std::int64_t>(rec, static_cast<std::int64_t>(o.values.size()));
        append(rec, o.values.data(), o.values.size() * sizeof(double));
      }
      send(fd, rec);
      // A worker whose task stopped the run takes no further task: the state the stop left behind is
      // not one to start another task from.
      if (o.stopped) break;
    }
  } catch (...) {
    // Memory for the record itself: the task stays unreported, and the parent names it.
    ::_exit(4);
  }
  ::close(fd);
  ::_exit(0);
}

// The most workers W beside their parent that the available memory holds when each of the 1 + W
// processes needs bytes: (1 + W) bytes <= available; 0 when not even one worker fits.
int workers_in_memory(std::uint64_t bytes, std::uint64_t available) {
  if (bytes == 0 || available == 0) return max_workers;
  const std::uint64_t w = available / bytes;
  return w <= 1 ? 0 : static_cast<int>(std::min<std::uint64_t>(w - 1, max_workers));
}

}  // namespace

bool in_worker_process() { return worker_process; }

int worker_count() {
  if (const char* v = std::getenv("VORN_WORKERS"); v != nullptr && *v != '\0') {
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    while (end && *end == ' ') ++end;
    if (end == v || (end && *end != '\0') || n < 1 || n > max_workers)
      stop("VORN_WORKERS must be a whole number of worker processes from 1 to " + std::to_string(max_workers) +
           ", not \"" + v + "\"");
    return static_cast<int>(n);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

struct task_pool::state {
  int ntask = 0;
  task_fn task;
  describe_fn describe;
  std::vector<worker> workers;
  int next = 0;                      // the next task to give out
  std::map<int, task_outcome> done;  // outcomes received or computed, by task
  task_outcome last;                 // the outcome handed out last (serial runs)
  struct sigaction old_sigpipe {};   // a task pipe of a dead worker must not end the parent
  bool sigpipe_saved = false;

  // Collects worker w by its own process id (never any child: a sibling collected in its place
  // would be reported under the wrong name, and later signalled by a process id that may have gone
  // to another process).
  static void collect(worker& w) {
    if (w.pid <= 0) return;
    while (::waitpid(w.pid, &w.status, 0) < 0 && errno == EINTR) {
    }
    w.pid = -1;
  }

  // Ends every worker still running and collects them.
  void end_workers() {
    for (auto& w : workers) {
      close_pool_descriptor(w.tasks);
      close_pool_descriptor(w.fd);
      if (w.pid > 0) ::kill(w.pid, SIGKILL);
      collect(w);
    }
  }

  // Gives worker w the next task, or closes its task pipe when there is none left. A worker that
  // has ended since it reported its last result (its task pipe has no reader) is given nothing: the
  // task goes back to the next worker that reports, and the worker, which holds no task, is
  // collected at the end of its result pipe without loss.
  void give_task(worker& w) {
    if (w.tasks < 0) return;
    if (next >= ntask) {
      close_pool_descriptor(w.tasks);
      return;
    }
    const std::int32_t k = next++;
    w.current = k;
    // One record of 4 bytes: a pipe takes it whole or not at all.
    for (;;) {
      const ssize_t n = ::write(w.tasks, &k, sizeof k);
      if (n == static_cast<ssize_t>(sizeof k)) return;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    next = k, w.current = -1;
    close_pool_descriptor(w.tasks);
  }

  // Takes every whole record out of w.pending; a worker that reported a result gets the next task.
  void parse(worker& w) {
    for (;;) {
      record_reader r(w.pending);
      std::int32_t kind = 0, k = 0;
      if (!r.value(kind) || !r.value(k)) return;
      task_outcome o;
      if (!r.text(o.output)) return;
      if (kind == stopped_run) {
        std::int32_t status = 0, err = 0;
        if (!r.value(status) || !r.value(err) || !r.text(o.message)) return;
        o.stopped = true, o.status = status, o.stream = err ? stop_stream::err : stop_stream::out;
      } else if (!r.values(o.values)) {
        return;
      }
      done[k] = std::move(o);
      w.current = -1;
      w.pending.erase(0, r.pos());
      if (kind == stopped_run) {
        close_pool_descriptor(w.tasks);
      } else {
        give_task(w);
      }
    }
  }

  // A worker, collected, that ended without reporting the task it had taken died: the run stops
  // naming the task.
  [[noreturn]] void worker_died(const worker& w) {
    const int st = w.status;
    std::string how = "ended unexpectedly";
    if (WIFSIGNALED(st)) how = "was killed by signal " + std::to_string(WTERMSIG(st));
    if (WIFEXITED(st)) how = "ended with status " + std::to_string(WEXITSTATUS(st));
    const std::string what = w.current >= 0 ? describe(w.current) : "its calculation";
    end_workers();
    stop("a worker process " + how + " while computing " + what + "; no results of this step were written");
  }

  // Receives records until task k is done, or no worker is left that could still do it.
  void wait_for(int k) {
    while (!done.count(k)) {
      std::vector<pollfd> fds;
      std::vector<worker*> who;
      for (auto& w : workers)
        if (w.open) fds.push_back({w.fd, POLLIN, 0}), who.push_back(&w);
      if (fds.empty()) return;
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        end_workers();
        stop(std::string("waiting for the worker processes failed: ") + std::strerror(errno));
      }
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        worker& w = *who[i];
        char buf[65536];
        const ssize_t got = ::read(w.fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) {
          w.pending.append(buf, static_cast<std::size_t>(got));
          parse(w);
          continue;
        }
        // End of the pipe: the worker has ended or is ending. One that leaves a taken task
        // unreported has died; one that reported every task it took has lost nothing, however it
        // ended after its last result.
        // Both of its pipes are closed now: a worker that has ended takes no further task.
        w.open = false;
        close_pool_descriptor(w.fd);
        close_pool_descriptor(w.tasks);
        collect(w);
        if (w.current >= 0 || !w.pending.empty()) worker_died(w);
      }
    }
  }

  // Runs task k in this process.
  task_outcome run_here(int k) {
    task_outcome o;
    o.values = task(k);
    return o;
  }
};

task_pool::task_pool(int ntask, task_fn task, describe_fn describe, worker_memory memory)
    : s_(std::make_unique<state>()) {
  s_->ntask = ntask;
  s_->task = std::move(task);
  s_->describe = std::move(describe);
  const int wanted = in_worker_process() ? 1 : std::min(worker_count(), ntask);
  if (wanted <= 1) return;

  // What the workers do not need goes back to the system first, so that the available memory counts
  // it and the workers do not inherit it.
  if (memory.release) memory.release();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  int nw = wanted;
  if (memory.bytes > 0) {
    const std::uint64_t available = available_memory();
    const int fit = workers_in_memory(memory.bytes, available);
    if (fit < wanted) {
      nw = std::max(fit, 1);
      put_line(" worker processes: " + (nw > 1 ? std::to_string(nw) : std::string("none")) + " instead of " +
               std::to_string(wanted) + ", as each calculation needs " + megabytes(memory.bytes) + " and " +
               megabytes_below(available) + " of memory are available" +
               (nw > 1 ? std::string() : std::string(": the calculations run in this process")));
    }
  }
  if (nw <= 1) return;

  // Nothing buffered may be written twice, once by the parent and once by a worker.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const int threads = blas_threads();
  set_blas_threads(1);  // the workers start without the library's thread pool
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  s_->sigpipe_saved = ::sigaction(SIGPIPE, &ignore, &s_->old_sigpipe) == 0;
  const pid_t parent = ::getpid();
  for (int i = 0; i < nw; ++i) {
    int result[2], tasks[2];
    if (::pipe2(result, O_CLOEXEC) != 0) break;
    if (::pipe2(tasks, O_CLOEXEC) != 0) {
      ::close(result[0]), ::close(result[1]);
      break;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(result[0]), ::close(result[1]), ::close(tasks[0]), ::close(tasks[1]);
      break;
    }
    if (pid == 0) {
      // The worker keeps its own two pipe ends only: not its siblings', nor those of another pool.
      ::close(result[0]), ::close(tasks[1]);
      for (const int fd : pool_descriptors()) ::close(fd);
      pool_descriptors().clear();
      worker_main(parent, tasks[0], result[1], s_->task, s_->describe);
    }
    ::close(result[1]), ::close(tasks[0]);
    worker w;
    w.pid = pid, w.fd = result[0], w.tasks = tasks[1];
    pool_descriptors().push_back(w.fd);
    pool_descriptors().push_back(w.tasks);
    s_->workers.push_back(std::move(w));
  }
  set_blas_threads(threads);
  for (auto& w : s_->workers) s_->give_task(w);
}

task_pool::~task_pool() {
  s_->end_workers();
  if (s_->sigpipe_saved) ::sigaction(SIGPIPE, &s_->old_sigpipe, nullptr);
}

int task_pool::workers() const { return static_cast<int>(s_->workers.size()); }

const std::vector<double>& task_pool::result(int k) {
  state& s = *s_;
  if (s.workers.empty()) {
    // In this process, when asked: a stop comes out of the task itself.
    s.last = s.run_here(k);
    return s.last.values;
  }
  s.wait_for(k);
  auto it = s.done.find(k);
  if (it == s.done.end()) {
    // Every worker has ended (after stops of later tasks, or between two tasks): this one runs here.
    s.done[k] = s.run_here(k);
    it = s.done.find(k);
  }
  const task_outcome& o = it->second;
  if (!o.output.empty()) {
    out() << o.output;
    out().flush();
  }
  if (o.stopped) {
    const task_outcome copy = o;
    s.end_workers();
    throw run_stop(copy.message, copy.status, copy.stream);
  }
  return o.values;
}

}  // namespace vorn
