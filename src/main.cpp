#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "builtin_files.h"
#include "console.h"
#include "line.h"
#include "prompt.h"
#include "token_search.h"

int main() {
  PrepareConsole();
  WriteLine(WriteOutput, {kPrompt});

  // The digits come first: a token too long to keep is searched for while it
  // is read, so memory stays the same for any input.
  const std::string_view bytes = ReadBuiltinFile("pi.txt").bytes;
  const TokenMatch match = FindToken(ReadInput, bytes);
  const std::int64_t index = match.index;
  if (index != -1) {
    // The query exactly as read: it is the digits at its offset, written from
    // there, however long it is.
    const std::string_view input = bytes.substr(static_cast<std::size_t>(index), match.size);
    WriteLine(WriteOutput, {input, "存在"});
    WriteLine(WriteOutput, {"位置", std::to_string(index)});
  } else {
    WriteLine(WriteOutput, {"不存在"});
  }

  std::this_thread::sleep_for(std::chrono::seconds(15));
  return 0;
}
