// pi-digits-gen --digits N --output FILE
//
// Writes the first N decimal digits of pi after the decimal point to FILE, with
// no "3.", no line break and nothing else. Chudnovsky's series, summed exactly by
// binary splitting, gives pi = 426880 * sqrt(10005) * Q / T; every step is integer
// arithmetic on GMP numbers scaled by 10^(N + guard).
//
// The output appears atomically: digits go to a temporary file beside FILE, which
// is renamed over FILE only once complete, so an interrupted run leaves no short
// file behind.

#include <gmp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Each term of the series adds log10(640320^3 / 1728) ~ 14.18 digits.
constexpr double kDigitsPerTerm = 14.181647462725477;

// Digits computed beyond the ones written. The computed value is low by less
// than 3 units in its last place, so truncation is exact unless the guard digits
// are all 9s, which the program checks.
constexpr long kGuardDigits = 20;

using Clock = std::chrono::steady_clock;

struct Progress {
  bool terminal;
  Clock::time_point start;
  std::string phase;
  int shown_percent;
};

double Seconds(const Progress& progress) {
  return std::chrono::duration<double>(Clock::now() - progress.start).count();
}

void BeginPhase(Progress& progress, std::string_view phase) {
  progress.phase = phase;
  progress.shown_percent = -1;
  std::fprintf(stderr, "pi-digits-gen: %s... (%.1f s)%s", progress.phase.c_str(), Seconds(progress),
               progress.terminal ? "" : "\n");
}

// On a terminal the phase's line is redrawn in place; elsewhere a line is
// printed at every quarter so logs stay short.
void ShowPercent(Progress& progress, int percent) {
  if (percent == progress.shown_percent) return;
  if (progress.terminal) {
    std::fprintf(stderr, "\rpi-digits-gen: %s %3d%% (%.1f s)", progress.phase.c_str(), percent,
                 Seconds(progress));
  } else if (percent % 25 == 0 && percent != 0) {
    std::fprintf(stderr, "pi-digits-gen: %s %d%% (%.1f s)\n", progress.phase.c_str(), percent,
                 Seconds(progress));
  }
  progress.shown_percent = percent;
}

void EndPhase(Progress& progress) {
  if (progress.terminal) {
    std::fprintf(stderr, "\rpi-digits-gen: %s done (%.1f s)\n", progress.phase.c_str(),
                 Seconds(progress));
  }
}

struct Split {
  mpz_t p, q, t;
};

// Sums terms [a, b) into P, Q, T. P is only needed by a left neighbour, so the
// rightmost branch skips it, which saves the largest product of all.
void BinarySplit(long a, long b, Split& out, bool need_p, long terms, Progress& progress) {
  if (b - a == 1) {
    if (a == 0) {
      mpz_set_ui(out.p, 1);
      mpz_set_ui(out.q, 1);
    } else {
      // p(a) = -(6a-5)(2a-1)(6a-1), q(a) = a^3 * 640320^3 / 24
      mpz_set_si(out.p, 6 * a - 5);
      mpz_mul_si(out.p, out.p, 2 * a - 1);
      mpz_mul_si(out.p, out.p, 6 * a - 1);
      mpz_neg(out.p, out.p);
      mpz_set_ui(out.q, static_cast<unsigned long>(a));
      mpz_mul_ui(out.q, out.q, static_cast<unsigned long>(a));
      mpz_mul_ui(out.q, out.q, static_cast<unsigned long>(a));
      mpz_mul_ui(out.q, out.q, 10939058860032000UL);
    }
    // t(a) = p(a) * (13591409 + 545140134 a)
    mpz_set_ui(out.t, 545140134UL);
    mpz_mul_ui(out.t, out.t, static_cast<unsigned long>(a));
    mpz_add_ui(out.t, out.t, 13591409UL);
    mpz_mul(out.t, out.t, out.p);
    ShowPercent(progress, static_cast<int>(100 * b / terms));
    return;
  }
  const long m = a + (b - a) / 2;
  Split right;
  mpz_inits(right.p, right.q, right.t, nullptr);
  BinarySplit(a, m, out, true, terms, progress);
  BinarySplit(m, b, right, need_p, terms, progress);
  // T = T_left * Q_right + P_left * T_right
  mpz_mul(out.t, out.t, right.q);
  mpz_mul(right.t, right.t, out.p);
  mpz_add(out.t, out.t, right.t);
  if (need_p) mpz_mul(out.p, out.p, right.p);
  mpz_mul(out.q, out.q, right.q);
  mpz_clears(right.p, right.q, right.t, nullptr);
}

int Usage() {
  std::fprintf(stderr, "usage: pi-digits-gen --digits N --output FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long digits = 0;
  std::string output;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--digits") {
      digits = std::strtol(argv[i + 1], nullptr, 10);
    } else if (option == "--output") {
      output = argv[i + 1];
    } else {
      return Usage();
    }
  }
  if (argc % 2 == 0 || digits <= 0 || output.empty()) return Usage();

  Progress progress{isatty(STDERR_FILENO) == 1, Clock::now(), "", -1};
  const long scale = digits + kGuardDigits;
  const long terms = static_cast<long>(static_cast<double>(scale) / kDigitsPerTerm) + 2;

  BeginPhase(progress, "series");
  Split sum;
  mpz_inits(sum.p, sum.q, sum.t, nullptr);
  BinarySplit(0, terms, sum, false, terms, progress);
  EndPhase(progress);

  // pi * 10^scale = 426880 * sqrt(10005 * 10^(2 scale)) * Q / T, each step floored.
  BeginPhase(progress, "square root and division");
  mpz_t pi;
  mpz_init(pi);
  mpz_ui_pow_ui(pi, 10, static_cast<unsigned long>(2 * scale));
  mpz_mul_ui(pi, pi, 10005);
  mpz_sqrt(pi, pi);
  mpz_mul(pi, pi, sum.q);
  mpz_mul_ui(pi, pi, 426880);
  mpz_tdiv_q(pi, pi, sum.t);
  mpz_clears(sum.p, sum.q, sum.t, nullptr);
  mpz_t guard, rest;
  mpz_inits(guard, rest, nullptr);
  mpz_ui_pow_ui(guard, 10, kGuardDigits);
  mpz_tdiv_qr(pi, rest, pi, guard);
  // The true value is at most 3 units above the computed one; if adding them
  // could carry into the written digits, truncation would not be exact.
  mpz_add_ui(rest, rest, 3);
  if (mpz_cmp(rest, guard) >= 0) {
    std::fprintf(stderr, "pi-digits-gen: the guard digits cannot settle digit %ld\n", digits);
    return 1;
  }
  EndPhase(progress);

  BeginPhase(progress, "conversion to decimal");
  char* text = mpz_get_str(nullptr, 10, pi);
  EndPhase(progress);
  // text is "3" followed by the digits after the point.
  const std::size_t length = std::strlen(text);
  if (length != static_cast<std::size_t>(digits) + 1 || text[0] != '3') {
    std::fprintf(stderr, "pi-digits-gen: internal error: %zu digits computed\n", length);
    return 1;
  }

  BeginPhase(progress, "writing " + output);
  const std::string temporary = output + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  const bool written = std::fwrite(text + 1, 1, length - 1, file) == length - 1;
  if (std::fclose(file) != 0 || !written) {
    std::perror(temporary.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::perror(output.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  EndPhase(progress);
  return 0;
}
