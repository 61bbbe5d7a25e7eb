/*
 * Shows a dialog of tappable circles, one for each entry of folderSwatches, and turns the way it
 * closes into an optional colour. A tap closes the route with that swatch's value; a close without
 * a value comes back as nullopt.
 */
#include "app/home/colour_dialog.h"

#include <QPainter>
#include <QPointer>

#include "app/design/ds.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_pressable.h"
#include "app/home/flow_layout.h"

namespace plumwick {

QFuture<std::optional<std::uint32_t>> chooseFolderColour(QWidget* context, std::uint32_t current) {
  auto builder = [current](DsDialogRoute& route) -> QWidget* {
    auto* row = new QWidget;
    auto* flow = new FlowLayout(12, 12, row);
    flow->setContentsMargins(0, 0, 0, 0);
    // Becomes null once the route is destroyed, so a late tap does nothing.
    QPointer<DsDialogRoute> r = &route;
    for (std::uint32_t c : folderSwatches) {
      const QColor colour = QColor::fromRgba(c);
      const bool chosen = c == current;
      auto* swatch = new DsTap(
          [r, c] {
            // Sent as qulonglong and read back with toULongLong below; 0xFF4F7CF7 would not fit a
            // signed 32-bit int.
            if (r) r->close(qulonglong(c));
          },
          [colour, chosen](QPainter& p, const QRectF& box, bool hovered) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(box);
            if (hovered) {
              p.setPen(QPen(Ds::deep(colour), 2));
              p.setBrush(Qt::NoBrush);
              // Half of the 2-wide pen falls outside the path, so the inset of 1 keeps the ring
              // within the box.
              p.drawEllipse(box.adjusted(1, 1, -1, -1));
            }
            if (chosen) paintGlyph(p, DsGlyph{0xE182, IconStyle::Bold}, box, 22, Qt::white);
          },
          0.95);
      swatch->setFixedSize(44, 44);
      swatch->setAccessibleName("Colour");
      swatch->setObjectName("colour:" + QString::number(c, 16));
      flow->addWidget(swatch);
    }
    return new DialogFrame("Colour", row, {}, true, 440);
  };
  return showDialog(context, builder).then([](const DsResult& r) -> std::optional<std::uint32_t> {
    if (!r) return std::nullopt;
    return std::uint32_t(r->toULongLong());
  });
}

}  // namespace plumwick
