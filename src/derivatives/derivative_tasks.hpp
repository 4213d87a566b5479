// The independent tasks of the derivative runs and the typed records they hand back. A task runs
// in a worker process or here (common/worker_pool.hpp); its record crosses the worker's pipe as
// the numbers of its fields, in the order its fields() names them, and carries the counts of the
// silent SCFs the task ran as one of them, so that the caller adds those counts once, whichever
// process ran the task.
//
// A record is a struct with a member `silent_counts counts` and a member template
//   template <class F> void fields(F&& f) { f(first); f(second); ...; f(counts); }
// that names every field once; a field is a double, an array of doubles, a vector of doubles (its
// length crosses with it, so a part that a run does not compute is an empty vector) or the counts.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/stop.hpp"
#include "common/worker_pool.hpp"
#include "derivatives/displaced.hpp"

namespace vorn {

// The numbers of a record's fields, appended in the order its fields() names them.
class record_writer {
 public:
  void operator()(double v) { values_.push_back(v); }
  template <std::size_t N>
  void operator()(const std::array<double, N>& a) {
    values_.insert(values_.end(), a.begin(), a.end());
  }
  void operator()(const std::vector<double>& v) {
    values_.push_back(static_cast<double>(v.size()));
    values_.insert(values_.end(), v.begin(), v.end());
  }
  void operator()(const silent_counts& c) {
    for (int v : {c.runs, c.restarted, c.smeared}) values_.push_back(v);
  }
  std::vector<double> take() { return std::move(values_); }

 private:
  std::vector<double> values_;
};

// The fields of a record taken back from its numbers, in the order the writer appended them.
class record_reader {
 public:
  explicit record_reader(std::span<const double> values) : values_(values) {}
  void operator()(double& v) { v = next(); }
  template <std::size_t N>
  void operator()(std::array<double, N>& a) {
    for (double& v : a) v = next();
  }
  void operator()(std::vector<double>& v) {
    v.resize(static_cast<std::size_t>(next()));
    for (double& x : v) x = next();
  }
  void operator()(silent_counts& c) {
    c.runs = static_cast<int>(next());
    c.restarted = static_cast<int>(next());
    c.smeared = static_cast<int>(next());
  }
  bool at_end() const { return pos_ == values_.size(); }

 private:
  double next() {
    if (pos_ >= values_.size()) stop("internal error: a derivative task's record is shorter than its fields", 1);
    return values_[pos_++];
  }
  std::span<const double> values_;
  std::size_t pos_ = 0;
};

template <class Record>
std::vector<double> record_values(Record r) {
  record_writer w;
  r.fields(w);
  return w.take();
}

template <class Record>
Record record_from(std::span<const double> values) {
  Record r;
  record_reader read(values);
  r.fields(read);
  if (!read.at_end()) stop("internal error: a derivative task's record is longer than its fields", 1);
  return r;
}

// The tasks 0 .. ntask - 1 of one derivative step, each returning a Record; describe(k) names
// the geometry or field of task k for the message of a worker that dies while computing it.
template <class Record>
class derivative_tasks {
 public:
  derivative_tasks(int ntask, std::function<Record(int)> task, std::function<std::string(int)> describe)
      : pool_(
            ntask,
            [task = std::move(task)](int k) {
              const silent_tally before;
              Record r = task(k);
              r.counts = take_counts_since(before);
              return record_values(std::move(r));
            },
            std::move(describe), derivative_worker_memory()) {}

  // The record of task k, its silent-SCF counts added to this process's counters.
  Record result(int k) {
    Record r = record_from<Record>(pool_.result(k));
    add_counts(r.counts);
    return r;
  }

 private:
  task_pool pool_;
};

}  // namespace vorn
