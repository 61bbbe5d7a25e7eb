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

  double scale() const { return scale_; }     // screen pixels per canvas unit
  QPointF offset() const { return offset_; }  // screen position of the canvas origin

  QPointF toScreen(const QPointF& canvas) const { return canvas * scale_ + offset_; }
  QPointF toCanvas(const QPointF& screen) const { return (screen - offset_) / scale_; }
  QRectF rectToScreen(const QRectF& canvas) const {
    return QRectF(toScreen(canvas.topLeft()), toScreen(canvas.bottomRight()));
  }

  // Offset and scale change together, with one notice.
  void set(const QPointF& offset, double scale);

 signals:
  void changed();

 private:
  double scale_ = 1;
  QPointF offset_;
};

}  // namespace plumwick
