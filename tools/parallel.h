// Sharing work among threads, always falling back to running the work
// on the calling thread when no thread can be started, so a short supply of
// threads costs time, never correctness.

#pragma once

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Starts work() on a thread of its own; returns a thread that is not joinable
// when none can be started, and the caller then does the work itself.
template <typename Work>
std::thread TryStart(const Work& work) {
  try {
    return std::thread(work);
  } catch (const std::system_error&) {
    return std::thread();
  }
}

// Runs left(left_threads) on a new thread and right(right_threads) on this one
// and returns once both are done. With fewer than two threads in all, or when
// no thread can be started, runs them one after the other here.
template <typename Left, typename Right>
void RunBoth(int left_threads, int right_threads, const Left& left, const Right& right) {
  if (left_threads >= 1 && right_threads >= 1) {
    std::thread helper = TryStart([&] { left(left_threads); });
    if (helper.joinable()) {
      right(right_threads);
      helper.join();
      return;
    }
  }
  left(1);
  right(1);
}

// Calls task(i) once for every i in [0, count), on up to `threads` threads that
// each take the next index still free, so unequal tasks even out.
template <typename Task>
void ParallelFor(int threads, long count, const Task& task) {
  std::atomic<long> next{0};
  const auto work = [&] {
    for (long i = next++; i < count; i = next++) task(i);
  };
  std::vector<std::thread> helpers;
  for (long i = 1; i < threads && i < count; ++i) {
    std::thread helper = TryStart(work);
    if (!helper.joinable()) break;
    helpers.push_back(std::move(helper));
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}
