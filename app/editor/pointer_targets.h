#pragma once
// What a press on the pages can reach besides ink: pictures, the lasso, the
// text highlighter, PDF text and links, text boxes, the page text and the
// sheet's extra pages. Each is installed by the unit that owns it; an empty
// one means "not mine", so routing goes on as if nothing were there.
// Page points are on the current page; local positions are pages-area pixels.
#include <QPointF>
#include <QRectF>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/base/pointer_event.h"

namespace plumwick {

class TextField;
class Pg;

struct PointerTargets {
  // -- Pictures --
  // A picture under the page point.
  std::function<bool(QPointF page)> picAt;
  // The press on the selected picture or its resize handle, or on any picture
  // when the pointer does not draw; true when it took the press.
  std::function<bool(const PointerEvent&, QPointF page, bool draws)> picDown;
  // A picture dragged by this pointer moved or ended; true when it was one.
  std::function<bool(const PointerEvent&)> picMove;
  std::function<bool(const PointerEvent&)> picUp;
  // Selects the picture under the point; true when there was one.
  std::function<bool(QPointF page)> picTap;
  std::function<void()> deselectPic;
  // Within reach of the selected picture's resize handle, or inside it.
  std::function<bool(QPointF page)> onPicHandle;
  std::function<bool(QPointF page)> inSelectedPic;

  // -- Lasso --
  // The pointer that drives the lasso, if any.
  std::function<std::optional<std::int64_t>()> lassoPointer;
  std::function<void(const PointerEvent&, QPointF page)> lassoDown;
  std::function<void(const PointerEvent&)> lassoMove;
  std::function<void(const PointerEvent&)> lassoUp;
  std::function<Qt::CursorShape(QPointF page)> lassoCursor;

  // -- Text highlighter --
  // Starts a highlight drag when text lies under the point.
  std::function<bool(QPointF page, QPointF local)> hlStart;
  std::function<void(const PointerEvent&)> hlMove;
  std::function<void(bool discard)> hlEnd;
  std::function<bool()> hlDrag;

  // -- PDF text and links --
  std::function<void()> pdfClearSelection;
  // The character at the point, searched within `slop` units.
  std::function<std::optional<int>(QPointF page, double slop)> pdfCharAt;
  std::function<void(int from, int to)> pdfSelect;
  // The word (count 2) or line (count 3) around the point.
  std::function<void(QPointF page, int count)> pdfSelectWord;
  std::function<void(QPointF page)> pdfGrowWord;
  // A word selection drag after a double click is under way.
  std::function<bool()> pdfWord;
  // Ends that word selection drag.
  std::function<void()> pdfWordEnd;
  // The answer line (page units) around the character under the point.
  std::function<std::optional<QRectF>(QPointF page)> pdfAnswerLineAt;
  std::function<bool(QPointF page)> pdfLinkAt;
  // Opens the PDF link under the point; true when there was one.
  std::function<bool(QPointF page)> openPdfLinkAt;

  // -- Text boxes and the page text --
  // Opens the text box under the point (the next of overlapping ones on a
  // repeated click); true when it opened one.
  std::function<bool(QPointF page)> openAt;
  std::function<void(QPointF page)> newBoxAt;
  // Puts a text box on an answer line.
  std::function<void(const QRectF& line)> newBoxOnLine;
  // Within the page's text column.
  std::function<bool(QPointF page)> inText;
  // Inside the page's text field, which handles its own taps.
  std::function<bool(QPointF local)> inTextField;
  std::function<bool(QPointF local)> openLinkAt;
  std::function<bool(QPointF local)> toggleTask;
  // Puts the caret at the position; true when it did.
  std::function<bool(QPointF local)> placeCaret;
  // Adds blank lines down to the point and puts the caret there.
  std::function<void(QPointF page)> continueBelow;
  // A link or a task box lies at the global position on the page text.
  std::function<bool(QPointF global)> pageTextClick;
  // The editable text field of a page, when it is built.
  std::function<TextField*(Pg&)> textField;
  // Gives keyboard focus to the pages area.
  std::function<void()> focusKeys;

  // -- Sheet layout: the pages-area position of the press --
  std::function<void(QPointF local)> pageAbove;
  std::function<void(QPointF local)> openBelow;

  // -- Hold to snap --
  // A stroke starts at the event.
  std::function<void(const PointerEvent&)> holdStart;
  std::function<void(const PointerEvent&)> holdWatch;
  std::function<void()> snapStop;
};

}  // namespace plumwick
