#include "line.h"

void WriteLine(const ByteWriter& write, std::initializer_list<std::string_view> operands) {
  bool first = true;
  for (const std::string_view operand : operands) {
    if (!first) write(" ");
    write(operand);
    first = false;
  }
  write("\n");
}
