/*
 * Places round handles on a sheet's seams and turns taps and drags on them into new pages or
 * writing room. Seam i lies below page i, and seam -1 lies above the first page. A paint of the
 * area passes through eventFilter to placeHandles, which creates, moves and drops handles to match
 * the page stack. A handle calls back into SheetSeams: a tap runs seamMenu, a drag runs roomStart,
 * roomPull and roomEnd in that order. roomPull publishes its line count through lines, whose
 * change repaints the area and so brings the count to a handle.
 */
#include "app/editor/sheet_seams.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_menu.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_list.h"
#include "app/editor/pages_area.h"

namespace plumwick {

namespace {

constexpr double linePitch = 26.35;
constexpr int circle = 32;
constexpr int badgeLeft = 44;
constexpr int badgeTop = 4;
constexpr int badgeH = 24;
// A press that moves this far is a drag, not a tap.
constexpr double dragSlop = 4;
constexpr char32_t plusGlyph = 0xE3D4;
constexpr char32_t pullGlyph = 0xEB04;
constexpr QRgb idleRing = 0xFFC3C9D1;
constexpr int lookMs = 120;  // changes of look glide this long

QFont badgeFont() {
  QFont f;
  f.setPixelSize(12);
  f.setWeight(QFont::DemiBold);
  return f;
}

int badgeWidth(const QString& text) {
  return QFontMetrics(badgeFont()).horizontalAdvance(text) + 16;
}

}  // namespace

SeamHandle::SeamHandle(QWidget* parent)
    : QWidget(parent),
      ring(
          QColor::fromRgba(idleRing), [this] { update(); }, this),
      glyph(
          QColor::fromRgba(DsColors::muted), [this] { update(); }, this),
      shadow(
          0.0, [this] { update(); }, this) {
  setCursor(Qt::SizeVerCursor);
  setAttribute(Qt::WA_Hover);
  resize(circle, circle);
}

QString SeamHandle::linesText(int n) {
  return QString("%1 %2").arg(n).arg(n == 1 || n == -1 ? "line" : "lines");
}

void SeamHandle::set(const QString& label, std::optional<int> lines) {
  // placeHandles calls this on each paint of the area; without the early return each paint would
  // restyle the handle and ask for another repaint.
  if (lines == count && label == accessibleName()) return;
  setAccessibleName(label);
  setToolTip(label);
  count = lines;
  // A text 40 pixels wide gives 44 + 40 + 16 = 100. The badge ends at 4 + 24 = 28, inside the
  // circle's 32, so the height stays 32.
  const int w = count ? badgeLeft + badgeWidth(linesText(*count)) : circle;
  resize(w, circle + (count ? std::max(0, badgeTop + badgeH - circle) : 0));
  restyle();
  update();
}

void SeamHandle::restyle() {
  const bool pulling = count.has_value();
  const QColor ringTo = QColor::fromRgba(pulling ? DsColors::accent : hovered ? DsColors::muted : idleRing);
  const QColor glyphTo = QColor::fromRgba(pulling ? DsColors::accent : DsColors::muted);
  const int ms = Ds::motion(this, lookMs);
  const QEasingCurve curve = DsCurves::easeOutCubic();
  ring.to(ringTo, ms, curve);
  glyph.to(glyphTo, ms, curve);
  shadow.to(pulling ? 1.0 : 0.0, ms, curve);
}

void SeamHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc(1, 1, circle - 2, circle - 2);
  const bool pulling = count.has_value();
  const double lift = shadow.toDouble();
  if (lift > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(std::lround(40 * lift))));
    p.drawEllipse(disc.translated(0, 1.5 * lift));
  }
  p.setBrush(Qt::white);
  p.setPen(QPen(ring.toColor(), 1 + 0.5 * lift));
  p.drawEllipse(disc);
  paintGlyph(p, DsGlyph{hovered || pulling ? pullGlyph : plusGlyph}, QRectF(0, 0, circle, circle), 16, glyph.toColor());
  if (!pulling) return;
  const QString text = linesText(*count);
  const QRectF badge(badgeLeft, badgeTop, badgeWidth(text), badgeH);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(DsColors::ink));
  p.drawRoundedRect(badge, badgeH / 2.0, badgeH / 2.0);
  p.setPen(Qt::white);
  p.setFont(badgeFont());
  p.drawText(badge, Qt::AlignCenter, text);
}

void SeamHandle::enterEvent(QEnterEvent*) {
  hovered = true;
  restyle();
  update();
}

void SeamHandle::leaveEvent(QEvent*) {
  hovered = false;
  restyle();
  update();
}

void SeamHandle::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Global coordinates, because placeHandles moves the handle while a pull runs and local ones
  // would shift with it.
  pressAt = e->globalPosition();
  lastY = e->globalPosition().y();
  dragging = false;
  e->accept();
}

void SeamHandle::mouseMoveEvent(QMouseEvent* e) {
  if (!pressAt) return;
  const double y = e->globalPosition().y();
  if (!dragging) {
    if (std::abs(y - pressAt->y()) < dragSlop) return;
    dragging = true;
    if (onDragStart) onDragStart();
    // Counting starts at the press point, so the slop is not lost: a press at 100 with moves to
    // 102 and 105 sends nothing, then dy 5.
    lastY = pressAt->y();
  }
  const double dy = y - lastY;
  lastY = y;
  if (onDrag) onDrag(dy);
}

void SeamHandle::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressAt || e->button() != Qt::LeftButton) return;
  pressAt.reset();
  if (dragging) {
    dragging = false;
    if (onDragEnd) onDragEnd();
  } else if (onTap) {
    onTap();
  }
}

SheetSeams::SheetSeams(InkPageState& s, PagesArea* a, QObject* parent)
    : QObject(parent), state(s), area(a), watchedArea(a) {
  state.targets.pageAbove = [this](QPointF local) { pageAbove(local); };
  state.targets.openBelow = [this](QPointF local) { openBelow(local); };
  if (!area) return;
  area->stack().seamShown = [this](int seam) { return seamShown(seam); };
  area->installEventFilter(this);
  // The count reaches a handle only through a paint: this update leads to eventFilter and
  // placeHandles.
  connect(&lines, &Notifier::changed, area, [a = area] {
    if (a) a->update();
  });
}

int SheetSeams::indexOf(const Pg* page) const {
  for (int i = 0; i < state.pages.size(); ++i)
    if (state.pages[i].get() == page) return i;
  return -1;
}

// A seam shows when the page after it is a PDF; only the seam after the last page looks at the
// page before it. With the pages note, PDF, note, seam 0 shows and seams 1 and 2 do not.
bool SheetSeams::seamShown(int seam) const {
  // A pull that adds a note page puts it right after the seam, where the rule below would hide the
  // handle in mid-drag.
  if (state.roomPage && seam == state.roomIndex) return true;
  const int n = int(state.pages.size());
  if (seam + 1 < n && seam + 1 >= 0) return state.pages[seam + 1]->isPdf();
  return seam >= 0 && seam < n && state.pages[seam]->isPdf();
}

void SheetSeams::seamMenu(int seam) {
  if (!area) return;
  auto item = [](const QString& value, const QString& label, char32_t glyph) {
    DsMenuItem i;
    i.value = value;
    i.label = label;
    i.icon = DsGlyph{glyph};
    i.key = label;
    return i;
  };
  const QList<DsMenuItem> items{item("note", "Add a note page", 0xE236), item("pdf", "Add a PDF", 0xE702),
                                item("canvas", "Add a canvas", 0xE6CE)};
  QPointer<SheetSeams> self(this);
  showDsMenu(area, items).then(this, [self, seam](const DsResult& r) {
    if (self && r) self->seamChosen(seam, r->toString());
  });
}

void SheetSeams::seamChosen(int seam, const QString& value) {
  if (!state.mounted() && area) return;
  if (value == "note")
    state.pageList->addPage(seam);
  else if (value == "pdf")
    state.pageList->importPdf(seam);
  else if (value == "canvas")
    state.pageList->addMap(seam);
}

void SheetSeams::roomStart(int seam) {
  if (state.editing && state.hooks.finishEdit) state.hooks.finishEdit(false, false);
  state.roomIndex = seam;
  state.roomPage = nullptr;
  const int n = int(state.pages.size());
  Pg* target = nullptr;
  // A note page above the seam that belongs to the sheet is itself made longer. Otherwise, as at
  // seam -1 or below a PDF, a new page is added after the seam and grows instead.
  if (seam >= 0 && seam < n && state.pages[seam]->inSheet(state.sheet()) && !state.pages[seam]->isPdf()) {
    target = state.pages[seam].get();
  } else {
    state.pageList->addPage(seam, false);
    if (seam + 1 < int(state.pages.size())) target = state.pages[seam + 1].get();
  }
  if (!target) return;
  target->worked = false;
  // Room starts at no less than the present height, so the first pixels of a pull already count.
  target->room = std::max(target->room, target->height);
  roomFrom = target->height;
  state.roomPage = target;
  roomPull(0);
}

void SheetSeams::roomPull(double dyPixels) {
  Pg* target = state.roomPage;
  if (!target) return;
  // Pixels become page units: at scale 2 a drag of 60 adds 30. Pulling up takes room away again,
  // down to 0.
  target->room = std::max(0.0, target->room + dyPixels / state.scale);
  state.layoutPages();
  emit state.rebuild();
  if (state.hooks.updateNear) state.hooks.updateNear();
  const int at = indexOf(target);
  if (at < 0) {
    lines.set(std::nullopt);
    return;
  }
  // Uses the height after layout, not the requested room: with fitH 60 above roomFrom, 60 / 26.35
  // rounds to 2 lines. The index is the pulled page's, which is also that of the seam right after
  // it.
  lines.set(std::pair{at, int(std::round((target->fitH - roomFrom) / linePitch))});
}

void SheetSeams::roomEnd() {
  const bool had = state.roomPage;
  // Cleared before the notices go out, so seamShown already follows the plain rule when the
  // handles are placed again.
  state.roomPage = nullptr;
  lines.set(std::nullopt);
  if (had) {
    if (state.hooks.scheduleSave) state.hooks.scheduleSave();
    emit state.rebuild();
  }
}

void SheetSeams::pageAbove(QPointF local) {
  if (state.pages.isEmpty() || !state.pages.first()->isPdf()) return;
  const double y = (local.y() - state.offset.y()) / state.scale;
  // Only the strip between 0 and the first page's top counts: with offset 0, scale 2 and top 40, a
  // press at y 60 maps to 30 and adds a page, while one at 100 maps to 50 and does not.
  if (y < 0 || y >= state.pages.first()->top) return;
  state.pageList->addPage(-1, false);
  Pg& first = *state.pages.first();
  if (first.isPdf()) return;
  first.worked = false;
  state.layoutPages();
}

void SheetSeams::openBelow(QPointF local) {
  if (!state.sheet() || state.pages.isEmpty()) return;
  Pg& working = state.current();
  if (&working != state.pages.last().get() || !working.isPdf()) return;
  if (state.toCanvas(local).y() <= working.height) return;
  state.pageList->addPage(int(state.pages.size()) - 1, false);
  state.layoutPages();
}

SeamHandle* SheetSeams::handle(int seam) const {
  const auto it = handles.find(seam);
  return it == handles.end() ? nullptr : it->second.data();
}

bool SheetSeams::eventFilter(QObject* watched, QEvent* event) {
  // Compared as an object: the area's own destruction passes through here
  // when it is no longer a pages area.
  if (event->type() == QEvent::Paint && watched == watchedArea) placeHandles();
  return false;
}

void SheetSeams::placeHandles() {
  // Stays empty without a sheet, so the loop below removes every handle.
  std::map<int, QRect> wanted;
  if (state.sheet()) {
    const auto list = area->stack().build(state.editing);
    const QTransform view = state.view();
    for (const StackItem& it : *list) {
      if (it.kind != StackItem::Kind::seamHandle) continue;
      const QPointF c = view.map(it.rect.center());
      // Handles keep their pixel size at any zoom: a centre at (100, 50) gives a top left of (84,
      // 34).
      wanted[it.index] =
          QRect(int(std::lround(c.x() - circle / 2.0)), int(std::lround(c.y() - circle / 2.0)), circle, circle);
    }
  }
  for (auto it = handles.begin(); it != handles.end();) {
    if (!it->second || !wanted.count(it->first)) {
      // deleteLater, as a handle may still be inside one of its own mouse events.
      if (it->second) it->second->deleteLater();
      it = handles.erase(it);
    } else {
      ++it;
    }
  }
  const auto& pull = lines.value();
  for (const auto& [seam, rect] : wanted) {
    QPointer<SeamHandle>& h = handles[seam];
    if (!h) {
      h = new SeamHandle(area);
      h->setObjectName("seam:" + QString::number(seam + 1));
      const int i = seam;
      h->onTap = [this, i] { seamMenu(i); };
      h->onDragStart = [this, i] { roomStart(i); };
      h->onDrag = [this](double dy) { roomPull(dy); };
      h->onDragEnd = [this] { roomEnd(); };
      h->show();
    }
    const QString label = seam < 0 ? QStringLiteral("Add before page 1, or pull down for room")
                                   : QString("Add after page %1, or pull down for room").arg(seam + 1);
    h->set(label, pull && pull->first == seam ? std::optional<int>(pull->second) : std::nullopt);
    // Sets only the position: set() owns the size, which grows with the badge.
    if (h->pos() != rect.topLeft()) h->move(rect.topLeft());
  }
}

}  // namespace plumwick
