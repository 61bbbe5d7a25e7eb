// A canvas file: any bytes give a document, and its file form reads back to
// the same file form.
#include "app/canvas/canvas_doc.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  bool readable = false;
  const CanvasDoc doc = CanvasDoc::parse(bytes, &readable);
  const QByteArray first = doc.encode();
  bool again = false;
  const CanvasDoc reread = CanvasDoc::parse(first, &again);
  FUZZ_CHECK(again, bytes + "\n-> " + first);
  FUZZ_CHECK(reread.encode() == first, bytes + "\n-> " + first);
  FUZZ_CHECK(doc.clone().encode() == first, bytes);
  (void)doc.bounds();
  (void)doc.outline();
  return 0;
}
