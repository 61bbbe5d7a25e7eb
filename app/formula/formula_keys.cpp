/*
 * Turns a key event on an open formula into calls on its editor and, through the hooks, on the
 * host. Keys are matched in three steps: navigation and editing keys, then Ctrl or Super
 * shortcuts, then text to type; a key that fits none of them is reported as ignored. Copy, cut and
 * paste use the clipboard given in the hooks or else the system one, whose read answers later from
 * the event loop.
 */
#include "app/formula/formula_keys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace plumwick {
namespace {

// Only a GUI application has a clipboard.
QClipboard* clipboardOrNone() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

class SystemClipboard final : public FormulaClipboard {
 public:
  void setText(const QString& text) override {
    if (QClipboard* c = clipboardOrNone()) c->setText(text);
  }
  void readText(std::function<void(std::optional<QString>)> done) override {
    QObject* context = QCoreApplication::instance();
    // With no application object there is no event loop to wait for, so the answer comes at once,
    // before this call returns.
    if (!context) return done(std::nullopt);
    QTimer::singleShot(0, context, [done = std::move(done)] {
      const QClipboard* c = clipboardOrNone();
      const QMimeData* data = c ? c->mimeData() : nullptr;
      done(data && data->hasText() ? std::optional<QString>(data->text()) : std::nullopt);
    });
  }
};

// Types one grapheme cluster per call, so a letter and its combining marks stay together: "a",
// "e", U+0301 has boundaries at 1 and 3 and gives two calls, not three.
void typeClusters(FormulaEditor& editor, const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    editor.type(text.mid(start, end - start));
    start = end;
  }
}

}  // namespace

FormulaClipboard& systemClipboard() {
  static SystemClipboard clipboard;
  return clipboard;
}

KeyResult formulaKey(FormulaEditor& editor, const FormulaKeyEvent& event, const FormulaKeyHooks& hooks) {
  // Only releases stop here; a held key's repeats act like fresh presses.
  if (event.phase == FormulaKeyEvent::Phase::up) return KeyResult::ignored;
  const Qt::KeyboardModifiers mods = event.modifiers;
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  // Ctrl, or the Super key, without Alt.
  const bool command =
      (mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier)) && !mods.testFlag(Qt::AltModifier);
  FormulaClipboard& clipboard = hooks.clipboard ? *hooks.clipboard : systemClipboard();

  switch (event.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      editor.finish();
      if (hooks.close) hooks.close(true);
      return KeyResult::handled;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool right = event.key == Qt::Key_Right;
      MathRow& root = editor.root();
      // An arrow leaves the formula only from the outer edge of the root row. With three atoms in
      // the root, Right at index 3 leaves and at index 2 moves; the end of a nested row is another
      // row, so it moves too.
      const Caret edge{&root, right ? root.size() : 0};
      if (!shift && !editor.hasSelection() && !editor.openPiece() && editor.caret() == edge) {
        editor.finish();
        if (hooks.leave) hooks.leave(right);
      } else {
        editor.moveBy(right ? 1 : -1, shift);
      }
      return KeyResult::handled;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
      // The key counts as handled even when there is no geometry or no row that way; the caret
      // then stays put.
      if (hooks.geometry) {
        if (const std::unique_ptr<VerticalGeometry> g = hooks.geometry()) {
          if (const auto to = g->vertical(editor.positions(), editor.caret(), event.key == Qt::Key_Up)) {
            editor.setCaret(*to);
          }
        }
      }
      return KeyResult::handled;
    case Qt::Key_Home:
      editor.home(shift);
      return KeyResult::handled;
    case Qt::Key_End:
      editor.end(shift);
      return KeyResult::handled;
    case Qt::Key_Backspace:
      editor.backspace();
      return KeyResult::handled;
    case Qt::Key_Delete:
      editor.deleteForward();
      return KeyResult::handled;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Shift+Tab arrives as its own key
      editor.nextBox();
      return KeyResult::handled;
    default:
      break;
  }

  // Unknown shortcuts are swallowed too, so Ctrl+B never types a "b". Ctrl with Alt is no command
  // and falls through to the text below, which lets AltGr characters through on Windows.
  if (command) {
    switch (event.key) {
      case Qt::Key_A:
        editor.selectAll();
        break;
      case Qt::Key_C:
        if (const auto text = editor.copy()) clipboard.setText(*text);
        break;
      case Qt::Key_X:
        if (const auto text = editor.cut()) clipboard.setText(*text);
        break;
      case Qt::Key_V:
        // The text lands at the caret of the moment it arrives; an editor
        // deleted meanwhile gets nothing.
        clipboard.readText([target = QPointer<FormulaEditor>(&editor)](std::optional<QString> text) {
          if (target && text) target->paste(*text);
        });
        break;
      case Qt::Key_Z:
        if (shift) {
          editor.redo();
        } else {
          editor.undo();
        }
        break;
      case Qt::Key_Y:
        editor.redo();
        break;
      default:
        break;
    }
    return KeyResult::handled;
  }

  // Control characters (below 32, and 127) are not typed; only the first code unit is tested.
  if (!event.text.isEmpty() && event.text[0].unicode() >= 32 && event.text[0].unicode() != 127) {
    typeClusters(editor, event.text);
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

}  // namespace plumwick
