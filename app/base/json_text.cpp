#include "app/base/json_text.h"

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

}  // namespace

QByteArray jsonBytes(const nlohmann::ordered_json& value) {
  checkFinite(value);
  try {
    const std::string s = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    return QByteArray(s.data(), qsizetype(s.size()));
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
}

nlohmann::ordered_json parseJson(const QByteArray& bytes) {
  try {
    return nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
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
