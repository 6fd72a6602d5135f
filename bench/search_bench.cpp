// ContainsSubstring against the memory-bandwidth floor: memchr for a byte the
// text does not hold reads every byte and does nothing else. Every row reports
// x_floor, its time over the fastest floor measured on the same text in the
// same run (the floor row of each text runs first), and first checks its
// result against the known one.
//
// The peers run on the rows that name them: glibc's memmem,
// std::string_view::find, std::search with the Boyer-Moore-Horspool searcher
// (its tables built in each call, as a one-shot search builds them), and
// Vectorscan or Hyperscan (libhs) in literal mode with the database and the
// scratch made before the timed loop. A row "<text>/<needle>/<search>" runs
// one of them or ContainsSubstring; find is left out where it is quadratic
// (runs and period-1 text with a needle that agrees with them up to its end).
// Built without libhs, the bench has no vectorscan rows.
//
//   build/bench/bench/pi-search-bench

#include <benchmark/benchmark.h>
#include <string.h>  // memmem, a GNU extension

#if defined(PI_BENCH_VECTORSCAN)
#include <hs.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builtin_files.h"
#include "search/dispatch.h"
#include "search/kernel.h"
#include "search/search.h"

namespace {

using Search = std::int64_t (*)(std::string_view s, std::string_view date);

std::int64_t MemchrFloor(std::string_view s, std::string_view) {
  // 'x' never occurs in the texts here.
  const void* hit = std::memchr(s.data(), 'x', s.size());
  return hit == nullptr ? -1 : static_cast<const char*>(hit) - s.data();
}

std::int64_t StdFind(std::string_view s, std::string_view date) {
  const std::size_t index = s.find(date);
  return index == std::string_view::npos ? -1 : static_cast<std::int64_t>(index);
}

std::int64_t Memmem(std::string_view s, std::string_view date) {
  const void* hit = memmem(s.data(), s.size(), date.data(), date.size());
  return hit == nullptr ? -1 : static_cast<const char*>(hit) - s.data();
}

std::int64_t Horspool(std::string_view s, std::string_view date) {
  const auto hit =
      std::search(s.begin(), s.end(), std::boyer_moore_horspool_searcher(date.begin(), date.end()));
  return hit == s.end() ? -1 : hit - s.begin();
}

#if defined(PI_BENCH_VECTORSCAN)
// One literal compiled for block mode, with its scratch space; Find stops the
// scan at the first match, whose end is the leftmost for a literal.
class Vectorscan {
 public:
  explicit Vectorscan(std::string_view date) : size_(date.size()) {
    hs_compile_error_t* error = nullptr;
    if (hs_compile_lit(date.data(), 0, date.size(), HS_MODE_BLOCK, nullptr, &database_, &error) !=
        HS_SUCCESS) {
      error_ = error->message;
      hs_free_compile_error(error);
      return;
    }
    if (hs_alloc_scratch(database_, &scratch_) != HS_SUCCESS) error_ = "no scratch";
  }
  Vectorscan(const Vectorscan&) = delete;
  Vectorscan& operator=(const Vectorscan&) = delete;
  ~Vectorscan() {
    hs_free_scratch(scratch_);
    hs_free_database(database_);
  }

  const std::string& error() const { return error_; }

  std::int64_t Find(std::string_view s) const {
    unsigned long long end = 0;
    const auto on_match = [](unsigned int, unsigned long long, unsigned long long to, unsigned int,
                             void* context) {
      *static_cast<unsigned long long*>(context) = to;
      return 1;
    };
    const hs_error_t found = hs_scan(database_, s.data(), static_cast<unsigned int>(s.size()), 0,
                                     scratch_, on_match, &end);
    return found == HS_SCAN_TERMINATED ? static_cast<std::int64_t>(end - size_) : -1;
  }

 private:
  std::size_t size_;
  hs_database_t* database_ = nullptr;
  hs_scratch_t* scratch_ = nullptr;
  std::string error_;
};
#endif

// The architecture's baseline vector kernel, which every CPU of it runs: sse2
// on x86-64, neon on 64-bit ARM (SupportedSearchKernels() lists it second);
// the portable one where there is no vector kernel.
SearchKernel BaselineKernel() {
  const std::vector<SearchKernel> kernels = SupportedSearchKernels();
  return kernels.size() > 1 ? kernels[1] : kernels[0];
}

std::int64_t Baseline(std::string_view s, std::string_view date) {
  static const SearchKernel kernel = BaselineKernel();
  return SearchWithKernel(kernel, s, date);
}

std::int64_t Scalar(std::string_view s, std::string_view date) {
  return SearchWithKernel(kSearchKernelPortable, s, date);
}

// The median time of a few floor runs over `text`, in seconds.
double FloorSeconds(std::string_view text) {
  std::vector<double> runs;
  for (int k = 0; k < 11; ++k) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(MemchrFloor(text, {}));
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// The floor of one text, in seconds: measured before the run, then lowered
// to what the text's floor row measures.
using Floor = std::shared_ptr<double>;

// A row that times `run(text)`, which returns the search's result.
template <class Run>
void RegisterRun(const std::string& name, std::string_view text, Run run, std::int64_t expected,
                 const Floor& floor, bool is_floor = false) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [=](benchmark::State& state) {
        if (run(text) != expected) {
          state.SkipWithError("wrong result");
          return;
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) benchmark::DoNotOptimize(run(text));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const double seconds = elapsed.count() / static_cast<double>(state.iterations());
        if (is_floor) *floor = std::min(*floor, seconds);
        state.counters["x_floor"] = seconds / *floor;
      })
      ->Unit(expected >= 0 && expected < 1'000'000 ? benchmark::kNanosecond
                                                   : benchmark::kMillisecond);
}

void Register(const std::string& name, std::string_view text, std::string date, Search search,
              std::int64_t expected, const Floor& floor) {
  RegisterRun(
      name, text, [search, date](std::string_view s) { return search(s, date); }, expected, floor,
      search == MemchrFloor);
}

// The peers on one text and needle, as "<label>/<search>".
void RegisterPeers(const std::string& label, std::string_view text, const std::string& date,
                   std::int64_t expected, const Floor& floor, bool with_find) {
  Register(label + "/memmem", text, date, Memmem, expected, floor);
  if (with_find) Register(label + "/string_view::find", text, date, StdFind, expected, floor);
  Register(label + "/horspool", text, date, Horspool, expected, floor);
#if defined(PI_BENCH_VECTORSCAN)
  const auto vectorscan = std::make_shared<const Vectorscan>(date);
  if (!vectorscan->error().empty()) return;
  RegisterRun(
      label + "/vectorscan", text, [vectorscan](std::string_view s) { return vectorscan->Find(s); },
      expected, floor);
#endif
}

// ContainsSubstring and the peers, the expected result ContainsSubstring's
// (which the tests hold to a naive search).
void RegisterWithPeers(const std::string& label, std::string_view text, const std::string& date,
                       const Floor& floor, bool with_find) {
  const std::int64_t expected = ContainsSubstring(text, date);
  Register(label + "/ContainsSubstring", text, date, ContainsSubstring, expected, floor);
  RegisterPeers(label, text, date, expected, floor, with_find);
}

std::string Repeat(std::string_view unit, std::size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

void RegisterAll() {
  const std::string_view digits = ReadBuiltinFile("pi.txt").bytes;
  const auto n = static_cast<std::int64_t>(digits.size());
  const std::string baseline(BaselineKernel().name);
  const Floor digits_floor = std::make_shared<double>(FloorSeconds(digits));
  Register("digits/floor", digits, "x", MemchrFloor, -1, digits_floor);
  for (const auto& [what, search] :
       {std::pair{std::string("ContainsSubstring"), Search{ContainsSubstring}},
        std::pair{std::string("string_view::find"), Search{StdFind}},
        std::pair{baseline, Search{Baseline}}, std::pair{std::string("scalar"), Search{Scalar}}}) {
    Register("digits/miss 19900101/" + what, digits, "19900101", search, -1, digits_floor);
    Register("digits/found 0187751592/" + what, digits, "0187751592", search, 99'999'990,
             digits_floor);
  }
  RegisterPeers("digits/miss 19900101", digits, "19900101", -1, digits_floor, false);
  RegisterPeers("digits/found 0187751592", digits, "0187751592", 99'999'990, digits_floor, false);
  // Needles of 1, 2 and 6 bytes, found early (7 at offset 12, 999999 at 761),
  // in the middle (123456 at 2,458,884) and nowhere.
  for (const std::string_view date : {"7", "a", "ab", "0a", "999999", "123456"}) {
    const std::string label = digits.find(date) == std::string_view::npos ? "miss " : "found ";
    RegisterWithPeers("digits/" + label + std::string(date), digits, std::string(date),
                      digits_floor, true);
  }
  // Long needles from the end of the digits: found only there, and with the
  // last byte changed, found nowhere.
  for (const auto& [label, size] :
       {std::pair{"1KB", std::size_t{1000}}, std::pair{"1MB", std::size_t{1'000'000}},
        std::pair{"10MB", std::size_t{10'000'000}}}) {
    std::string date(digits.substr(digits.size() - size));
    Register(std::string("digits/long ") + label + " found", digits, date, ContainsSubstring,
             n - static_cast<std::int64_t>(size), digits_floor);
    date.back() = date.back() == '0' ? '1' : '0';
    Register(std::string("digits/long ") + label + " last changed", digits, date, ContainsSubstring,
             -1, digits_floor);
  }

  // Texts that defeat byte filters. Static: the registered views outlive this call.
  static const std::string zeros(100'000'000, '0');
  static const std::string zero_one = Repeat("01", 100'000'000);
  const std::string_view half = std::string_view(zeros).substr(0, 50'000'000);
  const Floor zeros_floor = std::make_shared<double>(FloorSeconds(zeros));
  const Floor half_floor = std::make_shared<double>(FloorSeconds(half));
  const Floor zero_one_floor = std::make_shared<double>(FloorSeconds(zero_one));
  Register("zeros/floor", zeros, "x", MemchrFloor, -1, zeros_floor);
  Register("zeros/00010000", zeros, "00010000", ContainsSubstring, -1, zeros_floor);
  Register("zeros/00010000/string_view::find", zeros, "00010000", StdFind, -1, zeros_floor);
  // 32 bytes with one '1': every start agrees with all of them but one, the
  // worst case of the vector compare, unless a probe looks at the '1'.
  for (const std::size_t one :
       {std::size_t{0}, std::size_t{14}, std::size_t{20}, std::size_t{30}}) {
    std::string date = Repeat("0", 32);
    date[one] = '1';
    Register("zeros/0x32, 1 at " + std::to_string(one), zeros, date, ContainsSubstring, -1,
             zeros_floor);
  }
  // Every position a candidate for the filter: Two-Way's linear bound.
  const std::string adversarial = Repeat("0", 1000) + "1";
  Register("zeros/0x1000 1", zeros, adversarial, ContainsSubstring, -1, zeros_floor);
  // Runs that end in the needle's last byte: every start agrees with all but
  // that byte; and a 2-byte needle whose first byte is everywhere.
  RegisterWithPeers("zeros/0x31 1", zeros, Repeat("0", 31) + "1", zeros_floor, false);
  RegisterWithPeers("zeros/0x4095 1", zeros, Repeat("0", 4095) + "1", zeros_floor, false);
  RegisterWithPeers("zeros/01", zeros, "01", zeros_floor, false);
  Register("zeros 50MB/floor", half, "x", MemchrFloor, -1, half_floor);
  Register("zeros 50MB/0x1000 1", half, adversarial, ContainsSubstring, -1, half_floor);

  Register("01s/floor", zero_one, "x", MemchrFloor, -1, zero_one_floor);
  Register("01s/01010001", zero_one, "01010001", ContainsSubstring, -1, zero_one_floor);
  // (01)x16 with one letter changed: every even start agrees with all 32 bytes
  // but one, the worst case of the vector compare, unless a probe looks at it.
  for (const std::size_t changed :
       {std::size_t{2}, std::size_t{16}, std::size_t{29}, std::size_t{31}}) {
    std::string date = Repeat("01", 32);
    date[changed] = date[changed] == '0' ? '1' : '0';
    const std::string name = "01s/(01)x16, changed at " + std::to_string(changed);
    Register(name, zero_one, date, ContainsSubstring, -1, zero_one_floor);
    Register(name + "/" + baseline, zero_one, date, Baseline, -1, zero_one_floor);
  }
  Register("01s/0x32", zero_one, Repeat("0", 32), ContainsSubstring, -1, zero_one_floor);
  Register("01s/(10)x16", zero_one, Repeat("10", 32), ContainsSubstring, 1, zero_one_floor);

  // A needle that agrees with the text up to its last byte: 100 random digits
  // r, the text r[0, p) repeated (period p), the needle the text's first 100
  // bytes with the last one changed. Every p-th start agrees with all of it but
  // that byte, unless the filter looks at it.
  static std::string periodic[4];
  std::mt19937 rng(20000619);
  std::string random(100, '0');
  for (char& c : random) c = static_cast<char>('0' + rng() % 10);
  const std::size_t periods[] = {1, 2, 10, 100};
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t p = periods[k];
    periodic[k] = Repeat(std::string_view(random).substr(0, p), 100'000'000);
    std::string date = periodic[k].substr(0, 100);
    date.back() = date.back() == '0' ? '1' : '0';
    const std::string text = "period " + std::to_string(p);
    const Floor floor = std::make_shared<double>(FloorSeconds(periodic[k]));
    Register(text + "/floor", periodic[k], "x", MemchrFloor, -1, floor);
    Register(text + "/random 100, last changed", periodic[k], date, ContainsSubstring, -1, floor);
    Register(text + "/random 100, last changed/scalar", periodic[k], date, Scalar, -1, floor);
    if (p == 1)
      RegisterPeers(text + "/random 100, last changed", periodic[k], date, -1, floor, false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
