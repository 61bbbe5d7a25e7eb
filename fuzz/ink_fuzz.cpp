// A page's ink file, read as narrow and as wide page: refused with
// NoteFormatError, or read into a page that saves and reads back the same.
#include "app/base/json_text.h"
#include "app/model/doc.h"
#include "app/model/note_paths.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  nlohmann::ordered_json json;
  try {
    json = parseJson(bytes);
  } catch (const JsonError&) {
    return 0;
  }
  for (const bool wide : {false, true}) {
    Doc doc;
    try {
      doc = Doc::fromInkJson(json, wide);
    } catch (const NoteFormatError&) {
      continue;
    }
    QByteArray saved;
    try {
      saved = jsonBytes(doc.toInkJson());
    } catch (const JsonError&) {
      fuzz::fail("a page that was read cannot be saved", bytes);
    }
    nlohmann::ordered_json again;
    try {
      again = parseJson(saved);
    } catch (const JsonError&) {
      fuzz::fail("a saved page cannot be read", saved);
    }
    FUZZ_CHECK(Doc::fromInkJson(again, wide) == doc, bytes + "\n-> " + saved);
  }
  return 0;
}
