#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "builtin_files.h"
#include "console.h"
#include "line.h"
#include "prompt.h"
#include "search.h"
#include "token_reader.h"

int main() {
  PrepareConsole();
  WriteOutput(Line({kPrompt}));

  // A query longer than the digit text can never occur, so the reader may stop
  // collecting once it passes that length: memory stays bounded for any input.
  const std::string input = ReadToken(ReadInput, kPiDigitCount);

  const std::string_view bytes = ReadBuiltinFile("pi.txt").bytes;
  const std::int64_t index = ContainsSubstring(bytes, input);
  if (index != -1) {
    WriteOutput(Line({input, "存在"}));
    WriteOutput(Line({"位置", std::to_string(index)}));
  } else {
    WriteOutput(Line({"不存在"}));
  }

  std::this_thread::sleep_for(std::chrono::nanoseconds(15'000'000'000));
  return 0;
}
