#pragma once

#include <string_view>

// What every test holds the program to, stated once. The unit tests and the
// end-to-end driver include this; scripts that type at a console ask the driver
// for it (pi-e2e --prompt).

// The prompt line, "please enter a birthday, (in the form 20000619)": 37 bytes
// of UTF-8, the comma a full-width one (U+FF0C), and its line feed.
inline constexpr std::string_view kPromptLine = "请输入生日，(格式为20000619)\n";

// The pause between the answer's last byte and the end of the run.
inline constexpr double kPauseSeconds = 15.0;

// How much later than due the answer may come after the input's end, and the
// exit after the pause: a busy machine, wine's start-up or an emulator's
// slowness, below the pause, so that an answer held back by it fails. A full
// scan of the digits under qemu-riscv64 took 5.5 s on two cores shared with
// the other checks of CI, so 5 s failed there.
inline constexpr double kLateSeconds = 10.0;

// How much shorter than the pause the time from the answer's last byte to the
// exit may seem: the reader sees the byte a scheduling delay after the program
// wrote it and began its pause.
inline constexpr double kEarlySeconds = 0.5;
