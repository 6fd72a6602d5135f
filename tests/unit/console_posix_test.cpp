// ReadInput on the standard inputs a parent may hand over: each read gives
// its bytes, and the end, a failure or no descriptor at all says the end with
// `ended`, not with a read of no bytes alone. The end-to-end cases see the
// program's answer; here the reads themselves are held to console.h's word.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace {

// Makes descriptor 0 `fd` (closed, for -1) for as long as it lives, and the
// test's own standard input again afterwards.
class StandardInput {
 public:
  explicit StandardInput(int fd) : saved_(dup(STDIN_FILENO)) {
    if (fd < 0) {
      close(STDIN_FILENO);
    } else {
      dup2(fd, STDIN_FILENO);
      close(fd);
    }
  }
  ~StandardInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

 private:
  int saved_;
};

// The read end of a pipe that holds `bytes` and whose writer is gone.
int PipeHolding(std::string_view bytes, bool non_blocking) {
  std::array<int, 2> ends{};
  if (pipe(ends.data()) != 0) return -1;
  if (!bytes.empty() && write(ends[1], bytes.data(), bytes.size()) < 0) return -1;
  close(ends[1]);
  if (non_blocking) fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  return ends[0];
}

struct Read {
  std::string bytes;
  bool ended;
};

// Every read until one says the end, at most `limit`.
std::vector<Read> ReadAll(std::size_t limit = 8) {
  std::vector<Read> reads;
  std::array<char, 16> buffer{};
  while (reads.size() < limit) {
    const InputRead got = ReadInput(buffer);
    reads.push_back({std::string(buffer.data(), got.size), got.ended});
    if (got.ended) break;
  }
  return reads;
}

bool operator==(const Read& a, const Read& b) { return a.bytes == b.bytes && a.ended == b.ended; }

void PrintTo(const Read& read, std::ostream* out) {
  *out << "{\"" << read.bytes << "\", " << (read.ended ? "ended" : "more") << "}";
}

int FullPipe() { return PipeHolding("1415\n", false); }
int EmptyPipe() { return PipeHolding("", false); }
int FullNonBlockingPipe() { return PipeHolding("1415", true); }
int EmptyNonBlockingPipe() { return PipeHolding("", true); }
int DevNull() { return open("/dev/null", O_RDONLY); }
int Directory() { return open(".", O_RDONLY | O_DIRECTORY); }
int WriteOnly() { return open("/dev/null", O_WRONLY); }
int Closed() { return -1; }

struct Case {
  const char* name;
  int (*make)();  // the descriptor that becomes standard input; -1: none
  std::vector<Read> reads;
};

}  // namespace

TEST(ReadInput, SaysTheEndOnEveryStandardInputAParentHandsOver) {
  const Case cases[] = {
      {"pipe", FullPipe, {{"1415\n", false}, {"", true}}},
      {"empty pipe", EmptyPipe, {{"", true}}},
      {"non-blocking pipe", FullNonBlockingPipe, {{"1415", false}, {"", true}}},
      {"empty non-blocking pipe", EmptyNonBlockingPipe, {{"", true}}},
      {"/dev/null", DevNull, {{"", true}}},
      {"a directory", Directory, {{"", true}}},
      {"open for writing only", WriteOnly, {{"", true}}},
      {"closed", Closed, {{"", true}}},
  };
  // Descriptor 0 held, so that no case's own descriptor is made there.
  if (fcntl(STDIN_FILENO, F_GETFD) < 0) {
    ASSERT_EQ(open("/dev/null", O_RDONLY), STDIN_FILENO);
  }
  for (const Case& c : cases) {
    const int fd = c.make();
    ASSERT_TRUE(fd >= 0 || std::string_view(c.name) == "closed") << c.name;
    const StandardInput input(fd);
    EXPECT_EQ(ReadAll(), c.reads) << c.name;
  }
}
