#pragma once
// A hand-driven editor state for the editor tests: manual clock, own flags,
// a PDF engine that only records what it is asked.
#include <QStringList>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/pdf/pdf_provider.h"

namespace plumwick::test {

class RecordingPdf : public PdfProvider {
 public:
  QList<PdfHandle> closed;
  QFuture<PdfHandle> openFile(const QString&) override;
  QFuture<PdfHandle> openMemory(const QByteArray&) override;
  QFuture<void> close(PdfHandle doc) override;
  QFuture<int> pageCount(PdfHandle) override;
  QFuture<PdfPageInfo> pageInfo(PdfHandle, int) override;
  QFuture<PdfPixels> renderPixels(PdfHandle, int, int, QRect) override;
  QFuture<QImage> renderImage(PdfHandle, int, int, QRect) override;
  QFuture<PdfPageText> pageText(PdfHandle, int) override;
  QFuture<QVector<PdfLink>> pageLinks(PdfHandle, int) override;
  QFuture<QByteArray> saveToBytes(PdfHandle) override;
};

// A snapshot whose content reaches right to `right` and down to `bottom`.
DocRef inkTo(double right, double bottom);
PgRef textPage(double textH = 0);
PgRef pdfPage(double fixedH = 1018.08);
PgRef canvasPage();
// Hangs a new side page on `main`.
Pg& addSide(Pg& main);

// What the PDF text unit answers for a page whose text and boxes the test
// sets: the character within `slop` units nearest a point, and the one
// selection of the editor.
void pdfTextStandIn(InkPageState& state);

struct EditorRig {
  ManualFrameClock clock;
  Lab flags;
  RecordingPdf pdf;
  bool still = false;  // animations off
  std::unique_ptr<InkPageState> state;

  explicit EditorRig(bool sheet, InkPage page = {}, InkPageState::Hooks hooks = {});
  InkPageState& operator*() { return *state; }
  InkPageState* operator->() { return state.get(); }
  // Replaces the pages and lays them out in a viewport of w x h.
  void show(QList<PgRef> pages, double w = 1000, double h = 800);
};

// A pointer on the current page: events at page points, stamped with the
// rig's clock, routed as the pages area routes them. Every move first moves
// the clock on by one sample's time.
struct Hand {
  EditorRig& rig;
  PointerKind kind = PointerKind::stylus;
  std::int64_t sampleUs = 8000;

  PointerEvent event(PointerPhase phase, QPointF page) const;
  void down(QPointF page);
  void move(QPointF page);
  void up(QPointF page);
  void cancel(QPointF page);
  // Down at the first point and through the others, still pressed.
  void draw(const QList<QPointF>& path);
  // The whole press: down, through the path, up at its end.
  void drag(const QList<QPointF>& path);
};

}  // namespace plumwick::test
