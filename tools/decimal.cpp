#include "decimal.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "parallel.h"

namespace {

// Below some 30,000 digits mpz_get_str does as well as further cuts (measured
// on 100,000,000 digits); 100,000,000 digits still make 4,096 pieces, enough
// to share evenly among any number of threads.
constexpr long kLeafDigits = 32768;

// A part of the number and the place of its digits in the text.
struct Piece {
  mpz_t value;
  long offset;
  long width;
};

// Writes value as exactly `width` digits at slot, or returns false if it has
// more or is negative.
bool WriteLeaf(const mpz_t value, char* slot, long width) {
  if (mpz_sgn(value) < 0 || mpz_sizeinbase(value, 10) > static_cast<size_t>(width) + 1) {
    return false;
  }
  // mpz_sizeinbase may count one digit too many; mpz_get_str needs room for
  // the digits and a terminating NUL.
  std::string digits(static_cast<size_t>(width) + 2, '\0');
  mpz_get_str(digits.data(), 10, value);
  const size_t length = std::strlen(digits.c_str());
  const auto size = static_cast<size_t>(width);
  if (length > size) return false;
  std::memset(slot, '0', size - length);
  std::memcpy(slot + (size - length), digits.data(), length);
  return true;
}

}  // namespace

void PlanDecimal(DecimalPlan& plan, long width) {
  plan.width = width;
  plan.levels = 0;
  while (plan.levels + 1 < kMaxDecimalLevels && ((width - 1) >> plan.levels) + 1 > kLeafDigits) {
    ++plan.levels;
  }
  plan.leaf = ((width - 1) >> plan.levels) + 1;
  for (int j = 0; j < plan.levels; ++j) {
    mpz_init(plan.powers[j]);
    if (j == 0) {
      mpz_ui_pow_ui(plan.powers[0], 5, static_cast<unsigned long>(plan.leaf));
    } else {
      mpz_mul(plan.powers[j], plan.powers[j - 1], plan.powers[j - 1]);
    }
  }
}

void ClearDecimal(DecimalPlan& plan) {
  for (int j = 0; j < plan.levels; ++j) mpz_clear(plan.powers[j]);
  plan.levels = 0;
}

long long DecimalWork(const DecimalPlan& plan) {
  return static_cast<long long>(plan.width) * (plan.levels + 1);
}

bool ToDecimal(mpz_t x, const DecimalPlan& plan, char* text, int threads, Progress& progress) {
  std::vector<Piece> pieces(1);
  mpz_init(pieces[0].value);
  mpz_swap(pieces[0].value, x);
  pieces[0].offset = 0;
  pieces[0].width = plan.width;
  // Every piece is at most twice the cut of its level: the high part of a cut
  // is at most the cut, the low part exactly the cut, which is twice the next.
  for (int j = plan.levels - 1; j >= 0; --j) {
    const long cut = plan.leaf << j;
    std::vector<Piece> next(2 * pieces.size());
    ParallelFor(threads, static_cast<long>(pieces.size()), [&](long i) {
      Piece& piece = pieces[static_cast<size_t>(i)];
      Piece& high = next[2 * static_cast<size_t>(i)];
      Piece& low = next[2 * static_cast<size_t>(i) + 1];
      mpz_init(high.value);
      mpz_init(low.value);
      high.offset = piece.offset;
      if (piece.width > cut) {
        // x = h 10^cut + l comes from dividing x / 2^cut by 5^cut, a divisor
        // 30% shorter than 10^cut: x = (h 5^cut + r) 2^cut + (x mod 2^cut),
        // so l = r 2^cut + (x mod 2^cut).
        const auto bits = static_cast<mp_bitcnt_t>(cut);
        mpz_tdiv_r_2exp(low.value, piece.value, bits);
        mpz_tdiv_q_2exp(piece.value, piece.value, bits);
        mpz_tdiv_qr(high.value, piece.value, piece.value, plan.powers[j]);
        mpz_mul_2exp(piece.value, piece.value, bits);
        mpz_add(low.value, low.value, piece.value);
        high.width = piece.width - cut;
        low.offset = piece.offset + high.width;
        low.width = cut;
      } else {
        mpz_swap(high.value, piece.value);
        high.width = piece.width;
        low.offset = piece.offset + piece.width;
        low.width = 0;
      }
      mpz_clear(piece.value);
      AddProgress(progress, piece.width);
    });
    pieces.clear();
    for (Piece& piece : next) {
      if (piece.width > 0) {
        pieces.push_back(piece);
      } else {
        mpz_clear(piece.value);
      }
    }
  }
  std::atomic<bool> fits{true};
  ParallelFor(threads, static_cast<long>(pieces.size()), [&](long i) {
    Piece& piece = pieces[static_cast<size_t>(i)];
    if (!WriteLeaf(piece.value, text + piece.offset, piece.width)) fits = false;
    mpz_clear(piece.value);
    AddProgress(progress, piece.width);
  });
  return fits;
}
