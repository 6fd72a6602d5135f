#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "console.h"
#include "console_units.h"
#include "line.h"

namespace {

// The most bytes one ReadFile or WriteFile call is asked to move. Their counts
// are DWORDs, 32 bits, and a span's size may not fit one; 1 GiB, a round power
// of two well inside that, still takes the whole 100 MB digit text in one call,
// and a longer output in a few.
constexpr DWORD kMaxBytesPerCall = DWORD{1} << 30;

// The standard handle, or null when the process has none (started with the
// stream closed, or detached).
HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Whether the handle is a console. GetConsoleMode succeeds only on one; the file
// type cannot tell, because the NUL device is a character device too.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Whether the handle is a pipe, named or anonymous: GetNamedPipeInfo succeeds
// only on one. A socket, whose read of no bytes is its end, is not.
bool IsPipe(HANDLE handle) {
  return GetNamedPipeInfo(handle, nullptr, nullptr, nullptr, nullptr) != 0;
}

// A console hands out UTF-16; the token reader takes UTF-8. Every UTF-16 unit
// becomes at most 3 bytes of UTF-8 (a surrogate pair, 2 units, becomes 4; a lone
// surrogate becomes U+FFFD, 3), so reading at most size / 3 units, one of them
// kept back for the low half of a pair, always fits the caller's buffer: no
// character is ever split between two reads, and nothing is held between calls.
// A read takes at most 8,192 units (24 KiB of UTF-8), well inside what one
// ReadConsoleW call and an int byte count can carry. Ctrl+Z ends the input
// there (ConsoleUnitsToUtf8).
InputRead ReadConsoleUtf8(HANDLE handle, std::span<char> buffer) {
  constexpr std::size_t kMaxUnits = 8192;
  const std::size_t room = std::min(buffer.size() / 3, kMaxUnits);
  if (room < 2) return {0, true};  // too small for one character and its pair
  std::array<wchar_t, kMaxUnits> units;
  DWORD got = 0;
  if (ReadConsoleW(handle, units.data(), static_cast<DWORD>(room - 1), &got, nullptr) == 0 ||
      got == 0) {
    return {0, true};
  }
  // A pair is typed as one key and delivered together, so its low half is already
  // waiting: this read does not block.
  if (IS_HIGH_SURROGATE(units[got - 1])) {
    DWORD more = 0;
    if (ReadConsoleW(handle, units.data() + got, 1, &more, nullptr) != 0) got += more;
  }
  std::array<char16_t, kMaxUnits> utf16;
  std::transform(units.begin(), units.begin() + got, utf16.begin(),
                 [](wchar_t unit) { return static_cast<char16_t>(unit); });
  return ConsoleUnitsToUtf8({utf16.data(), got}, buffer);
}

// Writes UTF-16 so that the text shows whatever the console's code page is,
// through a fixed buffer, so that an output of any length costs the same memory.
// Each piece is at most 8,192 bytes, cut before a character that runs past
// them, so it converts alone to at most 8,192 units, inside the 64 KiB that
// WriteConsoleW takes per call on older Windows; a whole line (at most
// kWholeLineMax bytes) is one piece, and so one call.
void WriteConsoleUtf16(HANDLE handle, std::string_view bytes) {
  constexpr std::size_t kMaxBytes = 8192;
  static_assert(kWholeLineMax <= kMaxBytes);
  std::array<wchar_t, kMaxBytes> units;
  const auto is_continuation = [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
  };
  while (!bytes.empty()) {
    std::size_t piece = std::min(bytes.size(), kMaxBytes);
    if (piece < bytes.size()) {
      // Cut before the character that the next byte belongs to: at most 3 bytes
      // back, for a sequence of 4; bytes that are no UTF-8 are cut anywhere.
      std::size_t cut = piece;
      while (cut > piece - 3 && is_continuation(bytes[cut])) --cut;
      if (cut > 0) piece = cut;
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(piece),
                                           units.data(), static_cast<int>(units.size()));
    bytes.remove_prefix(piece);
    std::wstring_view rest(units.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    while (!rest.empty()) {
      DWORD wrote = 0;
      if (WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &wrote, nullptr) ==
              0 ||
          wrote == 0) {
        return;
      }
      rest.remove_prefix(wrote);
    }
  }
}

// Writes the bytes as they are: WriteFile knows no text mode, so a line feed
// stays one byte instead of the CRT's carriage return and line feed.
void WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk =
        bytes.size() < kMaxBytesPerCall ? static_cast<DWORD>(bytes.size()) : kMaxBytesPerCall;
    DWORD wrote = 0;
    if (WriteFile(handle, bytes.data(), chunk, &wrote, nullptr) == 0 || wrote == 0) return;
    bytes.remove_prefix(wrote);
  }
}

}  // namespace

// Nothing to ready: the streams are reached through their handles, never through
// the CRT, and a write to a pipe whose reader has gone fails with an error rather
// than a signal.
void PrepareConsole() {}

InputRead ReadInput(std::span<char> buffer) {
  const HANDLE handle = StandardHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || buffer.empty()) return {0, true};
  if (IsConsole(handle)) return ReadConsoleUtf8(handle, buffer);
  // Pipes and files are bytes as they are: a 0x1A there is part of the token.
  // A pipe whose writer has gone reports ERROR_BROKEN_PIPE: the end of input,
  // like any other failure. A read of no bytes is the end of a file, but on a
  // pipe only a write of no bytes, which a message-mode pipe delivers as a
  // message of its own: read again. A message longer than the buffer comes in
  // parts, each but the last with ERROR_MORE_DATA.
  const DWORD size =
      buffer.size() < kMaxBytesPerCall ? static_cast<DWORD>(buffer.size()) : kMaxBytesPerCall;
  const bool pipe = IsPipe(handle);
  for (;;) {
    DWORD got = 0;
    if (ReadFile(handle, buffer.data(), size, &got, nullptr) == 0) {
      if (GetLastError() == ERROR_MORE_DATA && got > 0) return {got, false};
      return {0, true};
    }
    if (got > 0 || !pipe) return {got, got == 0};
  }
}

void WriteOutput(std::string_view bytes) {
  const HANDLE handle = StandardHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr) return;
  if (IsConsole(handle)) {
    WriteConsoleUtf16(handle, bytes);
  } else {
    WriteBytes(handle, bytes);
  }
}
