// The manifest and its page entries: the strict readers either refuse the
// file with NoteFormatError or give records that save and read back the same.
#include "app/base/json_text.h"
#include "app/model/manifest.h"
#include "app/model/note_paths.h"
#include "app/model/page_entry.h"
#include "fuzz/json_round_trip.h"

using namespace plumwick;

namespace {

template <class Record>
void roundTrip(const nlohmann::ordered_json& json, const QByteArray& input) {
  fuzz::jsonRoundTrip(
      json, input, [](const nlohmann::ordered_json& j) { return Record::fromJson(j); },
      [](const Record& r) { return r.toJson(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  nlohmann::ordered_json json;
  try {
    json = parseJson(bytes);
  } catch (const JsonError&) {
    return 0;
  }
  roundTrip<Manifest>(json, bytes);
  if (json.is_object()) {
    roundTrip<PageEntry>(json, bytes);
    if (const auto pages = json.find("pages"); pages != json.end() && pages->is_array())
      for (const auto& page : *pages) roundTrip<PageEntry>(page, bytes);
  }
  return 0;
}
