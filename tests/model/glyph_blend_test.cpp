#include "app/model/glyph_blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace plumwick {
namespace {

std::uint32_t premultiplied(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  auto mul = [&](std::uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

// Every kernel writes the bytes of the plain one, on masks of every kind of
// group (empty, fully inked, mixed) and on widths that leave tails.
TEST(GlyphBlend, EveryKernelDrawsWhatThePlainOneDraws) {
  std::mt19937 random(16);
  auto byte = [&] { return std::uint32_t(random() & 255); };
  struct Case {
    const char* name;
    std::uint32_t color;
  };
  const Case colors[] = {
      {"opaque dark", premultiplied(255, 17, 17, 17)},
      {"opaque accent", premultiplied(255, 0x4F, 0x7C, 0xF7)},
      {"translucent", premultiplied(128, 200, 30, 90)},
      {"clear", 0},
  };
  for (const BlendKernel kernel : {BlendKernel::sse2, BlendKernel::avx2}) {
    if (!blendKernelRuns(kernel)) continue;
    for (const Case& c : colors)
      for (const int width : {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 40, 67}) {
        const int height = 5, maskStride = width + 5, dstStride = width + 3;
        std::vector<std::uint8_t> mask(size_t(maskStride * height));
        for (size_t i = 0; i < mask.size(); ++i) {
          // Runs of empty and full coverage between random values.
          const std::uint32_t kind = (i / 8 + i / 3) % 4;
          mask[i] = std::uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : byte());
        }
        std::vector<std::uint32_t> ground(size_t(dstStride * height));
        for (std::uint32_t& p : ground) p = premultiplied(byte() | (random() & 1 ? 255 : 0), byte(), byte(), byte());
        std::vector<std::uint32_t> plain = ground, fast = ground;
        blendMask(mask.data(), maskStride, width, height, c.color, plain.data(), dstStride, BlendKernel::scalar);
        blendMask(mask.data(), maskStride, width, height, c.color, fast.data(), dstStride, kernel);
        EXPECT_EQ(fast, plain) << c.name << " width " << width << " kernel " << int(kernel);
      }
  }
}

// Full coverage gives the colour itself, none leaves the ground, and pixels
// outside the width are never written.
TEST(GlyphBlend, CoverageEndsAndWidth) {
  const std::uint32_t color = premultiplied(255, 10, 20, 30), ground = 0xFFFAF5E6;
  for (const BlendKernel kernel : {BlendKernel::scalar, BlendKernel::sse2, BlendKernel::avx2}) {
    if (!blendKernelRuns(kernel)) continue;
    std::vector<std::uint8_t> mask(24, 255);
    for (int i = 12; i < 23; ++i) mask[size_t(i)] = 0;  // the last byte lies beyond the width
    std::vector<std::uint32_t> row(26, ground);
    blendMask(mask.data(), 24, 23, 1, color, row.data() + 1, 24, kernel);
    EXPECT_EQ(row[0], ground);
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(row[size_t(i)], color) << i;
    for (int i = 13; i < 26; ++i) EXPECT_EQ(row[size_t(i)], ground) << i;
  }
  EXPECT_TRUE(blendKernelRuns(bestBlendKernel()));
}

}  // namespace
}  // namespace plumwick
