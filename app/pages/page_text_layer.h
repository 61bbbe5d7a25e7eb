#pragma once
// The page text layer of the pages area: the flowing text of every page but a
// PDF or canvas page as an editable field in page space, painted by the pages
// area under the view at every zoom. Each shown page has its own field, which
// keeps that page's layout; one host widget over the area holds the keyboard
// focus and the input method for the page whose text has the focus. The
// layer answers the editor's page text hooks and the taps on page text:
// placing the caret, ticking a task, opening a link, and adding blank lines
// down to a tap below the text.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/editor/page_record.h"
#include "app/pages/text_field.h"

class QPainter;
class QWidget;

namespace plumwick {

class InkPageState;
class PageStack;
class TextFieldHost;
struct PointerEvent;

// Where a page's text sits and how it looks, in page units.
namespace pageText {
inline constexpr double left = 24;
inline constexpr double top = 40;
inline constexpr double width = 672;
// One line of body text: size 17, line height 1.55.
inline constexpr double lineHeight = 17 * 1.55;
// Below the last line a tap still counts as in the text.
inline constexpr double slackBelow = 12;
// At most this many blank lines are added by one tap below the text.
inline constexpr int maxLinesAdded = 40;
// Nunito 17, line height 1.55, weight 400, near-black.
TextStyle style();
}  // namespace pageText

// A text's laid-out height and the height of the blank lines and spaces that
// end it (0 when it ends in a character).
struct TextMeasure {
  double height = 0;
  double tail = 0;
};
TextMeasure measureLaidOut(const Paragraph& laidOut, const QString& text);
// The page text as its field lays it out, 672 units wide.
TextMeasure measureText(PageText& text);

class PageTextLayer : public QObject {
  Q_OBJECT

 public:
  // Hosts the fields over `area`, which paints them through `stack`;
  // `painting` says whether the area is painting. Installs the page text
  // hooks and pointer targets into the state.
  PageTextLayer(InkPageState& state, QWidget& area, PageStack& stack, std::function<bool()> painting);
  ~PageTextLayer() override;

  TextFieldHost& host() const { return *fieldHost; }
  // The field of the page's text, made on first use and placed at the view;
  // none for a PDF or canvas page.
  TextField* fieldOf(Pg& page);
  // Gives the page's text the keyboard focus.
  void focus(Pg& page);
  // Whether a page's text holds the keyboard focus.
  bool focused() const;
  // The field whose text has the keyboard focus, or none.
  TextField* focusedField() const;

  // A press the editor leaves to the text, from its down to its up: inside
  // the field a mouse places the caret and selects, a finger's tap places
  // the caret. `modifiers` are those of the mouse event (Shift extends).
  void pointer(const PointerEvent& e, Qt::KeyboardModifiers modifiers = {});
  // Paints the page's text layer; the painter's origin is the page's top
  // left in page units, `visible` the part of the page on screen.
  void paint(QPainter& painter, Pg& page, int index, const QRectF& visible);

  // Taps on the working page's text. Page points are on the page, local
  // points pixels of the pages area, global points the screen's.
  bool inText(QPointF page);
  bool inTextField(QPointF local);
  bool placeCaret(QPointF local);
  bool toggleTask(QPointF local);
  bool openLinkAt(QPointF local);
  void continueBelow(QPointF page);
  bool pageTextClick(QPointF global);

  // The formulas of the page texts on screen, for screen readers and tests:
  // keyed "formula:<page>:<offset>" with pages counted from 1, in pixels of
  // the area. Pressing one that is not open opens it.
  struct ShownFormula {
    QString key;
    QRectF rect;
    QString latex;
    bool open = false;
    std::function<void()> press;
  };
  std::vector<ShownFormula> formulas();

 private:
  struct Entry {
    std::weak_ptr<Pg> page;
    std::shared_ptr<PageText> text;
    std::shared_ptr<TextFocus> focus;
    std::unique_ptr<TextField> field;
    QRect shown;  // where the text was last asked to be painted, in pixels of the area
  };
  struct Press {
    std::int64_t pointer;
    std::weak_ptr<Pg> page;
    QPointF at;
    std::int64_t timeUs;
    bool mouse;
  };

  void install();
  PgRef refOf(const Pg& page) const;
  std::unique_ptr<TextField> makeField(const PgRef& page, PageText& text);
  void place(Pg& page, TextField& field) const;
  // `page` is only a key: it may be gone.
  void repaint(const Pg* page, TextField& field);
  void placeAll();
  void release(const Pg& page);
  void prune();
  KeyResult keys(Pg& page, const TextKeyEvent& event);
  void escape(Pg& page);
  // The working page's field when it can be edited.
  TextField* editable();
  double textHeight(Pg& page);

  InkPageState& state;
  QWidget& area;
  PageStack& stack;
  std::function<bool()> painting;
  TextFieldHost* fieldHost;
  std::unordered_map<const Pg*, Entry> fields;
  std::optional<Press> press;
  std::shared_ptr<const Paragraph> hint;
};

}  // namespace plumwick
