#pragma once
// A colour picker for colours outside the tables: a paleness and darkness
// area over a hue bar, a preview and "Use this colour". It works in HSV
// (hue in degrees, saturation and value 0..1) and hands the colour over.
#include <QWidget>
#include <cstdint>
#include <functional>

namespace plumwick {

struct Hsv {
  double h = 0, s = 0, v = 0;
  bool operator==(const Hsv&) const = default;
};

// Standard conversions; a grey has hue 0 and saturation 0, and each channel
// is taken to the nearest 8-bit value, opaque.
Hsv hsvOf(std::uint32_t argb);
std::uint32_t argbOf(const Hsv& c);

// One step of the arrow keys: (dx, dy), or none for any other key.
std::optional<QPointF> arrowStep(int key);
// The colour after a press or drag at a point of the area or of the hue bar.
Hsv areaAt(Hsv c, QPointF at, double width);
Hsv hueAt(Hsv c, double x, double width);
// The colour after an arrow step on the focused area or hue bar.
Hsv areaStep(Hsv c, QPointF step);
Hsv hueStep(Hsv c, QPointF step);

class ColourPicker : public QWidget {
  Q_OBJECT
 public:
  static constexpr double areaH = 150, hueH = 28;
  ColourPicker(std::uint32_t initial, std::function<void(std::uint32_t)> onPick, double width,
               QWidget* parent = nullptr);
  Hsv colour() const { return c; }
  void setColour(Hsv next);
  QSize sizeHint() const override;

 private:
  friend class PickerArea;
  friend class PickerHue;
  Hsv c;
  double w;
  std::function<void(std::uint32_t)> onPick;
};

}  // namespace plumwick
