#pragma once

#include <cstdint>
#include <string_view>

// Returns the offset of the first byte of the leftmost occurrence of `date` in
// `s`, or -1 when there is none. Bytes are compared exactly; an empty `date`
// occurs at offset 0 of every text. Works on `s` in place and keeps nothing.
// O(n + m) time and O(1) extra space for every input pair, at about the speed
// of reading `s` on ordinary input: search.cpp says how.
std::int64_t ContainsSubstring(std::string_view s, std::string_view date);

struct SearchKernel;

// ContainsSubstring with a given kernel (search/dispatch.h lists them): the
// same result whichever kernel, for the tests and the benchmark.
std::int64_t SearchWithKernel(const SearchKernel& kernel, std::string_view text,
                              std::string_view needle);
