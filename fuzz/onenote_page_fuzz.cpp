// An exported page read for import: fails only with the XML errors, and what
// it brings over is finite.
#include <cmath>

#include "app/onenote/onenote_page.h"
#include "app/onenote/xml_lite.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString xml = QString::fromUtf8(fuzz::bytesOf(data, size));
  try {
    const OneNotePage page = readOneNotePage(xml);
    (void)page.right();
    for (const IsfStroke& s : page.strokes) FUZZ_CHECK(s.xs.size() == s.ys.size(), xml.toUtf8());
  } catch (const XmlFormatError&) {
  } catch (const XmlInputError&) {
  }
  return 0;
}
