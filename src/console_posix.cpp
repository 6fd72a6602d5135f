#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console.h"

void PrepareConsole() {
  // A reader that has gone away must not kill the run: the write fails with EPIPE
  // instead, is dropped, and the program still pauses and exits with status 0.
  std::signal(SIGPIPE, SIG_IGN);
}

std::size_t ReadInput(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    // Closed stdin (EBADF), a directory (EISDIR) and the like end the input.
    if (errno != EINTR) return 0;
  }
}

void WriteOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}
