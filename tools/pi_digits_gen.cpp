// pi-digits-gen --digits N --output FILE [--threads T] [--guard-digits G]
//
// Writes the first N decimal digits of pi after the decimal point to FILE, with
// no "3.", no line break and nothing else. pi in binary (pi_fixed.h) and the
// conversion to decimal (decimal.h) share the work among T threads, by default
// one per hardware thread; the digits are the same for every T.
//
// The output appears atomically: digits go to a temporary file beside FILE, which
// is renamed over FILE only once complete, so an interrupted run leaves no short
// file behind.

#include <gmp.h>
#include <gmpxx.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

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
  // Digits computed beyond the ones written; 20 leave a wrong digit only
  // where pi has 19 9s or 0s in a row, which the program checks for. Fewer
  // make that check testable.
  long guard_digits = 20;
};

constexpr long kMaxDigits = 1'000'000'000;
constexpr long kMaxThreads = 1024;
constexpr long kMaxGuardDigits = 1000;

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
    options.threads = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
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

int Generate(const Options& options, Progress& progress) {
  const int threads = static_cast<int>(options.threads);
  const long scale = options.digits + options.guard_digits;
  // The integer written is pi * 10^digits: "3" and then the digits.
  const long width = options.digits + 1;
  // pi * 10^scale comes from x ~ pi * 2^bits as floor(x * 5^scale / 2^(bits -
  // scale)); 2 bits beyond scale * log2(10) make x's error (kPiFixedPointError
  // units of 2^-bits) at most half a unit of it.
  const long bits = static_cast<long>(static_cast<double>(scale) * 3.3219280948873623) + 3;

  // 5^scale and the powers of ten for the conversion do not depend on pi, so
  // with threads to spare they are computed while the series runs.
  mpz_class five;
  DecimalPlan plan{};
  const auto side_work = [&] {
    mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(scale));
    PlanDecimal(plan, width);
  };
  std::thread side;
  if (threads >= 2) side = TryStart(side_work);
  const bool side_started = side.joinable();

  mpz_class x;
  PiFixedPoint(x, bits, threads, progress);

  BeginPhase(progress, "scaling to decimal", 0);
  if (side_started) {
    side.join();
  } else {
    side_work();
  }
  Multiply(x, x, five, threads);
  five = mpz_class();
  x >>= static_cast<mp_bitcnt_t>(bits - scale);
  mpz_t pi;
  mpz_init_set(pi, x.get_mpz_t());
  x = mpz_class();
  mpz_t guard, rest;
  mpz_inits(guard, rest, nullptr);
  mpz_ui_pow_ui(guard, 10, static_cast<unsigned long>(options.guard_digits));
  mpz_tdiv_qr(pi, rest, pi, guard);
  // pi is low by less than 1.5 units and high by less than 0.5, so the digits
  // above the guard digits are exact unless the rest is within 1 of 0 or
  // within 2 of 10^guard; a margin of 2 on each side keeps clear of both.
  mpz_add_ui(rest, rest, 2);
  const bool settled = mpz_cmp_ui(rest, 4) >= 0 && mpz_cmp(rest, guard) < 0;
  mpz_clears(guard, rest, nullptr);
  if (!settled) {
    std::fprintf(stderr,
                 "\npi-digits-gen: the %ld guard digits cannot settle digit %ld: pi has a run "
                 "of 0s or 9s there; run with more --guard-digits\n",
                 options.guard_digits, options.digits);
    mpz_clear(pi);
    ClearDecimal(plan);
    return 1;
  }
  EndPhase(progress);

  BeginPhase(progress, "conversion to decimal", DecimalWork(plan));
  std::string text(static_cast<size_t>(width), '\0');
  const bool fits = ToDecimal(pi, plan, text.data(), threads, progress);
  mpz_clear(pi);
  ClearDecimal(plan);
  if (!fits || text[0] != '3') {
    std::fprintf(stderr, "\npi-digits-gen: internal error: pi computed as \"%.20s...\"\n",
                 text.c_str());
    return 1;
  }
  EndPhase(progress);

  BeginPhase(progress, "writing " + options.output, 0);
  if (!WriteAtomically(options.output, text.data() + 1, text.size() - 1)) return 1;
  EndPhase(progress);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, options); status != 0) return status;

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
