// Independent calculations in forked worker processes, their results gathered in task order.
#include "common/worker_pool.hpp"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace vorn {

namespace {

bool worker_process = false;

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
  pid_t pid = -1;
  int fd = -1;          // read end of the worker's result pipe
  int tasks = -1;       // write end of its task pipe
  std::string pending;  // bytes received, not yet a whole record
  int current = -1;     // the task it was given and has not reported
  bool open = true;     // its result pipe has not reached its end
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

[[noreturn]] void worker_main(int tasks, int fd, const task_pool::task_fn& task) {
  worker_process = true;
  set_blas_threads(1);
  std::int32_t k = 0;
  while (next_task(tasks, k)) {
    std::string rec;
    std::vector<double> values;
    std::string output, message;
    int status = 0;
    stop_stream stream = stop_stream::out;
    bool stop_here = false;
    {
      captured_output capture;
      try {
        values = task(k);
      } catch (const run_stop& s) {
        stop_here = true, message = s.message(), status = s.status(), stream = s.stream();
      } catch (const std::exception& e) {
        stop_here = true, message = std::string("internal error in a worker process: ") + e.what(), status = 1;
      }
      std::cout.flush();
      output = capture.text();
    }
    append_value<std::int32_t>(rec, stop_here ? stopped_run : finished);
    append_value<std::int32_t>(rec, k);
    append_text(rec, output);
    if (stop_here) {
      append_value<std::int32_t>(rec, status);
      append_value<std::int32_t>(rec, stream == stop_stream::err ? 1 : 0);
      append_text(rec, message);
    } else {
      append_value<std::int64_t>(rec, static_cast<std::int64_t>(values.size()));
      append(rec, values.data(), values.size() * sizeof(double));
    }
    send(fd, rec);
    // A worker whose task stopped the run takes no further task: the state the stop left behind is
    // not one to start another task from.
    if (stop_here) break;
  }
  ::close(fd);
  ::_exit(0);
}

}  // namespace

bool in_worker_process() { return worker_process; }

int worker_count() {
  if (const char* v = std::getenv("VORN_WORKERS"); v != nullptr && *v != '\0') {
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    while (end && *end == ' ') ++end;
    if (end == v || (end && *end != '\0') || n < 1 || n > 4096)
      stop(std::string("VORN_WORKERS must be a positive whole number of worker processes, not \"") + v + "\"");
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

  // Ends every worker still running and collects them.
  void end_workers() {
    for (auto& w : workers) {
      if (w.tasks >= 0) ::close(w.tasks), w.tasks = -1;
      if (w.fd >= 0) ::close(w.fd), w.fd = -1;
      if (w.pid > 0) {
        ::kill(w.pid, SIGKILL);
        int st = 0;
        while (::waitpid(w.pid, &st, 0) < 0 && errno == EINTR) {
        }
        w.pid = -1;
      }
    }
  }

  // Gives worker w the next task, or closes its task pipe when there is none left.
  void give_task(worker& w) {
    if (w.tasks < 0) return;
    if (next >= ntask) {
      ::close(w.tasks), w.tasks = -1;
      return;
    }
    const std::int32_t k = next++;
    w.current = k;
    std::string rec;
    append_value<std::int32_t>(rec, k);
    std::size_t done_bytes = 0;
    while (done_bytes < rec.size()) {
      const ssize_t n = ::write(w.tasks, rec.data() + done_bytes, rec.size() - done_bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // a worker that is gone: its end is noticed on the result pipe
      done_bytes += static_cast<std::size_t>(n);
    }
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
        if (w.tasks >= 0) ::close(w.tasks), w.tasks = -1;
      } else {
        give_task(w);
      }
    }
  }

  // A worker that ended without reporting the task it had taken died: the run stops naming it.
  [[noreturn]] void worker_died(worker& w) {
    int st = 0;
    pid_t r = -1;
    while ((r = ::waitpid(w.pid, &st, 0)) < 0 && errno == EINTR) {
    }
    w.pid = -1;
    std::string how = "ended unexpectedly";
    if (r > 0 && WIFSIGNALED(st)) how = "was killed by signal " + std::to_string(WTERMSIG(st));
    if (r > 0 && WIFEXITED(st)) how = "ended with status " + std::to_string(WEXITSTATUS(st));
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
        // End of the pipe: a worker that leaves a taken task unreported has died.
        w.open = false;
        ::close(w.fd), w.fd = -1;
        if (w.current >= 0 || !w.pending.empty()) worker_died(w);
        int st = 0;
        while (::waitpid(w.pid, &st, 0) < 0 && errno == EINTR) {
        }
        w.pid = -1;
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) worker_died(w);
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

task_pool::task_pool(int ntask, task_fn task, describe_fn describe) : s_(std::make_unique<state>()) {
  s_->ntask = ntask;
  s_->task = std::move(task);
  s_->describe = std::move(describe);
  const int nw = in_worker_process() ? 1 : std::min(worker_count(), ntask);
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
  for (int i = 0; i < nw; ++i) {
    int result[2], tasks[2];
    if (::pipe(result) != 0) break;
    if (::pipe(tasks) != 0) {
      ::close(result[0]), ::close(result[1]);
      break;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(result[0]), ::close(result[1]), ::close(tasks[0]), ::close(tasks[1]);
      break;
    }
    if (pid == 0) {
      ::close(result[0]), ::close(tasks[1]);
      for (const auto& w : s_->workers) ::close(w.fd), ::close(w.tasks);
      worker_main(tasks[0], result[1], s_->task);
    }
    ::close(result[1]), ::close(tasks[0]);
    worker w;
    w.pid = pid, w.fd = result[0], w.tasks = tasks[1];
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
    // Every worker has ended (after stops of later tasks): this one runs here.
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
