#pragma once

#include <cstdint>
#include <string_view>

// Returns the offset of the leftmost occurrence of `needle` in `text`, or -1; an
// empty `needle` occurs at 0. Crochemore-Perrin Two-Way: O(m) time to factorise
// the needle (two maximal-suffix passes, no table), then at most 2n byte
// compares over the text; O(1) extra space, whatever the input pair.
std::int64_t TwoWaySearch(std::string_view text, std::string_view needle);
