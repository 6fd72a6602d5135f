// SumSeries against its own progress estimate: the units it reports must be
// exactly SeriesWork's, which walks the same cuts, on any number of threads;
// and its Q and T must not depend on that number. The term counts reach one
// block of terms (65,536) and cross into a second and a third, where the
// cuts go to block boundaries.

#include "series.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <string>

#include "progress.h"

TEST(SumSeries, ReportsExactlyItsWorkAndTheSameSumOnEveryThreadCount) {
  for (const long terms : {2L, 255L, 256L, 1000L, 65'536L, 65'537L, 131'073L}) {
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
