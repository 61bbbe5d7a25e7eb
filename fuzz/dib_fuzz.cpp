// Clipboard bitmaps: any block gives pixels that fit what the header says
// and lie inside the block, or none; pixels read back from a written
// bitmap are the same apart from alpha.
#include "app/platform/clipboard_pictures.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<RgbaPixels> pixels = dibToRgba(bytes);
  if (!pixels) return 0;
  FUZZ_CHECK(pixels->width > 0 && pixels->height > 0, bytes.left(64).toHex());
  FUZZ_CHECK(pixels->rgba.size() == qint64(pixels->width) * pixels->height * 4, bytes.left(64).toHex());
  // Each output pixel came from at least three bytes of the block.
  FUZZ_CHECK(qint64(pixels->width) * pixels->height * 3 <= bytes.size(), bytes.left(64).toHex());
  const std::optional<RgbaPixels> again = dibToRgba(rgbaToDib(pixels->rgba, pixels->width, pixels->height));
  FUZZ_CHECK(again && again->width == pixels->width && again->height == pixels->height, bytes.left(64).toHex());
  for (qsizetype i = 0; i < pixels->rgba.size(); ++i)
    FUZZ_CHECK(i % 4 == 3 ? again->rgba[i] == char(0xFF) : again->rgba[i] == pixels->rgba[i], bytes.left(64).toHex());
  return 0;
}
