#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// One output line: the operands separated by one space, ended by a line feed and
// nothing else, on every platform.
std::string Line(std::initializer_list<std::string_view> operands);
