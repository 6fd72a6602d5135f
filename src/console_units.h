#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "input_read.h"

// What a console exchanges is UTF-16; the program's bytes are UTF-8. This is the
// logic between the two, apart from the console calls themselves, which the
// platform's console layer makes through the readers and writers below: so it
// builds and is tested on every system, and holds Windows' documented contract
// whatever a console emulation accepts.

// The most bytes of output converted and written at once: 8,192, which become
// at most 8,192 units (16 KiB), well inside the 64 KiB that WriteConsoleW takes
// per call on older Windows. A whole line (at most kWholeLineMax bytes, line.h)
// fits, so it goes to the console in one call.
inline constexpr std::size_t kConsolePieceBytes = 8192;

// The most units one console read takes, its follow-up for a pair's low half
// included: 8,192, at most 24 KiB of UTF-8, well inside what one ReadConsoleW
// call and an int byte count can carry.
inline constexpr std::size_t kConsoleReadUnits = 8192;

// Turns the UTF-16 units of one console read into the UTF-8 bytes of input, in
// one pass, O(units). U+001A, which Ctrl+Z types, ends the input where it
// stands, as the console's own programs take it: the units before it are the
// read's bytes, the read says the input ended, and the units from it on are
// dropped. A lone surrogate becomes U+FFFD. `bytes` must hold 3 bytes per unit,
// enough for any units.
InputRead ConsoleUnitsToUtf8(std::u16string_view units, std::span<char> bytes);

// How much one piece of output took and gave.
struct ConsolePiece {
  std::size_t bytes;  // of the UTF-8 taken from the front
  std::size_t units;  // of the UTF-16 written
};

// Converts the next piece of `bytes` to UTF-16: the longest front of at most
// kConsolePieceBytes bytes that ends at the edge of a character (or of a
// maximal subpart, below), so a character is never cut between two pieces, and
// a text of at most kConsolePieceBytes bytes is one piece. The pieces of a
// text, converted one after the other, give the units of the whole text
// converted at once. Takes at least one byte unless `bytes` is empty; gives at
// most one unit per byte taken. O(piece): it reads at most kConsolePieceBytes +
// 3 bytes, the last for the character at the edge.
//
// Invalid UTF-8 becomes U+FFFD for each maximal subpart, the Unicode Standard's
// recommended practice, which MultiByteToWideChar follows since Windows Vista:
// a byte that begins no character, or the longest run that begins one but ends
// too soon. Overlong forms, surrogates and code points past U+10FFFF are
// invalid. The program's own output is always valid UTF-8, so this says what a
// write of other bytes would show, no more.
ConsolePiece Utf8ToConsoleUnits(std::string_view bytes,
                                std::span<char16_t, kConsolePieceBytes> units);

// How many units the first console read into a buffer of `size` bytes asks for:
// every unit becomes at most 3 bytes of UTF-8 (a surrogate pair, 2 units,
// becomes 4; a lone surrogate becomes U+FFFD, 3), and one unit is kept back for
// the low half of a pair that the read ends in the middle of, so that the read,
// its follow-up and their bytes always fit. That is min(size / 3,
// kConsoleReadUnits) - 1; 0, no read, when the buffer cannot take a character
// and its pair (fewer than 6 bytes). O(1).
std::size_t ConsoleReadRoom(std::size_t size);

// Reads console units into `units`, at most its size, waiting until there are
// some; gives how many it read, 0 at the end or on a failure.
using ConsoleUnitReader = std::function<std::size_t(std::span<char16_t>)>;

// One console read into `bytes` as UTF-8: asks `read` for ConsoleReadRoom units
// and, where they end in a pair's high half, once more for 1 unit, its low half,
// so that no character is split between two reads and nothing is held between
// calls; then ConsoleUnitsToUtf8. A pair is typed as one key and delivered
// together, so that follow-up does not wait. A read of no units, or a buffer too
// small to read into, is the end. Through a fixed buffer of kConsoleReadUnits
// units; O(units read).
InputRead ReadConsoleUnits(const ConsoleUnitReader& read, std::span<char> bytes);

// Writes the front of `units` to the console; gives how many units it took, from
// 1 to all of them, or 0 on a failure.
using ConsoleUnitWriter = std::function<std::size_t(std::u16string_view)>;

// Writes `bytes` as UTF-16 through `write`, piece by piece (Utf8ToConsoleUnits),
// each piece again from where a partial write stopped, so that an output of any
// length costs the same memory: a fixed buffer of kConsolePieceBytes units. A
// failed write ends the output there. O(bytes).
void WriteConsoleUnits(const ConsoleUnitWriter& write, std::string_view bytes);
