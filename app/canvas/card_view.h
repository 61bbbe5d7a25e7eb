#pragma once
// The look of one canvas node: a group's tinted frame with its title above
// it, a text card with its Markdown text, or the plain box of any other
// type with the file, address or type it stands for. Painted in canvas
// units under the painter's transform.
#include <QColor>
#include <QPainter>
#include <QRectF>

#include "app/canvas/canvas_doc.h"

namespace plumwick::detail {

inline constexpr double groupRadius = 16;
inline constexpr double cardRadius = 10;
inline constexpr double borderWidth = 1.5;
// The band above a group's frame that holds its title.
inline constexpr double titleBandHeight = 30;

class CardView {
 public:
  CardView(const CNode& node, const QColor& accent, bool lifted = false, bool hideLabel = false)
      : node(node), accent(accent), lifted(lifted), hideLabel(hideLabel) {}

  void paint(QPainter& painter) const;
  // Everything the view may paint: the title band, the lift shadow.
  QRectF paintedBounds() const;

  const CNode& node;
  QColor accent;
  bool lifted = false;     // with the lift shadow
  bool hideLabel = false;  // a group without its title (it is being edited)

 private:
  void paintGroup(QPainter& painter) const;
  void paintBox(QPainter& painter) const;
};

// The height of a card's text as typed, unformatted, at a width.
double typedTextHeight(const QString& text, double width);

}  // namespace plumwick::detail
