#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "token_reader.h"

// Serves `input` in pieces of at most `chunk` bytes, as a pipe or terminal may,
// and adds what it served to *served when given.
inline ByteReader Serve(std::string_view input, std::size_t chunk, std::size_t* served = nullptr) {
  return [input, chunk, served](std::span<char> buffer) mutable {
    const std::size_t n = std::min({input.size(), chunk, buffer.size()});
    std::copy_n(input.data(), n, buffer.data());
    input.remove_prefix(n);
    if (served != nullptr) *served += n;
    return InputRead{n, false};
  };
}
