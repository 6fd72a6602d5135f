/*
 * Gives the offset of the leftmost match, or -1; an empty date matches at 0.
 */
#include "search.h"

std::int64_t ContainsSubstring(std::string_view s, std::string_view date) {
  const std::size_t index = s.find(date);
  return index == std::string_view::npos ? -1 : static_cast<std::int64_t>(index);
}
