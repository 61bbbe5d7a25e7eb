#include "app/base/json_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace plumwick {
namespace {

void checkFinite(const nlohmann::ordered_json& v) {
  if (v.is_number_float()) {
    if (!std::isfinite(v.get<double>())) throw JsonError("A number that is not finite cannot be saved");
  } else if (v.is_structured()) {
    for (const auto& e : v) checkFinite(e);
  }
}

// Reals are written as the shortest decimal that reads back to the same
// value, never with an exponent, and whole values keep ".0" so that readers
// which tell integers from reals see a real.
void appendReal(std::string& out, double v) {
  char buf[400];  // the longest fixed form of a finite double is 327 characters
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  const std::string_view digits(buf, std::size_t(r.ptr - buf));
  out += digits;
  if (digits.find('.') == std::string_view::npos) out += ".0";
}

void append(std::string& out, const nlohmann::ordered_json& v) {
  using Json = nlohmann::ordered_json;
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::strict);
        out += ':';
        append(out, it.value());
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        append(out, e);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float:
      appendReal(out, v.get<double>());
      break;
    default:
      out += v.dump(-1, ' ', false, Json::error_handler_t::strict);
  }
}

}  // namespace

QByteArray jsonBytes(const nlohmann::ordered_json& value) {
  checkFinite(value);
  try {
    std::string s;
    append(s, value);
    return QByteArray(s.data(), qsizetype(s.size()));
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
}

nlohmann::ordered_json parseJson(const QByteArray& bytes) {
  return parseJsonCapped(bytes, jsonNestingCap);
}

nlohmann::ordered_json parseJsonCapped(const QByteArray& bytes, int maxDepth) {
  // The callback sees how many containers are open before a new one starts;
  // stopping there keeps the partly built value within the cap as well.
  const auto guard = [maxDepth](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json&) {
    using Event = nlohmann::ordered_json::parse_event_t;
    if ((event == Event::object_start || event == Event::array_start) && depth >= maxDepth)
      throw JsonError("The JSON text is nested deeper than " + std::to_string(maxDepth) + " levels");
    return true;
  };
  try {
    return nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), guard);
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
}

}  // namespace plumwick
