#pragma once
// The pen settings kept across notes and restarts (stored under "pen" in the
// device state), and the editor's drawing tool.
#include <nlohmann/json.hpp>
#include <optional>

namespace plumwick {

struct PenStyle {
  double size = 3.0;     // the pen's base width, 0.5 to 20
  bool pressure = true;  // width follows pressure or speed
  bool snap = true;      // a stroke held still at its end becomes a shape
  double marker = 16.0;  // the highlighter width, 4 to 40

  // The fields a copyWith replaces; the others are kept.
  struct Change {
    std::optional<double> size = std::nullopt;
    std::optional<bool> pressure = std::nullopt;
    std::optional<bool> snap = std::nullopt;
    std::optional<double> marker = std::nullopt;
  };

  PenStyle copyWith(const Change& change) const;

  nlohmann::ordered_json toJson() const;
  // Tolerant: each key is judged alone and a bad one keeps its default; no
  // map (or one that is not an object) gives the defaults.
  static PenStyle fromJson(const std::optional<nlohmann::ordered_json>& map);

  friend bool operator==(const PenStyle&, const PenStyle&) = default;
};

// The editor's current drawing tool; held in memory only.
enum class Tool { pen, highlighter, eraser, lasso };

}  // namespace plumwick
