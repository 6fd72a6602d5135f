#pragma once

#include <cstddef>
#include <string_view>

// The digit text of "pi.txt": the digits of pi after the decimal point, as
// many as the build's PI_DIGIT_COUNT (cmake/modules/PiDigitsExpected.cmake) says.
#ifndef PI_DIGIT_COUNT
#error "PI_DIGIT_COUNT comes from the build: link the pi-birthday-digits target"
#endif
inline constexpr std::size_t kPiDigitCount = PI_DIGIT_COUNT;

struct BuiltinFile {
  std::string_view name;
  std::string_view content;
};

struct BuiltinFileRead {
  std::string_view bytes;  // the whole content, a view into the executable image
  bool failed;             // set only when no built-in file has that exact name
};

// Looks `name` up in the files built into the executable; the name is compared
// byte for byte, so "PI.TXT" and "./pi.txt" are not "pi.txt". Costs nothing: the
// content is never copied.
BuiltinFileRead ReadBuiltinFile(std::string_view name);
