// SumSeries against its own progress estimate: the units it reports must be
// exactly SeriesWork's, which walks the same cuts, on any number of threads;
// and its Q and T must not depend on that number. The term counts reach one
// block of terms (65,536) and cross into a second and (with the large tests) a
// third, where the cuts go to block boundaries.

#include "series.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress.h"

TEST(SumSeries, ReportsExactlyItsWorkAndTheSameSumOnEveryThreadCount) {
  std::vector<long> sizes = {2, 255, 256, 1000, 65'536, 65'537};
  // 131,073 terms, 1.8 million digits: 3.7 s here, 80 s under AddressSanitizer.
  if (PI_GENERATOR_LARGE_TESTS) sizes.push_back(131'073);
  for (const long terms : sizes) {
    // The bits the root merge keeps, about what pi from that many terms asks.
    const long keep = static_cast<long>(static_cast<double>(terms) * kBitsPerTerm) + 128;
    Series first;
    for (const int threads : {1, 2, 3, 15}) {
      SCOPED_TRACE(std::to_string(terms) + " terms on " + std::to_string(threads) + " threads");
      Progress progress;
      Series sum;
      SumSeries(sum, terms, keep, threads, progress);
      EXPECT_EQ(progress.done.load(), SeriesWork(terms, threads));
      if (threads == 1) {
        first = sum;
        continue;
      }
      EXPECT_EQ(sum.q, first.q);
      EXPECT_EQ(sum.t, first.t);
      EXPECT_EQ(sum.shift, first.shift);
    }
    if (terms >= 256) {
      EXPECT_GT(SeriesWork(terms, 1), 0) << terms << " terms";
    }
  }
}
