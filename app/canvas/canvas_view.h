#pragma once
// The canvas editor's pan and zoom: screen = canvas * scale + offset.
#include <QObject>
#include <QPointF>
#include <QRectF>

namespace plumwick {

class CanvasView : public QObject {
  Q_OBJECT

 public:
  explicit CanvasView(QObject* parent = nullptr) : QObject(parent) {}

  double scale() const { return scaleValue; }     // screen pixels per canvas unit
  QPointF offset() const { return offsetValue; }  // screen position of the canvas origin

  QPointF toScreen(const QPointF& canvas) const { return canvas * scaleValue + offsetValue; }
  QPointF toCanvas(const QPointF& screen) const { return (screen - offsetValue) / scaleValue; }
  QRectF rectToScreen(const QRectF& canvas) const {
    return QRectF(toScreen(canvas.topLeft()), toScreen(canvas.bottomRight()));
  }

  // Offset and scale change together, with one notice.
  void set(const QPointF& offset, double scale);

 signals:
  void changed();

 private:
  double scaleValue = 1;
  QPointF offsetValue;
};

}  // namespace plumwick
