/*
 * Builds a tile of fixed size from pressable children placed by hand, and paints the border and
 * the dividing lines between them itself. The constructor settles the compact form, the set of
 * cells and their geometry once, from the width and the actions, so another width or set of
 * actions needs a new tile. paintEvent repeats the constructor's sums, so the offsets in both have
 * to change together.
 */
#include "app/home/create_tile.h"

#include <QPainter>
#include <QPointer>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_pressable.h"

namespace plumwick {

namespace {

QColor lightAccent() {
  return Ds::tint(argbColor(DsColors::accent), 0.08);
}

}  // namespace

// Judges by the width of one of the three cells. At 340 without more imports a cell gets 113.3 and
// keeps the wide form; with them it is 290 / 3 = 96.7, which is compact.
bool CreateTile::compactAt(double width, bool more) {
  return (more ? width - 50 : width) / 3 < 100;
}

CreateTile::CreateTile(double width, Actions a, QWidget* parent) : QWidget(parent) {
  setObjectName("create-tile");
  isCompact = compactAt(width, a.moreImports);
  const int w = int(std::round(width));
  setFixedSize(w, tileHeight);
  // 192 - 56 - 1 = 135. The pixel row at 135 stays free for the dividing line, the cells start at
  // 136, and their height of 55 ends them at 191, above the bottom border.
  const int upperH = tileHeight - cellHeight - 1;

  DsPressableConfig top;
  top.semanticLabel = "New note";
  top.radius = 16;
  top.onTap = a.newNote;
  top.builder = [](QPainter& p, const QRectF& r, const DsPressState& s) {
    p.setRenderHint(QPainter::Antialiasing);
    if (s.hovered || s.pressed) {
      p.setPen(Qt::NoPen);
      p.setBrush(lightAccent());
      // The inset leaves the tile's border visible under the hover tint, and radius 15 is the
      // outer 16 less that inset of 1.
      p.drawRoundedRect(r.adjusted(1, 1, -1, 0), 15, 15);
    }
    // Badge, gap of 8 and label line make a block 80 high, from 36 above the centre to 44 below
    // it.
    const QRectF badge(r.center().x() - 24, r.center().y() - 36, 48, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(argbColor(DsColors::accent));
    p.drawEllipse(badge);
    paintGlyph(p, DsGlyph{0xE3D4}, badge, 24, Qt::white);
    const DsTextStyle style = Ds::title();
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(QRectF(r.left(), badge.bottom() + 8, r.width(), 24), Qt::AlignHCenter | Qt::AlignTop, "New note");
  };
  auto* upper = new DsPressable(top, this);
  upper->setObjectName("New note");
  upper->setGeometry(0, 0, w, upperH);

  struct Cell {
    QString key, label;
    char32_t glyph;
    std::function<void(QWidget* cell)> tap;
  };
  const std::vector<Cell> cells = {
      {a.topLevel ? "New subject" : "New topic", a.topLevel ? "Subject" : "Topic", 0xE258, a.newFolder},
      {"Import PDF as a note", "PDF", 0xE702,
       [f = a.importPdf](QWidget*) {
         if (f) f();
       }},
      {"New canvas", "Canvas", 0xE6CE,
       [f = a.newMapNote](QWidget*) {
         if (f) f();
       }},
  };
  const double room = a.moreImports ? width - 48 : width;
  const double cellW = room / 3;
  const bool small = isCompact;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // A copy, since the builder below keeps it after the local list is gone.
    const Cell c = cells[i];
    DsPressableConfig cfg;
    cfg.semanticLabel = c.label;
    cfg.radius = 0;
    cfg.builder = [c, small](QPainter& p, const QRectF& r, const DsPressState& s) {
      if (s.hovered || s.pressed) p.fillRect(r, lightAccent());
      const DsTextStyle style = Ds::label(argbColor(DsColors::ink)).withSize(small ? 12 : 14);
      const QFontMetricsF fm(style.font());
      const QColor ink = argbColor(DsColors::accent);
      if (small) {
        // Icon of 20, gap of 2 and one text line, centred as a block; the label therefore starts
        // at y + 22.
        const double h = 20 + 2 + fm.height();
        const double y = r.center().y() - h / 2;
        paintGlyph(p, DsGlyph{c.glyph}, QRectF(r.left(), y, r.width(), 20), 20, ink);
        p.setFont(style.font());
        p.setPen(style.color);
        p.drawText(QRectF(r.left() + 4, y + 22, r.width() - 8, fm.height()), Qt::AlignHCenter,
                   fm.elidedText(c.label, Qt::ElideRight, r.width() - 8));
      } else {
        // The cap leaves 8 free on each side of icon, gap and text. In a cell 120 wide the text
        // gets at most 76, so the block is 104 wide and starts at 8; longer labels are elided.
        const double textW = std::min(fm.horizontalAdvance(c.label), r.width() - 20 - 8 - 16);
        const double x = r.center().x() - (20 + 8 + textW) / 2;
        paintGlyph(p, DsGlyph{c.glyph}, QRectF(x, r.top(), 20, r.height()), 20, ink);
        p.setFont(style.font());
        p.setPen(style.color);
        p.drawText(QRectF(x + 28, r.top(), textW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(c.label, Qt::ElideRight, textW + 1));
      }
    };
    auto* cell = new DsPressable(cfg, this);
    cell->setObjectName(c.key);
    // Set after construction because the handler passes the cell itself, which newFolder needs to
    // ask beside it.
    if (c.tap) cell->setOnTap([tap = c.tap, cell] { tap(cell); });
    // Both edges are rounded from the exact product, so neighbours share an edge and no gap builds
    // up: a room of 340 gives edges 0, 113, 227 and 340.
    const int x0 = int(std::round(i * cellW)), x1 = int(std::round((i + 1) * cellW));
    cell->setGeometry(x0, upperH + 1, x1 - x0, cellHeight - 1);
  }
  if (a.moreImports) {
    DsPressableConfig cfg;
    cfg.semanticLabel = "More ways to import";
    cfg.radius = 0;
    cfg.builder = [](QPainter& p, const QRectF& r, const DsPressState& s) {
      if (s.hovered || s.pressed) p.fillRect(r, lightAccent());
      paintGlyph(p, DsGlyph{0xE1FE}, r, 20, argbColor(DsColors::muted));
    };
    auto* more = new DsPressable(cfg, this);
    QPointer<DsPressable> alive = more;
    more->setOnTap([alive, menu = a.importMenu] {
      if (alive && menu) menu(alive);
    });
    more->setObjectName("More imports");
    more->setGeometry(int(std::round(room)), upperH + 1, w - int(std::round(room)), cellHeight - 1);
  }
}

void CreateTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor border = Ds::tint(argbColor(DsColors::accent), 0.25);
  p.setPen(QPen(border, 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  const double lineY = tileHeight - cellHeight - 0.5;
  p.drawLine(QPointF(1, lineY), QPointF(width() - 1, lineY));
  // The extra cell is found by the object name the constructor gives it, so the two strings must
  // stay equal.
  const double room = findChild<QWidget*>("More imports") ? width() - 48 : width();
  for (int i = 1; i <= (findChild<QWidget*>("More imports") ? 3 : 2); ++i) {
    // The half pixel puts a 1-wide line on one pixel column: at 340 the first is at 112.5, just
    // left of the cell edge at 113. The third line parts the cells from the extra one.
    const double x = i <= 2 ? std::round(i * room / 3) - 0.5 : room - 0.5;
    p.drawLine(QPointF(x, lineY), QPointF(x, height() - 1));
  }
}

}  // namespace plumwick
