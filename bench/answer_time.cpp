// pi-answer-time RUNS INPUT ANSWER PROGRAM...
//
// Times each PROGRAM RUNS times from just before its exec to the moment its
// standard output ends with ANSWER, with INPUT and a line feed waiting on its
// standard input, then kills it: a program that pauses after answering costs
// no one its pause. The programs take turns run by run, so a change in the
// machine's load falls on all of them alike. Prints each program's median,
// fastest and slowest run in milliseconds and, for two, the first median over
// the second. Fails if a run ends before ANSWER arrives.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Milliseconds from the spawn of `argv` to ANSWER at the end of its output, or
// a negative value when it never got there.
double TimeOneRun(char** argv, std::string_view input, std::string_view answer) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    std::perror("pipe2");
    std::exit(2);
  }
  // The input fits in the pipe, so it is all there before the program starts.
  const std::string line = std::string(input) + "\n";
  if (write(in[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::perror("write");
    std::exit(2);
  }
  close(in[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
    std::exit(2);
  }

  std::string got;
  char buffer[4096];
  double ms = -1;
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    if (got.ends_with(answer)) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count();
      break;
    }
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(out[0]);
  if (ms < 0) std::fprintf(stderr, "%s wrote \"%s\", not the answer\n", argv[0], got.c_str());
  return ms;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: pi-answer-time RUNS INPUT ANSWER PROGRAM...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::vector<char*> programs(argv + 4, argv + argc);
  std::vector<std::vector<double>> times(programs.size());
  for (int k = 0; k < runs; ++k) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      char* command[] = {programs[p], nullptr};
      const double ms = TimeOneRun(command, argv[2], argv[3]);
      if (ms < 0) return 1;
      times[p].push_back(ms);
    }
  }
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const auto [fastest, slowest] = std::minmax_element(times[p].begin(), times[p].end());
    const std::string_view path = programs[p];
    const std::string name(path.substr(path.rfind('/') + 1));
    std::printf("%-20s median %6.2f ms (%.2f to %.2f)\n", name.c_str(), Median(times[p]), *fastest,
                *slowest);
  }
  if (programs.size() == 2) std::printf("ratio %.3f\n", Median(times[0]) / Median(times[1]));
  return 0;
}
