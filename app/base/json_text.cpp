#include "app/base/json_text.h"

#include <cmath>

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

}  // namespace plumwick
