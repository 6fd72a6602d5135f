/*
 * Answers lookups by name from a constant table of views into the linked digit block.
 */
#include "builtin_files.h"

#include <cstddef>
#include <string_view>

// The block placed by pi_digits.S, in read-only data.
extern "C" const char pi_digits_begin[];
extern "C" const char pi_digits_end[];

namespace {

// The distance between the labels gives the size, so no terminator is needed.
const BuiltinFile f[] = {
    {"pi.txt", {pi_digits_begin, static_cast<std::size_t>(pi_digits_end - pi_digits_begin)}},
};

}  // namespace

BuiltinFileRead ReadBuiltinFile(std::string_view name) {
  for (const BuiltinFile& file : f) {
    if (file.name == name) return {file.content, false};
  }
  return {{}, true};
}
