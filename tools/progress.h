// Progress of the generator on stderr: one line per phase with its elapsed time.
// On a terminal a reporter thread redraws the line in place five times a
// second; elsewhere (a build log) it prints a line at each quarter of the work.

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

using Clock = std::chrono::steady_clock;

struct Progress {
  bool terminal = false;
  Clock::time_point start{};
  std::mutex mutex;
  std::condition_variable wake;
  // The fields below up to `done` are guarded by `mutex`.
  std::string phase;
  Clock::time_point phase_start{};
  long long total = 0;  // units of work in the phase; 0 shows no percentage
  int shown_quarters = 0;
  bool stopping = false;
  std::atomic<long long> done{0};  // units finished, added by any thread
};

// Starts the phase `name` made of `total` units of work (0: not counted).
void BeginPhase(Progress& progress, std::string_view name, long long total);

// Records `units` more units of the current phase as finished. Any thread.
void AddProgress(Progress& progress, long long units);

// Prints the phase as done with its elapsed time.
void EndPhase(Progress& progress);

// The reporter thread's body: redraws until StopProgress.
void ReportProgress(Progress& progress);

// Makes ReportProgress return.
void StopProgress(Progress& progress);

// Seconds since the program started.
double ElapsedSeconds(const Progress& progress);
