#pragma once
// The round trip of a record read from JSON: a reader either refuses the
// value with NoteFormatError or gives a record that is written, read back
// and equal to itself.
#include <QByteArray>

#include "app/base/json_text.h"
#include "app/model/note_paths.h"
#include "fuzz/fuzz_support.h"

namespace plumwick::fuzz {

// `read` turns JSON into a record (or throws NoteFormatError); `write` turns
// the record back into JSON.
template <class Read, class Write>
void jsonRoundTrip(const nlohmann::ordered_json& json, const QByteArray& input, Read read, Write write) {
  decltype(read(json)) record;
  try {
    record = read(json);
  } catch (const NoteFormatError&) {
    return;
  }
  QByteArray saved;
  try {
    saved = jsonBytes(write(record));
  } catch (const JsonError&) {
    fail("a record that was read cannot be written", input);
  }
  nlohmann::ordered_json again;
  try {
    again = parseJson(saved);
  } catch (const JsonError&) {
    fail("a written record cannot be read", saved);
  }
  FUZZ_CHECK(read(again) == record, input + "\n-> " + saved);
}

}  // namespace plumwick::fuzz
