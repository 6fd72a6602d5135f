/*
 * Gathers a line's pieces in a fixed stack buffer, calling the writer only when the next piece
 * does not fit or the line ends.
 */
#include "line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

void WriteLine(const ByteWriter& write, std::initializer_list<std::string_view> operands) {
  std::array<char, kWholeLineMax> line;
  std::size_t size = 0;
  const auto put = [&](std::string_view piece) {
    // An exact fit stays in the buffer: after 4,095 bytes the line feed still joins them.
    if (piece.size() > line.size() - size) {
      if (size > 0) write({line.data(), size});
      size = 0;
      if (piece.size() > line.size()) {
        write(piece);
        return;
      }
    }
    std::copy(piece.begin(), piece.end(), line.data() + size);
    size += piece.size();
  };
  bool first = true;
  for (const std::string_view operand : operands) {
    if (!first) put(" ");
    put(operand);
    first = false;
  }
  // Leaves size at least 1, so the last write is never empty.
  put("\n");
  write({line.data(), size});
}
