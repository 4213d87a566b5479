// Worker processes under faults: a worker that dies after its last result or before it takes its
// next task, a task that throws something that is not a standard exception, a parent that is
// killed, the linear algebra's threads inside a worker, and the worker count that the available
// memory allows. Each scenario runs under a timeout: a pool that hangs ends the test process.
#include "common/worker_pool.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/blas_lapack.hpp"
#include "common/blas_threads.hpp"
#include "common/memory.hpp"

namespace {

using vorn::task_pool;

std::string task_text(int k) { return "task " + std::to_string(k); }

// The state letter of a process in /proc (R, S, Z, ...), or 0 when it is gone.
char process_state(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(f, stat)) return 0;
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

int thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Writes a process id into a pipe; reads one back, waiting at most timeout_ms.
void send_pid(int fd) {
  const pid_t pid = ::getpid();
  [[maybe_unused]] const ssize_t w = ::write(fd, &pid, sizeof pid);
}
pid_t receive_pid(int fd, int timeout_ms = 60000) {
  pollfd p{fd, POLLIN, 0};
  pid_t pid = -1;
  if (::poll(&p, 1, timeout_ms) == 1 && ::read(fd, &pid, sizeof pid) == sizeof pid) return pid;
  return -1;
}

// A worker sends the result of its only task and is killed by its own timer while it waits for a
// next one; its sibling is still computing when the parent finds the end of its pipe. The run goes
// on with every result.
void killed_after_its_last_result() {
  int pids[2];
  ASSERT_EQ(::pipe(pids), 0);
  task_pool pool(
      2,
      [&](int k) {
        if (k == 0) {
          send_pid(pids[1]);
          itimerval t{};
          t.it_value.tv_usec = 300000;  // SIGALRM ends the worker 0.3 s later, its result sent
          ::setitimer(ITIMER_REAL, &t, nullptr);
        } else {
          std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return std::vector<double>{double(k)};
      },
      task_text);
  ASSERT_EQ(pool.workers(), 2);
  const pid_t first = receive_pid(pids[0]);
  ASSERT_GT(first, 0);
  for (int i = 0; i < 3000 && process_state(first) != 'Z'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(process_state(first), 'Z') << "the worker of the first task did not end";
  EXPECT_EQ(pool.result(0), std::vector<double>{0.0});
  EXPECT_EQ(pool.result(1), std::vector<double>{1.0});
  ::close(pids[0]), ::close(pids[1]);
}

// A worker sends its result and is killed before it takes the next task, while its sibling is
// still computing: the parent finds no reader of its task pipe when it gives the next task, which
// then goes to the sibling. The dead worker held no task, and the run goes on with every result.
void killed_before_its_next_task() {
  int pids[2];
  ASSERT_EQ(::pipe(pids), 0);
  task_pool pool(
      4,
      [&](int k) {
        if (k == 0) {
          send_pid(pids[1]);
          itimerval t{};
          t.it_value.tv_usec = 300000;  // SIGALRM ends the worker 0.3 s later, its result sent
          ::setitimer(ITIMER_REAL, &t, nullptr);
        } else if (k == 1) {
          std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return std::vector<double>{double(k)};
      },
      task_text);
  ASSERT_EQ(pool.workers(), 2);
  const pid_t first = receive_pid(pids[0]);
  ASSERT_GT(first, 0);
  for (int i = 0; i < 3000 && process_state(first) != 'Z'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(process_state(first), 'Z') << "the worker of the first task did not end";
  for (int k = 0; k < 4; ++k) EXPECT_EQ(pool.result(k), std::vector<double>{double(k)});
  ::close(pids[0]), ::close(pids[1]);
}

// Both workers send their results and are killed before they take their next tasks: the tasks
// left run in this process, and every result comes.
void every_worker_killed_between_tasks() {
  int pids[2];
  ASSERT_EQ(::pipe(pids), 0);
  const pid_t test_process = ::getpid();
  task_pool pool(
      4,
      [&](int k) {
        if (::getpid() != test_process) {
          send_pid(pids[1]);
          itimerval t{};
          t.it_value.tv_usec = 300000;  // SIGALRM ends the worker 0.3 s later, its result sent
          ::setitimer(ITIMER_REAL, &t, nullptr);
        }
        return std::vector<double>{double(k)};
      },
      task_text);
  ASSERT_EQ(pool.workers(), 2);
  for (int w = 0; w < 2; ++w) {
    const pid_t pid = receive_pid(pids[0]);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 3000 && process_state(pid) != 'Z'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(process_state(pid), 'Z') << "a worker did not end";
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(pool.result(k), std::vector<double>{double(k)});
  ::close(pids[0]), ::close(pids[1]);
}

// A task throws an int: the worker reports it as a stop naming the task, and ends there; it never
// returns into the code that made the pool (which, in the worker, would be this test).
void task_throws_a_non_standard_exception() {
  const pid_t test_process = ::getpid();
  try {
    task_pool pool(
        2,
        [](int k) {
          if (k == 1) throw 42;
          return std::vector<double>{double(k)};
        },
        task_text);
    ASSERT_EQ(pool.workers(), 2);
    EXPECT_EQ(pool.result(0), std::vector<double>{0.0});
    try {
      pool.result(1);
      ADD_FAILURE() << "the task's exception did not stop the run";
    } catch (const vorn::run_stop& s) {
      EXPECT_EQ(s.status(), 1);
      EXPECT_NE(s.message().find("exception of unknown type while computing task 1"), std::string::npos)
          << s.message();
    }
  } catch (...) {
    if (::getpid() != test_process) ::_exit(97);  // a worker that unwound into its parent's code
    throw;
  }
}

// The parent of three busy workers is killed: the workers end with it. This test process takes
// the orphaned workers as their reaper, so it can see them end.
void parent_killed() {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int pids[2];
  ASSERT_EQ(::pipe(pids), 0);
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    ::setenv("VORN_WORKERS", "3", 1);
    task_pool pool(
        3,
        [&](int) {
          send_pid(pids[1]);
          std::this_thread::sleep_for(std::chrono::seconds(60));
          return std::vector<double>{};
        },
        task_text);
    pool.result(0);
    ::_exit(0);
  }
  std::set<pid_t> workers;
  for (int i = 0; i < 3; ++i) workers.insert(receive_pid(pids[0]));
  ::kill(parent, SIGKILL);
  int st = 0;
  ASSERT_EQ(::waitpid(parent, &st, 0), parent);
  workers.erase(-1);
  ASSERT_EQ(workers.size(), 3u);
  // Every worker is gone (collected here) within a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!workers.empty() && std::chrono::steady_clock::now() < deadline) {
    const pid_t p = ::waitpid(-1, &st, WNOHANG);
    if (p > 0) workers.erase(p);
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(workers.empty()) << workers.size() << " workers still alive a second after their parent died";
  for (pid_t p : workers) ::kill(p, SIGKILL), ::waitpid(p, &st, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ::close(pids[0]), ::close(pids[1]);
}

// A worker computes a matrix product large enough for the library's threads, then counts its own
// threads: one, as the parent's thread pool is not started anew in it.
void one_thread_in_a_worker() {
  task_pool pool(
      2,
      [](int) {
        const int n = 400;
        std::vector<double> a(n * n, 1.0), c(n * n);
        const double one = 1.0, zero = 0.0;
        dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, a.data(), &n, &zero, c.data(), &n, 1, 1);
        return std::vector<double>{double(thread_count())};
      },
      task_text);
  ASSERT_EQ(pool.workers(), 2);
  EXPECT_EQ(pool.result(0), std::vector<double>{1.0});
  EXPECT_EQ(pool.result(1), std::vector<double>{1.0});
}

// Eight workers are asked for; each needs a share of the available memory that lets (1 + W) of
// them fit for W = 2 (a third of the memory and a bit), or none (twice the memory). The parent
// gives back its memory before it forks, says how many workers it starts, and the results come.
void workers_limited_by_memory() {
  ::setenv("VORN_WORKERS", "8", 1);
  const std::uint64_t available = vorn::available_memory();
  ASSERT_GT(available, 0u);
  const struct {
    std::uint64_t bytes;
    int workers;
    const char* line;
  } cases[] = {{static_cast<std::uint64_t>(available / 3.5), 2, " worker processes: 2 instead of 8"},
               {2 * available, 0, " worker processes: none instead of 8"}};
  for (const auto& c : cases) {
    int released = 0;
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    {
      task_pool pool(8, [](int k) { return std::vector<double>{double(k)}; }, task_text,
                     {c.bytes, [&] { ++released; }});
      std::cout.rdbuf(old);
      EXPECT_EQ(pool.workers(), c.workers);
      for (int k = 0; k < 8; ++k) EXPECT_EQ(pool.result(k), std::vector<double>{double(k)});
    }
    std::cout.rdbuf(old);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(captured.str().rfind(c.line, 0), 0u) << captured.str();
  }
}

// The pipes a process holds beyond its standard streams: how many, and how many of them would be
// inherited by a program it runs (not close-on-exec).
std::vector<double> pipe_descriptors() {
  double pipes = 0, inherited = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(e.path().filename().string());
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(e.path(), ec).string();
    if (fd <= 2 || target.rfind("pipe:", 0) != 0) continue;
    ++pipes;
    if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) ++inherited;
  }
  return {pipes, inherited};
}

// A second pool started while the first one's workers are alive: each of its workers holds its own
// two pipe ends only beside those the test process started with, neither inherited by a program it
// would run, and both pools give their results.
void nested_pools_share_no_pipes() {
  const std::vector<double> before = pipe_descriptors();
  task_pool outer(2, [](int k) { return std::vector<double>{double(k)}; }, task_text);
  ASSERT_EQ(outer.workers(), 2);
  task_pool inner(2, [](int) { return pipe_descriptors(); }, task_text);
  ASSERT_EQ(inner.workers(), 2);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(inner.result(k), (std::vector<double>{before[0] + 2.0, before[1]})) << "worker of task " << k;
  for (int k = 0; k < 2; ++k) EXPECT_EQ(outer.result(k), std::vector<double>{double(k)});
}

struct scenario {
  const char* name;
  void (*run)();
};
void PrintTo(const scenario& s, std::ostream* os) { *os << s.name; }

class WorkerPoolScenario : public ::testing::TestWithParam<scenario> {
 protected:
  void SetUp() override {
    ::setenv("VORN_WORKERS", "2", 1);
    ::alarm(120);  // a pool that hangs ends the test process (SIGALRM)
  }
  void TearDown() override {
    ::alarm(0);
    ::unsetenv("VORN_WORKERS");
  }
};

TEST_P(WorkerPoolScenario, EndsWithoutHanging) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(Faults, WorkerPoolScenario,
                         ::testing::Values(scenario{"KilledAfterItsLastResult", killed_after_its_last_result},
                                           scenario{"KilledBeforeItsNextTask", killed_before_its_next_task},
                                           scenario{"EveryWorkerKilledBetweenTasks", every_worker_killed_between_tasks},
                                           scenario{"TaskThrowsANonStandardException",
                                                    task_throws_a_non_standard_exception},
                                           scenario{"ParentKilled", parent_killed},
                                           scenario{"OneThreadInAWorker", one_thread_in_a_worker},
                                           scenario{"NestedPoolsShareNoPipes", nested_pools_share_no_pipes},
                                           scenario{"WorkersLimitedByMemory", workers_limited_by_memory}),
                         [](const ::testing::TestParamInfo<scenario>& test) { return test.param.name; });

// The first call of the calling thread maps the library's work buffer: no more than the program
// reserves for it under an address-space limit. The library's own threads, started when it is
// loaded, map their buffers as they first run; on a loaded machine that can fall inside the
// measured call, so the address space is first left to settle (unchanged for 0.2 s).
TEST(BlasBuffer, TheFirstCallMapsNoMoreThanTheReservedBuffer) {
  auto mapped = [] {
    std::ifstream f("/proc/self/statm");
    std::uint64_t pages = 0;
    f >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  };
  std::uint64_t before = mapped();
  for (int quiet = 0, polls = 0; quiet < 20 && polls < 2000; ++polls) {
    ::usleep(10000);
    const std::uint64_t now = mapped();
    quiet = now == before ? quiet + 1 : 0;
    before = now;
  }
  vorn::claim_blas_buffer();
  const std::uint64_t grown = mapped() - before;
  EXPECT_GT(grown, 0u) << "the claim mapped no buffer";
  EXPECT_LE(grown, vorn::blas_buffer_bytes);
}

}  // namespace
