#pragma once

#include <cstddef>

// What one read of the input gave: `size` bytes, and whether the input ends
// after them. A stream says its end with a read of no bytes; a console can say
// both at once, for a line that Ctrl+Z cut short.
struct InputRead {
  std::size_t size;
  bool ended;
};
