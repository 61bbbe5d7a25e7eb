#pragma once
// Shared bits of the design kit tests.
#include <QDir>
#include <QWidget>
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
