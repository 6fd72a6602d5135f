// The search never reads outside the text: texts placed against inaccessible
// pages, so that a read one byte past either end faults.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "search/dispatch.h"
#include "search/kernel.h"
#include "search/search.h"

TEST(ContainsSubstring, ReadsNothingOutsideTheText) {
  // [no access][4 pages of text][no access]: a text either ends at the second
  // inaccessible page or starts right after the first.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = 4 * page;
  void* map =
      mmap(nullptr, size + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* begin = static_cast<char*>(map) + page;
  char* end = begin + size;
  ASSERT_EQ(mprotect(map, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
  std::memset(begin, '0', size);

  const std::size_t text_sizes[] = {1, 2, 31, 32, 63, 64, 65, 100, 127, 128, 129, 200, 4 * 4096};
  const std::size_t needle_sizes[] = {1, 2, 3, 7, 8, 16, 31, 32, 33, 64, 65, 100, 1000, 4097};
  for (const SearchKernel& kernel : SupportedSearchKernels()) {
    for (const std::size_t n : text_sizes) {
      if (n > size) continue;
      for (const std::size_t m : needle_sizes) {
        if (m > n) continue;
        const std::string date = std::string(m - 1, '0') + '1';
        // The needle 0...01 over 0...0 with one 1: it matches where that 1
        // ends it, at every start in the last 80 and the first 80, or nowhere.
        for (std::size_t back = 0; back <= 81; ++back) {
          if (back <= 80 && back > n - m) continue;  // beyond the last start
          for (char* start : {end - n, begin}) {
            std::memset(start, '0', n);
            const std::size_t at = back <= 80 ? (start == begin ? back : n - m - back) : n;
            const bool planted = at + m <= n;
            if (planted) start[at + m - 1] = '1';
            const std::string_view s(start, n);
            ASSERT_EQ(SearchWithKernel(kernel, s, date),
                      planted ? static_cast<std::int64_t>(at) : -1)
                << kernel.name << ": n " << n << ", m " << m << ", at " << at;
          }
        }
      }
    }
  }
  munmap(map, size + 2 * page);
}
