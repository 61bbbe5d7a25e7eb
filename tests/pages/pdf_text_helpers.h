#pragma once
// What the PDF text tests share: text laid out in even boxes for the
// selection rules, and an editor state on the real PDF engine for loading.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"

namespace plumwick::test {

// Boxes for `text` as the engine gives them, in page units: each character
// `w` wide and `h` high from `origin`, lines `step` apart; "\r\n" has empty
// boxes and starts the next line.
QVector<QRectF> evenBoxes(const QString& text, QPointF origin = {100, 100}, double w = 10, double h = 20,
                          double step = 30);
// Gives a PDF page record that text with those boxes.
void setText(Pg& page, const QString& text, QPointF origin = {100, 100});

// pdftotext's word boxes of a page of `pdf` (points, y down), in reading order.
struct PopplerWord {
  QString text;
  QRectF box;
};
QVector<PopplerWord> popplerWords(const QByteArray& pdf, int page);

// An editor state on the shared PDF engine with a manual clock.
struct EngineRig {
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;

  EngineRig();
  ~EngineRig();
  InkPageState* operator->() { return state.get(); }
  // Opens the PDF in the engine.
  PdfHandle open(const QByteArray& pdf);
  // A near PDF page record of page `index` of `doc`, from the source `src`.
  PgRef page(PdfHandle doc, int index, const QString& src = "source/sheet.pdf");
  // Loads the page's text and links and waits for the end.
  void load(Pg& page);

 private:
  QList<PdfHandle> opened;
};

}  // namespace plumwick::test
