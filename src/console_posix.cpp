#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

#include "console.h"
#include "line.h"

// A whole line is one write (WriteOutput), and a pipe takes one of at most
// PIPE_BUF bytes whole, blocking or not.
static_assert(kWholeLineMax <= PIPE_BUF);

void PrepareConsole() {
  // A reader that has gone away must not kill the run: the write fails with EPIPE
  // instead, is dropped, and the program still pauses and exits with status 0.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a file that reaches the file-size limit (ulimit -f): the write that
  // would pass it fails with EFBIG instead, as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// Waits until the descriptor is ready for `events` or has hung up; false if
// poll itself fails.
bool WaitFor(int fd, short events) {
  pollfd ready = {.fd = fd, .events = events, .revents = 0};
  for (;;) {
    if (poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

InputRead ReadInput(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got > 0) return {static_cast<std::size_t>(got), false};
    if (got == 0) return {0, true};
    if (errno == EINTR) continue;
    // A parent may hand over standard input in non-blocking mode; there the
    // read fails at once until input comes, so wait for it (or for the hang-up,
    // which the next read reports as the end).
    if (WouldBlock(errno) && WaitFor(STDIN_FILENO, POLLIN)) continue;
    // Closed stdin (EBADF), a directory (EISDIR) and the like end the input.
    return {0, true};
  }
}

// One write for all the bytes, more only when it takes part of them. A pipe
// takes a write of up to PIPE_BUF bytes whole; a non-blocking one refuses it
// whole (EAGAIN) while it lacks room, so waiting and writing again keeps it one.
void WriteOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    // At a terminal, standard output is the same open file as standard input,
    // so non-blocking too when that is: wait for room rather than drop the line.
    if (wrote < 0 && WouldBlock(errno) && WaitFor(STDOUT_FILENO, POLLOUT)) continue;
    if (wrote <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}
