#pragma once

#include <span>
#include <string_view>

#include "input_read.h"

// Turns the UTF-16 units of one console read into the UTF-8 bytes of input.
// U+001A, which Ctrl+Z types, ends the input where it stands, as the console's
// own programs take it: the units before it are the read's bytes, the read says
// the input ended, and the units from it on are dropped. A lone surrogate
// becomes U+FFFD. `bytes` must hold 3 bytes per unit, enough for any units.
InputRead ConsoleUnitsToUtf8(std::u16string_view units, std::span<char> bytes);
