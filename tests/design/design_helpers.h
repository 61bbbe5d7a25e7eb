#pragma once
// Shared bits of the design kit tests.
#include <QDir>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/design/ds.h"

namespace plumwick::test {

// Saves a picture of the widget when PLUMWICK_SHOTS names a folder.
void shot(QWidget* w, const QString& name);

// Turns reduced motion on or off for one test and restores it after.
class MotionScope {
 public:
  explicit MotionScope(bool reduced) { Ds::setReducedMotionForTest(reduced); }
  ~MotionScope() { Ds::setReducedMotionForTest(std::nullopt); }
};

}  // namespace plumwick::test

namespace plumwick::test {

// Pixels of a picture that pass a test, summed up.
using PixelTest = std::function<bool(const QColor&)>;
// The bounding box of the matching pixels inside `within` (the whole picture when empty).
QRect matchBounds(const QImage& img, const PixelTest& match, QRect within = {});
// The top row of every band of rows that hold a matching pixel.
QList<int> bandTops(const QImage& img, const PixelTest& match);
// Near a colour, each channel within `tolerance`.
PixelTest near(const QColor& c, int tolerance = 24);
// Dark enough to be ink text (antialiased edges left out).
bool inkish(const QColor& c);

}  // namespace plumwick::test
