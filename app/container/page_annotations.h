#pragma once
// The note's content on PDF pages as annotations that every reader shows:
// each stroke one Ink annotation, each highlight one Highlight annotation,
// each text box one FreeText annotation with its look drawn in and its
// Markdown inside, and pages widened where content reaches past their left or
// right edge. Page units are placed on a page through its bounding box and
// rotation, as the editor shows the page.
#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QTransform>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/doc.h"
#include "app/model/text_box_geometry.h"
#include "app/pdf/annot_batches.h"
#include "app/pdf/ink_update.h"
#include "app/pdf/pdf_batches.h"

namespace plumwick {

namespace annots {

// A number with exactly two decimals, as content streams get it ("12.50").
QByteArray n(double value);
void appendN(QByteArray& out, double value);
// A number left-padded with "0" to two digits.
QString two(int value);
// A PDF date of a UTC time: "D:YYYYMMDDHHmmSS+00'00'".
QString pdfDate(const QDateTime& utc);
// The text as the body of a PDF literal string in WinAnsi (cp1252) encoding:
// "(", ")" and "\" escaped, every character cp1252 lacks (controls included)
// written as "?".
QByteArray winAnsi(const QString& text);

}  // namespace annots

// Page units (720 to the width the page shows, y down) to PDF space.
class PageMapping {
 public:
  // Through the bounding box and the rotation; nothing for a page without
  // a usable size.
  static std::optional<PageMapping> of(const PdfPageInfo& page);

  QPointF toPdf(QPointF units) const { return units * matrix; }
  // The way back, for annotations read from a page.
  QPointF toUnits(QPointF pdf) const { return pdf * inverse; }
  double scale() const { return s; }  // points per unit
  // The matrix part of a text matrix that shows text upright on the page.
  QByteArray textMatrix() const;
  // A page rectangle in PDF space, normalised.
  PdfBox toPdf(const QRectF& units) const;

 private:
  QTransform matrix;
  QTransform inverse;
  double s = 1;
};

// What is written for one piece of content; nothing for a stroke without
// points or a highlight without rectangles.
std::optional<InkAnnot> inkAnnot(const Stroke& stroke, const PageMapping& mapping);
std::optional<HighlightAnnot> highlightAnnot(const PdfHighlight& highlight, const PageMapping& mapping);
FreeTextAnnot freeTextAnnot(const TextBox& box, const PageMapping& mapping, const textBox::Look& look,
                            const QDateTime& nowUtc);

// The margins in page units that a page's content needs beyond its left and
// right edge: whole multiples of 40 that leave at least 28 beyond the
// farthest content.
struct Margins {
  double left = 0;
  double right = 0;
};
Margins marginsFor(const Doc& doc, const BoxMeasure& measure);

// One page of a source PDF and the note's content on it.
struct PageContent {
  int page = 0;  // from 0
  Doc doc;
};

// Writes the strokes and highlights of the pages. Blocks on the engine: call
// it off the engine's worker. PdfError from the engine is passed on.
void writeInkAndHighlights(PdfHandle document, const std::vector<PageContent>& pages);

class PoolBatch;

// The strokes of pages kept out of the document until it is saved, for
// appendInkOn to add: they are made on the pool from the moment this is
// made, while the engine goes on with the rest. The highlights are written
// at once, where writeInkAndHighlights puts them, and the engine tells where
// each page's inks go: in front of what is written on the page after them.
class PendingInk {
 public:
  // Writes the highlights of the pages and starts making their inks. Blocks
  // on the engine like writeInkAndHighlights.
  PendingInk(PdfHandle document, std::vector<PageContent> pages);
  ~PendingInk();  // waits for the inks being made
  PendingInk(const PendingInk&) = delete;
  PendingInk& operator=(const PendingInk&) = delete;

  // Reads how much was written on the pages after the inks' places; call it
  // when the pages hold all their annotations. Blocks on the engine.
  void pagesDone();
  // The inks of page `page` in /Annots order; waits for them, and throws the
  // first failure in making them.
  std::vector<InkPlacement> placementsOf(int page);

 private:
  PdfHandle document;
  std::vector<PageContent> pages;
  std::map<int, PdfPageInfo> geometry;
  std::vector<int> places;  // per entry of pages: its page's /Annots count before it; -1: not written
  std::map<int, int> ends;  // per page: its /Annots count when done
  std::vector<std::shared_ptr<const std::vector<InkObject>>> made;  // per entry of pages
  std::exception_ptr failure;                                       // of making them
  std::unique_ptr<PoolBatch> work;  // last: it goes first, waiting for the jobs that fill `made`
};

// Widens the pages whose content needs margins (never a rotated one), a page
// given several times as far as the widest of them needs, and writes the
// text boxes. Gives, for each widened page, the boxes it had
// before (its real media box, inherited or its own, and its crop box when
// that differed), for the unpacker to put back. Blocks like
// writeInkAndHighlights.
// `look` lays the boxes out as the editor does.
std::map<int, PageBoxes> writeBoxesAndMargins(PdfHandle document, const std::vector<PageContent>& pages,
                                              const textBox::Look& look,
                                              const QDateTime& nowUtc = QDateTime::currentDateTimeUtc());

}  // namespace plumwick
