/*
 * Blends a coverage mask in one colour into rows of pixels, with a scalar loop and, on x86, SSE2
 * and AVX2 loops that blendMask chooses between. The vector loops take eight pixels at a time and
 * leave the rest of a row to blendPixel, so their arithmetic has to round exactly as byteMul does
 * or the seam would show. All of them rely on a premultiplied colour: no channel above its alpha,
 * so the final additions stay within a byte.
 */
#include "app/model/glyph_blend.h"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PLUMWICK_X86 1
#endif

namespace plumwick {
namespace {

// x·a/255 rounded, on each byte of a pixel.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  // Two channels share one multiplication, 16 bits apart. With a at most 255 a product is at most
  // 65025, and 65407 after the rounding terms, so nothing carries into the neighbour. For 128 ·
  // 128: 16384 + 64 + 128 = 16576, shifted by 8 gives 64.
  std::uint32_t rb = (x & 0xff00ff) * a;
  rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  std::uint32_t ag = ((x >> 8) & 0xff00ff) * a;
  // This pair was shifted down before multiplying, so its result already stands in the upper byte
  // of each half and is masked instead of shifted.
  ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return ag | rb;
}

inline void blendPixel(std::uint8_t m, std::uint32_t color, std::uint32_t& d) {
  if (m == 0) return;
  const std::uint32_t s = byteMul(color, m);
  // Opaque black at m = 128 over white: s is 0x80000000, the white is scaled by 127 to 0x7f7f7f7f,
  // and the sum is 0xff7f7f7f.
  d = s + byteMul(d, 255 - (s >> 24));
}

void blendScalar(const std::uint8_t* mask, std::ptrdiff_t maskStride, int width, int height, std::uint32_t color,
                 std::uint32_t* dst, std::ptrdiff_t dstStride) {
  for (int y = 0; y < height; ++y, mask += maskStride, dst += dstStride)
    for (int x = 0; x < width; ++x) blendPixel(mask[x], color, dst[x]);
}

#ifdef PLUMWICK_X86

// Eight mask bytes at once: most of a glyph's box is empty or fully inked,
// and those groups need no arithmetic.
inline std::uint64_t maskGroup(const std::uint8_t* m) {
  std::uint64_t v;
  // memcpy allows any alignment. On x86 the first mask byte becomes the lowest, so the low half of
  // the value belongs to the first four pixels.
  std::memcpy(&v, m, 8);
  return v;
}

// Rows of a wide picture lie pages apart, beyond what the processor
// prefetches by itself, so every row of every glyph would wait on memory:
// the rows a few ahead are asked for while this one is blended.
constexpr int rowsAhead = 4;
inline bool rowsFarApart(std::ptrdiff_t dstStride) {
  // The stride counts pixels of 4 bytes: rows 1024 pixels apart are still near, 1025 are far.
  return dstStride * 4 > 4096;
}
inline void prefetchRow(const std::uint32_t* row, int width) {
  const char* bytes = reinterpret_cast<const char*>(row);
  for (int b = 0; b < width * 4; b += 64) _mm_prefetch(bytes + b, _MM_HINT_T0);
  // A row may start in the middle of a 64-byte cache line. With 20 pixels starting at byte 60 of a
  // line, the steps reach bytes 60 and 124, and only this last one reaches the line holding byte
  // 139.
  _mm_prefetch(bytes + width * 4 - 1, _MM_HINT_T0);
}
inline void prefetchFirstRows(const std::uint32_t* dst, std::ptrdiff_t dstStride, int width, int height) {
  // Covers the rows that the blending loop, which asks for the row four ahead, never asks for
  // itself.
  if (rowsFarApart(dstStride))
    for (int y = 0; y < rowsAhead && y < height; ++y) prefetchRow(dst + y * dstStride, width);
}

// Compiled for SSE2 whatever the build's flags, so it may be called only after blendKernelRuns has
// agreed.
__attribute__((target("sse2"))) void blendSse2(const std::uint8_t* mask, std::ptrdiff_t maskStride, int width,
                                               int height, std::uint32_t color, std::uint32_t* dst,
                                               std::ptrdiff_t dstStride) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i color16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
  const __m128i solid = _mm_set1_epi32(int(color));
  const bool opaque = color >> 24 == 255;
  auto div255 = [&](__m128i t) {
    // The same rounding as byteMul, in unsigned 16-bit lanes; the logical shift matters, as
    // products above 32767 would be negative in a signed one.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
  };
  auto inverse = [&](__m128i s) {
    // 0xFF selects lane 3 of each four, the alpha of the pixel, and copies it over all its
    // channels before subtracting.
    return _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF));
  };
  // Four pixels under four mask bytes.
  auto four = [&](std::uint32_t m32, std::uint32_t* d4) {
    __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(m32)), zero);  // m0..m3 in 16 bits
    m = _mm_unpacklo_epi16(m, m);                                      // m0 m0 m1 m1 …
    // Mask bytes 1 2 3 4 are now 1 1 2 2 3 3 4 4; this doubling gives 1 1 1 1 2 2 2 2 and 3 3 3 3
    // 4 4 4 4, one factor per channel.
    const __m128i mLo = _mm_unpacklo_epi32(m, m), mHi = _mm_unpackhi_epi32(m, m);
    const __m128i sLo = div255(_mm_mullo_epi16(color16, mLo)), sHi = div255(_mm_mullo_epi16(color16, mHi));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d4));
    const __m128i dLo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inverse(sLo)));
    const __m128i dHi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inverse(sHi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d4),
                     _mm_packus_epi16(_mm_add_epi16(sLo, dLo), _mm_add_epi16(sHi, dHi)));
  };
  prefetchFirstRows(dst, dstStride, width, height);
  // With 10 rows this is 6: rows 0 to 3 were asked for above, and rows 4 to 9 are asked for while
  // rows 0 to 5 are blended.
  const int prefetchEnd = rowsFarApart(dstStride) ? height - rowsAhead : 0;
  for (int y = 0; y < height; ++y, mask += maskStride, dst += dstStride) {
    if (y < prefetchEnd) prefetchRow(dst + rowsAhead * dstStride, width);
    int x = 0;
    // A group reads eight mask bytes, so it must fit in the width. A row of 21 pixels takes two
    // groups and leaves five to the scalar loop.
    for (; x + 8 <= width; x += 8) {
      const std::uint64_t m = maskGroup(mask + x);
      if (m == 0) continue;
      // Full coverage with an opaque colour leaves nothing of the old pixel, so storing the colour
      // gives the same bytes as blending.
      if (opaque && m == ~std::uint64_t(0)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), solid);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), solid);
        continue;
      }
      if (std::uint32_t(m)) four(std::uint32_t(m), dst + x);
      if (m >> 32) four(std::uint32_t(m >> 32), dst + x + 4);
    }
    for (; x < width; ++x) blendPixel(mask[x], color, dst[x]);
  }
}

// t/255 rounded, on 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i div255(__m256i t) {
  const __m256i half = _mm256_set1_epi16(0x80);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), half), 8);
}

// 255 − the alpha of each pixel, on its four 16-bit channels.
__attribute__((target("avx2"))) inline __m256i inverseAlpha(__m256i s) {
  return _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF));
}

__attribute__((target("avx2"))) void blendAvx2(const std::uint8_t* mask, std::ptrdiff_t maskStride, int width,
                                               int height, std::uint32_t color, std::uint32_t* dst,
                                               std::ptrdiff_t dstStride) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i solid = _mm256_set1_epi32(int(color));
  // Two pixels of colour in 16 bits per channel, in each 128-bit lane.
  const __m256i color16 = _mm256_unpacklo_epi8(solid, zero);
  const bool opaque = color >> 24 == 255;
  // Unpacking eight pixels gives pixels 0 1 | 4 5 and 2 3 | 6 7 per lane;
  // each mask byte is spread over its pixel's four channels the same way.
  constexpr char z = char(0x80);
  // The shuffle picks bytes within its own 128-bit lane, and an index with the top bit set writes
  // zero, which widens each mask byte to 16 bits.
  const __m256i spreadLo = _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 1, z, 1, z, 1, z, 1, z,  //
                                            4, z, 4, z, 4, z, 4, z, 5, z, 5, z, 5, z, 5, z);
  const __m256i spreadHi = _mm256_setr_epi8(2, z, 2, z, 2, z, 2, z, 3, z, 3, z, 3, z, 3, z,  //
                                            6, z, 6, z, 6, z, 6, z, 7, z, 7, z, 7, z, 7, z);
  prefetchFirstRows(dst, dstStride, width, height);
  const int prefetchEnd = rowsFarApart(dstStride) ? height - rowsAhead : 0;
  for (int y = 0; y < height; ++y, mask += maskStride, dst += dstStride) {
    if (y < prefetchEnd) prefetchRow(dst + rowsAhead * dstStride, width);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      const std::uint64_t m64 = maskGroup(mask + x);
      if (m64 == 0) continue;
      auto* d8 = reinterpret_cast<__m256i*>(dst + x);
      if (opaque && m64 == ~std::uint64_t(0)) {
        _mm256_storeu_si256(d8, solid);
        continue;
      }
      // Both lanes get all eight mask bytes, so the upper lane can reach bytes 4 to 7.
      const __m256i m = _mm256_set1_epi64x(static_cast<long long>(m64));
      const __m256i sLo = div255(_mm256_mullo_epi16(color16, _mm256_shuffle_epi8(m, spreadLo)));
      const __m256i sHi = div255(_mm256_mullo_epi16(color16, _mm256_shuffle_epi8(m, spreadHi)));
      const __m256i d = _mm256_loadu_si256(d8);
      const __m256i dLo = div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverseAlpha(sLo)));
      const __m256i dHi = div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverseAlpha(sHi)));
      // Packing also works per lane and so undoes the unpacking: 0 1 | 4 5 and 2 3 | 6 7 come back
      // as 0 1 2 3 | 4 5 6 7.
      _mm256_storeu_si256(d8, _mm256_packus_epi16(_mm256_add_epi16(sLo, dLo), _mm256_add_epi16(sHi, dHi)));
    }
    for (; x < width; ++x) blendPixel(mask[x], color, dst[x]);
  }
}

#endif

}  // namespace

bool blendKernelRuns(BlendKernel kernel) {
  switch (kernel) {
    case BlendKernel::scalar:
      return true;
#ifdef PLUMWICK_X86
    case BlendKernel::sse2:
      return __builtin_cpu_supports("sse2");
    case BlendKernel::avx2:
      return __builtin_cpu_supports("avx2");
#else
    default:
      return false;
#endif
  }
  return false;
}

BlendKernel bestBlendKernel() {
  // Initialised on the first call, once even with several threads; the faster kernel is tried
  // first.
  static const BlendKernel best = [] {
    for (const BlendKernel k : {BlendKernel::avx2, BlendKernel::sse2})
      if (blendKernelRuns(k)) return k;
    return BlendKernel::scalar;
  }();
  return best;
}

void blendMask(const std::uint8_t* mask, std::ptrdiff_t maskStride, int width, int height, std::uint32_t color,
               std::uint32_t* dst, std::ptrdiff_t dstStride, BlendKernel kernel) {
  if (width <= 0 || height <= 0) return;
#ifdef PLUMWICK_X86
  // A kernel this processor lacks falls through to the scalar loop, so a caller may ask for any of
  // them without meeting an illegal instruction.
  if (kernel == BlendKernel::avx2 && blendKernelRuns(kernel))
    return blendAvx2(mask, maskStride, width, height, color, dst, dstStride);
  if (kernel == BlendKernel::sse2 && blendKernelRuns(kernel))
    return blendSse2(mask, maskStride, width, height, color, dst, dstStride);
#endif
  blendScalar(mask, maskStride, width, height, color, dst, dstStride);
}

}  // namespace plumwick
