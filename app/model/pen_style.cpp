/*
 * Carries pen settings to and from JSON, checking ranges only on reading, so a width outside them
 * is written as it stands and comes back as the default.
 */
#include "app/model/pen_style.h"

namespace plumwick {
namespace {

// A value outside low..high is replaced, not clamped: a size of 25 against 0.5 to 20 gives the
// default 3, not 20. Both limits themselves are accepted.
double numberIn(const nlohmann::ordered_json& map, const char* key, double low, double high, double fallback) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return v >= low && v <= high ? v : fallback;
}

// Numbers do not count as booleans: a stored 1 gives the fallback.
bool flag(const nlohmann::ordered_json& map, const char* key, bool fallback) {
  const auto it = map.find(key);
  return it != map.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace

PenStyle PenStyle::copyWith(const Change& change) const {
  return PenStyle{change.size.value_or(size), change.pressure.value_or(pressure), change.snap.value_or(snap),
                  change.marker.value_or(marker)};
}

nlohmann::ordered_json PenStyle::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["size"] = double(size);
  j["pressure"] = pressure;
  j["snap"] = snap;
  j["marker"] = double(marker);
  return j;
}

PenStyle PenStyle::fromJson(const std::optional<nlohmann::ordered_json>& map) {
  const PenStyle defaults;
  if (!map || !map->is_object()) return defaults;
  return PenStyle{numberIn(*map, "size", 0.5, 20, defaults.size), flag(*map, "pressure", defaults.pressure),
                  flag(*map, "snap", defaults.snap), numberIn(*map, "marker", 4, 40, defaults.marker)};
}

}  // namespace plumwick
