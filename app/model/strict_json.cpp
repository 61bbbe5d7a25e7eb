/*
 * Reads typed values out of parsed note JSON and throws NoteFormatError at the first one that does
 * not fit, with no defaults for bad data. A caller parses the bytes, confirms an object with
 * object(), then asks for its members by key. Required readers reject a missing key and a null;
 * optional ones return nothing for both, yet still throw on a wrong type. References and pointers
 * handed back point into the caller's Json, which must outlive them.
 */
#include "app/model/strict_json.h"

#include <limits>

#include "app/base/json_text.h"

namespace plumwick::strict {
namespace {

[[noreturn]] void fail(const char* key, const char* expected) {
  throw NoteFormatError(std::string("The note file is damaged: \"") + key + "\" must be " + expected);
}

const Json* find(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A null passes here and is turned down by the caller's type check, with the same message as a
// missing key.
const Json& required(const Json& object, const char* key, const char* expected) {
  const Json* v = find(object, key);
  if (!v) fail(key, expected);
  return *v;
}

bool isNone(const Json* v) {
  return !v || v->is_null();
}

}  // namespace

Json parse(const QByteArray& bytes, const QString& file) {
  try {
    return parseJson(bytes);
  } catch (const JsonError& e) {
    throw NoteFormatError(("The note file " + file + " is not valid JSON: ").toStdString() + e.what());
  }
}

const Json& object(const Json& value, const char* what) {
  if (!value.is_object()) fail(what, "an object");
  return value;
}

QString string(const Json& object, const char* key) {
  const Json& v = required(object, key, "a string");
  if (!v.is_string()) fail(key, "a string");
  return text(v);
}

std::optional<QString> optionalString(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (isNone(v)) return std::nullopt;
  if (!v->is_string()) fail(key, "a string");
  return text(*v);
}

double number(const Json& object, const char* key) {
  const Json& v = required(object, key, "a number");
  if (!v.is_number()) fail(key, "a number");
  return v.get<double>();
}

std::optional<double> optionalNumber(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (isNone(v)) return std::nullopt;
  if (!v->is_number()) fail(key, "a number");
  return v->get<double>();
}

namespace {
int asInt(const Json& v, const char* key) {
  // Tests how the number is stored, not its value, so 3.0 is refused although it is whole.
  if (!v.is_number_integer()) fail(key, "an integer");
  if (v.is_number_unsigned()) {
    // Compared while still unsigned: read as int64, 18446744073709551615 would turn into -1 and
    // pass the range check below.
    if (v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())) fail(key, "an integer in range");
    return int(v.get<std::uint64_t>());
  }
  const std::int64_t i = v.get<std::int64_t>();
  if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) fail(key, "an integer in range");
  return int(i);
}
}  // namespace

int integer(const Json& object, const char* key) {
  return asInt(required(object, key, "an integer"), key);
}

std::optional<int> optionalInteger(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (isNone(v)) return std::nullopt;
  return asInt(*v, key);
}

std::uint32_t colour(const Json& object, const char* key) {
  const Json& v = required(object, key, "an integer");
  if (!v.is_number_integer()) fail(key, "an integer");
  // Only the low 32 bits carry the colour, whatever the sign or size.
  if (v.is_number_unsigned()) return std::uint32_t(v.get<std::uint64_t>());
  // Conversion to unsigned keeps the two's complement bits of a negative number: -16777216 becomes
  // 0xFF000000.
  return std::uint32_t(std::uint64_t(v.get<std::int64_t>()));
}

const Json& array(const Json& object, const char* key) {
  const Json& v = required(object, key, "an array");
  if (!v.is_array()) fail(key, "an array");
  return v;
}

const Json* optionalArray(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (isNone(v)) return nullptr;
  if (!v->is_array()) fail(key, "an array");
  return v;
}

// One wrong element rejects the whole array; an empty array gives an empty vector.
std::vector<double> numbers(const Json& object, const char* key) {
  const Json& a = array(object, key);
  std::vector<double> out;
  out.reserve(a.size());
  for (const Json& e : a) {
    if (!e.is_number()) fail(key, "an array of numbers");
    out.push_back(e.get<double>());
  }
  return out;
}

QString text(const Json& value) {
  // get_ref throws the library's own type error on a non-string, so the readers above check
  // is_string first and report a NoteFormatError instead.
  const std::string& s = value.get_ref<const std::string&>();
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string utf8(const QString& text) {
  return text.toStdString();
}

}  // namespace plumwick::strict
