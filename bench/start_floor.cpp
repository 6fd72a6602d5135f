// The floor for start-to-answer: a process that carries the same 2 MiB-aligned
// digit block as pi-birthday (pi_digits.S, linked the same way) and does nothing
// but read it once, with memchr for a byte the digits never hold, and write the
// not-found line. Whatever pi-birthday spends beyond this is its own.

#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string_view>

extern "C" const char pi_digits_begin[];
extern "C" const char pi_digits_end[];

int main() {
  const auto size = static_cast<std::size_t>(pi_digits_end - pi_digits_begin);
  const std::string_view answer =
      std::memchr(pi_digits_begin, 'x', size) == nullptr ? "不存在\n" : "x?\n";
  return write(STDOUT_FILENO, answer.data(), answer.size()) < 0 ? 1 : 0;
}
