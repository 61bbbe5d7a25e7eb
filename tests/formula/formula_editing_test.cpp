/*
 * Types, pastes and sends keys into the formula editor and compares its LaTeX, caret path,
 * selection and undo stack with what is expected. A caret is a row of the formula tree and an
 * index in it, written in the tests as a path from the root. Letters may first gather in an open
 * run or a waiting shortcut word, which a caret move, an undo or finish() settles, so many tests
 * check the order of settling and moving. Key tests go through formulaKey with recording hooks,
 * and time for the undo bursts comes from a clock stepped by hand.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "app/formula/formula_editor.h"
#include "app/formula/formula_keys.h"
#include "app/formula/latex_reader.h"
#include "tests/formula/tree_helpers.h"

using namespace plumwick;

namespace {

// A hand-stepped clock in microseconds.
struct Clock {
  qint64 now = 0;
  // The editor reads `now` through this object at each call, so a later step of the clock is seen
  // at once, and one clock can serve several editors. The object must stay where it is once
  // attached.
  void attach(FormulaEditor& e) {
    e.setClockForTest([this] { return now; });
  }
};

// Sends one character per call, as a keyboard does. A surrogate pair goes in as one piece, because
// half of it is no character.
void keys(FormulaEditor& e, const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
    e.type(text.mid(i, n));
    i += n;
  }
}

// The caret at a path (atom, row, …, index) from the root.
Caret at(const FormulaEditor& e, std::vector<int> path) {
  // Goes down two numbers at a time, an atom and one of its rows, and keeps the last number as the
  // index. {0, 1, 1} on a fraction is atom 0, row 1 (the denominator), index 1. Nothing is
  // checked, so the path must exist in the formula.
  MathRow* r = &e.root();
  for (size_t k = 0; k + 2 < path.size(); k += 2) {
    r = r->at(path[k])->rows()[static_cast<size_t>(path[k + 1])];
  }
  return {r, path.back()};
}

// The path of the caret, in the same form.
std::vector<int> pathOf(const FormulaEditor& e) {
  std::vector<int> steps;
  // Climbs from the caret's row to the root. The innermost step is met first, so each pair is put
  // in front of those already found.
  for (const MathRow* r = &e.row(); r->parent() && r->parent()->parent();) {
    const Atom* a = r->parent();
    const auto rows = a->rows();
    steps.insert(steps.begin(), {a->parent()->indexOf(a), int(std::find(rows.begin(), rows.end(), r) - rows.begin())});
    r = a->parent();
  }
  steps.push_back(e.index());
  return steps;
}

// Every number gets a comma after it, also the last, so the root's index 2 reads as "2,".
std::string str(const std::vector<int>& v) {
  std::string s;
  for (int i : v) s += std::to_string(i) + ",";
  return s;
}

// Makes a key press. The event's own fields have the text before the modifiers, the other way
// round from the arguments here.
FormulaKeyEvent key(int k, Qt::KeyboardModifiers mods = {}, QString text = {}) {
  return {FormulaKeyEvent::Phase::down, k, std::move(text), mods};
}

// Holds back each read until the test calls the stored callback, so that a test can type, move or
// delete the editor in between. An unset text shows that nothing was ever copied.
class FakeClipboard : public FormulaClipboard {
 public:
  void setText(const QString& t) override { text = t; }
  void readText(std::function<void(std::optional<QString>)> done) override { waiting.push_back(std::move(done)); }
  std::optional<QString> text;
  std::vector<std::function<void(std::optional<QString>)>> waiting;
};

// Gives one fixed answer and records what it was asked.
class FakeGeometry : public VerticalGeometry {
 public:
  explicit FakeGeometry(std::optional<Caret> answer, std::vector<bool>* asked) : answer(answer), asked(asked) {}
  // Also checks that the caret is one of the positions offered, since a lookup by place could not
  // start from an unknown one. The record goes through a pointer because each key makes a new
  // geometry object.
  std::optional<Caret> vertical(const std::vector<Caret>& positions, const Caret& caret, bool up) const override {
    EXPECT_NE(std::find(positions.begin(), positions.end(), caret), positions.end());
    asked->push_back(up);
    return answer;
  }
  std::optional<Caret> answer;
  std::vector<bool>* asked;
};

// Records what the key handler asks of its surroundings. The hooks made here point back to this
// object, so `vertical` can be changed between two keys and the object must live as long as the
// hooks are used.
struct Hooks {
  std::vector<QString> calls;
  FakeClipboard clipboard;
  std::optional<Caret> vertical;
  std::vector<bool> asked;
  FormulaKeyHooks make() {
    FormulaKeyHooks h;
    h.geometry = [this] { return std::make_unique<FakeGeometry>(vertical, &asked); };
    h.close = [this](bool forward) { calls.push_back(forward ? "close forward" : "close back"); };
    h.leave = [this](bool after) { calls.push_back(after ? "leave after" : "leave before"); };
    h.clipboard = &clipboard;
    return h;
  }
};

}  // namespace

// A fraction adds the positions of its own rows between the place before it and the place after
// it. Here that makes eight: one before, two in each of its rows, and three after it in the root.
TEST(FormulaCaret, PositionsWalkTheTreeInReadingOrder) {
  FormulaEditor e("\\frac{a}{b}+x");
  const std::vector<Caret> all = e.positions();
  const MathRow* num = e.root()[0]->rows()[0];
  const MathRow* den = e.root()[0]->rows()[1];
  const std::vector<Caret> expected = {{&e.root(), 0},
                                       {const_cast<MathRow*>(num), 0},
                                       {const_cast<MathRow*>(num), 1},
                                       {const_cast<MathRow*>(den), 0},
                                       {const_cast<MathRow*>(den), 1},
                                       {&e.root(), 1},
                                       {&e.root(), 2},
                                       {&e.root(), 3}};
  EXPECT_EQ(all, expected);
}

// Nine places are noted for eight positions, so the last step must leave the caret at 3 instead of
// wrapping round or leaving the row.
TEST(FormulaCaret, MovesStepByStepThroughTheStructure) {
  FormulaEditor e("\\frac{a}{b}+x");
  e.home();
  std::vector<std::string> seen;
  for (int i = 0; i < 9; ++i) {
    seen.push_back(str(pathOf(e)));
    e.moveBy(1);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0,", "0,0,0,", "0,0,1,", "0,1,0,", "0,1,1,", "1,", "2,", "3,", "3,"}));
  e.moveBy(-1);
  EXPECT_EQ(str(pathOf(e)), "2,");
  e.setCaret(at(e, {0, 0, 1}));
  e.end();
  EXPECT_EQ(str(pathOf(e)), "0,0,1,");  // home and end stay in their row
  e.home();
  EXPECT_EQ(str(pathOf(e)), "0,0,0,");
}

TEST(FormulaCaret, MovingSettlesTheOpenRunAndClearsTheLastKey) {
  FormulaEditor e;
  keys(e, "x+H2O");
  ASSERT_NE(e.openPiece(), nullptr);
  // The spy starts after the typing, so it counts the move alone. Settling the run and moving the
  // caret must be announced together, as one change.
  QSignalSpy spy(&e, &FormulaEditor::changed);
  e.moveBy(-1);
  EXPECT_EQ(e.openPiece(), nullptr);
  EXPECT_EQ(e.latex(), "x+\\ce{H2O}");
  EXPECT_EQ(e.lastTyped(), "");
  EXPECT_EQ(spy.count(), 1);
  // A waiting shortcut word is applied by a move.
  FormulaEditor w;
  keys(w, "inf");
  w.moveBy(-1);
  EXPECT_EQ(w.latex(), "\\infty");
}

// When the two ends lie in different rows, the selection is taken in the row that holds both, and
// an atom entered by either end is taken whole. From 0 to the denominator of atom 2 it is 0 to 3,
// so the copied text is never half a fraction.
TEST(FormulaCaret, SelectionWidensToWholeAtomsOfOneRow) {
  struct Case {
    const char* latex;
    std::vector<int> from;
    std::vector<int> to;
    std::pair<int, int> selection;
    const char* copied;
  };
  const Case cases[] = {
      {"a+\\frac{b}{c}", {0}, {2, 1, 1}, {0, 3}, "a+\\frac{b}{c}"},
      {"a+\\frac{b}{c}", {2, 1, 1}, {1}, {1, 3}, "+\\frac{b}{c}"},
      {"a+\\frac{b}{c}", {2, 0, 0}, {2, 1, 1}, {2, 3}, "\\frac{b}{c}"},  // both ends inside one atom
      {"a+\\frac{b}{c}", {2, 0, 1}, {3}, {2, 3}, "\\frac{b}{c}"},
      {"x^{2}+1", {1, 0, 1}, {3}, {1, 3}, "^{2}+"},
      {"abc", {1}, {2}, {1, 2}, "b"},
  };
  for (const Case& c : cases) {
    FormulaEditor e(c.latex);
    e.setCaret(at(e, c.from));
    e.setCaret(at(e, c.to), true);
    EXPECT_EQ(&e.row(), &e.root()) << c.latex;
    EXPECT_EQ(e.selection(), c.selection) << c.latex << " " << str(c.from) << " " << str(c.to);
    EXPECT_EQ(e.copy(), QString(c.copied)) << c.latex;
  }
}

// Leaving the exponent with Shift first selects the script as one atom, 1 to 2, with the caret in
// the root. The next press goes on from there to 3.
TEST(FormulaCaret, ShiftArrowsSelectAScriptThenExtendOutward) {
  FormulaEditor e("x^{2}+1");
  e.setCaret(at(e, {1, 0, 1}));
  Hooks h;
  formulaKey(e, key(Qt::Key_Right, Qt::ShiftModifier), h.make());
  EXPECT_EQ(&e.row(), &e.root());
  EXPECT_EQ(e.selection(), std::make_pair(1, 2));
  formulaKey(e, key(Qt::Key_Right, Qt::ShiftModifier), h.make());
  EXPECT_EQ(e.selection(), std::make_pair(1, 3));
  EXPECT_EQ(e.copy(), "^{2}+");
  // Backward from the start of the exponent takes the script the other way round.
  e.setCaret(at(e, {1, 0, 0}));
  formulaKey(e, key(Qt::Key_Left, Qt::ShiftModifier), h.make());
  // Going left, the anchor is behind the script and the caret in front of it, so that another
  // Shift+Left would extend to the left.
  EXPECT_EQ(*e.anchor(), 2);
  EXPECT_EQ(e.index(), 1);
  // An arrow without Shift goes to the selection's end.
  formulaKey(e, key(Qt::Key_Right), h.make());
  EXPECT_FALSE(e.anchor());
  EXPECT_EQ(str(pathOf(e)), "2,");
  EXPECT_TRUE(h.calls.empty());
}

// The caret cannot move, so the range stays empty. Typing must then put the letter in at 0 and
// leave no anchor, or the next caret move would look like a selection.
TEST(FormulaCaret, ShiftLeftAtTheStartSelectsNothing) {
  FormulaEditor e("ab");
  e.home();
  Hooks h;
  formulaKey(e, key(Qt::Key_Left, Qt::ShiftModifier), h.make());
  EXPECT_FALSE(e.hasSelection());
  EXPECT_EQ(e.selection(), std::make_pair(0, 0));
  e.type("z");
  EXPECT_FALSE(e.anchor());
  EXPECT_EQ(e.latex(), "zab");
  EXPECT_TRUE(h.calls.empty());
}

TEST(FormulaCaret, HomeAndEndExtendWithShift) {
  FormulaEditor e("abc");
  e.setCaret(at(e, {1}));
  Hooks h;
  formulaKey(e, key(Qt::Key_End, Qt::ShiftModifier), h.make());
  EXPECT_EQ(e.selection(), std::make_pair(1, 3));
  formulaKey(e, key(Qt::Key_Home), h.make());
  EXPECT_FALSE(e.anchor());
  EXPECT_EQ(e.index(), 0);
}

// The waiting word is settled before End finds the row's end: a word run
// that becomes letters is longer than its one piece.
TEST(FormulaCaret, EndSettlesTheWaitingWordFirst) {
  FormulaEditor plain;
  keys(plain, "Area");
  Hooks h;
  formulaKey(plain, key(Qt::Key_End), h.make());
  EXPECT_EQ(plain.index(), 4);
  EXPECT_FALSE(plain.hasSelection());

  FormulaEditor shifted;
  keys(shifted, "Area");
  formulaKey(shifted, key(Qt::Key_End, Qt::ShiftModifier), h.make());
  // The anchor must move with the settled letters as well. Left at 1, behind the former single
  // piece, it would show three letters as selected.
  EXPECT_EQ(shifted.index(), 4);
  EXPECT_FALSE(shifted.hasSelection());
  formulaKey(shifted, key(Qt::Key_Home, Qt::ShiftModifier), h.make());
  EXPECT_EQ(shifted.selection(), std::make_pair(0, 4));

  // A shortcut word that waits is applied first; End then stays after it.
  FormulaEditor waiting;
  keys(waiting, "xinf");
  // Moving home and back to the end settles the word on the way, so the row has two atoms, x and
  // the infinity sign, and its end is 2 and not 4.
  waiting.home();
  waiting.end();
  EXPECT_EQ(waiting.latex(), "x\\infty");
  EXPECT_EQ(waiting.index(), 2);
}

// Tab with or without Shift goes forward. From the numerator it visits the denominator, then the
// root's box in atom 2, and then starts again. With no empty box left, the caret goes to the
// formula's end.
TEST(FormulaCaret, TabGoesToTheNextEmptyBoxThenToTheEnd) {
  for (const FormulaKeyEvent& tab :
       {key(Qt::Key_Tab), key(Qt::Key_Backtab, Qt::ShiftModifier), key(Qt::Key_Tab, Qt::ShiftModifier)}) {
    FormulaEditor e("\\frac{}{}+\\sqrt{}");
    e.setCaret(at(e, {0, 0, 0}));
    Hooks h;
    EXPECT_EQ(formulaKey(e, tab, h.make()), KeyResult::handled);
    EXPECT_EQ(str(pathOf(e)), "0,1,0,");
    formulaKey(e, tab, h.make());
    EXPECT_EQ(str(pathOf(e)), "2,0,0,");
    formulaKey(e, tab, h.make());  // wraps to the numerator
    EXPECT_EQ(str(pathOf(e)), "0,0,0,");
  }
  FormulaEditor full("\\frac{a}{}");
  full.setCaret(at(full, {0, 1, 0}));
  full.type("b");
  full.nextBox();
  EXPECT_EQ(str(pathOf(full)), "1,");
}

// Up and Down take the caret wherever the geometry says. With no answer the caret stays, but the
// key still counts as handled, so it does not reach the surroundings.
TEST(FormulaCaret, UpAndDownAskTheGeometry) {
  FormulaEditor e("\\frac{a}{b}");
  e.setCaret(at(e, {0, 0, 1}));
  e.setCaret(at(e, {0, 0, 0}), true);
  Hooks h;
  h.vertical = at(e, {0, 1, 1});
  EXPECT_EQ(formulaKey(e, key(Qt::Key_Down), h.make()), KeyResult::handled);
  EXPECT_EQ(str(pathOf(e)), "0,1,1,");
  EXPECT_FALSE(e.anchor());  // the move drops the selection
  h.vertical.reset();
  EXPECT_EQ(formulaKey(e, key(Qt::Key_Up), h.make()), KeyResult::handled);
  EXPECT_EQ(str(pathOf(e)), "0,1,1,");
  EXPECT_EQ(h.asked, (std::vector<bool>{false, true}));
}

TEST(FormulaCaret, AStaleCaretIsIgnored) {
  FormulaEditor e("\\frac{a}{b}");
  const Caret inside = at(e, {0, 0, 1});
  // Deleting everything takes the fraction out of the tree, while `inside` still names its
  // numerator. Accepting that caret would send the next letter into a row that is no longer shown.
  e.selectAll();
  e.backspace();
  e.setCaret(inside);  // its row went with the fraction
  EXPECT_EQ(&e.row(), &e.root());
  e.type("x");
  EXPECT_EQ(e.latex(), "x");
}

// At the start of an inner row Backspace first goes back to the row before it, if there is one
// with content. From the first row it dissolves the structure and keeps its contents: a fraction
// becomes ab, x^{2} becomes x2. An empty denominator lets the fraction go and keeps the numerator.
// From behind a structure, Backspace enters it at its end and deletes nothing yet.
TEST(FormulaDeletion, BackspaceEntersLeavesAndDissolves) {
  struct Case {
    const char* latex;
    std::vector<int> caret;
    const char* after;
    std::vector<int> caretAfter;
  };
  const Case cases[] = {
      {"ab", {2}, "a", {1}},
      {"ab", {0}, "ab", {0}},
      {"\\frac{a}{}", {0, 1, 0}, "a", {1}},
      {"\\frac{a}{b}", {0, 0, 0}, "ab", {0}},
      {"\\frac{a}{b}", {0, 1, 0}, "\\frac{a}{b}", {0, 0, 1}},
      {"\\frac{}{}", {0, 1, 0}, "", {0}},
      {"\\frac{a}{b}", {1}, "\\frac{a}{b}", {0, 1, 1}},
      {"x^{2}", {2}, "x^{2}", {1, 0, 1}},
      {"x^{2}", {1, 0, 0}, "x2", {1}},
      {"x_{1}^{2}", {1, 1, 0}, "x_{1}^{2}", {1, 0, 1}},
      {"\\sqrt[3]{x}", {0, 1, 0}, "\\sqrt[3]{x}", {0, 0, 1}},
      {"\\left(a\\right)b", {0, 0, 0}, "ab", {0}},
      {"\\text{hi}", {1}, "\\text{h}", {1}},
  };
  for (const Case& c : cases) {
    FormulaEditor e(c.latex);
    e.setCaret(at(e, c.caret));
    e.backspace();
    EXPECT_EQ(e.latex(), c.after) << c.latex << " at " << str(c.caret);
    EXPECT_EQ(str(pathOf(e)), str(c.caretAfter)) << c.latex << " at " << str(c.caret);
    EXPECT_EQ(e.lastTyped(), "Backspace");
  }
}

TEST(FormulaDeletion, BackspaceReopensPiecesAsRuns) {
  FormulaEditor word("\\ce{H2O}");
  // The formula piece opens again without its last letter, H2, so typing goes on inside it and S
  // makes H2S, not a new piece beside it.
  word.backspace();
  ASSERT_NE(word.openPiece(), nullptr);
  EXPECT_EQ(word.openPiece()->value, "H2");
  word.type("S");
  word.finish();
  EXPECT_EQ(word.latex(), "\\ce{H2S}");

  FormulaEditor unit;
  keys(unit, "5 kg");
  unit.finish();
  unit.backspace();
  ASSERT_NE(unit.openPiece(), nullptr);
  EXPECT_EQ(unit.openPiece()->pieceKind, PieceKind::unit);
  EXPECT_EQ(unit.openPiece()->value, "k");
  // Once the unit has no letters left, the space in front of it goes too, so 5 stays without a
  // trailing gap.
  unit.backspace();  // the emptied run goes away
  EXPECT_EQ(unit.openPiece(), nullptr);
  EXPECT_EQ(unit.latex(), "5");

  FormulaEditor label("a\\xrightarrow{\\text{x}}");
  label.backspace();  // the label's last letter: an empty label is the plain arrow
  EXPECT_EQ(label.openPiece(), nullptr);
  EXPECT_EQ(label.latex(), "a\\longrightarrow");

  FormulaEditor open;
  keys(open, "a->[");
  open.backspace();
  EXPECT_EQ(open.openPiece(), nullptr);
  EXPECT_EQ(open.latex(), "a\\longrightarrow");

  // A piece read empty goes at once, not opened as a run that never empties.
  for (const char* empty : {"a\\text{}", "a\\,\\pu{}", "a\\ce{^}"}) {
    FormulaEditor e(empty);
    // One press must remove the piece together with the thin space that belongs to an empty unit,
    // so that the second press already reaches the a.
    e.backspace();
    EXPECT_EQ(e.openPiece(), nullptr) << empty;
    EXPECT_EQ(e.latex(), "a") << empty;
    e.backspace();
    EXPECT_EQ(e.latex(), "") << empty;
  }

  // A character outside the basic plane goes whole: no half of it is stored.
  FormulaEditor wide;
  keys(wide, QString::fromUtf16(u"a->[x\U0001F600"));
  wide.backspace();
  ASSERT_NE(wide.openPiece(), nullptr);
  EXPECT_EQ(wide.openPiece()->value, "x");
}

// Delete goes the other way: it enters a structure from the front and passes from the numerator to
// the denominator. At the end of the last inner row it does nothing. Unlike Backspace it removes a
// unit or a chemical piece whole instead of opening it.
TEST(FormulaDeletion, DeleteForwardEntersOrRemoves) {
  struct Case {
    const char* latex;
    std::vector<int> caret;
    const char* after;
    std::vector<int> caretAfter;
  };
  const Case cases[] = {
      {"ab", {0}, "b", {0}},
      {"ab", {2}, "ab", {2}},
      {"\\frac{a}{b}", {0}, "\\frac{a}{b}", {0, 0, 0}},
      {"\\frac{a}{b}", {0, 0, 1}, "\\frac{a}{b}", {0, 1, 0}},
      {"\\frac{a}{b}", {0, 1, 1}, "\\frac{a}{b}", {0, 1, 1}},
      {"\\frac{}{}x", {0, 0, 0}, "x", {0}},
      {"\\frac{}{}x", {0}, "x", {0}},
      {"x^{2}", {1}, "x^{2}", {1, 0, 0}},
      {"x^{2}", {1, 0, 1}, "x^{2}", {1, 0, 1}},
      {"5\\,\\pu{kg}", {1}, "5", {1}},
      {"\\ce{H2O}+1", {0}, "+1", {0}},
  };
  for (const Case& c : cases) {
    FormulaEditor e(c.latex);
    e.setCaret(at(e, c.caret));
    e.deleteForward();
    EXPECT_EQ(e.latex(), c.after) << c.latex << " at " << str(c.caret);
    EXPECT_EQ(str(pathOf(e)), str(c.caretAfter)) << c.latex << " at " << str(c.caret);
  }
}

TEST(FormulaDeletion, BothKeysDeleteTheSelection) {
  for (const int k : {int(Qt::Key_Backspace), int(Qt::Key_Delete)}) {
    FormulaEditor e("a+b+c");
    // The range from 1 to 3 covers the first plus and b, so a+c is left and the caret stays at 1,
    // where the range began.
    e.setCaret(at(e, {1}));
    e.setCaret(at(e, {3}), true);
    Hooks h;
    EXPECT_EQ(formulaKey(e, key(k), h.make()), KeyResult::handled);
    EXPECT_EQ(e.latex(), "a+c");
    EXPECT_EQ(e.index(), 1);
    EXPECT_FALSE(e.anchor());
  }
}

// Without a selection, copy and cut give nothing, and cut adds no undo step. A cut script is
// copied without its base, as ^{2}+, and the row closes up to x1.
TEST(FormulaClipboardText, CopyCutAndPaste) {
  FormulaEditor e("x^{2}+1");
  EXPECT_EQ(e.copy(), std::nullopt);
  EXPECT_EQ(e.cut(), std::nullopt);
  EXPECT_TRUE(e.undoStack().empty());
  e.setCaret(at(e, {1}));
  e.setCaret(at(e, {3}), true);
  EXPECT_EQ(e.cut(), "^{2}+");
  EXPECT_EQ(e.latex(), "x1");
  EXPECT_EQ(e.undoStack().size(), 1u);

  struct Case {
    const char16_t* text;
    const char16_t* latex;
    std::vector<int> caret;
  };
  const Case cases[] = {
      {u"$x^2$", u"x^{2}", {1, 0, 1}},
      {u"$$x+1$$", u"x+1", {3}},
      {u"\\frac{1}{2}", u"\\frac{1}{2}", {1}},
      {u"$\\frac12$", u"\\frac{1}{2}", {1}},
      {u"{x}", u"x", {1}},
      {u"a\r\nb", u"ab", {2}},
      {u"\U0001D400", u"\U0001D400", {1}},
      {u"$$", u"", {0}},
      {u"   ", u"", {0}},
      // Blanks and line ends outside the dollars go before the dollars do.
      {u"$x^2$ ", u"x^{2}", {1, 0, 1}},
      {u"$x$\r\n", u"x", {1}},
      {u" $x$", u"x", {1}},
      {u"\t$\\frac12$\n", u"\\frac{1}{2}", {1}},
      // The blank of a control space is its own symbol.
      {u"a\\ ", u"a\\ {}", {2}},
      {u"$a\\ $ ", u"a\\ {}", {2}},
  };
  // Each text goes into a fresh editor, so the path shows where the paste alone leaves the caret.
  // After x^2 that is inside the exponent, behind the 2.
  for (const Case& c : cases) {
    FormulaEditor p;
    p.paste(QString::fromUtf16(c.text));
    EXPECT_EQ(p.latex(), QString::fromUtf16(c.latex)) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(str(pathOf(p)), str(c.caret)) << QString::fromUtf16(c.text).toStdString();
  }
  FormulaEditor empty;
  // A paste with nothing between the dollars must not leave a step that undoes nothing.
  empty.paste("$ $");
  EXPECT_TRUE(empty.undoStack().empty());
}

// Copying keeps the blank of a control space, so the copy pastes back whole.
TEST(FormulaClipboardText, CopyKeepsAControlSpace) {
  for (const char* latex : {"a\\ ", "\\ ", "a\\ \\ "}) {
    FormulaEditor e(latex);
    e.selectAll();
    const std::optional<QString> copied = e.copy();
    // The copied text ends with the bare control space, while latex() closes it with {}. Both must
    // read back to the same formula.
    EXPECT_EQ(copied, QString::fromLatin1(latex));
    FormulaEditor back;
    back.paste(copied.value_or(QString()));
    EXPECT_EQ(back.latex(), e.latex()) << latex;
  }
  // Blanks the writer put between atoms are still trimmed.
  FormulaEditor e("\\alpha x");
  // The blank between \alpha and x is there to end the command's name. It does not belong to x, so
  // it must not be copied with it.
  e.setCaret({&e.root(), 1});
  e.setCaret({&e.root(), 2}, true);
  EXPECT_EQ(e.copy(), "x");
}

// Ctrl and Meta both work as the command key. A copy without a selection must leave the clipboard
// as it was, not empty it.
TEST(FormulaClipboardText, KeysUseTheClipboard) {
  FormulaEditor e("a+b");
  Hooks h;
  formulaKey(e, key(Qt::Key_C, Qt::ControlModifier), h.make());
  EXPECT_EQ(h.clipboard.text, std::nullopt);  // nothing selected
  formulaKey(e, key(Qt::Key_A, Qt::MetaModifier), h.make());
  formulaKey(e, key(Qt::Key_C, Qt::ControlModifier), h.make());
  EXPECT_EQ(h.clipboard.text, "a+b");
  formulaKey(e, key(Qt::Key_X, Qt::ControlModifier), h.make());
  EXPECT_EQ(e.latex(), "");

  // The paste lands where the caret is when the text arrives.
  formulaKey(e, key(Qt::Key_V, Qt::ControlModifier), h.make());
  ASSERT_EQ(h.clipboard.waiting.size(), 1u);
  EXPECT_EQ(e.latex(), "");
  e.type("y");
  e.home();
  h.clipboard.waiting[0](QStringLiteral("\\frac{1}{2}"));
  EXPECT_EQ(e.latex(), "\\frac{1}{2}y");
  h.clipboard.waiting[0](std::nullopt);  // no text: nothing happens
  EXPECT_EQ(e.latex(), "\\frac{1}{2}y");

  // An editor closed and deleted before the text arrives gets nothing.
  auto gone = std::make_unique<FormulaEditor>();
  formulaKey(*gone, key(Qt::Key_V, Qt::ControlModifier), h.make());
  gone.reset();
  // The callback outlives the editor it was made for, so it has to find out that the editor is
  // gone before it touches it.
  h.clipboard.waiting.back()(QStringLiteral("x"));
}

// #@ takes the atom before the caret or the selection, and #? marks an empty hole. In a+b just the
// b becomes the numerator, and the caret goes to the denominator, path 2, 1, 0. Without a hole the
// caret ends behind the new atom.
TEST(FormulaTemplates, InsertFillsTheOperandAndEntersTheFirstHole) {
  struct Case {
    const char* start;
    const char* latex;
    const char* after;
    std::vector<int> caret;
  };
  const Case cases[] = {
      {"a+b", "\\frac{#@}{#?}", "a+\\frac{b}{}", {2, 1, 0}},
      {"", "\\frac{}{}", "\\frac{}{}", {0, 0, 0}},
      {"x", "\\sqrt[#?]{#?}", "x\\sqrt[]{}", {1, 0, 0}},
      {"a", "\\to", "a\\to", {2}},
  };
  for (const Case& c : cases) {
    FormulaEditor e(c.start);
    e.insert(c.latex);
    EXPECT_EQ(e.display().latex.isEmpty(), false);
    EXPECT_EQ(str(pathOf(e)), str(c.caret)) << c.latex;
    e.finish();
    EXPECT_EQ(e.latex(), c.after) << c.latex;
  }
  // A selection is the operand.
  FormulaEditor sel("a+b");
  sel.selectAll();
  sel.insert("\\sqrt{#@}");
  EXPECT_EQ(sel.latex(), "\\sqrt{a+b}");
  EXPECT_FALSE(sel.anchor());
}

// Each key meets an open run holding H2. Ctrl with a letter that has no command is swallowed, but
// Ctrl with Alt and a text is typed, since that is how AltGr arrives. A repeated key types again,
// so 2 gives H22, and a released key does nothing.
TEST(FormulaKeys, TheTableOfKeys) {
  struct Case {
    const char* name;
    FormulaKeyEvent event;
    KeyResult result;
    const char* latex;
    std::vector<QString> calls;
  };
  const Case cases[] = {
      {"enter", key(Qt::Key_Return), KeyResult::handled, "\\ce{H2}", {"close forward"}},
      {"numpad enter", key(Qt::Key_Enter, Qt::KeypadModifier), KeyResult::handled, "\\ce{H2}", {"close forward"}},
      {"escape", key(Qt::Key_Escape), KeyResult::handled, "\\ce{H2}", {"close forward"}},
      {"command b", key(Qt::Key_B, Qt::ControlModifier, "\x02"), KeyResult::handled, "\\ce{H2}", {}},
      {"command with shift",
       key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier),
       KeyResult::handled,
       "\\ce{H2}",
       {}},
      {"typed text", key(Qt::Key_Equal, {}, "="), KeyResult::handled, "\\ce{H2}=", {}},
      {"alt gr text",
       key(Qt::Key_BraceLeft, Qt::ControlModifier | Qt::AltModifier, "{"),
       KeyResult::handled,
       "\\ce{H2}\\{",
       {}},
      {"a function key", key(Qt::Key_F5), KeyResult::ignored, "\\ce{H2}", {}},
      {"a control character", key(Qt::Key_unknown, {}, "\t"), KeyResult::ignored, "\\ce{H2}", {}},
      {"delete character", key(Qt::Key_unknown, {}, "\x7f"), KeyResult::ignored, "\\ce{H2}", {}},
      {"key up", {FormulaKeyEvent::Phase::up, Qt::Key_Return, {}, {}}, KeyResult::ignored, "\\ce{H2}", {}},
      {"repeat", {FormulaKeyEvent::Phase::repeat, Qt::Key_2, "2", {}}, KeyResult::handled, "\\ce{H22}", {}},
  };
  for (const Case& c : cases) {
    FormulaEditor e;
    keys(e, "H2");
    Hooks h;
    EXPECT_EQ(formulaKey(e, c.event, h.make()), c.result) << c.name;
    // The closing keys must settle the run themselves, so finish() is called only for the cases
    // that record no call.
    if (c.calls.empty()) e.finish();
    EXPECT_EQ(e.latex(), c.latex) << c.name;
    EXPECT_EQ(h.calls, c.calls) << c.name;
  }
  // Text of several grapheme clusters is typed cluster by cluster.
  FormulaEditor e;
  Hooks h;
  formulaKey(e, key(Qt::Key_unknown, {}, QString::fromUtf16(u"e\u0301x")), h.make());
  EXPECT_EQ(e.latex(), QString::fromUtf16(u"e\u0301x"));
  // The letter e and its combining accent are one atom and x is the second, so the size is 2 and
  // not 3.
  ASSERT_EQ(e.root().size(), 2);
}

// A waiting word applied on a caret move keeps the selection on the atoms it
// covered: the selection's far end moves with the change.
TEST(FormulaKeys, AWordAppliedOnACaretMoveKeepsTheSelectionConsistent) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    const char* latex;
  };
  // i, f, Left, n and Shift+Right select the f of "inf", which waits; the
  // next key applies the word.
  const Case cases[] = {
      {Qt::Key_Right, {}, "\\infty"},
      {Qt::Key_Delete, {}, ""},
      {Qt::Key_Escape, {}, "\\infty"},
      {Qt::Key_Return, {}, "\\infty"},
      {Qt::Key_A, Qt::ControlModifier, "\\infty"},
      {Qt::Key_Home, {}, "\\infty"},
      {Qt::Key_Tab, {}, "\\infty"},
      {Qt::Key_Left, Qt::ShiftModifier, "\\infty"},
  };
  for (const Case& c : cases) {
    FormulaEditor e;
    Hooks h;
    keys(e, "if");
    formulaKey(e, key(Qt::Key_Left), h.make());
    keys(e, "n");
    formulaKey(e, key(Qt::Key_Right, Qt::ShiftModifier), h.make());
    formulaKey(e, key(c.key, c.mods), h.make());
    // Applying the word turns three atoms into one. The caret at 3 and the anchor at 2 would then
    // lie outside the row, so both have to be brought back within it.
    EXPECT_LE(e.index(), e.row().size()) << c.key;
    EXPECT_LE(e.anchor().value_or(0), e.row().size()) << c.key;
    e.finish();
    EXPECT_EQ(e.latex(), c.latex) << c.key;
  }

  // A, i, n, f, Shift+Right, Right: the far end past the word moves with it.
  FormulaEditor end;
  Hooks h;
  keys(end, "Ainf");
  formulaKey(end, key(Qt::Key_Right, Qt::ShiftModifier), h.make());
  formulaKey(end, key(Qt::Key_Right), h.make());
  // The row shrinks from four atoms to two, so the end at 4 has to become 2.
  EXPECT_EQ(end.index(), 2);
  EXPECT_FALSE(end.hasSelection());
  end.finish();
  EXPECT_EQ(end.latex(), "A\\infty");

  // fabc, Home, in, Left, Shift+Right twice, Right: no letter outside the
  // word is lost, and the caret ends where the selection did.
  FormulaEditor mid;
  keys(mid, "fabc");
  formulaKey(mid, key(Qt::Key_Home), h.make());
  keys(mid, "in");
  formulaKey(mid, key(Qt::Key_Left), h.make());
  formulaKey(mid, key(Qt::Key_Right, Qt::ShiftModifier), h.make());
  formulaKey(mid, key(Qt::Key_Right, Qt::ShiftModifier), h.make());
  formulaKey(mid, key(Qt::Key_Right), h.make());
  // Of six atoms the word takes the first three and leaves one, so the place behind the f, 3,
  // becomes 1 and abc keeps its letters.
  EXPECT_EQ(mid.latex(), "\\infty abc");
  EXPECT_EQ(mid.index(), 1);
  EXPECT_FALSE(mid.hasSelection());
}

// The first Right only closes the run, although the caret is at the end already. The second one
// finds nothing to settle and leaves the formula. With Shift held the caret stays in, and a
// selection is first collapsed.
TEST(FormulaKeys, ArrowsLeaveAtTheEndsAfterSettlingTheRun) {
  FormulaEditor e;
  keys(e, "H2O");
  Hooks h;
  formulaKey(e, key(Qt::Key_Right), h.make());
  EXPECT_TRUE(h.calls.empty());  // the run settles first and the caret stays
  EXPECT_EQ(e.openPiece(), nullptr);
  EXPECT_EQ(e.latex(), "\\ce{H2O}");
  formulaKey(e, key(Qt::Key_Right), h.make());
  EXPECT_EQ(h.calls, std::vector<QString>{"leave after"});

  FormulaEditor left("ab");
  left.home();
  Hooks l;
  formulaKey(left, key(Qt::Key_Left, Qt::ShiftModifier), l.make());
  EXPECT_TRUE(l.calls.empty());  // Shift never leaves
  formulaKey(left, key(Qt::Key_Left), l.make());
  EXPECT_EQ(l.calls, std::vector<QString>{"leave before"});

  // A selection reaching the end collapses first.
  FormulaEditor sel("ab");
  sel.selectAll();
  Hooks s;
  formulaKey(sel, key(Qt::Key_Right), s.make());
  EXPECT_TRUE(s.calls.empty());
  EXPECT_FALSE(sel.anchor());
}

// Keys 0.1 s apart are one step, so one undo takes back all three letters.
TEST(FormulaUndo, ABurstIsOneStep) {
  FormulaEditor e;
  Clock clock;
  clock.attach(e);
  for (const char* k : {"a", "b", "c"}) {
    e.type(k);
    clock.now += 100000;
  }
  e.undo();
  EXPECT_EQ(e.latex(), "");
  EXPECT_TRUE(e.undoStack().empty());

  FormulaEditor f;
  clock.attach(f);
  for (const char* k : {"a", "b", " ", "c", "d"}) {
    f.type(k);
    clock.now += 1000;
  }
  EXPECT_EQ(f.latex(), "abcd");
  std::vector<QString> seen;
  for (int i = 0; i < 4; ++i) {
    f.undo();
    seen.push_back(f.latex());
  }
  // The space is a step of its own even though it adds nothing to the LaTeX. The undos take back
  // cd, the space and ab in turn, and the fourth finds nothing left.
  EXPECT_EQ(seen, (std::vector<QString>{"ab", "ab", "", ""}));
  f.redo();
  f.redo();
  f.redo();
  EXPECT_EQ(f.latex(), "abcd");
}

// A gap of 899999 microseconds still joins the two keys, while exactly 900000 starts a new step.
TEST(FormulaUndo, TheBurstBoundaryIsNinetyHundredthsOfASecond) {
  for (const auto& [gap, steps] : {std::pair<qint64, size_t>{899999, 1}, {900000, 2}, {0, 1}}) {
    FormulaEditor e;
    Clock clock;
    clock.attach(e);
    e.type("a");
    clock.now += gap;
    e.type("b");
    EXPECT_EQ(e.undoStack().size(), steps) << gap;
  }
  // Backspace joins the burst; insert and cut never do.
  FormulaEditor e;
  Clock clock;
  clock.attach(e);
  e.type("a");
  e.type("b");
  e.backspace();
  EXPECT_EQ(e.undoStack().size(), 1u);
  // The template gets its own step, and the letter after it may not join that step, although no
  // time has passed. With the first burst that makes three.
  e.insert("x");
  e.type("c");
  EXPECT_EQ(e.undoStack().size(), 3u);
}

// The clock does not move between b and c. If the burst lived on after the undo, c would join a
// step that was already taken back, and the second undo could not return to a.
TEST(FormulaUndo, UndoResetsTheBurst) {
  FormulaEditor e;
  Clock clock;
  clock.attach(e);
  e.type("a");
  clock.now = 2000000;
  e.type("b");
  e.undo();
  EXPECT_EQ(e.latex(), "a");
  e.type("c");  // at once, but a step of its own
  e.undo();
  EXPECT_EQ(e.latex(), "a");
}

// The keys are 1 s apart, so each makes a step. The 201st pushes out the oldest one, and the 200
// undos therefore stop at the first letter instead of the empty formula.
TEST(FormulaUndo, KeepsTheNewest200Steps) {
  FormulaEditor e;
  Clock clock;
  clock.attach(e);
  for (int i = 0; i < 201; ++i) {
    e.type("a");
    clock.now += 1000000;
  }
  EXPECT_EQ(e.undoStack().size(), 200u);
  int undone = 0;
  while (!e.undoStack().empty()) {
    e.undo();
    ++undone;
  }
  EXPECT_EQ(undone, 200);
  EXPECT_EQ(e.latex(), "a");
  QSignalSpy spy(&e, &FormulaEditor::changed);
  e.undo();  // nothing left: no change, no notice
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(e.latex(), "a");
}

// The run is closed before the undo notes the present state. Otherwise redo would bring back a
// half typed run instead of the finished piece, with the caret behind it at 1.
TEST(FormulaUndo, AnOpenRunSettlesBeforeUndo) {
  FormulaEditor e;
  Clock clock;
  clock.attach(e);
  keys(e, "H2O");
  ASSERT_NE(e.openPiece(), nullptr);
  e.undo();
  EXPECT_EQ(e.latex(), "");
  e.redo();
  EXPECT_EQ(e.latex(), "\\ce{H2O}");
  EXPECT_EQ(e.openPiece(), nullptr);
  EXPECT_EQ(e.index(), 1);
  // A waiting word is applied before the step is taken back.
  FormulaEditor w;
  clock.attach(w);
  keys(w, "inf");
  w.undo();
  w.redo();
  EXPECT_EQ(w.latex(), "\\infty");
}

// Each step keeps the caret as well as the formula. Undoing c puts it behind the fraction, and
// undoing the space puts it back in the denominator. Moving the caret keeps the redo steps, but
// typing drops them.
TEST(FormulaUndo, RestoresTheCaretAndKeepsRedoAcrossMoves) {
  FormulaEditor e;
  Clock clock;
  clock.attach(e);
  keys(e, "a/b");
  clock.now += 1000000;
  e.type(" ");
  clock.now += 1000000;
  e.type("c");
  e.undo();
  EXPECT_EQ(str(pathOf(e)), "1,");  // where the space left it
  e.undo();
  EXPECT_EQ(str(pathOf(e)), "0,1,1,");
  e.moveBy(-1);
  e.home();
  ASSERT_EQ(e.redoStack().size(), 2u);
  e.redo();
  e.redo();
  EXPECT_EQ(e.latex(), "\\frac{a}{b}c");
  e.undo();
  e.type("d");
  EXPECT_TRUE(e.redoStack().empty());
}

// Both ways to redo are covered: Ctrl+Shift+Z after the first undo and Ctrl+Y after the second,
// which uses Meta.
TEST(FormulaUndo, KeysUndoAndRedo) {
  FormulaEditor e;
  Clock clock;
  clock.attach(e);
  e.type("a");
  Hooks h;
  formulaKey(e, key(Qt::Key_Z, Qt::ControlModifier), h.make());
  EXPECT_EQ(e.latex(), "");
  formulaKey(e, key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), h.make());
  EXPECT_EQ(e.latex(), "a");
  formulaKey(e, key(Qt::Key_Z, Qt::MetaModifier), h.make());
  formulaKey(e, key(Qt::Key_Y, Qt::ControlModifier), h.make());
  EXPECT_EQ(e.latex(), "a");
}

// Pastes 20000 levels of roots, of open brackets and of unfinished fractions. Both the tree below
// the root and the caret's own depth must stay within kMaxNesting, whether or not the text closes
// what it opens.
TEST(FormulaUndo, DeepPasteStaysWithinTheCap) {
  for (const QString& text : {QStringLiteral("\\sqrt{").repeated(20000) + u'x' + QStringLiteral("}").repeated(20000),
                              QStringLiteral("(").repeated(20000) + u'x', QStringLiteral("\\frac{").repeated(20000)}) {
    FormulaEditor e;
    Clock clock;
    clock.attach(e);
    e.paste(text);
    EXPECT_LE(nestingBelow(e.root()), kMaxNesting);
    EXPECT_LE(depthOf(e.row()), kMaxNesting);
    // Still usable: keys work, and undo goes back to the empty formula.
    e.type("1");
    e.backspace();
    e.finish();
    // Reading the written formula and writing it again must change nothing, so the shortened tree
    // is still one that can be stored and loaded.
    EXPECT_EQ(toLatex(*parseLatex(e.latex())), e.latex());
    while (!e.undoStack().empty()) e.undo();
    EXPECT_EQ(e.latex(), "");
  }
}

// Selecting out of an empty exponent lets the clean-up drop the script; the
// selection's far end moves with the atoms.
TEST(FormulaCaret, TheCleanUpKeepsTheSelectionOnItsAtoms) {
  FormulaEditor e("a");
  e.type("^");
  // The caret leaves the empty exponent for the front of a, so the script is dropped. The far end,
  // which was behind the script, must go from 2 to 1. The selection then covers a, and z replaces
  // it.
  e.setCaret({&e.root(), 0}, true);
  ASSERT_EQ(e.root().size(), 1);
  EXPECT_EQ(e.selection(), std::make_pair(0, 1));
  e.type("z");
  EXPECT_EQ(e.latex(), "z");
}

TEST(FormulaClipboardText, TheSystemClipboardAnswersLater) {
  FormulaEditor e("a+b");
  FormulaKeyHooks hooks;  // no clipboard given: the system's
  e.selectAll();
  formulaKey(e, key(Qt::Key_C, Qt::ControlModifier), hooks);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a+b");
  QGuiApplication::clipboard()->setText(QStringLiteral("$x^2$"));
  // The text comes only when the event loop runs, so the formula is still a+b right after the key.
  // The selection is still there when the text arrives, and the paste replaces it.
  formulaKey(e, key(Qt::Key_V, Qt::ControlModifier), hooks);
  EXPECT_EQ(e.latex(), "a+b");
  QCoreApplication::processEvents();
  EXPECT_EQ(e.latex(), "x^{2}");
}
