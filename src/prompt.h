#pragma once

#include <string_view>

// What the program asks before it reads, as one line: "please enter a birthday,
// (in the form 20000619)", with a full-width comma.
inline constexpr std::string_view kPrompt = "请输入生日，(格式为20000619)";
