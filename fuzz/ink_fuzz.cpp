// A page's ink file, read as narrow and as wide page: refused with
// NoteFormatError, or read into a page that saves and reads back the same.
#include "app/base/json_text.h"
#include "app/model/doc.h"
#include "app/model/note_paths.h"
#include "fuzz/json_round_trip.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  nlohmann::ordered_json json;
  try {
    json = parseJson(bytes);
  } catch (const JsonError&) {
    return 0;
  }
  for (const bool wide : {false, true})
    fuzz::jsonRoundTrip(
        json, bytes, [wide](const nlohmann::ordered_json& j) { return Doc::fromInkJson(j, wide); },
        [](const Doc& doc) { return doc.toInkJson(); });
  return 0;
}
