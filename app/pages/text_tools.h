#pragma once
// The editing tools of typed text, for the page text with the focus and for
// the text box being edited: the format bar with its style chip, the style
// menu, the line spacing popup, the text shortcuts and indent keys, the link
// dialog, copy, cut and paste, and the context menu. Every format command
// starts its own text history entry.
#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "app/editor/editor_bars.h"
#include "app/editor/editor_popups.h"
#include "app/formula/formula_keys.h"
#include "app/pages/page_text.h"
#include "app/pages/text_clipboard.h"

namespace plumwick {

class InkPageState;
class TextField;

// The value after Tab (forward) or Shift+Tab at its selection, or none when
// nothing changes.
std::optional<TextValue> indented(const TextValue& value, bool forward);

// Pastes what the clipboard held at the field's selection: a copy made here
// with its marks and formulas, anything else as plain text.
void pasteInto(PageText& text, TextField& field, const ClipContents& clip);

class TextTools : public QObject {
  Q_OBJECT

 public:
  using Command = std::function<FormatResult(const Styled&, Selection)>;

  // Installs the format bar, the "style" and "box" popups, the text keys and
  // the context menu of the editor's text fields under `screen`.
  TextTools(InkPageState& state, EditorPopups& popups, EditorBars& bars, QWidget& screen,
            TextClipboard& clipboard = systemTextClipboard());
  ~TextTools() override;

  void run(PageText& text, const Command& command);
  void toggle(PageText& text, Kind kind, const MarkValue& value = {});
  void indent(PageText& text, bool forward);

  // The format bar's items; with `withBox` and a box being edited, its options too.
  std::vector<ContextItem> formatItems(PageText& text, bool withBox);
  QWidget* styleMenu();
  QWidget* boxOptions();
  // The text that the format items act on now: the box's, else the working page's.
  PageText* target() const;

  // The shortcuts; handled when the key was used.
  KeyResult formatKeys(PageText& text, TextField& field, const FormulaKeyEvent& event);

  // Completes when the dialog has closed and its result is applied.
  QFuture<void> askLink(PageText& text);
  void copyText(PageText& text, TextField* field, bool cut = false);
  void pasteText(PageText& text, TextField* field);
  // The paste key: a picture when the clipboard holds no text, else text.
  void pasteInText(PageText& text, TextField* field);
  // The context menu of the field at a point of the screen.
  void textMenu(TextField& field, QPoint global);
  // The field whose text has the keyboard focus (page text or box), or none.
  TextField* focusedField() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void newHistoryEntry();
  void follow(PageText* text);
  void refreshSoon();
  QWidget* anchor(const QString& key) const;

  InkPageState& state;
  EditorPopups& popups;
  EditorBars& bars;
  QPointer<EditorPopups> popupsAlive;
  QPointer<EditorBars> barsAlive;
  QPointer<QWidget> screen;
  TextClipboard& clipboard;
  QPointer<PageText> followed;
  QMetaObject::Connection following;
  bool refreshPosted = false;
};

}  // namespace plumwick
