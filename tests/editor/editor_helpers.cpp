/*
 * Supplies the parts that editor tests are built from: a PDF service that answers at once with
 * fixed values, ready-made pages, a rig that owns the page state, and a hand that turns page
 * coordinates into pointer events. EditorRig builds and starts the state, show() gives it pages
 * and a size, and Hand then feeds it events stamped from the rig's clock.
 */
#include "tests/editor/editor_helpers.h"

#include <QLineF>
#include <cmath>

namespace plumwick::test {

namespace {
// The future is finished before it is returned, so callers get the value without a worker thread.
template <class T>
QFuture<T> ready(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}
}  // namespace

QFuture<PdfHandle> RecordingPdf::openFile(const QString&) {
  return ready<PdfHandle>(1);
}
QFuture<PdfHandle> RecordingPdf::openMemory(const QByteArray&) {
  return ready<PdfHandle>(1);
}
// Keeps each closed handle in order, so a test can check what was released.
QFuture<void> RecordingPdf::close(PdfHandle doc) {
  closed << doc;
  return QtFuture::makeReadyFuture();
}
QFuture<int> RecordingPdf::pageCount(PdfHandle) {
  return ready(0);
}
QFuture<PdfPageInfo> RecordingPdf::pageInfo(PdfHandle, int) {
  return ready(PdfPageInfo{});
}
QFuture<PdfPixels> RecordingPdf::renderPixels(PdfHandle, int, int, QRect) {
  return ready(PdfPixels{});
}
QFuture<QImage> RecordingPdf::renderImage(PdfHandle, int, int, QRect) {
  return ready(QImage());
}
QFuture<PdfPageText> RecordingPdf::pageText(PdfHandle, int) {
  return ready(PdfPageText{});
}
QFuture<QVector<PdfLink>> RecordingPdf::pageLinks(PdfHandle, int) {
  return ready(QVector<PdfLink>{});
}
QFuture<QByteArray> RecordingPdf::saveToBytes(PdfHandle) {
  return ready(QByteArray());
}

DocRef inkTo(double right, double bottom) {
  Stroke s(0xFF111111);
  s.points = {QPointF(10, 10), QPointF(right, bottom)};
  s.widths = {2, 2};
  return std::make_shared<const Doc>(QList<Stroke>{s}, QList<TextBox>{});
}

PgRef textPage(double textH) {
  auto p = std::make_shared<Pg>(PageEntry::flow());
  p->textH = textH;
  return p;
}

PgRef pdfPage(double fixedH) {
  auto p = std::make_shared<Pg>(PageEntry::pdf("source/a.pdf", 0));
  p->fixedH = fixedH;
  return p;
}

PgRef canvasPage() {
  auto p = std::make_shared<Pg>(PageEntry::canvas());
  p->fixedH = 520;
  return p;
}

// The main page owns the side page, which points back at it, so main must stay at the same
// address. A second call replaces the earlier side page.
Pg& addSide(Pg& main) {
  main.side = std::make_shared<Pg>(PageEntry::sideOf(main.entry ? main.entry->id : "p1"));
  main.side->parent = &main;
  return *main.side;
}

void pdfTextStandIn(InkPageState& s) {
  s.targets.pdfCharAt = [&s](QPointF p, double slop) -> std::optional<int> {
    const QVector<QRectF>& boxes = s.current().pdfBoxes;
    std::optional<int> best;
    double bestDistance = 0;
    for (int i = 0; i < boxes.size(); ++i) {
      const QRectF& b = boxes[i];
      // Empty or inverted boxes can be neither hit nor chosen as nearest.
      if (!(b.left() < b.right() && b.top() < b.bottom())) continue;
      double d;
      if (b.left() <= p.x() && p.x() < b.right() && b.top() <= p.y() && p.y() < b.bottom())
        d = 0;
      else if (b.adjusted(-slop, -slop, slop, slop).contains(p))
        d = QLineF(b.center(), p).length();
      else
        continue;
      // A strict comparison keeps the lower index when two boxes are equally near.
      if (!best || d < bestDistance) best = i, bestDistance = d;
      if (d == 0) break;
    }
    return best;
  };
  s.targets.pdfClearSelection = [&s] {
    // Only pages that had a selection get a tick.
    for (Pg* p : s.all())
      if (p->selection) {
        p->selection.reset();
        p->selectionTick.bump();
      }
  };
  s.targets.pdfSelect = [&s](int a, int b) {
    s.targets.pdfClearSelection();
    Pg& w = s.current();
    // Both ends are characters in the selection, in either order, and the stored end is exclusive:
    // 5 and 2 become 2 to 6.
    w.selection = std::pair{std::min(a, b), std::max(a, b) + 1};
    w.selectionTick.bump();
  };
}

EditorRig::EditorRig(bool sheet, InkPage page, InkPageState::Hooks hooks) {
  flags.set("sheet", sheet);
  // Reads still at each call, so a test can change it later. The hook holds this, so the rig must
  // not move.
  if (!hooks.animationsOff) hooks.animationsOff = [this] { return still; };
  state = std::make_unique<InkPageState>(std::move(page), clock, pdf, flags, std::move(hooks));
  state->start();
}

void EditorRig::show(QList<PgRef> pages, double w, double h) {
  state->pages = std::move(pages);
  state->settle(QSizeF(w, h));
}

PointerEvent Hand::event(PointerPhase phase, QPointF page) const {
  const Pg& c = rig->current();
  PointerEvent e;
  e.kind = kind;
  e.pointer = kind == PointerKind::mouse ? PointerEvent::mouseId : PointerEvent::penId;
  e.phase = phase;
  // Page to view: with scale 2, no offset, left 10, top 50 and sideY 0, the page point (5, 5)
  // lands at (30, 110).
  e.position = rig->offset + rig->scale * (page + QPointF(c.left, c.top - c.sideY));
  e.globalPosition = e.position;
  e.buttons = phase == PointerPhase::up || phase == PointerPhase::cancel ? 0 : PointerEvent::primaryButton;
  // A pressure that varies along the page, so widths do too.
  e.pressure = 0.4 + 0.1 * std::sin(page.x());
  e.timeUs = rig.clock.nowUs();
  return e;
}

void Hand::down(QPointF page) {
  rig->down(event(PointerPhase::down, page));
}

void Hand::move(QPointF page) {
  // Time advances before the event is made, so a move is stamped later than the sample before it;
  // down and up leave the clock alone.
  rig.clock.advance(sampleUs);
  rig->move(event(PointerPhase::move, page));
}

void Hand::up(QPointF page) {
  rig->up(event(PointerPhase::up, page));
}

void Hand::cancel(QPointF page) {
  rig->up(event(PointerPhase::cancel, page));
}

// Needs at least one point, and leaves the pointer down.
void Hand::draw(const QList<QPointF>& path) {
  down(path.front());
  for (qsizetype i = 1; i < path.size(); ++i) move(path[i]);
}

void Hand::drag(const QList<QPointF>& path) {
  draw(path);
  up(path.back());
}

}  // namespace plumwick::test
