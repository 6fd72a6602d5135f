#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "console.h"

namespace {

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

// A console hands out UTF-16; the token reader takes UTF-8. Every UTF-16 unit
// becomes at most 3 bytes of UTF-8 (a surrogate pair, 2 units, becomes 4; a lone
// surrogate becomes U+FFFD, 3), so reading at most size / 3 units, one of them
// kept back for the low half of a pair, always fits the caller's buffer: no
// character is ever split between two reads, and nothing is held between calls.
// A read takes at most 8,192 units (24 KiB of UTF-8), well inside what one
// ReadConsoleW call and an int byte count can carry.
std::size_t ReadConsoleUtf8(HANDLE handle, std::span<char> buffer) {
  const std::size_t room = std::min<std::size_t>(buffer.size() / 3, 8192);
  if (room < 2) return 0;  // too small for one character and its pair
  std::wstring units(room, L'\0');
  DWORD got = 0;
  if (ReadConsoleW(handle, units.data(), static_cast<DWORD>(room - 1), &got, nullptr) == 0) {
    return 0;
  }
  if (got == 0) return 0;
  // A pair is typed as one key and delivered together, so its low half is already
  // waiting: this read does not block.
  if (IS_HIGH_SURROGATE(units[got - 1])) {
    DWORD more = 0;
    if (ReadConsoleW(handle, units.data() + got, 1, &more, nullptr) != 0) got += more;
  }
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(got), buffer.data(),
                          static_cast<int>(buffer.size()), nullptr, nullptr);
  return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

// Writes UTF-16 so that the text shows whatever the console's code page is.
// The program writes whole lines, so each call holds whole UTF-8 characters.
// WriteConsoleW takes at most 64 KiB per call on older Windows, hence chunks of
// 8,192 units that never end between the halves of a surrogate pair.
void WriteConsoleUtf16(HANDLE handle, std::string_view bytes) {
  if (bytes.empty()) return;
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return;
  std::wstring units(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), units.data(),
                      length);
  std::wstring_view rest = units;
  while (!rest.empty()) {
    std::size_t chunk = rest.size() < 8192 ? rest.size() : 8192;
    if (chunk < rest.size() && IS_HIGH_SURROGATE(rest[chunk - 1])) --chunk;
    DWORD wrote = 0;
    if (WriteConsoleW(handle, rest.data(), static_cast<DWORD>(chunk), &wrote, nullptr) == 0 ||
        wrote == 0) {
      return;
    }
    rest.remove_prefix(wrote);
  }
}

// Writes the bytes as they are: WriteFile knows no text mode, so a line feed
// stays one byte instead of the CRT's carriage return and line feed.
void WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : 1u << 30;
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

std::size_t ReadInput(std::span<char> buffer) {
  const HANDLE handle = StandardHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || buffer.empty()) return 0;
  if (IsConsole(handle)) return ReadConsoleUtf8(handle, buffer);
  // A pipe whose writer has gone reports ERROR_BROKEN_PIPE: the end of input,
  // like any other failure.
  const DWORD size = buffer.size() < (1u << 30) ? static_cast<DWORD>(buffer.size()) : 1u << 30;
  DWORD got = 0;
  if (ReadFile(handle, buffer.data(), size, &got, nullptr) == 0) return 0;
  return got;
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
