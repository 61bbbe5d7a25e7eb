/*
 * Shows a list of items as a popup menu. The panel turns each item into a row and decides where
 * dividers go; a tap on a row calls pick, which hands the value to the callback or closes the
 * route with it. sizeHint and resizeEvent walk the rows with the same paddings and divider
 * heights, and painting reads the resulting row positions back. Rows animate their highlight
 * through a tween, as the buttons do.
 */
#include "app/design/ds_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "app/design/ds_motion.h"
#include "app/design/ds_text.h"
#include "app/design/keyboard_nav.h"

namespace plumwick {
namespace {
// Both the row's sizeHint and its painting use these widths, so the space reserved matches the
// space drawn.
constexpr double padX = 12, padY = 8, iconSize = 20, iconGap = 12, minRow = 44;
constexpr int panelPad = 8, minPanel = 180, maxPanel = 280, dividerH = 9;
}  // namespace

// ---- DsMenuRow

DsMenuRow::DsMenuRow(const DsMenuItem& it, std::function<void()> onTap, bool autofocus, int lines, QWidget* parent)
    : DsPressable(
          DsPressableConfig{autofocus, false, std::move(onTap), {}, it.label, std::nullopt, 10, false, 0.98, false},
          parent),
      item(it),
      maxLines(lines) {
  if (!item.key.isEmpty()) setObjectName(item.key);
  fill = new DsTween(
      0.0, [this] { update(); }, this);
}

// Disabled outranks danger, and danger outranks muted.
QColor DsMenuRow::rowColour() const {
  if (!enabled()) {
    QColor c = argbColor(DsColors::muted);
    c.setAlphaF(0.5f);
    return c;
  }
  if (item.danger) return argbColor(DsColors::danger);
  if (item.muted) return argbColor(DsColors::muted);
  return argbColor(DsColors::ink);
}

// An item's own style supplies the font, but its colour is replaced so that disabled and danger
// still show.
DsTextStyle DsMenuRow::labelStyle() const {
  if (item.style) return item.style->withColor(rowColour());
  return Ds::bodyStrong(rowColour()).withSize(14);
}

QSize DsMenuRow::sizeHint() const {
  double w = padX * 2 + textWidth(item.label, labelStyle());
  if (item.icon) w += iconSize + iconGap;
  // A line height of 18 needs 34 with padding and is raised to 44; one of 30 gives 46. Only one
  // line is counted, whatever maxLines is.
  const double h = std::max(minRow, labelStyle().lineHeight() + 2 * padY);
  return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

double DsMenuRow::fillNow() const {
  return fill ? fill->toDouble() : 0;
}

// Focus lights a row only if the last input was a key, so focus gained by pointer adds no
// highlight of its own. A disabled row stays unlit.
void DsMenuRow::contentStateChanged(const DsPressState& s) {
  // The key flag is read only here, when hover or focus change.
  fillOn = s.enabled && (s.hovered || (s.focused && lastInputWasKey()));
  if (fill) fill->to(fillOn ? 1.0 : 0.0, Ds::motion(this, 120), DsCurves::easeOutCubic());
}

void DsMenuRow::paintContent(QPainter& p, const QRectF& r, const DsPressState&) {
  QColor f = argbColor(DsColors::quiet);
  f.setAlphaF(float(fillNow()));
  p.setPen(Qt::NoPen);
  p.setBrush(f);
  p.drawRoundedRect(r, 10, 10);
  const QColor colour = rowColour();
  double x = r.left() + padX;
  if (item.icon) {
    // On ordinary rows the icon is muted while the label is ink; danger and disabled rows use one
    // colour for both.
    const QColor ic = (item.danger || !enabled()) ? colour : argbColor(DsColors::muted);
    paintGlyph(p, *item.icon, QRectF(x, r.top(), iconSize, r.height()), iconSize, ic);
    x += iconSize + iconGap;
  }
  const DsTextStyle st = labelStyle();
  // In a 164 px row with an icon, x has reached 44 and the right padding takes 12, which leaves
  // 108 for the label.
  const DsTextLines lines = layoutText(item.label, st, std::max(0.0, r.right() - padX - x), maxLines);
  paintTextLines(p, lines, st, QPointF(x, r.center().y() - lines.height() / 2));
}

// ---- DsMenuPanel

DsMenuPanel::DsMenuPanel(QList<DsMenuItem> its, std::function<void(const QVariant&)> pickFn, bool autofocus,
                         DsPopupRoute* r, QWidget* parent)
    : QWidget(parent), items(std::move(its)), onPick(std::move(pickFn)), route(r) {
  setObjectName("menu");
  // Stays -1 when no item is enabled, so no row asks for autofocus.
  int firstEnabled = -1;
  for (int i = 0; i < items.size(); ++i)
    if (items[i].enabled) {
      firstEnabled = i;
      break;
    }
  for (int i = 0; i < items.size(); ++i) {
    const DsMenuItem& it = items[i];
    // Besides explicit separators, a divider goes before the first danger item of a run. Rename,
    // Delete and Erase, the last two danger, get one, above Delete.
    dividerBefore << (it.separator || (it.danger && i > 0 && !items[i - 1].danger));
    std::function<void()> tap;
    if (it.enabled) {
      const QVariant v = it.value;
      tap = [this, v] { pick(v); };
    }
    rowWidgets << new DsMenuRow(it, tap, autofocus && i == firstEnabled, 1, this);
  }
}

// The callback takes precedence, and in that case the route is not closed here. With neither set,
// a pick does nothing.
void DsMenuPanel::pick(const QVariant& value) {
  if (onPick)
    onPick(value);
  else if (route)
    route->close(value);
}

QSize DsMenuPanel::sizeHint() const {
  int w = 0, h = 0;
  for (int i = 0; i < rowWidgets.size(); ++i) {
    w = std::max(w, rowWidgets[i]->sizeHint().width());
    h += rowWidgets[i]->sizeHint().height() + (dividerBefore[i] ? dividerH : 0);
  }
  // A widest row of 150 gives 166, raised to 180; one of 300 gives 316, cut to 280, and its label
  // must then fit a narrower row.
  return QSize(std::clamp(w + 2 * panelPad, minPanel, maxPanel), h + 2 * panelPad);
}

// Reads the rows' geometry, so the positions are right only after resizeEvent has placed them.
QList<double> DsMenuPanel::dividers() const {
  QList<double> out;
  for (int i = 0; i < rowWidgets.size(); ++i)
    if (dividerBefore[i]) out << rowWidgets[i]->geometry().top() - 4.5;
  return out;
}

// With two 44 px rows and a divider before the second, the rows start at 8 and 61.
void DsMenuPanel::resizeEvent(QResizeEvent*) {
  int y = panelPad;
  for (int i = 0; i < rowWidgets.size(); ++i) {
    if (dividerBefore[i]) y += dividerH;
    const int h = rowWidgets[i]->sizeHint().height();
    rowWidgets[i]->setGeometry(panelPad, y, width() - 2 * panelPad, h);
    y += h;
  }
}

void DsMenuPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::NoPen);
  p.setBrush(argbColor(DsColors::hairline));
  // Rounding down puts the line on whole pixels: for a row at 61 it is drawn at 56, with 4 px of
  // the gap on either side.
  for (double y : dividers()) p.drawRect(QRectF(panelPad, std::floor(y), width() - 2 * panelPad, 1));
}

void DsMenuPanel::keyPressEvent(QKeyEvent* e) {
  // The arrows move the focus among the enabled rows as one group.
  if (e->key() != Qt::Key_Up && e->key() != Qt::Key_Down) {
    QWidget::keyPressEvent(e);
    return;
  }
  // Accepted before the rows are checked, so an arrow key does not travel on to the parent even
  // when no row is enabled.
  e->accept();
  QList<DsMenuRow*> enabled;
  for (DsMenuRow* r : rowWidgets)
    if (r->enabled()) enabled << r;
  if (enabled.isEmpty()) return;
  // Gives -1 when focus is outside the enabled rows; Down then enters at the first row and Up at
  // the last. From inside, the move stops at the ends without wrapping.
  const int at = int(enabled.indexOf(qobject_cast<DsMenuRow*>(QApplication::focusWidget())));
  int to = 0;
  if (at < 0)
    to = e->key() == Qt::Key_Down ? 0 : int(enabled.size()) - 1;
  else
    to = std::clamp(at + (e->key() == Qt::Key_Down ? 1 : -1), 0, int(enabled.size()) - 1);
  enabled[to]->setFocus(Qt::TabFocusReason);
}

// The lambda holds its own copy of the items, so it does not depend on the caller's list. The
// empty callback makes pick close the route with the chosen value.
QFuture<DsResult> showDsMenu(QWidget* context, const QList<DsMenuItem>& items) {
  return showDsPopup(context,
                     [items](DsPopupRoute& route) -> QWidget* { return new DsMenuPanel(items, {}, true, &route); });
}

}  // namespace plumwick
