#pragma once
// Reading a note's JSON files strictly: every required key must be there
// with its JSON type, or the whole read fails with NoteFormatError. Absent
// and null optional keys read as none.
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/model/note_paths.h"

namespace plumwick::strict {

using Json = nlohmann::ordered_json;

// Parses note file bytes; malformed JSON or bad UTF-8 throws NoteFormatError.
Json parse(const QByteArray& bytes, const QString& file);

const Json& object(const Json& value, const char* what);
QString string(const Json& object, const char* key);
std::optional<QString> optionalString(const Json& object, const char* key);
// Any JSON number, integer or real.
double number(const Json& object, const char* key);
std::optional<double> optionalNumber(const Json& object, const char* key);
// A JSON integer that fits an int.
int integer(const Json& object, const char* key);
std::optional<int> optionalInteger(const Json& object, const char* key);
// A JSON integer whose low 32 bits are the ARGB colour.
std::uint32_t colour(const Json& object, const char* key);
const Json& array(const Json& object, const char* key);
// The array, or nullptr when the key is absent or null.
const Json* optionalArray(const Json& object, const char* key);
std::vector<double> numbers(const Json& object, const char* key);

QString text(const Json& value);
std::string utf8(const QString& text);

}  // namespace plumwick::strict
