/*
 * Draws one rounded bar for each quote mark, spanning from the highest to the lowest box of its
 * text in the field's own layout.
 */
#include "app/pages/quote_bars.h"

#include <QPainter>
#include <QPainterPath>
#include <limits>

#include "app/editor/page_record.h"
#include "app/pages/page_text.h"

namespace plumwick {

void QuoteBars::paint(QPainter& painter, const Paragraph* fieldLayout) const {
  if (!page || !page->text || !fieldLayout) return;
  bool any = false;
  for (const Mark& m : page->text->marks()) {
    // The measured range starts one past the mark's start, so a mark of a single character would
    // leave nothing to measure.
    if (m.kind != Kind::quote || m.end - m.start < 2) continue;
    const QList<QRectF> boxes = fieldLayout->boxes(m.start + 1, m.end, BoxHeight::run);
    if (boxes.isEmpty()) continue;
    double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();
    for (const QRectF& b : boxes) {
      top = std::min(top, b.top());
      bottom = std::max(bottom, b.bottom());
    }
    // The painter is saved and set up only at the first bar, and restored only then.
    if (!any) {
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgba(color));
      any = true;
    }
    painter.drawRoundedRect(QRectF(-15, top, 3, bottom - top), 1.5, 1.5);
  }
  if (any) painter.restore();
}

}  // namespace plumwick
