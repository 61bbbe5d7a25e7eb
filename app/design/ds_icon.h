#pragma once
// Icon glyphs of the icon fonts, the two-tone icon and the plain covers.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>
#include <utility>

#include "app/base/fonts.h"

namespace plumwick {

// One glyph of an icon font, by code point.
struct DsGlyph {
  char32_t code = 0;
  IconStyle style = IconStyle::Regular;
  bool valid() const { return code != 0; }
};

// Paints the glyph at `size` centred in `box`.
void paintGlyph(QPainter& p, const DsGlyph& glyph, const QRectF& box, double size, const QColor& colour);
// The fill glyph at opacity 0.2 under the line glyph, both at `size`, centred in `box`.
void paintDuoIcon(QPainter& p, const std::pair<DsGlyph, DsGlyph>& glyphs, const QRectF& box, double size,
                  const QColor& colour);

// A two-tone icon: the line glyph first, the fill glyph second.
class DuoIcon : public QWidget {
  Q_OBJECT
 public:
  DuoIcon(std::pair<DsGlyph, DsGlyph> glyphs, QColor colour, double size, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::pair<DsGlyph, DsGlyph> glyphs;
  QColor colour;
  double size;
};

// Lays its child over an opaque box of `colour` while active; shown or fully
// transparent (switched, not faded). Inactive, it is just the child.
class OverPrevious : public QWidget {
  Q_OBJECT
 public:
  OverPrevious(QWidget* child, QColor colour, QWidget* parent = nullptr);
  void setState(bool active, bool shown);
  void setColour(QColor colour);
  bool active() const { return isActive; }
  bool shown() const { return isShown; }
  QWidget* child() const { return content; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* content;
  QColor colour;
  bool isActive = false, isShown = true;
};

// Covers its place with `colour` until done; pointer events pass through.
class Reveal : public QWidget {
  Q_OBJECT
 public:
  explicit Reveal(QColor colour, QWidget* parent = nullptr);
  void setDone(bool done);
  void setColour(QColor colour);
  bool done() const { return isDone; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor colour;
  bool isDone = false;
};

}  // namespace plumwick
