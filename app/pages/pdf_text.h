#pragma once
// The printed text of PDF pages: the characters, their boxes and the links of
// each page near the view, loaded from the PDF engine; the one text selection
// of the editor, made by dragging, double and triple clicks, painted over its
// page and copied as plain text; and links followed to pages of the note or
// to web and mail addresses. Everything is in page units (720 wide, y down).
#include <QFuture>
#include <QKeyCombination>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/editor/page_record.h"

class QPainter;

namespace plumwick {

class FormulaClipboard;
class InkPageState;

// Whether extracted text is worth offering: some non-blank code units, and at
// most a fifth of them control characters, U+FFFD, private-use glyphs or
// characters whose box is taller than an eighth of the page.
bool pdfTextUsable(const QString& text, const QVector<QRectF>& boxes, double pageHeight);

// The line rectangles of the page's characters [start, end).
QList<QRectF> charRects(const Pg& page, int start, int end);
// The line rectangles of the page's selection; none without one.
QList<QRectF> selectionRects(const Pg& page);

// A link under a point: its destination page (counted from 1) or its address.
struct PdfLinkHit {
  std::optional<int> page;
  std::optional<QString> url;
  friend bool operator==(const PdfLinkHit&, const PdfLinkHit&) = default;
};

// The word or line selection made by the last double or triple click while
// its drag runs; both ends inclusive.
struct WordAnchor {
  int start = 0;
  int end = 0;
  int clicks = 2;
};

class PdfText {
 public:
  // Presses, taps and the hover cursor find a character this far away.
  static constexpr double slop = 10;

  // Installs the PDF text targets of the pointer routing on the state.
  explicit PdfText(InkPageState& state);
  PdfText(const PdfText&) = delete;
  PdfText& operator=(const PdfText&) = delete;

  // The clipboard that copies go to (the system's unless a test sets another).
  void useClipboard(FormulaClipboard& clipboard) { board = &clipboard; }

  // Asks the engine for the page's links and text once per stay near the view;
  // ends when they are stored or dropped. Engine failures are swallowed.
  QFuture<void> loadPdfExtras(Pg& page);

  // The rest act on the working page, except clearing and copying, which act
  // on the page that holds the selection.
  std::optional<int> pdfCharAt(QPointF point, double reach = slop) const;
  // The word (clicks below 3) or line around character i, both ends inclusive.
  std::pair<int, int> pdfWordAround(int i, int clicks) const;
  // Selects the characters a..b, both inclusive, in either order.
  void pdfSelect(int a, int b);
  void pdfSelectWord(QPointF point, int clicks);
  void pdfGrowWord(QPointF point);
  void pdfClearSelection();
  // Puts the selected text, trimmed, on the clipboard.
  void copyPdfSelection();
  std::optional<PdfLinkHit> pdfLinkAt(QPointF point) const;
  // Follows the link under the point; true when there was one, even when it
  // led nowhere.
  bool openPdfLinkAt(QPointF point);
  // The answer line around the character under the point.
  std::optional<QRectF> pdfAnswerLineAt(QPointF point) const;

  // Ctrl (or Meta) + C, a first press: copies when a page has a selection;
  // true when it did.
  bool copyKey(QKeyCombination keys, bool repeat);

  // The page that holds the selection, if it is still shown.
  Pg* selectedPage() const;
  const std::optional<WordAnchor>& wordAnchor() const { return anchor; }

 private:
  void install();
  void store(Pg& page, const QVector<PdfLink>& links, const PdfPageText& text);

  InkPageState& state;
  FormulaClipboard* board = nullptr;
  std::weak_ptr<Pg> pdfSelPage;
  std::optional<WordAnchor> anchor;
  std::shared_ptr<int> life = std::make_shared<int>(0);
};

// Paints a page's selection: as highlight marks in the highlighter's preview
// colour while it previews, else rounded fills 1 unit larger than the line
// rectangles in `colour`.
class SelectionPainter {
 public:
  SelectionPainter(const Pg& page, std::uint32_t colour) : page(page), colour(colour) {}
  // `height` is the page's height in page units.
  void paint(QPainter& painter, double height) const;
  // Changes whenever the selection does.
  const Notifier& repaint() const { return page.selectionTick; }

 private:
  const Pg& page;
  std::uint32_t colour;
};

}  // namespace plumwick
