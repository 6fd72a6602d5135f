#include "progress.h"

#include <algorithm>
#include <cstdio>

namespace {

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Percent of the phase done, or -1 when the phase is not counted. Caller holds
// the mutex.
int Percent(const Progress& progress) {
  if (progress.total <= 0) return -1;
  const long long done = std::min(progress.done.load(), progress.total);
  return static_cast<int>(done * 100 / progress.total);
}

// Caller holds the mutex.
void Draw(Progress& progress) {
  if (progress.phase.empty()) return;
  const int percent = Percent(progress);
  const double seconds = SecondsSince(progress.phase_start);
  if (progress.terminal) {
    // Trailing spaces wipe what a longer earlier line left behind.
    if (percent < 0) {
      std::fprintf(stderr, "\rpi-digits-gen: %s (%.1f s)      ", progress.phase.c_str(), seconds);
    } else {
      std::fprintf(stderr, "\rpi-digits-gen: %s %3d%% (%.1f s)      ", progress.phase.c_str(),
                   percent, seconds);
    }
    return;
  }
  const int quarters = percent / 25;
  if (quarters > progress.shown_quarters && quarters < 4) {
    progress.shown_quarters = quarters;
    std::fprintf(stderr, "pi-digits-gen: %s %d%% (%.1f s)\n", progress.phase.c_str(), 25 * quarters,
                 seconds);
  }
}

}  // namespace

double ElapsedSeconds(const Progress& progress) { return SecondsSince(progress.start); }

void BeginPhase(Progress& progress, std::string_view name, long long total) {
  const std::lock_guard<std::mutex> lock(progress.mutex);
  progress.phase = name;
  progress.phase_start = Clock::now();
  progress.total = total;
  progress.done = 0;
  progress.shown_quarters = 0;
  if (progress.terminal) {
    Draw(progress);
  } else {
    std::fprintf(stderr, "pi-digits-gen: %s...\n", progress.phase.c_str());
  }
}

void AddProgress(Progress& progress, long long units) { progress.done += units; }

void EndPhase(Progress& progress) {
  const std::lock_guard<std::mutex> lock(progress.mutex);
  // On a terminal the line overwrites a longer percentage line; the spaces
  // clear what it would leave. A log gets the bare line.
  std::fprintf(stderr, "%spi-digits-gen: %s done in %.1f s (%.1f s in all)%s\n",
               progress.terminal ? "\r" : "", progress.phase.c_str(),
               SecondsSince(progress.phase_start), SecondsSince(progress.start),
               progress.terminal ? "      " : "");
  progress.phase.clear();
}

void ReportProgress(Progress& progress) {
  std::unique_lock<std::mutex> lock(progress.mutex);
  while (!progress.stopping) {
    progress.wake.wait_for(lock, std::chrono::milliseconds(200));
    if (!progress.stopping) Draw(progress);
  }
}

void StopProgress(Progress& progress) {
  {
    const std::lock_guard<std::mutex> lock(progress.mutex);
    progress.stopping = true;
  }
  progress.wake.notify_all();
}
