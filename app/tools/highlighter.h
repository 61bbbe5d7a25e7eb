#pragma once
// The text highlighter: a drag across the text of a PDF page, of the page's
// own text or of a text box marks whole words. The range snaps outwards to
// words, shows live while the drag runs, and at the pointer's up is toggled:
// when every non-blank character already carries the colour the highlight
// goes there, otherwise the range takes the colour. A selection is
// highlighted by the tool button at once. Page text and box text keep a
// highlight as a style mark; a PDF page as highlights of its content, where
// touching highlights of one colour merge. Each change is one undo step.
// Indices count UTF-16 code units; ranges are half-open.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/editor/observable.h"
#include "app/model/doc.h"
#include "app/model/styled.h"
#include "app/model/styled_display.h"

namespace plumwick {

class InkPageState;
class PageStack;
class PageText;
class Pg;
struct PointerEvent;

// The live highlight of a drag inside a text box.
struct BoxPreview {
  QString box;
  int start = 0;
  int end = 0;
  std::uint32_t color = 0;
  friend bool operator==(const BoxPreview&, const BoxPreview&) = default;
};

// [min, max) of anchor and focus (on a PDF page the character under the
// focus included), widened to whole words of letters and digits.
std::pair<int, int> wordRange(const QString& text, int anchor, int focus, bool pdf);
// The styled text with [start, end) toggled in the colour: highlights of
// every colour leave the range, and unless every non-blank character had
// this colour already, the range takes it.
Styled toggledHighlight(const Styled& styled, int start, int end, std::uint32_t colour);
// The rectangles of characters [start, end), one per run of a line.
QList<PageRect> highlightRects(const QVector<QRectF>& boxes, int start, int end);
// A PDF page's highlights with [start, end) of its text toggled in the
// colour; touching highlights of the colour merge into the new one, other
// colours that overlap the range go whole. New highlights get new ids.
QList<PdfHighlight> toggledPdfHighlights(const QList<PdfHighlight>& highlights, const QString& text,
                                         const QVector<QRectF>& boxes, int start, int end, std::uint32_t colour);

class Highlighter {
 public:
  // A PDF character is looked for this far from the point, units.
  static constexpr double startSlop = 10, dragSlop = 40;

  struct Drag {
    std::optional<QString> box;  // none for page text and PDF text
    int anchor = 0;
    std::weak_ptr<Pg> page;
    int focus = 0;
  };
  struct Hit {
    std::optional<QString> box;
    int index = 0;
  };
  struct Range {
    QString text;
    int start = 0;
    int end = 0;
  };

  // Installs the highlighter's pointer targets on the state.
  explicit Highlighter(InkPageState& state);
  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  // The tool button: highlights a selection at once, else chooses the tool
  // (choosing it again returns to the pen).
  void pressHighlighter();
  void highlightSelection(std::uint32_t colour);
  // The text controller holding a selection that is not collapsed: a page's
  // focused text, or the text box being edited.
  PageText* selectedField();

  // `point` is on the page under work, `screen` pixels of the pages area.
  bool hlStart(QPointF point, QPointF screen);
  void hlMove(QPointF point, QPointF screen);
  void hlEnd(bool cancel);
  void hlClear(const Drag& drag);
  Range hlRange(const Drag& drag);
  void hlShow();
  std::optional<Hit> hlAt(QPointF point, QPointF screen, const Drag* going);
  // The page's snapshot with [start, end) of its PDF text toggled.
  Doc highlightPdf(Pg& page, int start, int end, std::uint32_t colour);

  const std::optional<Drag>& drag() const { return hlDrag; }
  // Has the stack show the live highlight inside its text box.
  void paintInto(PageStack& stack);

  Observable<std::optional<BoxPreview>> boxPreview;

  // The page whose PDF text is selected for real (not as a preview).
  Pg* pdfSelected() const;

 private:
  std::optional<TextBox> boxOf(const Pg& page, const QString& id) const;

  InkPageState& state;
  std::optional<Drag> hlDrag;
};

}  // namespace plumwick
