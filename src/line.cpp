#include "line.h"

std::string Line(std::initializer_list<std::string_view> operands) {
  std::string line;
  bool first = true;
  for (const std::string_view operand : operands) {
    if (!first) line += ' ';
    line += operand;
    first = false;
  }
  line += '\n';
  return line;
}
