#include "decimal.h"

#include <gmp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "multiply.h"
#include "parallel.h"

// Errors are counted in units of the last bit of the fraction they belong to:
// a piece with fraction G / 2^p and error e stands for a g with
// |G / 2^p - g| <= e * 2^-p, the distance taken modulo 1 (the fraction part of
// a product wraps around).

namespace {

// The most digits a piece at the bottom may have: the plan halves the pieces
// until they are no wider. Pieces of 2,000, 8,000 and 32,000 digits at the
// bottom took the same time (10,000,000 digits on one thread): below some
// thousands of digits mpz_get_str does as well as further cuts. 100,000,000
// digits make 16,384 pieces of 6,104 digits, enough to share evenly among any
// number of threads.
constexpr std::int64_t kMaxLeafDigits = 8192;

// The most levels of cuts a plan may have, so that the shifts by a level stay
// far from the 64 bits of an int64_t whatever the width: up to 8192 * 2^47 =
// 2^60 digits the leaves stay within kMaxLeafDigits, wider plans get wider
// leaves. The generator's 10^9 digits at most take 17 levels.
constexpr int kMaxLevels = 48;

// An error this large proves nothing; errors at or above it stay there
// instead of growing further (and overflowing). Below it an error fits in an
// unsigned long of 32 bits, as GMP's _ui functions take it on Windows.
constexpr std::int64_t kHopeless = std::int64_t{1} << 30;

// A bound on the bits of 5^k from above: 5^k < 2^Bits5(k). log2(5) * k is
// below 2.4e9 for any k here, where a double is off by less than 1e-6, so one
// bit more than the floor suffices and the second is to spare.
std::int64_t Bits5(std::int64_t k) {
  constexpr double kLog2Of5 = 2.3219280948873623;
  return static_cast<std::int64_t>(static_cast<double>(k) * kLog2Of5) + 2;
}

std::int64_t Bits(const mpz_class& x) {
  return static_cast<std::int64_t>(mpz_sizeinbase(x.get_mpz_t(), 2));
}

// ceil(e * 2^-k) for an error e >= 0 and any k; kHopeless where that reaches it.
std::int64_t ScaleError(std::int64_t e, std::int64_t k) {
  if (e >= kHopeless) return kHopeless;
  if (k >= 62) return e > 0 ? 1 : 0;
  if (k >= 0) return (e + (std::int64_t{1} << k) - 1) >> k;
  if (-k >= 30 || e > (kHopeless >> -k)) return kHopeless;
  return std::min(kHopeless, e << -k);
}

// A piece of the output and its fraction: `bits` bits, off by `error` units
// of the last.
struct Piece {
  mpz_class fraction;
  std::int64_t bits = 0;
  std::int64_t error = 0;
  std::int64_t offset = 0;
  std::int64_t width = 0;
};

// The fraction bits a piece of `width` digits needs at `level` (its next cut
// is of that level; -1 at the bottom): at the bottom, width + Bits5(width)
// bits for the digits (g * 10^width = G * 5^width / 2^(bits - width)) and the
// guard; above, enough for the high piece and for the low one after its
// product, which turns `cut` + Bits5(cut) bits into digits.
std::int64_t NeedBits(const DecimalPlan& plan, std::int64_t width, int level,
                      std::int64_t piece_guard_bits) {
  while (level >= 0 && width <= plan.leaf << level) --level;
  if (level < 0) return width + Bits5(width) + piece_guard_bits;
  const std::int64_t cut = plan.leaf << level;
  return std::max(NeedBits(plan, cut, level - 1, piece_guard_bits),
                  NeedBits(plan, width - cut, level - 1, piece_guard_bits) + cut + Bits5(cut));
}

bool Meets(const Piece& piece, const std::vector<DigitRange>& wanted) {
  return std::any_of(wanted.begin(), wanted.end(), [&](const DigitRange& range) {
    return range.offset < piece.offset + piece.width && piece.offset < range.offset + range.width;
  });
}

// The error of a fraction after its low `drop` bits are floored away: that
// moves G / 2^p by less than one new unit and turns the error e into e * 2^-d
// new units, so it becomes ceil(e * 2^-d) + 1.
std::int64_t Shortened(std::int64_t error, std::int64_t drop) {
  return drop > 0 ? ScaleError(error, drop) + 1 : error;
}

// Cuts piece at `level`, after cut = leaf * 2^level digits, into high (the
// first `cut` digits) and low (the rest), with its product on `threads`
// threads. Only reads piece.
void Cut(const Piece& piece, int level, const DecimalTask& task, int threads, Piece& high,
         Piece& low) {
  const DecimalPlan& plan = *task.plan;
  const std::int64_t piece_guard_bits = task.piece_guard_bits;
  const std::int64_t cut = plan.leaf << level;
  const mpz_class& power = plan.powers[static_cast<size_t>(level)];  // 5^cut
  high.offset = piece.offset;
  high.width = cut;
  low.offset = piece.offset + cut;
  low.width = piece.width - cut;
  const std::int64_t low_bits = NeedBits(plan, low.width, level - 1, piece_guard_bits);

  // low's g is the fraction part of g * 10^cut = G * 5^cut / 2^(p - cut). Of
  // G it takes the top r = low_bits + cut + Bits5(cut) bits (no more than p;
  // FractionBits makes r <= p), error e' = ceil(e * 2^(r - p)) + 1 in units of
  // 2^-r. The product by 10^cut makes that e' 5^cut units of 2^-(r - cut),
  // and the fraction part, the product's low r - cut bits, keeps the distance
  // modulo 1. Flooring those r - cut bits to low_bits then gives an error of
  // ceil(e' 5^cut 2^-t) + 1 with t = r - cut - low_bits; 5^cut < 2^b for b the
  // power's bit count, so ceil(e' 2^(b - t)) + 1 bounds it (e' + 1 when t = b).
  Piece top;
  top.bits = std::min(piece.bits, low_bits + cut + Bits5(cut));
  top.fraction = piece.fraction >> static_cast<mp_bitcnt_t>(piece.bits - top.bits);
  top.error = Shortened(piece.error, piece.bits - top.bits);
  // Of the product only its low r - cut bits are kept, and those depend only on
  // the low r - cut bits of G: the top cut bits of G need not take part.
  const std::int64_t fraction_bits = top.bits - cut;
  mpz_fdiv_r_2exp(top.fraction.get_mpz_t(), top.fraction.get_mpz_t(),
                  static_cast<mp_bitcnt_t>(fraction_bits));
  Multiply(low.fraction, top.fraction, power, threads);
  mpz_fdiv_r_2exp(low.fraction.get_mpz_t(), low.fraction.get_mpz_t(),
                  static_cast<mp_bitcnt_t>(fraction_bits));
  low.bits = fraction_bits;
  const std::int64_t drop = std::max<std::int64_t>(0, fraction_bits - low_bits);
  if (drop > 0) {
    low.fraction >>= static_cast<mp_bitcnt_t>(drop);
    low.bits = fraction_bits - drop;
    low.error = ScaleError(top.error, drop - Bits(power)) + 1;
  } else {
    low.error = ScaleError(top.error, -Bits(power));
  }

  // high's g is piece's own, cut to the bits its digits need.
  high.bits = std::min(piece.bits, NeedBits(plan, cut, level - 1, piece_guard_bits));
  high.fraction = piece.fraction >> static_cast<mp_bitcnt_t>(piece.bits - high.bits);
  high.error = Shortened(piece.error, piece.bits - high.bits);
}

// Proves and writes a piece at the bottom, with power = 5^width. Its digits
// are k = floor(g * 10^w) for w = width. With s = p - w, G 5^w = k 2^s + rem,
// and the error e of G becomes e 5^w units of 2^-s: every g within it has the
// same k exactly when rem >= e 5^w and rem + e 5^w < 2^s. Then G - e >= 0 and
// G + e < 2^p as well, so the distance modulo 1 is the plain distance and the
// true g has digits k. Returns false, writing nothing, when that fails.
bool WriteLeaf(const Piece& piece, const mpz_class& power, char* text) {
  const std::int64_t shift = piece.bits - piece.width;
  if (shift <= 0 || piece.error >= kHopeless) return false;
  mpz_class scaled;
  Multiply(scaled, piece.fraction, power, 1);
  mpz_class rest;
  mpz_fdiv_r_2exp(rest.get_mpz_t(), scaled.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  mpz_class spread = power * static_cast<unsigned long>(piece.error);
  if (rest < spread) return false;
  rest += spread;
  if (mpz_sizeinbase(rest.get_mpz_t(), 2) > static_cast<size_t>(shift)) return false;

  scaled >>= static_cast<mp_bitcnt_t>(shift);
  // k < 10^width since G < 2^p. mpz_get_str needs room for the digits and a
  // terminating NUL, and mpz_sizeinbase may count one digit too many.
  const auto width = static_cast<size_t>(piece.width);
  std::string digits(width + 2, '\0');
  mpz_get_str(digits.data(), 10, scaled.get_mpz_t());
  const size_t length = std::strlen(digits.c_str());
  if (length > width) return false;
  std::memset(text, '0', width - length);
  std::memcpy(text + (width - length), digits.data(), length);
  return true;
}

}  // namespace

DecimalPlan PlanDecimal(std::int64_t width) {
  DecimalPlan plan;
  plan.width = width;
  while (plan.levels + 1 < kMaxLevels && ((width - 1) >> plan.levels) + 1 > kMaxLeafDigits) {
    ++plan.levels;
  }
  plan.leaf = ((width - 1) >> plan.levels) + 1;
  return plan;
}

std::vector<mpz_class> DecimalPowers(const DecimalPlan& plan) {
  std::vector<mpz_class> powers(static_cast<size_t>(plan.levels));
  for (size_t j = 0; j < powers.size(); ++j) {
    if (j == 0) {
      mpz_ui_pow_ui(powers[0].get_mpz_t(), 5, static_cast<unsigned long>(plan.leaf));
    } else {
      Multiply(powers[j], powers[j - 1], powers[j - 1], 1);
    }
  }
  return powers;
}

std::int64_t FractionBits(const DecimalPlan& plan, std::int64_t piece_guard_bits) {
  return NeedBits(plan, plan.width, plan.levels - 1, piece_guard_bits);
}

long long DecimalWork(const DecimalPlan& plan) {
  return static_cast<long long>(plan.width) * (plan.levels + 1);
}

std::vector<DigitRange> ToDecimal(mpz_class fraction, std::int64_t bits, std::int64_t error,
                                  const DecimalTask& task) {
  const DecimalPlan& plan = *task.plan;
  const std::vector<DigitRange>& wanted = *task.wanted;
  const int threads = task.threads;
  // With fewer bits some piece would have fewer than its digits need.
  if (bits < FractionBits(plan, task.piece_guard_bits)) return wanted;
  std::vector<Piece> pieces(1);
  pieces[0].fraction = std::move(fraction);
  pieces[0].bits = bits;
  pieces[0].error = error;
  pieces[0].width = plan.width;
  if (!Meets(pieces[0], wanted)) pieces.clear();

  // At level j every piece has at most twice its cut, leaf * 2^(j + 1) digits:
  // a cut leaves the high piece exactly the cut and the low one at most that,
  // which is twice the next level's.
  for (int level = plan.levels - 1; level >= 0; --level) {
    const std::int64_t cut = plan.leaf << level;
    const auto count = static_cast<long>(pieces.size());
    std::vector<Piece> next(2 * pieces.size());
    ParallelFor(threads, count, [&](long i) {
      Piece& piece = pieces[static_cast<size_t>(i)];
      Piece& high = next[2 * static_cast<size_t>(i)];
      Piece& low = next[2 * static_cast<size_t>(i) + 1];
      if (piece.width > cut) {
        // With fewer pieces than threads each product gets its share of them.
        const int share = std::max(1, static_cast<int>((threads + i) / std::max(1L, count)));
        Cut(piece, level, task, share, high, low);
        piece.fraction = mpz_class();  // frees its limbs
      } else {
        high = std::move(piece);
      }
      AddProgress(*task.progress, high.width + low.width);
    });
    pieces.clear();
    for (Piece& piece : next) {
      if (piece.width > 0 && Meets(piece, wanted)) pieces.push_back(std::move(piece));
    }
  }

  std::vector<char> proven(pieces.size(), 0);
  ParallelFor(threads, static_cast<long>(pieces.size()), [&](long i) {
    const Piece& piece = pieces[static_cast<size_t>(i)];
    // Only the last piece may be shorter than the leaf.
    const bool shared = plan.levels > 0 && piece.width == plan.leaf;
    mpz_class own;
    if (!shared) mpz_ui_pow_ui(own.get_mpz_t(), 5, static_cast<unsigned long>(piece.width));
    const mpz_class& power = shared ? plan.powers[0] : own;
    proven[static_cast<size_t>(i)] =
        WriteLeaf(piece, power, task.text + piece.offset) ? char{1} : char{0};
    AddProgress(*task.progress, piece.width);
  });
  std::vector<DigitRange> uncertain;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (proven[i] == 0) uncertain.push_back({pieces[i].offset, pieces[i].width});
  }
  return uncertain;
}
