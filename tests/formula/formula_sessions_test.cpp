// Seeded random editing sessions: keys, taps, the clipboard and undo in any
// order never break the editor. After every step the caret and the
// selection's far end stand within their row, and that row and the open run
// are in the tree.
#include <gtest/gtest.h>

#include <random>

#include "app/formula/formula_editor.h"
#include "app/formula/formula_elements.h"
#include "app/formula/formula_keys.h"

using namespace plumwick;

namespace {

// Letters of shortcut words come often, so words wait and are applied on
// caret moves, with and without a selection.
const char16_t* const kTyped[] = {
    u"i", u"n", u"f",      u"t", u"y", u"s", u"q", u"r",  u"o", u"a", u"p", u"x",          u"A", u"H", u"O", u"e",
    u"2", u"3", u"+",      u"-", u">", u"^", u"_", u"/",  u"(", u")", u"[", u"]",          u"|", u" ", u"*", u"k",
    u"m", u"g", u"\u00B0", u".", u",", u"=", u"{", u"\\", u"$", u"%", u"#", u"\U0001D400", u"C", u"l",
};

// Pieces of the one word that waits ("inf", which may grow into "infty"),
// typed key by key.
const char16_t* const kFragments[] = {u"inf", u"in", u"if", u"i", u"n", u"f", u"ty", u"Ainf"};

const char16_t* const kPasted[] = {
    u"$x^2$ ",
    u"\\frac{1}{2}",
    u"a\\ ",
    u"\\text{}",
    u"\\pu{}",
    u"\\ce{H2O}",
    u"x_{ab}",
    u"inf",
    u"\\sqrt[#?]{#@}",
    u"\\left(x\\right)",
    u"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}",
    u"#@",
    u"\\text{a^b}",
};

class SessionClipboard : public FormulaClipboard {
 public:
  void setText(const QString& t) override { text = t; }
  void readText(std::function<void(std::optional<QString>)> done) override { done(text); }
  std::optional<QString> text;
};

// Up and Down go to some other place of the formula.
class RandomVertical : public VerticalGeometry {
 public:
  explicit RandomVertical(std::mt19937& rng) : rng(rng) {}
  std::optional<Caret> vertical(const std::vector<Caret>& positions, const Caret&, bool) const override {
    if (positions.empty() || rng() % 4 == 0) return std::nullopt;
    return positions[rng() % positions.size()];
  }
  std::mt19937& rng;
};

bool inTree(const FormulaEditor& e, const MathRow* row) {
  for (const Caret& c : e.positions())
    if (c.row == row) return true;
  return false;
}

// What must hold between any two steps; empty when it holds.
std::string broken(const FormulaEditor& e) {
  if (!inTree(e, &e.row())) return "the caret's row is not in the tree";
  if (e.index() < 0 || e.index() > e.row().size()) return "the caret is outside its row";
  if (e.anchor() && (*e.anchor() < 0 || *e.anchor() > e.row().size())) return "the anchor is outside its row";
  if (const Piece* run = e.openPiece()) {
    if (!run->parent() || !inTree(e, run->parent()) || run->parent()->indexOf(run) < 0)
      return "the open run is not in the tree";
  }
  e.display();
  return {};
}

struct Session {
  std::mt19937& rng;
  FormulaEditor editor;
  SessionClipboard clipboard;
  FormulaKeyHooks hooks;
  QStringList steps;

  explicit Session(std::mt19937& r) : rng(r) {
    hooks.geometry = [this] { return std::make_unique<RandomVertical>(rng); };
    hooks.close = [](bool) {};
    hooks.leave = [](bool) {};
    hooks.clipboard = &clipboard;
    editor.setClockForTest([] { return qint64(0); });
  }

  int pick(int n) { return int(rng() % unsigned(n)); }

  void press(int key, Qt::KeyboardModifiers mods, const char* name, const QString& text = {}) {
    steps << QString::fromLatin1(name);
    formulaKey(editor, {FormulaKeyEvent::Phase::down, key, text, mods}, hooks);
  }

  void step() {
    const Qt::KeyboardModifiers shift = pick(2) ? Qt::ShiftModifier : Qt::NoModifier;
    const char* shifted = shift ? "Shift+" : "";
    switch (pick(22)) {
      case 0:
      case 1:
        press(Qt::Key_Left, shift, shift ? "Shift+Left" : "Left");
        break;
      case 2:
      case 3:
        press(Qt::Key_Right, shift, shift ? "Shift+Right" : "Right");
        break;
      case 4:
        press(pick(2) ? Qt::Key_Home : Qt::Key_End, shift, shifted[0] ? "Shift+Home/End" : "Home/End");
        break;
      case 5:
        press(pick(2) ? Qt::Key_Backspace : Qt::Key_Delete, {}, "Backspace/Delete");
        break;
      case 6: {
        const int keys[] = {Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Up, Qt::Key_Down};
        press(keys[pick(5)], {}, "Tab/Escape/Enter/Up/Down");
        break;
      }
      case 7: {
        const int keys[] = {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z, Qt::Key_Y};
        press(keys[pick(6)], Qt::ControlModifier | shift, "Ctrl+A/C/X/V/Z/Y");
        break;
      }
      case 8: {
        // A tap or a drag: the caret to some place, or the selection to it.
        const std::vector<Caret> all = editor.positions();
        steps << "tap";
        editor.setCaret(all[size_t(pick(int(all.size())))], shift);
        break;
      }
      case 9:
        if (pick(4) == 0) {
          // A tap through the field, which lays the formula out.
          FormulaField field{&editor, 16};
          const QSizeF size = field.geometry()->size();
          steps << "field tap";
          field.pointer(QPointF(pick(int(size.width()) + 1), pick(int(size.height()) + 1)), shift);
        } else {
          const QString text = QString::fromUtf16(kPasted[pick(int(std::size(kPasted)))]);
          steps << "paste " + text;
          editor.paste(text);
        }
        break;
      case 10:
      case 11: {
        const QString fragment = QString::fromUtf16(kFragments[pick(int(std::size(kFragments)))]);
        steps << fragment;
        for (const QChar c : fragment)
          formulaKey(editor, {FormulaKeyEvent::Phase::down, Qt::Key_unknown, c, {}}, hooks);
        break;
      }
      default: {
        const QString typed = QString::fromUtf16(kTyped[pick(int(std::size(kTyped)))]);
        steps << typed;
        formulaKey(editor, {FormulaKeyEvent::Phase::down, Qt::Key_unknown, typed, {}}, hooks);
        break;
      }
    }
  }
};

}  // namespace

TEST(FormulaSessions, RandomSessionsKeepTheEditorSound) {
  std::mt19937 rng(1407);
  for (int session = 0; session < 3000; ++session) {
    Session s(rng);
    for (int k = 0; k < 40; ++k) {
      s.step();
      const std::string why = broken(s.editor);
      ASSERT_TRUE(why.empty()) << why << "\nsteps: " << s.steps.join(u'\u00B7').toStdString();
    }
  }
}
