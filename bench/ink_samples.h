#pragma once
// Handwritten-looking ink for the editor benchmarks, the same on every run.
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <cmath>

#include "app/model/doc.h"

namespace plumwick::bench {

// A stroke of `n` points starting near `at`.
inline Stroke scribble(QRandomGenerator& rng, QPointF at, int n) {
  Stroke s(0xFF000000 | (rng.generate() & 0x3F3F7F));
  QPointF p = at;
  double heading = rng.bounded(6.28);
  for (int i = 0; i < n; ++i) {
    heading += rng.bounded(0.8) - 0.4;
    p += QPointF(std::cos(heading), std::sin(heading)) * 1.5;
    s.points << p;
    s.widths << 1.6 + rng.bounded(1.2);
  }
  return s;
}

// `count` strokes of 20 to 50 points spread over a page `pageH` units high.
inline QList<Stroke> pageOfInk(int count, double pageH) {
  QRandomGenerator rng(42);
  QList<Stroke> out;
  for (int i = 0; i < count; ++i)
    out << scribble(rng, QPointF(20 + rng.bounded(680.0), 20 + rng.bounded(pageH - 40)), 20 + int(rng.bounded(30)));
  return out;
}

}  // namespace plumwick::bench
