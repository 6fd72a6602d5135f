// The NEON kernel, for 64-bit and 32-bit ARM. A block of 64 start positions
// is four 16-byte vectors, as in the SSE2 kernel. Every AArch64 CPU has NEON,
// so there it needs no target region and no run-time check. Debian's armhf
// is built without NEON, so on 32-bit ARM a target region confines NEON to
// this file's own code, as x86/avx2.cpp does AVX2, and
// dispatch_arm.cpp calls it only when the CPU has NEON. (GCC's own
// arm_neon.h works the same way; src/search/CMakeLists.txt builds this file only
// where the compiler takes the region.)
//
// NEON has no movemask, so the two reductions are built from what it has:
//   Any, on every block: the four registers ORed, then narrowed by
//     vshrn_n_u16 (each 16-bit lane shifted right by 4 and cut to a byte: 4
//     bits for each input byte) into one 64-bit lane, which moves to a general
//     register for the branch: 3 ORs, a shift and a move. A reduction across
//     lanes (vmaxvq_u32) takes as many instructions and waits longer.
//   Mask, only on a block with a candidate: one bit a byte, in start order.
//     Each register ANDed with the weights 1, 2, ..., 128 of its bytes within
//     their group of eight, then pairwise adds (vpaddq_u8) sum each group into
//     one byte: 4 ANDs, 4 adds and a move for the 64 bits. 32-bit ARM has
//     pairwise adds on 8-byte halves only (vpadd_u8): 4 ANDs, 7 adds. The narrowing shift
//     gives 4 bits a byte, so the 64 starts would fill four nibble masks and
//     take more steps to come down to the one mask the core takes.
// The word filter's loop takes twice AVX2's loads, compares and ORs for 64
// bytes of text: twice the registers, each holding half as many words.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "search/dispatch.h"
#include "search/kernel.h"

// Every header above stays baseline code (see x86/avx2.cpp).
#if !defined(__aarch64__)
#pragma GCC push_options
#pragma GCC target("fpu=neon")
#endif

#include <arm_neon.h>

#include "search/arch/generic/vector.h"

namespace {

struct Neon {
  using Reg = uint8x16_t;

  static Reg Splat(char c) { return vdupq_n_u8(static_cast<std::uint8_t>(c)); }
  static Reg Equal(Reg a, Reg b) { return vceqq_u8(a, b); }
  static Reg Equal32(Reg a, Reg b) {
    return vreinterpretq_u8_u32(vceqq_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
  }
  static bool Any(const Reg (&v)[4]) {
    const Reg any = vorrq_u8(vorrq_u8(v[0], v[1]), vorrq_u8(v[2], v[3]));
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(any), 4)), 0) != 0;
  }
  static std::uint64_t Mask(const Reg (&v)[4]) {
    static constexpr std::uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                  1, 2, 4, 8, 16, 32, 64, 128};
    const Reg weights = vld1q_u8(kWeights);
#if defined(__aarch64__)
    const Reg low = vpaddq_u8(vandq_u8(v[0], weights), vandq_u8(v[1], weights));
    const Reg high = vpaddq_u8(vandq_u8(v[2], weights), vandq_u8(v[3], weights));
    const Reg pairs = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(pairs, pairs)), 0);
#else
    // Byte 2r of the result sums the low half of v[r], byte 2r + 1 its high half.
    uint8x8_t pairs[4];
    for (int r = 0; r < 4; ++r) {
      const Reg weighed = vandq_u8(v[r], weights);
      pairs[r] = vpadd_u8(vget_low_u8(weighed), vget_high_u8(weighed));
    }
    const uint8x8_t quads = vpadd_u8(vpadd_u8(pairs[0], pairs[1]), vpadd_u8(pairs[2], pairs[3]));
    return vget_lane_u64(vreinterpret_u64_u8(quads), 0);
#endif
  }
};

}  // namespace

constexpr SearchKernel kSearchKernelNeon = VectorKernel<Neon>("neon");

#if !defined(__aarch64__)
#pragma GCC pop_options
#endif
