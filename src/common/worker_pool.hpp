// Independent calculations in worker processes. A worker is a fork of the running program, so it
// starts with a copy of every record as the parent holds it; the parent gives it one task at a time
// (the next one in order, whenever it reports the last), it runs each with one linear-algebra
// thread and sends the result back through a pipe. The caller takes the results in task order, so
// what it prints and writes is the same for any number of workers, and with one worker (or inside
// a worker) the tasks run in this process, each when its result is asked for.
//
// A worker leaves only through _exit, never by returning or unwinding into the code that started
// it, and ends as soon as its parent does (a parent-death signal, and its pipes). The parent
// collects each worker by its own process id.
//
// A task must compute the same whatever ran before it in the same process: it starts from records
// that it does not change for later tasks (or puts back), which is what makes the result of a task
// the same in a worker as in the parent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/stop.hpp"

namespace vorn {

// The number of worker processes for independent calculations: the environment variable
// VORN_WORKERS when it holds a whole number from 1 to max_workers, else the number of CPUs this
// process may run on (sched_getaffinity). A value that is set but not such a number stops the run.
inline constexpr int max_workers = 4096;
int worker_count();

// What one task gave back: its numbers, the text it wrote to the report stream, and the stop it
// ended with, if it stopped the run.
struct task_outcome {
  std::vector<double> values;
  std::string output;
  bool stopped = false;
  std::string message;
  int status = 0;
  stop_stream stream = stop_stream::out;
};

// The memory a worker process needs for one task, and what its parent can give back before it
// forks: (1 + W) times bytes must fit the available memory, the parent's own share included.
struct worker_memory {
  std::uint64_t bytes = 0;        // one task's calculation; 0: the worker count is not bounded by memory
  std::function<void()> release;  // frees what the parent holds and the workers do not need
};

// Runs task(k) for k = 0 .. ntask - 1. describe(k) names what task k computes, for the message of
// a worker that dies while computing it.
class task_pool {
 public:
  using task_fn = std::function<std::vector<double>(int)>;
  using describe_fn = std::function<std::string(int)>;

  // Starts min(worker_count(), ntask) workers when that is more than one and this process is not a
  // worker itself, and as many of them as memory.bytes lets the available memory hold (a line on the
  // report stream says so when that is fewer; memory.release runs before the workers are forked);
  // otherwise the tasks run here.
  task_pool(int ntask, task_fn task, describe_fn describe, worker_memory memory = {});
  ~task_pool();  // ends and collects the workers that are still running
  task_pool(const task_pool&) = delete;
  task_pool& operator=(const task_pool&) = delete;

  // The values of task k, after the text it wrote has gone to the report stream. A task that
  // stopped the run stops it here, with its message and status, as it would have in this process.
  // A worker that died stops the run naming the task it was computing; no worker is left behind.
  const std::vector<double>& result(int k);

  int workers() const;  // the worker processes started (0: the tasks run in this process)

 private:
  struct state;
  std::unique_ptr<state> s_;
};

// Whether this process is a worker of a task pool.
bool in_worker_process();

}  // namespace vorn
