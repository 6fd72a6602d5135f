#include <windows.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "console.h"
#include "console_units.h"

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

// A console hands out UTF-16; the token reader takes UTF-8. ReadConsoleUnits
// sizes the read, asks for a pair's low half and converts (console_units.h);
// this gives it the console's units, at most kConsoleReadUnits a call, so that
// the count fits a DWORD. Ctrl+Z ends the input there.
InputRead ReadConsoleUtf8(HANDLE handle, std::span<char> buffer) {
  return ReadConsoleUnits(
      [handle](std::span<char16_t> units) -> std::size_t {
        DWORD got = 0;
        const DWORD size = static_cast<DWORD>(units.size());
        return ReadConsoleW(handle, units.data(), size, &got, nullptr) != 0 ? got : 0;
      },
      buffer);
}

// Writes UTF-16 so that the text shows whatever the console's code page is.
// WriteConsoleUnits converts the bytes piece by piece in a fixed buffer and
// writes again from where the console stopped; a whole line is one call, and
// no call passes kConsolePieceBytes units.
void WriteConsoleUtf16(HANDLE handle, std::string_view bytes) {
  WriteConsoleUnits(
      [handle](std::u16string_view units) -> std::size_t {
        DWORD wrote = 0;
        const DWORD size = static_cast<DWORD>(units.size());
        return WriteConsoleW(handle, units.data(), size, &wrote, nullptr) != 0 ? wrote : 0;
      },
      bytes);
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
