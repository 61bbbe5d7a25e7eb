#pragma once
// The editor's own keys, for presses no text field takes: scrolling and
// zooming the view, copying PDF text, pasting pictures, deleting and dropping
// selections, picking tools, and in the sheet layout typing wherever the
// pupil is. Also the "Keyboard shortcuts" dialog that lists them.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>

class QKeyEvent;
class QWidget;

namespace plumwick {

class InkPageState;

// One key press as the handler reads it.
struct EditorKey {
  int key = 0;
  Qt::KeyboardModifiers mods;
  QString text;
  bool repeat = false;
  // The pages area has the focus, not a text field or a control.
  bool ownFocus = true;

  static EditorKey from(const QKeyEvent& e, bool ownFocus);
};

class EditorKeys : public QObject {
  Q_OBJECT
 public:
  // Watches the keys that reach `area`.
  EditorKeys(InkPageState& state, QWidget* area, QObject* parent = nullptr);

  std::function<bool()> popupOpen;
  std::function<void()> closePopup;

  // The key handler of the pages area; true when it used the key, else the
  // key passes on.
  bool pdfKey(const EditorKey& k);
  // The sheet layout's tool keys: Ctrl (or Meta) with 1 to 4.
  bool toolKey(const EditorKey& k);
  // A printable character typed with no text field focused, in the sheet
  // layout: it goes to the page in view or under the last text box.
  bool typeFirst(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  InkPageState& state;
  QPointer<QWidget> area;
};

// One row of the shortcuts dialog.
struct ShortcutRow {
  QString keys;
  QString what;
};
// The rows the dialog lists, for the layout in use.
QList<ShortcutRow> shortcutRows(bool sheet);
// The dialog's body: one row per shortcut, keys in bold in a column of their own.
QWidget* shortcutList(bool sheet);
// Shows the modal "Keyboard shortcuts" dialog over the context's window.
void showShortcuts(QWidget* context, bool sheet);

}  // namespace plumwick
