// The ink stream decoder: fails only with IsfError, and every stroke it gives
// has matching point lists and finite bounds.
#include <cmath>

#include "app/onenote/isf.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  std::vector<IsfStroke> strokes;
  try {
    strokes = decodeIsf(bytes);
  } catch (const IsfError&) {
    return 0;
  }
  for (const IsfStroke& s : strokes) {
    FUZZ_CHECK(s.xs.size() == s.ys.size(), bytes.toHex());
    FUZZ_CHECK(!s.pressures || s.pressures->size() == s.xs.size(), bytes.toHex());
    if (s.xs.empty()) continue;
    const QRectF r = detail::inkBounds(s);
    FUZZ_CHECK(std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()),
               bytes.toHex());
  }
  return 0;
}
