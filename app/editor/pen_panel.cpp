/*
 * Builds the pen popup's content and paints its switch rows. Each control holds a reference to the
 * editor state; a tap puts one field into a PenStyle::Change, copies the current pen with it and
 * passes the result to setPen. What a control shows as chosen is fixed when it is built, so a
 * changed pen shows only in a newly built panel. The state must outlive the panel.
 */
#include "app/editor/pen_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_text.h"
#include "app/editor/ink_page_state.h"
#include "app/tools/pen_style_x.h"

namespace plumwick {

namespace {

constexpr double switchW = 40, switchH = 24;

DsPressableConfig rowConfig(const QString& label, bool value, std::function<void()> onTap) {
  DsPressableConfig c;
  c.semanticLabel = label;
  c.selected = value;
  c.onTap = std::move(onTap);
  c.radius = 10;
  return c;
}

// One of the panel's size buttons: a 44 circle with a dot as thick as the line.
DsPressable* sizeButton(InkPageState& state, const LineSize& size) {
  // The tolerance absorbs rounding. The closest sizes, 1.5 and 2.2, lie 0.7 apart, so two buttons
  // can't both be selected; a pen of some other width selects none.
  const bool selected = std::abs(state.pen().size - size.width) < 0.01;
  const QColor accent = QColor::fromRgba(state.accent());
  DsPressableConfig c;
  c.semanticLabel = QString(size.name) + " line";
  c.selected = selected;
  c.radius = 22;
  const double width = size.width;
  c.onTap = [&state, width] {
    PenStyle::Change change;
    change.size = width;
    state.penStyleX->setPen(state.pen().copyWith(change));
  };
  c.builder = [selected, accent, width](QPainter& p, const QRectF& r, const DsPressState&) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = r.center();
    if (selected) {
      p.setBrush(Ds::tint(accent));
      p.setPen(QPen(accent, 2));
      p.drawEllipse(centre, 21, 21);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF171A1F));
    // The dot is scaled up to tell the sizes apart: width 1.5 gives 5.6 across and 7.0 gives 18.8,
    // well inside the selection ring of radius 21.
    const double d = width * 2.4 + 2;
    p.drawEllipse(centre, d / 2, d / 2);
  };
  auto* b = new DsPressable(c);
  b->setObjectName(sizeKey("pen-size:", width));
  b->setFixedSize(44, 44);
  return b;
}

}  // namespace

QString sizeKey(const QString& prefix, double width) {
  QString s = QString::number(width, 'g', 6);
  if (!s.contains('.')) s += ".0";
  return prefix + s;
}

// The base is initialised before the members, so rowConfig reads t before title moves it away. The
// tap sends the opposite of the value given here, not of a later one.
SwitchRow::SwitchRow(QString key, QString t, QString s, bool value, std::function<void(bool)> onChange, QWidget* parent)
    : DsPressable(rowConfig(t, value, [onChange, value] { onChange(!value); }), parent),
      title(std::move(t)),
      second(std::move(s)),
      on(value) {
  setObjectName(key);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// 284 is the panel's 300 less its side margins of 8 each.
QSize SwitchRow::sizeHint() const {
  return QSize(284, heightForWidth(284));
}

// Padding, switch and gap leave 208 for text in a row 284 wide. paintContent must keep the same
// text width and line limits, or the text would no longer fit the height worked out here.
int SwitchRow::heightForWidth(int w) const {
  const double textW = std::max(40.0, w - 24 - switchW - 12);
  const double h =
      layoutText(title, Ds::bodyStrong(), textW, 1).height() + layoutText(second, Ds::small(), textW, 4).height();
  return int(std::ceil(std::max(44.0, h + 20)));
}

void SwitchRow::paintContent(QPainter& p, const QRectF& r, const DsPressState& s) {
  p.setRenderHint(QPainter::Antialiasing);
  if (s.hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(DsColors::quiet));
    p.drawRoundedRect(r, 10, 10);
  }
  const double textW = std::max(40.0, r.width() - 24 - switchW - 12);
  const DsTextLines head = layoutText(title, Ds::bodyStrong(), textW, 1);
  const DsTextLines more = layoutText(second, Ds::small(QColor::fromRgba(DsColors::muted)), textW, 4);
  const double top = r.top() + (r.height() - head.height() - more.height()) / 2;
  paintTextLines(p, head, Ds::bodyStrong(), QPointF(r.left() + 12, top));
  paintTextLines(p, more, Ds::small(QColor::fromRgba(DsColors::muted)), QPointF(r.left() + 12, top + head.height()));
  // The switch only shows the value; the row is the one target.
  const QRectF track(r.right() - 12 - switchW, r.center().y() - switchH / 2, switchW, switchH);
  p.setPen(Qt::NoPen);
  p.setBrush(on ? Ds::editorTheme().primary : QColor::fromRgba(0xFFC9CFD8));
  p.drawRoundedRect(track, switchH / 2, switchH / 2);
  p.setBrush(Qt::white);
  const double knob = switchH - 6;
  // The knob is 18 across and keeps 3 from the track's edge, so it starts 3 from the left when off
  // and 19 when on.
  const double x = on ? track.right() - 3 - knob : track.left() + 3;
  p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

// The panel is returned without a parent, so the caller takes ownership; the layouts make the
// widgets added below its children.
QWidget* penPanel(InkPageState& state) {
  auto* panel = new PanelColumn(300);
  panel->setObjectName("pen-panel");
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(8, 12, 8, 8);
  col->setSpacing(4);
  auto* title = new QLabel("Pen");
  title->setFont(Ds::title().font());
  title->setContentsMargins(12, 0, 0, 4);
  col->addWidget(title);
  const bool designC = state.designC();
  if (!designC) {
    auto* sizes = new QWidget;
    sizes->setObjectName("pen-sizes");
    auto* row = new QHBoxLayout(sizes);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    for (const LineSize& size : lineSizes) {
      row->addStretch(1);
      row->addWidget(sizeButton(state, size));
    }
    row->addStretch(1);
    col->addWidget(sizes);
  }
  // This copy only sets what the switches show at first. Their callbacks read state.pen() again,
  // so a tap doesn't undo a change made since the panel was built.
  const PenStyle pen = state.pen();
  col->addWidget(
      new SwitchRow("pen-pressure", "Pressure", "Press harder for a thicker line", pen.pressure, [&state](bool v) {
        PenStyle::Change change;
        change.pressure = v;
        state.penStyleX->setPen(state.pen().copyWith(change));
      }));
  col->addWidget(
      new SwitchRow("pen-snap", "Straighten shapes",
                    "Hold the pen still at the end of a line, circle, rectangle or triangle and it snaps clean",
                    pen.snap, [&state](bool v) {
                      PenStyle::Change change;
                      change.snap = v;
                      state.penStyleX->setPen(state.pen().copyWith(change));
                    }));
  return panel;
}

}  // namespace plumwick
