#pragma once
// The editable text field of page text and the text box editor: a logic
// object over a PageText, laid out and painted by the paragraph engine. It
// turns keys, pointer events and input-method edits into new values for the
// controller; the widget that hosts it (TextFieldHost) only forwards events.
// Coordinates: field units are page units from the field's top left; the
// host maps them to its pixels by an origin and a scale (the zoom).
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/frame_clock.h"
#include "app/base/pointer_event.h"
#include "app/formula/formula_keys.h"
#include "app/model/list_input.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"
#include "app/pages/page_text.h"

class QPainter;

namespace plumwick {

// A key as the field sees it: the same plain value the formula keys take.
using TextKeyEvent = FormulaKeyEvent;

// An input method's edit: the preedit shown while composing, the text it
// commits, the range the commit replaces (relative to the composing start,
// or to the caret), the caret inside the preedit and an optional new
// selection (absolute offsets).
struct ImeEdit {
  QString preedit;
  QString commit;
  int replaceStart = 0;
  int replaceLength = 0;
  std::optional<int> preeditCaret;
  std::optional<Selection> selection;
};

class TextField : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    // Runs first for every key (the formula and line keys); handled stops it.
    std::function<KeyResult(const TextKeyEvent&)> keys;
    // The clipboard keys; the field's own plain-text versions when unset.
    std::function<void()> copy;
    std::function<void()> cut;
    std::function<void()> paste;
  };

  static constexpr std::int64_t blinkUs = 500000;
  static constexpr double caretWidth = 2;
  static constexpr std::uint32_t caretColor = 0xFF111111;

  TextField(PageText& controller, FrameClock& clock, FormulaClipboard& clipboard, QObject* parent = nullptr);
  ~TextField() override;

  PageText& controller() const { return ctl; }
  void setHooks(Hooks hooks) { keyHooks = std::move(hooks); }
  void setStyle(const TextStyle& style);
  const TextStyle& style() const { return base; }
  void setWidth(double width);
  double width() const { return maxWidth; }
  // Field pixels = origin + scale × field units.
  void setView(QPointF origin, double scale);
  QPointF origin() const { return viewOrigin; }
  double scale() const { return viewScale; }
  QPointF toField(QPointF pixels) const { return (pixels - viewOrigin) / viewScale; }
  QRectF toPixels(const QRectF& rect) const;
  void setReadOnly(bool readOnly) { locked = readOnly; }
  bool readOnly() const { return locked; }
  void setCaretColor(std::uint32_t argb) { caretArgb = argb; }

  // The layout of the current text; laid out again only when the text, its
  // marks, the preview, the open formula, the style or the width changed.
  std::shared_ptr<const Paragraph> layout();
  double height() { return layout()->height(); }

  // -- Focus and caret --
  void setFocused(bool focused);
  bool focused() const { return ctl.focused(); }
  bool caretShown() const { return caretOn && ctl.focused() && !ctl.formula(); }
  // The caret's rectangle in field units (2 units wide).
  QRectF caretRect();

  // -- Input --
  // True when the key was used.
  bool key(const TextKeyEvent& event);
  // Positions in the event are the host's pixels.
  void pointer(const PointerEvent& event, Qt::KeyboardModifiers modifiers = {});
  void inputMethod(const ImeEdit& edit);
  // The edit every change goes through: the Markdown input formatter, then
  // the controller's edit path.
  void edit(const QString& text, Selection selection, TextRange composing = {-1, -1});
  void select(Selection selection);
  // Types the text over the selection (or at the end without one), as a paste does.
  void replaceSelection(const QString& text);
  // A collapsed caret where a tap at the host's pixel would put it.
  void caretAt(QPointF pixels);
  // A finger's tap at a host pixel: into the open formula it places that
  // formula's caret, on another formula it opens it, elsewhere the caret.
  void tap(QPointF pixels);

  // -- Formulas --
  // A formula as shown: its placeholder's offset, its rectangle in host
  // pixels, its LaTeX (the editor's while open) and whether it is open.
  struct FormulaItem {
    int position = -1;
    QRectF rect;
    QString latex;
    bool open = false;
  };
  QList<FormulaItem> formulaItems();
  // The formula under a host pixel, if any.
  std::optional<FormulaItem> formulaUnder(QPointF pixels);
  // Opens the formula whose placeholder is at `position`, with the focus.
  void openFormula(int position);

  // -- Painting, in field units --
  void paint(QPainter& painter, std::optional<QRectF> clip = std::nullopt);

 signals:
  // Something shown changed (text, caret, selection, blink).
  void repaint();
  // The caret moved: input methods and the view that keeps it visible look again.
  void caretMoved();

 private:
  int caretOffset() const;
  TextPosition caretPosition();
  void restartBlink();
  void scheduleBlink();
  void deleteBackward(bool word);
  void deleteForward(bool word);
  void move(int offset, bool extend);
  void moveVertical(bool up, bool extend);
  int wordLeft(int from) const;
  int wordRight(int from) const;
  int nextGrapheme(int from) const;
  int previousGrapheme(int from) const;
  void copyPlain(bool cut);
  void pastePlain();
  bool openFormulaAt(QPointF point);
  // The open formula's rectangle in field units, when it is laid out.
  std::optional<QRectF> openFormulaRect();
  // Places (or, with select, extends to) the open formula's caret at a point
  // in field units.
  void formulaPointer(QPointF point, bool select);

  PageText& ctl;
  FrameClock& clock;
  FormulaClipboard& clipboard;
  Hooks keyHooks;
  MarkdownInput formatter;
  TextStyle base;
  double maxWidth = 672;
  QPointF viewOrigin;
  double viewScale = 1;
  bool locked = false;
  std::uint32_t caretArgb = caretColor;
  FormulaLook formulas;

  std::shared_ptr<const Paragraph> laidOut;
  QList<Span> laidSpans;
  std::int64_t laidVersion = -1;
  int laidFormula = -2;
  std::optional<TextPreview> laidPreview;
  TextStyle laidStyle;
  double laidWidth = -1;
  QString laidText;

  ClockTimer blink;
  bool caretOn = true;
  Affinity affinity = Affinity::downstream;
  // The x the caret keeps while moving up and down.
  std::optional<double> goalX;
  // Mouse: the press that started a drag, and the clicks counted so far.
  bool dragging = false;
  // The press began in the open formula: its drag selects in the formula.
  bool formulaDrag = false;
  int clicks = 0;
  std::int64_t lastClickUs = 0;
  QPointF lastClickAt;
  TextRange dragUnit{-1, -1};
};

}  // namespace plumwick
