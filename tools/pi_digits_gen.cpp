// pi-digits-gen --digits N --output FILE [--threads T] [--guard-digits G]
//
// Writes the first N decimal digits of pi after the decimal point to FILE, with
// no "3.", no line break and nothing else. pi is computed as a binary
// fixed-point number (pi_fixed.h) and converted to decimal (decimal.h), both on
// T threads, by default one per CPU the process may run on; the digits are the
// same for every T. The conversion proves every digit it writes; where it
// cannot (pi has a run of 0s or 9s right after a piece of the digits), pi is
// computed again with more guard digits for those pieces: no digit is a guess.
//
// The output appears atomically: digits go to a temporary file beside FILE, which
// is renamed over FILE only once complete, so an interrupted run leaves no short
// file behind.

#include <gmpxx.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cpu_count.h"
#include "decimal.h"
#include "multiply.h"
#include "parallel.h"
#include "pi_fixed.h"
#include "progress.h"

namespace {

struct Options {
  long digits = 0;
  std::string output;
  long threads = 0;
  // Digits computed beyond each piece of the conversion's; 20 leave a piece
  // unproven only where pi has some 20 0s or 9s right after it. Fewer make the
  // recomputation testable.
  long guard_digits = 20;
};

constexpr long kMaxDigits = 1'000'000'000;
constexpr long kMaxThreads = 1024;
constexpr long kMaxGuardDigits = 1000;

// Bits of pi beyond the conversion's: the first cut's flooring then turns an
// error of up to 32 units into at most 2 of its own (ceil(e / 2^5) + 1).
constexpr long kPiExtraBits = 5;

int Usage() {
  std::fprintf(stderr,
               "usage: pi-digits-gen --digits N --output FILE [--threads T] [--guard-digits G]\n");
  return 2;
}

// Parses a whole decimal number in [low, high] that fills all of text.
bool ParseCount(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Returns 0 with options filled, or the exit status after printing why not.
int ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 == argc) {
      std::fprintf(stderr, "pi-digits-gen: %s needs a value\n", argv[i]);
      return Usage();
    }
    const char* value = argv[i + 1];
    bool valid = true;
    long high = 0;
    if (option == "--digits") {
      high = kMaxDigits;
      valid = ParseCount(value, 1, high, options.digits);
    } else if (option == "--threads") {
      high = kMaxThreads;
      valid = ParseCount(value, 1, high, options.threads);
    } else if (option == "--guard-digits") {
      high = kMaxGuardDigits;
      valid = ParseCount(value, 1, high, options.guard_digits);
    } else if (option == "--output") {
      options.output = value;
      valid = !options.output.empty();
    } else {
      std::fprintf(stderr, "pi-digits-gen: unknown option %s\n", argv[i]);
      return Usage();
    }
    if (!valid) {
      if (high == 0) {
        std::fprintf(stderr, "pi-digits-gen: %s needs a file name\n", argv[i]);
      } else {
        std::fprintf(stderr, "pi-digits-gen: %s needs a whole number from 1 to %ld, not \"%s\"\n",
                     argv[i], high, value);
      }
      return Usage();
    }
  }
  if (options.digits == 0 || options.output.empty()) {
    std::fprintf(stderr, "pi-digits-gen: --digits and --output are required\n");
    return Usage();
  }
  if (options.threads == 0) {
    options.threads = std::min(kMaxThreads, static_cast<long>(AvailableCpus()));
  }
  return 0;
}

// Writes text to a temporary file beside `output` and renames it into place.
bool WriteAtomically(const std::string& output, const char* text, size_t length) {
  const std::string temporary = output + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::perror(temporary.c_str());
    return false;
  }
  const bool written = std::fwrite(text, 1, length, file) == length;
  if (std::fclose(file) != 0 || !written) {
    std::perror(temporary.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::perror(output.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// The bits each piece of the conversion keeps beyond its digits (see
// FractionBits) for `guard_digits` guard digits, 3.33 bits a digit rounded up.
std::int64_t PieceGuardBits(long guard_digits) {
  return static_cast<std::int64_t>(
      std::ceil(static_cast<double>(guard_digits) * 3.3219280948873623));
}

// The bits of pi that give every piece of the conversion `piece_guard_bits`
// bits beyond its digits, or 0, after saying why, when they do not fit in a
// long (GMP counts bits in one).
long PiBits(const DecimalPlan& plan, std::int64_t piece_guard_bits) {
  const std::int64_t bits = FractionBits(plan, piece_guard_bits) + kPiExtraBits;
  if (bits > std::numeric_limits<long>::max()) {
    std::fprintf(stderr, "pi-digits-gen: %" PRId64 " digits need more bits than GMP counts here\n",
                 plan.width);
    return 0;
  }
  return static_cast<long>(bits);
}

// The powers of plan's cuts, computed on a side thread while pi is (they do not
// depend on it). With one thread, or when no thread can be started, they are
// computed by the future's get() instead, on the thread that asks for them.
std::future<std::vector<mpz_class>> StartPowers(const DecimalPlan& plan, int threads) {
  const auto powers = [plan] { return DecimalPowers(plan); };
  if (threads >= 2) {
    try {
      return std::async(std::launch::async, powers);
    } catch (const std::system_error&) {
      // computed on demand below
    }
  }
  return std::async(std::launch::deferred, powers);
}

// pi * 2^bits to within kPiFixedPointError, with its integer part checked:
// 3, and the fraction far enough from 0 and 1 that the error cannot change it.
bool ComputePi(mpz_class& pi, long bits, int threads, Progress& progress) {
  PiFixedPoint(pi, bits, threads, progress);
  const mpz_class integer = pi >> static_cast<mp_bitcnt_t>(bits);
  mpz_class fraction;
  mpz_fdiv_r_2exp(fraction.get_mpz_t(), pi.get_mpz_t(), static_cast<mp_bitcnt_t>(bits));
  mpz_class margin = fraction + kPiFixedPointError;
  if (integer != 3 || fraction < kPiFixedPointError ||
      mpz_sizeinbase(margin.get_mpz_t(), 2) > static_cast<size_t>(bits)) {
    std::fprintf(stderr, "pi-digits-gen: internal error: pi computed with integer part %s\n",
                 integer.get_str().c_str());
    return false;
  }
  pi = std::move(fraction);
  return true;
}

// Converts the fraction of pi, known to `bits` bits, to the digits of the
// pieces task.wanted and returns the pieces it could not prove. The first
// conversion takes the plan's powers from `powers`, waiting for the side
// thread or computing them here.
std::vector<DigitRange> ConvertDigits(mpz_class fraction, long bits, DecimalPlan& plan,
                                      std::future<std::vector<mpz_class>>& powers,
                                      const DecimalTask& task) {
  BeginPhase(*task.progress, "conversion to decimal", DecimalWork(plan));
  if (powers.valid()) plan.powers = powers.get();
  std::vector<DigitRange> uncertain =
      ToDecimal(std::move(fraction), bits, kPiFixedPointError, task);
  EndPhase(*task.progress);
  return uncertain;
}

// Computes and converts pi until every digit is proven: each round doubles the
// guard digits and converts again only the pieces still unproven.
bool SettleDigits(const Options& options, DecimalPlan& plan,
                  std::future<std::vector<mpz_class>>& powers, std::string& text,
                  Progress& progress) {
  std::vector<DigitRange> wanted = {{0, options.digits}};
  DecimalTask task;
  task.plan = &plan;
  task.wanted = &wanted;
  task.threads = static_cast<int>(options.threads);
  task.progress = &progress;
  long guard_digits = options.guard_digits;
  for (;;) {
    task.piece_guard_bits = PieceGuardBits(guard_digits);
    const long bits = PiBits(plan, task.piece_guard_bits);
    if (bits == 0) return false;
    mpz_class fraction;
    if (!ComputePi(fraction, bits, task.threads, progress)) return false;
    // The text takes its 1 byte a digit only now, after the series' peak.
    if (text.empty()) text.assign(static_cast<size_t>(options.digits), '\0');
    task.text = text.data();
    wanted = ConvertDigits(std::move(fraction), bits, plan, powers, task);
    if (wanted.empty()) return true;
    const DigitRange& first = wanted.front();
    std::string more;
    if (wanted.size() > 1) more = " and " + std::to_string(wanted.size() - 1) + " more pieces";
    std::fprintf(stderr,
                 "pi-digits-gen: the digits at offsets %" PRId64 " to %" PRId64
                 "%s cannot be certified with %ld guard digits (pi has a run of 0s or 9s right "
                 "after them); recomputing with %ld\n",
                 first.offset, first.offset + first.width - 1, more.c_str(), guard_digits,
                 2 * guard_digits);
    guard_digits *= 2;
  }
}

bool WriteDigits(const std::string& output, const std::string& text, Progress& progress) {
  BeginPhase(progress, "writing " + output, 0);
  if (!WriteAtomically(output, text.data(), text.size())) return false;
  EndPhase(progress);
  return true;
}

int Generate(const Options& options, Progress& progress) {
  DecimalPlan plan = PlanDecimal(options.digits);
  // Left unasked when pi fails, its destructor waits for the side thread.
  std::future<std::vector<mpz_class>> powers = StartPowers(plan, static_cast<int>(options.threads));
  std::string text;
  const bool settled = SettleDigits(options, plan, powers, text, progress);
  if (!settled || !WriteDigits(options.output, text, progress)) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, options); status != 0) return status;
  StartMultiplyPool(static_cast<int>(options.threads));

  Progress progress;
  progress.terminal = isatty(STDERR_FILENO) == 1;
  progress.start = Clock::now();
  std::thread reporter = TryStart([&] { ReportProgress(progress); });
  const int status = Generate(options, progress);
  StopProgress(progress);
  if (reporter.joinable()) reporter.join();
  if (status == 0) {
    std::fprintf(stderr, "pi-digits-gen: %ld digits on %ld threads in %.1f s\n", options.digits,
                 options.threads, ElapsedSeconds(progress));
  }
  return status;
}
