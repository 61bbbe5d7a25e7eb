// PDFs opened from memory: open, count, page info, text and links either
// work or fail with PdfError, and a small render of the first page stays
// within the engine's pixel cap.
#include "app/pdf/pdf_engine.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

namespace {

template <class T>
std::optional<T> tried(QFuture<T> future) {
  try {
    return future.result();
  } catch (const PdfError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startGuiApp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  PdfEngine& engine = PdfEngine::shared();
  const std::optional<PdfHandle> h = tried(engine.openMemory(bytes));
  if (!h) return 0;
  const int pages = tried(engine.pageCount(*h)).value_or(0);
  for (int page = 0; page < pages && page < 4; ++page) {
    (void)tried(engine.pageInfo(*h, page));
    if (const auto text = tried(engine.pageText(*h, page)))
      FUZZ_CHECK(text->boxes.size() == text->text.size(), bytes.left(4096).toHex());
    (void)tried(engine.pageLinks(*h, page));
  }
  if (pages > 0) {
    if (const auto pixels = tried(engine.renderPixels(*h, 0, 48))) {
      FUZZ_CHECK(pixels->isNull() || qint64(pixels->width) * pixels->height <= qint64(64) << 20,
                 bytes.left(4096).toHex());
      FUZZ_CHECK(pixels->isNull() || pixels->bgra.size() == qint64(4) * pixels->width * pixels->height,
                 bytes.left(4096).toHex());
    }
  }
  engine.close(*h).waitForFinished();
  return 0;
}
