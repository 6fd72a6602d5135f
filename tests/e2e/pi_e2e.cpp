// pi-e2e [--case NAME]... -- COMMAND [ARG]...
// pi-e2e --list
//
// Runs COMMAND, the built program (or an emulator in front of it), once per case
// and all cases at the same time; checks each run's standard output byte for
// byte, its empty standard error, exit status 0, a lifetime of at least the
// 15 s pause (and, where the input is held open, not much more) and, where a
// case says so, its peak memory. Each run starts in an empty temporary
// directory, which must still be empty afterwards. Prints one line per case and
// exits 1 if any failed. --list prints the case names, one a line: the build
// registers one test per name.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPrompt = "请输入生日，(格式为20000619)\n";
constexpr double kPauseSeconds = 15.0;
// A held-open input stays open this long at most; a run that outlives the pause
// by more than kLateSeconds waited for input past its token.
constexpr auto kHeldOpenLimit = std::chrono::seconds(40);
constexpr double kLateSeconds = 10.0;

enum class Input {
  kBytes,      // the case's bytes, then end of input
  kClosed,     // file descriptor 0 is not open
  kDirectory,  // a directory, which cannot be read
  kHuge,       // 2 GiB of digits with no white space, as fast as the program takes them
  kHeldOpen,   // the case's bytes, then nothing more but no end either, as from a terminal
  kNonBlock,   // a pipe in non-blocking mode; the case's bytes 1 s after the start, then end
};

enum class Output {
  kPipe,              // captured and compared
  kClosed,            // file descriptor 1 is not open
  kClosedAfterPrompt  // a pipe whose reader goes away after the prompt line
};

struct Case {
  std::string_view name;
  Input input;
  std::string_view bytes;
  Output output;
  std::string_view answer;  // what follows the prompt line
  long max_rss_kib;         // 0: not checked
};

constexpr std::string_view kNotFound = "不存在\n";

const Case kCases[] = {
    {"birthday", Input::kBytes, "20000619\n", Output::kPipe, "20000619 存在\n位置 57847645\n", 0},
    {"not-found", Input::kBytes, "19900101\n", Output::kPipe, kNotFound, 0},
    {"at-zero", Input::kBytes, "1415\n", Output::kPipe, "1415 存在\n位置 0\n", 0},
    {"leading-blank-lines", Input::kBytes, "\n\n   999999 and more words\n", Output::kPipe,
     "999999 存在\n位置 761\n", 0},
    {"first-token-only", Input::kBytes, "2000 06 19\n", Output::kPipe, "2000 存在\n位置 599\n", 0},
    {"ideographic-space", Input::kBytes, "2000\u30000619\n", Output::kPipe, "2000 存在\n位置 599\n",
     0},
    {"hyphens", Input::kBytes, "2000-06-19\n", Output::kPipe, kNotFound, 0},
    {"crlf", Input::kBytes, "20000619\r\n", Output::kPipe, "20000619 存在\n位置 57847645\n", 0},
    {"no-line-feed", Input::kBytes, "19491001", Output::kPipe, "19491001 存在\n位置 82267376\n", 0},
    {"last-digits", Input::kBytes, "0187751592\n", Output::kPipe,
     "0187751592 存在\n位置 99999990\n", 0},
    {"empty-input", Input::kBytes, "", Output::kPipe, " 存在\n位置 0\n", 0},
    {"white-space-only", Input::kBytes, " \n\t\u3000\n", Output::kPipe, " 存在\n位置 0\n", 0},
    {"invalid-utf8", Input::kBytes, "1415\xff\n", Output::kPipe, kNotFound, 0},
    {"nul-byte", Input::kBytes,
     "14\0"
     "15\n"sv,
     Output::kPipe, kNotFound, 0},
    {"stdin-closed", Input::kClosed, "", Output::kPipe, " 存在\n位置 0\n", 0},
    {"stdin-directory", Input::kDirectory, "", Output::kPipe, " 存在\n位置 0\n", 0},
    {"stdout-closed", Input::kBytes, "20000619\n", Output::kClosed, "", 0},
    {"stdout-reader-gone", Input::kBytes, "20000619\n", Output::kClosedAfterPrompt, "", 0},
    // The 95 MiB of digits that the search touches and a few MiB more: the token
    // itself is never held.
    {"huge-token", Input::kHuge, "", Output::kPipe, kNotFound, 120L * 1024},
    // The answer must not wait for more than the line that ends the token, even
    // when that line's last character could have begun a longer white space.
    {"line-held-open", Input::kHeldOpen, "20000619\n", Output::kPipe,
     "20000619 存在\n位置 57847645\n", 0},
    {"lead-byte-held-open", Input::kHeldOpen, "1415\xE2\n", Output::kPipe, kNotFound, 0},
    {"space-held-open", Input::kHeldOpen, "2000\u3000", Output::kPipe, "2000 存在\n位置 599\n", 0},
    // Ctrl+Z ends the input only at a console; in a pipe it is a byte of the token.
    {"ctrl-z-byte", Input::kBytes, "1415\x1A\n", Output::kPipe, kNotFound, 0},
    // A descriptor handed over in non-blocking mode reads as "nothing yet" until
    // the input comes; the program must wait for it, not take it for the end.
    {"non-blocking-late", Input::kNonBlock, "1415\n", Output::kPipe, "1415 存在\n位置 0\n", 0},
};

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int fds[2];
  // Close-on-exec, so that no other case's child holds this pipe open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::perror("pipe2");
    std::exit(2);
  }
  return {fds[0], fds[1]};
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // the program stopped reading, as it may
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

void WriteHuge(int fd) {
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += "0123456789";
  chunk.resize(1u << 20);
  for (int i = 0; i < 2048; ++i) {  // 2 GiB
    const ssize_t wrote = write(fd, chunk.data(), chunk.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
  }
}

// Reads until the end of input, or only through the first line feed.
std::string ReadAll(int fd, bool first_line_only = false) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, first_line_only ? 1 : sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (first_line_only && bytes.back() == '\n') return bytes;
  }
}

bool IsEmptyDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") empty = false;
  }
  closedir(dir);
  return empty;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// A started run: the program, its working directory, and this side's ends of
// its pipes (-1 where the case gives it none).
struct Child {
  std::string directory;
  pid_t pid = 0;
  std::chrono::steady_clock::time_point start;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
  int err = -1;  // its standard error
};

// How a run ended.
struct Outcome {
  int status = 0;
  rusage usage{};
  double seconds = 0;
  std::string out;
  std::string err;
};

// Tells a feeder that holds the input open that the program has ended.
struct ExitSignal {
  std::mutex mutex;
  std::condition_variable changed;
  bool exited = false;
};

// Starts the program on the case's descriptors in an empty directory of its
// own; returns an empty string when it runs, else what went wrong.
std::string Start(const Case& c, const std::vector<std::string>& command, Child& child) {
  char directory_template[] = "/tmp/pi-e2e.XXXXXX";
  const char* temp = mkdtemp(directory_template);
  if (temp == nullptr) return "mkdtemp failed";
  child.directory = temp;

  Pipe in = MakePipe();
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  child.in = in.write;
  child.out = out.read;
  child.err = err.read;

  // The flag belongs to the pipe's read end, which the child shares.
  if (c.input == Input::kNonBlock &&
      fcntl(in.read, F_SETFL, fcntl(in.read, F_GETFL) | O_NONBLOCK) != 0) {
    return "fcntl failed";
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, child.directory.c_str());
  switch (c.input) {
    case Input::kBytes:
    case Input::kHuge:
    case Input::kHeldOpen:
    case Input::kNonBlock:
      posix_spawn_file_actions_adddup2(&actions, in.read, 0);
      break;
    case Input::kClosed:
      posix_spawn_file_actions_addclose(&actions, 0);
      break;
    case Input::kDirectory:
      posix_spawn_file_actions_addopen(&actions, 0, child.directory.c_str(), O_RDONLY | O_DIRECTORY,
                                       0);
      break;
  }
  if (c.output == Output::kClosed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);

  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  child.start = std::chrono::steady_clock::now();
  const int spawned = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  if (spawned != 0) return std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
  return "";
}

// Writes the case's input to the program's standard input, then ends it; an
// input held open ends only once the program has, or after kHeldOpenLimit.
void Feed(const Case& c, int& fd, ExitSignal& exit) {
  if (c.input == Input::kBytes || c.input == Input::kHeldOpen) WriteAll(fd, c.bytes);
  if (c.input == Input::kHuge) WriteHuge(fd);
  if (c.input == Input::kNonBlock) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    WriteAll(fd, c.bytes);
  }
  if (c.input == Input::kHeldOpen) {
    std::unique_lock lock(exit.mutex);
    exit.changed.wait_for(lock, kHeldOpenLimit, [&] { return exit.exited; });
  }
  CloseFd(fd);
}

// Feeds the program, reads what it writes until it has ended, and waits for it.
Outcome Collect(const Case& c, Child& child) {
  Outcome outcome;
  if (c.output == Output::kClosedAfterPrompt) {
    // The prompt comes before the program reads anything, so the reader can
    // leave before the answer is written.
    outcome.out = ReadAll(child.out, true);
    CloseFd(child.out);
  }
  ExitSignal exit;
  std::thread feeder([&] { Feed(c, child.in, exit); });
  std::thread errors([&] { outcome.err = ReadAll(child.err); });
  if (child.out >= 0) outcome.out += ReadAll(child.out);

  while (wait4(child.pid, &outcome.status, 0, &outcome.usage) < 0 && errno == EINTR) {
  }
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - child.start).count();
  {
    const std::lock_guard lock(exit.mutex);
    exit.exited = true;
  }
  exit.changed.notify_one();
  feeder.join();
  errors.join();
  CloseFd(child.out);
  CloseFd(child.err);
  return outcome;
}

// What went wrong in a run that ended as `outcome` in `directory`, or an empty
// string.
std::string Check(const Case& c, const Outcome& outcome, const std::string& directory) {
  std::string failure;
  const auto fail = [&](const std::string& what) {
    failure += (failure.empty() ? "" : "; ") + what;
  };
  const int status = outcome.status;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
         (WIFSIGNALED(status) ? ", killed by signal " + std::to_string(WTERMSIG(status)) : ""));
  }
  const std::string seconds = std::to_string(outcome.seconds);
  if (outcome.seconds < kPauseSeconds) fail("ended after " + seconds + " s");
  if (c.input == Input::kHeldOpen && outcome.seconds > kPauseSeconds + kLateSeconds) {
    fail("ended after " + seconds + " s: it waited for input past the token");
  }
  const std::string expected = c.output == Output::kClosed ? ""
                               : c.output == Output::kClosedAfterPrompt
                                   ? std::string(kPrompt)
                                   : std::string(kPrompt) + std::string(c.answer);
  if (outcome.out != expected) {
    fail("stdout \"" + Printable(outcome.out) + "\", expected \"" + Printable(expected) + "\"");
  }
  if (!outcome.err.empty()) fail("stderr \"" + Printable(outcome.err) + "\"");
  if (c.max_rss_kib != 0 && outcome.usage.ru_maxrss > c.max_rss_kib) {
    fail("peak RSS " + std::to_string(outcome.usage.ru_maxrss) + " KiB, limit " +
         std::to_string(c.max_rss_kib) + " KiB");
  }
  if (!IsEmptyDirectory(directory)) fail("files left in the working directory");
  return failure;
}

// Runs one case; returns an empty string when it passes, else what went wrong.
std::string Run(const Case& c, const std::vector<std::string>& command) {
  Child child;
  std::string failure = Start(c, command, child);
  if (!failure.empty()) {
    CloseFd(child.in);
    CloseFd(child.out);
    CloseFd(child.err);
    return failure;
  }
  const Outcome outcome = Collect(c, child);
  failure = Check(c, outcome, child.directory);
  rmdir(child.directory.c_str());
  if (failure.empty()) {
    std::printf("ok      %-22s %.1f s, peak RSS %ld KiB\n", std::string(c.name).c_str(),
                outcome.seconds, outcome.usage.ru_maxrss);
  }
  return failure;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pi-e2e [--case NAME]... -- COMMAND [ARG]...\n       pi-e2e --list\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const Case& c : kCases) std::printf("%s\n", std::string(c.name).c_str());
    return 0;
  }
  std::vector<std::string_view> selected;
  std::vector<std::string> command;
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (std::string_view(argv[i]) == "--case" && i + 1 < argc) {
      selected.push_back(argv[++i]);
    } else {
      return Usage();
    }
  }
  for (++i; i < argc; ++i) command.push_back(argv[i]);
  if (command.empty()) return Usage();
  // Each run starts in its own directory, so a relative path must be made whole.
  if (command[0].find('/') != std::string::npos) {
    char* whole = realpath(command[0].c_str(), nullptr);
    if (whole == nullptr) {
      std::perror(command[0].c_str());
      return 2;
    }
    command[0] = whole;
    std::free(whole);
  }

  // Writes to a child that has stopped reading must fail, not kill the driver.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<const Case*> cases;
  for (const Case& c : kCases) {
    if (selected.empty() || std::find(selected.begin(), selected.end(), c.name) != selected.end()) {
      cases.push_back(&c);
    }
  }
  if (cases.size() < (selected.empty() ? std::size(kCases) : selected.size())) {
    std::fprintf(stderr, "pi-e2e: unknown case name\n");
    return 2;
  }

  std::vector<std::string> failures(cases.size());
  std::vector<std::thread> runs;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    runs.emplace_back([&, k] { failures[k] = Run(*cases[k], command); });
  }
  for (std::thread& run : runs) run.join();

  int failed = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    if (failures[k].empty()) continue;
    std::printf("FAILED  %-22s %s\n", std::string(cases[k]->name).c_str(), failures[k].c_str());
    ++failed;
  }
  std::printf("%zu of %zu cases passed\n", cases.size() - static_cast<std::size_t>(failed),
              cases.size());
  return failed == 0 ? 0 : 1;
}
