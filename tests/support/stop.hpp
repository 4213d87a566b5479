// Checks that a call stops the run (vorn::run_stop) with a given message, exit status and stream.
//
//   vorn_test::expect_stop([] { vorn::rdbas("b"); }, "Cannot find basis set file");   // whole message
//   EXPECT_NE(vorn_test::stop_message([] { ... }).find("line 4"), std::string::npos);  // part of it
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/stop.hpp"

namespace vorn_test {

// The run stop that f() raises; fails the test (and returns nothing) when it does not stop.
template <class F>
std::optional<vorn::run_stop> caught_stop(F&& f) {
  try {
    f();
  } catch (const vorn::run_stop& s) {
    return s;
  }
  ADD_FAILURE() << "the run did not stop";
  return std::nullopt;
}

// The message of the run stop that f() raises, checked to carry `status`; empty when f() does
// not stop (the test then fails).
template <class F>
std::string stop_message(F&& f, int status = 1) {
  const auto s = caught_stop(f);
  if (!s) return {};
  EXPECT_EQ(s->status(), status) << s->message();
  return s->message();
}

// f() stops the run with exactly `message`, `status` and `stream`.
template <class F>
void expect_stop(F&& f, std::string_view message, int status = 1,
                 vorn::stop_stream stream = vorn::stop_stream::out) {
  const auto s = caught_stop(f);
  if (!s) return;
  EXPECT_EQ(s->message(), message);
  EXPECT_EQ(s->status(), status) << s->message();
  EXPECT_EQ(s->stream(), stream) << s->message();
}

}  // namespace vorn_test
