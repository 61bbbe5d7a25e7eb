#pragma once
// Coverage masks blended in one colour over premultiplied 32-bit pixels: how
// the glyph cache puts text into images. Each kernel computes the same bytes
// (s = colour·m/255, then s + d·(255 − alpha of s)/255, every product rounded
// the same way), so which one runs never changes a picture.
#include <cstddef>
#include <cstdint>

namespace plumwick {

enum class BlendKernel { scalar, sse2, avx2 };

// Whether this processor runs the kernel.
bool blendKernelRuns(BlendKernel kernel);
// The fastest kernel this processor runs, chosen once.
BlendKernel bestBlendKernel();

// Blends width × height mask bytes (rows maskStride bytes apart) in the
// premultiplied colour over pixels whose rows are dstStride pixels apart.
void blendMask(const std::uint8_t* mask, std::ptrdiff_t maskStride, int width, int height, std::uint32_t color,
               std::uint32_t* dst, std::ptrdiff_t dstStride, BlendKernel kernel = bestBlendKernel());

}  // namespace plumwick
