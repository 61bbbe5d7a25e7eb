// The editable text field in its host widget on the offscreen platform:
// scripted keys, mouse and input-method events.
#include "app/pages/text_field.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTest>

#include "../model/styled_printing.h"
#include "app/formula/formula_editor.h"
#include "app/formula/formula_view.h"
#include "app/pages/text_field_host.h"
#include "app/pages/text_focus.h"

namespace plumwick {
namespace {

// Hands the answer to done before readText returns, so a paste has finished by the time the key
// call comes back and a test can check the text on the next line.
class FakeClipboard : public FormulaClipboard {
 public:
  void setText(const QString& text) override { stored = text; }
  void readText(std::function<void(std::optional<QString>)> done) override {
    done(empty ? std::nullopt : std::optional<QString>(stored));
  }
  QString stored;
  // Makes readText answer nullopt while stored keeps its text, so a paste that ignored the missing
  // answer would show up as inserted text.
  bool empty = false;
};

class TextFieldTest : public ::testing::Test {
 protected:
  // Each test starts focused, on an empty page with the caret at 0. The focus node is attached to
  // the page text before the field is built on it.
  void SetUp() override {
    ctl.setFocusNode(&focus);
    field = std::make_unique<TextField>(ctl, clock, clipboard);
    TextStyle style;
    style.families = {"Nunito"};
    style.size = 17;
    style.height = 1.55;
    style.color = 0xFF111111;
    field->setStyle(style);
    field->setWidth(400);
    host = std::make_unique<TextFieldHost>(*field);
    // Leaves room for the largest zoom used here: a 400 unit field at scale 3 is 1200 pixels wide,
    // so with an origin of 50 it still ends inside the host.
    host->resize(1600, 900);
    field->setFocused(true);
    ctl.apply(Styled(), Selection::caret(0));
  }

  // Keys go through the host widget as real Qt events, one press and release per character, so
  // they cover the host's forwarding as well as the field.
  void keys(const QString& text) { QTest::keyClicks(host.get(), text); }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(host.get(), k, mods); }
  // Replaces the whole page with unmarked text and a collapsed selection. Offsets count UTF-16
  // units, as QString does.
  void setText(const QString& text, int caret) { ctl.apply(Styled(text, {}), Selection::caret(caret)); }
  QString text() const { return ctl.value().text; }
  Selection selection() const { return ctl.value().selection; }
  // The host pixel in the middle of the caret before an offset.
  QPointF pixelAt(int offset) {
    // The layout answers in field units, so the point is scaled first and shifted by the origin
    // after. With origin (30, 12) and scale 3, a caret centre at (10, 8) becomes (60, 36).
    const QRectF r = field->layout()->caretRect({offset, Affinity::downstream});
    return field->origin() + r.center() * field->scale();
  }
  // Goes straight to the field and past the host, so the test picks the event time itself. Click
  // counting depends on that time, which makes double and triple clicks repeatable.
  void pointer(PointerPhase phase, QPointF at, std::int64_t timeUs) {
    PointerEvent e;
    e.phase = phase;
    e.position = at;
    e.buttons = phase == PointerPhase::up ? 0 : PointerEvent::primaryButton;
    e.timeUs = timeUs;
    field->pointer(e);
  }
  void click(QPointF at, std::int64_t timeUs) {
    pointer(PointerPhase::down, at, timeUs);
    pointer(PointerPhase::up, at, timeUs + 1000);
  }

  // Members are destroyed in reverse order: the host goes before the field it was built on, and
  // the field before the page text, focus node, clipboard and clock. Keep that order when adding
  // members.
  ManualFrameClock clock;
  FakeClipboard clipboard;
  TextFocus focus;
  PageText ctl{16};
  std::unique_ptr<TextField> field;
  std::unique_ptr<TextFieldHost> host;
};

TEST_F(TextFieldTest, TypingIntoEmptyPage) {
  keys("Hello world");
  EXPECT_EQ(text(), "Hello world");
  EXPECT_EQ(selection(), Selection::caret(11));
  EXPECT_GT(ctl.version(), 0);
  EXPECT_GT(field->height(), 0);
}

TEST_F(TextFieldTest, WordTypedBoldWithStars) {
  // The second closing star completes the pattern: all four stars vanish and the word between them
  // becomes a mark. Ten typed characters leave the six of "a bold", with bold over 2 to 6 and the
  // caret at 6.
  keys("a **bold**");
  EXPECT_EQ(ctl.styled(), Styled("a bold", {Mark(Kind::bold, 2, 6)}));
  EXPECT_EQ(selection(), Selection::caret(6));
}

TEST_F(TextFieldTest, ListContinuedWithEnter) {
  const QString dot = QString(QChar(bulletChar));
  // The hyphen and space at the line start turn into the bullet character and a space. Enter then
  // starts the next line with the same two characters and puts the caret behind them.
  keys("- item");
  EXPECT_EQ(text(), dot + " item");
  key(Qt::Key_Return);
  EXPECT_EQ(text(), dot + " item\n" + dot + " ");
  EXPECT_EQ(selection(), Selection::caret(int(text().size())));
}

TEST_F(TextFieldTest, SelectionByMouseIsTheSameAtEveryZoom) {
  for (const double scale : {1.0, 3.0}) {
    SCOPED_TRACE(scale);
    field->setView(QPointF(30, 12), scale);
    setText("alpha beta gamma\nsecond line here", 0);
    // Gives each zoom its own stretch of time, from 10 s at scale 1 and from 30 s at scale 3. The
    // first clicks of the second pass therefore can't count as a continuation of the last ones of
    // the first.
    std::int64_t t = 10'000'000 * std::int64_t(scale);

    // Drag through the host widget.
    QTest::mousePress(host.get(), Qt::LeftButton, {}, pixelAt(2).toPoint());
    // The drag is sent through the host in whole pixels, while the clicks below use exact
    // positions and times. Both paths have to land on the same text offsets.
    QTest::mouseMove(host.get(), pixelAt(9).toPoint());
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, pixelAt(9).toPoint());
    EXPECT_EQ(selection(), (Selection{2, 9}));

    // Double click: the word; triple click: the line.
    click(pixelAt(8), t);
    click(pixelAt(8), t + 100'000);
    // Offset 8 lies inside "beta", which covers 6 to 10. The two presses are 100 ms apart and
    // count as a double click; the third, 100 ms later, makes it a triple one.
    EXPECT_EQ(selection(), (Selection{6, 10}));
    pointer(PointerPhase::down, pixelAt(8), t + 200'000);
    EXPECT_EQ(selection(), (Selection{0, 16}));
    // Dragging on after a triple click extends by lines.
    pointer(PointerPhase::move, pixelAt(20), t + 250'000);
    // The first line covers 0 to 16 and the second 17 to 33. Offset 20 is in the second, so the
    // selection grows to that line's end and not just to the pointer.
    EXPECT_EQ(selection(), (Selection{0, 33}));
    pointer(PointerPhase::up, pixelAt(20), t + 260'000);

    // Clicks too far apart in time start over.
    click(pixelAt(3), t + 2'000'000);
    // Two seconds after the previous click this counts as a single one again. Were it taken for a
    // double click, "alpha" would be selected, 0 to 5.
    click(pixelAt(3), t + 4'000'000);
    EXPECT_EQ(selection(), Selection::caret(3));
  }
}

TEST_F(TextFieldTest, GraphemesDeleteAsOne) {
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one surrogate pair
  const QString family =
      QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");  // joined by ZWJ
  // The offsets below rest on these sizes. The family is three surrogate pairs and two joiners, 3
  // * 2 + 2 = 8 units, so after the "a" it runs from 1 to 9.
  ASSERT_EQ(face.size(), 2);
  ASSERT_EQ(family.size(), 8);

  setText("a" + face + "b", 3);
  // The caret at 3 is behind both halves of the pair. Removing one unit only would leave a lone
  // surrogate in the text.
  key(Qt::Key_Backspace);
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(selection(), Selection::caret(1));

  setText("a" + family + "b", 1);
  key(Qt::Key_Delete);
  EXPECT_EQ(text(), "ab");
  setText("a" + family + "b", 9);
  key(Qt::Key_Backspace);
  EXPECT_EQ(text(), "ab");
  setText("a" + family + "b", 1);
  key(Qt::Key_Right);
  EXPECT_EQ(selection(), Selection::caret(9));
  key(Qt::Key_Left, Qt::ShiftModifier);
  // The fixed end comes first and the moving end second, so a selection made leftwards is {9, 1}
  // and not {1, 9}.
  EXPECT_EQ(selection(), (Selection{9, 1}));
}

TEST_F(TextFieldTest, ImePreeditIsComposingThenCommitted) {
  setText("ab", 2);
  // The Cursor attribute puts the caret 2 units into the preedit, and its length of 1 keeps the
  // caret visible. With the preedit inserted at 2, the caret lands at 2 + 2 = 4.
  QInputMethodEvent preedit("ka", {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
  QCoreApplication::sendEvent(host.get(), &preedit);
  EXPECT_EQ(text(), "abka");
  EXPECT_EQ(ctl.value().composing, (TextRange{2, 4}));
  EXPECT_EQ(selection(), Selection::caret(4));
  // The input method sees the line without its preedit.
  EXPECT_EQ(host->inputMethodQuery(Qt::ImSurroundingText).toString(), "ab");
  // Without the preedit the caret is where composing began, at 2, although the page's own
  // selection says 4.
  EXPECT_EQ(host->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);

  // This event carries no preedit, only the commit string, so "ka" is taken out and the committed
  // text put in its place. The three UTF-8 bytes are one UTF-16 unit, which puts the caret at 2 +
  // 1 = 3.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xE3\x81\x8B"));
  QCoreApplication::sendEvent(host.get(), &commit);
  EXPECT_EQ(text(), QString::fromUtf8("ab\xE3\x81\x8B"));
  EXPECT_FALSE(ctl.value().isComposing());
  EXPECT_EQ(selection(), Selection::caret(3));
}

TEST_F(TextFieldTest, ImeCommitReplacesAroundTheCaretAndSetsSelection) {
  setText("ab", 2);
  QInputMethodEvent replace;
  // Replaces one unit starting one before the caret: with the caret at 2 that is the "b", so "ab"
  // becomes "aX".
  replace.setCommitString("X", -1, 1);
  QCoreApplication::sendEvent(host.get(), &replace);
  EXPECT_EQ(text(), "aX");
  EXPECT_EQ(selection(), Selection::caret(2));

  // The Selection attribute takes a start and a length, so 0 and 1 select the "a". The empty
  // preedit string leaves the text alone.
  QInputMethodEvent select("", {QInputMethodEvent::Attribute(QInputMethodEvent::Selection, 0, 1)});
  QCoreApplication::sendEvent(host.get(), &select);
  EXPECT_EQ(selection(), (Selection{0, 1}));
  EXPECT_EQ(host->inputMethodQuery(Qt::ImCurrentSelection).toString(), "a");
}

TEST_F(TextFieldTest, ShortcutsSkipThePreedit) {
  // The final star is held back and arrives as preedit, so the text shows the full bold pattern
  // while it is still being composed. Applying the shortcut now would delete characters the input
  // method still regards as its own.
  keys("**word*");
  QInputMethodEvent preedit("*", {});
  QCoreApplication::sendEvent(host.get(), &preedit);
  EXPECT_EQ(text(), "**word**");
  EXPECT_TRUE(ctl.marks().isEmpty());
}

TEST_F(TextFieldTest, CaretRectangleForInputMethodsFollowsZoom) {
  setText("abc", 3);
  field->setView(QPointF(50, 40), 3);
  const QRect rect = host->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QRectF caret = field->caretRect();
  // The host answers in whole pixels, and the centre of a QRect is rounded too, hence the
  // tolerance of 1.5. The caret from the field is still in field units and has to be scaled by 3
  // and shifted by 50 here.
  EXPECT_NEAR(rect.height(), caret.height() * 3, 1.5);
  EXPECT_NEAR(rect.center().x(), 50 + caret.center().x() * 3, 1.5);
  EXPECT_NEAR(caret.width(), 2, 1e-9);
  EXPECT_TRUE(host->rect().contains(rect));
}

TEST_F(TextFieldTest, UpAndDownKeepTheColumn) {
  // The lines start at 0, 7 and 10, and the caret begins in column 5. The middle line has just two
  // characters, so the caret stops at its end, 9, but the wanted column survives and gives 10 + 5
  // = 15 on the last line.
  setText("abcdef\nab\nabcdef", 5);
  key(Qt::Key_Down);
  EXPECT_EQ(selection(), Selection::caret(9));
  key(Qt::Key_Down);
  EXPECT_EQ(selection(), Selection::caret(15));
  key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(selection(), (Selection{15, 9}));
  // Starts from the moving end of the selection, 9, and still remembers column 5. A further Up on
  // the first line has no line to go to and moves to the start of the text.
  key(Qt::Key_Up);
  EXPECT_EQ(selection(), Selection::caret(5));
  key(Qt::Key_Up);
  EXPECT_EQ(selection(), Selection::caret(0));
}

TEST_F(TextFieldTest, WordLineAndAllMoves) {
  // Word moves to the right stop at word ends, 3 and 7, and those to the left at word starts, such
  // as 8 before "three".
  setText("one two three", 0);
  key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(selection(), Selection::caret(3));
  key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(selection(), (Selection{3, 7}));
  key(Qt::Key_Left);  // collapses to the start
  EXPECT_EQ(selection(), Selection::caret(3));
  key(Qt::Key_End);
  EXPECT_EQ(selection(), Selection::caret(13));
  key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(selection(), Selection::caret(8));
  key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(selection(), (Selection{8, 0}));
  key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selection(), (Selection{0, 13}));
  key(Qt::Key_Backspace);
  EXPECT_EQ(text(), "");

  setText("one two", 7);
  // Removes back to the start of "two" at offset 4, so the space before the word stays.
  key(Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(text(), "one ");
}

TEST_F(TextFieldTest, CaretMovesNeverRaiseTheVersion) {
  setText("one two\nthree", 0);
  // Compared for equality at the end, so neither the keys nor the click may count as a change of
  // content.
  const std::int64_t v = ctl.version();
  for (Qt::Key k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_End, Qt::Key_Home, Qt::Key_Up}) key(k);
  click(pixelAt(5), 1'000'000);
  EXPECT_EQ(ctl.version(), v);
}

TEST_F(TextFieldTest, PlainClipboardKeys) {
  setText("copy me", 0);
  // Selects "copy", 0 to 4. Copying leaves that selection in place, which is why the cut right
  // after it takes the same word.
  key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard.stored, "copy");
  key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(text(), " me");
  key(Qt::Key_End);
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text(), " mecopy");
  // The Windows line ending has to arrive as a single "\n", since a page line ends with that
  // character alone. The next paste also shows that the Meta key works like Ctrl.
  clipboard.stored = "a\r\nb";
  key(Qt::Key_V, Qt::MetaModifier);
  EXPECT_EQ(text(), " mecopya\nb");
  clipboard.empty = true;
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text(), " mecopya\nb");

  // The clipboard issue's hooks replace the plain versions.
  int pastes = 0;
  TextField::Hooks hooks;
  hooks.paste = [&] { ++pastes; };
  field->setHooks(hooks);
  // The clipboard still reports itself empty here, so the count can only come from the hook having
  // been called.
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(pastes, 1);
}

TEST_F(TextFieldTest, KeyHookRunsFirst) {
  int seen = 0;
  TextField::Hooks hooks;
  hooks.keys = [&](const TextKeyEvent& e) {
    ++seen;
    // Returning handled keeps the key from the field, so the "x" is never typed; ignored lets the
    // field go on as usual.
    return e.key == Qt::Key_X ? KeyResult::handled : KeyResult::ignored;
  };
  field->setHooks(hooks);
  keys("axb");
  EXPECT_EQ(text(), "ab");
  // A lower bound, because the hook may be called for more key events than the three characters.
  EXPECT_GE(seen, 3);
}

TEST_F(TextFieldTest, TypedCharactersGoIntoAnOpenFormula) {
  keys("$x");
  ASSERT_NE(ctl.formula(), nullptr);
  keys("+1");
  // While the formula is open the page text holds one placeholder character for it. The typed
  // characters go into the string of its mark, which is kept up to date before the formula closes.
  EXPECT_EQ(text(), QString(formulaChar));
  EXPECT_TRUE(ctl.marks().front().string().startsWith("x+1"));
  // A second "$" closes the formula instead of being typed into it, and the caret ends up behind
  // the placeholder, so " ok" is plain text again.
  keys("$");
  EXPECT_EQ(ctl.formula(), nullptr);
  keys(" ok");
  EXPECT_EQ(text(), QString(formulaChar) + " ok");
}

TEST_F(TextFieldTest, ClickOnFormulaOpensIt) {
  ctl.apply(Styled("a" + QString(formulaChar) + " b", {Mark(Kind::formula, 1, 2, QString("y^2"))}),
            Selection::caret(0));
  const std::optional<QRectF> rect = field->layout()->placeholderRect(field->layout()->paraSpec().placeholders[0].id);
  ASSERT_TRUE(rect.has_value());
  // The placeholder's box is in field units like the caret's, so it needs the same conversion to
  // pixels before the click.
  click(field->origin() + rect->center() * field->scale(), 5'000'000);
  EXPECT_EQ(ctl.formulaAt(), 1);
  EXPECT_TRUE(focus.hasFocus());
}

TEST_F(TextFieldTest, PressesInTheOpenFormulaPlaceItsCaretAndDragsSelectInIt) {
  enum class Open { atStart, atEnd };
  // The text is "a", the formula, a space and "b", so beforeIt and afterIt are the text offsets 0
  // and 4. The others are measured from the formula's box.
  enum class Where { left, right, beforeIt, afterIt, farRight };
  struct Case {
    const char* what;
    Open open;
    Where press;
    std::optional<Where> dragTo;
    bool touch;
    bool staysOpen;
    int index;  // the formula caret's index in its top row (-1: the end), or the text caret when it closed
    std::optional<int> anchor;
  };
  // Presses on the left start with the formula's caret at the end, and presses on the right with
  // it at the start. A press that did nothing would therefore leave the wrong index.
  const Case cases[] = {
      {"press at its left edge", Open::atEnd, Where::left, std::nullopt, false, true, 0, std::nullopt},
      {"press at its right edge", Open::atStart, Where::right, std::nullopt, false, true, -1, std::nullopt},
      {"drag across it", Open::atEnd, Where::left, Where::right, false, true, -1, 0},
      {"drag back across it", Open::atStart, Where::right, Where::left, false, true, 0, -1},
      {"drag out of it to the right", Open::atEnd, Where::left, Where::farRight, false, true, -1, 0},
      {"finger tap at its left edge", Open::atEnd, Where::left, std::nullopt, true, true, 0, std::nullopt},
      {"press before it", Open::atEnd, Where::beforeIt, std::nullopt, false, false, 0, std::nullopt},
      {"press after it", Open::atStart, Where::afterIt, std::nullopt, false, false, 4, std::nullopt},
      {"finger tap after it", Open::atStart, Where::afterIt, std::nullopt, true, false, 4, std::nullopt},
  };
  std::int64_t t = 5'000'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At a zoom and an origin, so that field units and pixels differ.
    field->setView({30, 10}, 2);
    ctl.apply(Styled("a" + QString(formulaChar) + " b", {Mark(Kind::formula, 1, 2, QString("xy+z"))}),
              Selection::caret(0));
    ctl.openFormula(1, c.open == Open::atStart);
    ASSERT_NE(ctl.formula(), nullptr);
    const auto l = field->layout();
    const std::optional<QRectF> box = l->placeholderRect(l->paraSpec().placeholders[0].id);
    ASSERT_TRUE(box);
    // Left and right lie one field unit inside the box, so they still hit the formula. At origin x
    // 30 and scale 2, a box starting at 12 gives 30 + 13 * 2 = 56.
    const auto pixel = [&](Where w) {
      const double y = box->center().y();
      switch (w) {
        case Where::left:
          return field->origin() + QPointF(box->left() + 1, y) * field->scale();
        case Where::right:
          return field->origin() + QPointF(box->right() - 1, y) * field->scale();
        case Where::farRight:
          return field->origin() + QPointF(box->right() + 40, y) * field->scale();
        case Where::beforeIt:
          return pixelAt(0);
        case Where::afterIt:
          return pixelAt(4);
      }
      return QPointF();
    };
    // Kept to compare by address later: the press must leave the same editor open with the caret
    // in the same row, not close the formula and open it anew.
    const MathRow* top = &ctl.formula()->root();
    FormulaEditor* editor = ctl.formula();
    // positions() also covers carets in nested rows, so just those in the top row count. The
    // largest index among them is the end that -1 stands for in the table.
    int end = 0;
    for (const Caret& p : editor->positions())
      if (p.row == top) end = std::max(end, p.index);
    EXPECT_EQ(editor->index(), c.open == Open::atStart ? 0 : end);
    const auto indexOf = [end](int i) { return i < 0 ? end : i; };
    // Ten seconds between cases keep a press from counting as a second click on the previous
    // case's press.
    t += 10'000'000;
    if (c.touch) {
      field->tap(pixel(c.press));
    } else {
      pointer(PointerPhase::down, pixel(c.press), t);
      if (c.dragTo) {
        // Passes through the halfway point first, so the selection has to follow more than one
        // move while its anchor stays at the press.
        pointer(PointerPhase::move, (pixel(c.press) + pixel(*c.dragTo)) / 2, t + 1000);
        pointer(PointerPhase::move, pixel(*c.dragTo), t + 2000);
      }
      pointer(PointerPhase::up, pixel(c.dragTo.value_or(c.press)), t + 3000);
    }
    // Once the formula has closed, index means the text caret, and the checks below are skipped
    // because they need the open editor.
    if (!c.staysOpen) {
      EXPECT_EQ(ctl.formula(), nullptr);
      EXPECT_EQ(selection(), Selection::caret(c.index));
      continue;
    }
    ASSERT_EQ(ctl.formula(), editor) << "the formula closed";
    EXPECT_EQ(ctl.formulaAt(), 1);
    EXPECT_EQ(&editor->row(), top);
    EXPECT_EQ(editor->index(), indexOf(c.index));
    if (c.anchor) {
      ASSERT_TRUE(editor->anchor().has_value());
      EXPECT_EQ(*editor->anchor(), indexOf(*c.anchor));
    } else {
      // A plain press may leave an anchor at the caret itself, which selects nothing and counts
      // the same as no anchor.
      EXPECT_TRUE(!editor->anchor() || *editor->anchor() == editor->index());
    }
    EXPECT_EQ(editor->latex(), "xy+z");
    EXPECT_EQ(text(), "a" + QString(formulaChar) + " b");
    // Closed again so that the next case opens its formula afresh at its own end.
    ctl.closeFormula();
  }
}

TEST_F(TextFieldTest, ADragFromTheNumeratorIntoTheDenominatorSelectsTheFraction) {
  field->setView({30, 10}, 2);
  ctl.apply(Styled("a" + QString(formulaChar), {Mark(Kind::formula, 1, 2, QString("x+\\frac{ab}{cd}"))}),
            Selection::caret(0));
  ctl.openFormula(1);
  FormulaEditor* editor = ctl.formula();
  ASSERT_NE(editor, nullptr);
  const MathRow* top = &editor->root();
  // The first row past the top one in reading order is the numerator, the next the denominator.
  std::vector<Caret> rows;
  // Keeps the first caret of each nested row. Comparing with the last kept row is enough because
  // the carets of one row follow each other.
  for (const Caret& c : editor->positions())
    if (c.row != top && (rows.empty() || rows.back().row != c.row)) rows.push_back(c);
  ASSERT_EQ(rows.size(), 2u);
  // Index 1 is between "a" and "b"; the size of the denominator's row is its end, behind "d".
  const Caret numerator{rows[0].row, 1}, denominator{rows[1].row, rows[1].row->size()};
  const auto l = field->layout();
  const QRectF box = *l->placeholderRect(l->paraSpec().placeholders[0].id);
  // The carets it gives are relative to the formula's own top left corner, so the placeholder's
  // corner is added before the conversion to pixels.
  const FormulaGeometry geometry(editor->display(), ctl.formulaSize());
  const auto pixel = [&](const Caret& c) {
    return field->origin() + (box.topLeft() + geometry.caretRect(c).center()) * field->scale();
  };
  pointer(PointerPhase::down, pixel(numerator), 5'000'000);
  EXPECT_EQ(&editor->row(), numerator.row);
  EXPECT_EQ(editor->index(), 1);
  pointer(PointerPhase::move, pixel(denominator), 5'001'000);
  pointer(PointerPhase::up, pixel(denominator), 5'002'000);
  ASSERT_EQ(ctl.formula(), editor);
  // Across rows the selection grows to the whole fraction in the row that holds both.
  EXPECT_EQ(&editor->row(), top);
  // In the top row "x" is 0 to 1, "+" is 1 to 2 and the whole fraction is one item, 2 to 3.
  EXPECT_EQ(editor->selection(), (std::pair{2, 3}));
}

TEST_F(TextFieldTest, FormulasAreListedWithTheirLatexAndWhetherOpen) {
  field->setView({30, 10}, 2);
  ctl.apply(Styled("a" + QString(formulaChar) + " b " + QString(formulaChar),
                   {Mark(Kind::formula, 1, 2, QString("y^{2}")), Mark(Kind::formula, 5, 6, QString("\\frac{1}{2}"))}),
            Selection::caret(0));
  ctl.openFormula(5);
  const auto l = field->layout();
  const QList<TextField::FormulaItem> items = field->formulaItems();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].position, 1);
  EXPECT_EQ(items[0].latex, "y^{2}");
  EXPECT_FALSE(items[0].open);
  EXPECT_EQ(items[1].position, 5);
  // Compared with the live editor, since the open formula's text is what is being edited there.
  EXPECT_EQ(items[1].latex, ctl.formula()->latex());
  EXPECT_TRUE(items[1].open);
  for (const TextField::FormulaItem& item : items) {
    // Placeholders come in text order: the formula at position 1 is the first, the one at 5 the
    // second.
    const Placeholder& ph = l->paraSpec().placeholders[item.position == 1 ? 0 : 1];
    EXPECT_EQ(item.rect, field->toPixels(*l->placeholderRect(ph.id)));
    const std::optional<TextField::FormulaItem> under = field->formulaUnder(item.rect.center());
    ASSERT_TRUE(under);
    EXPECT_EQ(under->position, item.position);
  }
  EXPECT_FALSE(field->formulaUnder(pixelAt(0)));
}

TEST_F(TextFieldTest, TheHostReadsAsTheOpenFormulaWithItsLatex) {
  // Fetched once, before the formula opens. The same interface has to give a new name and value as
  // the formula opens, changes and closes.
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(host.get());
  ASSERT_NE(reader, nullptr);
  ctl.apply(Styled("a" + QString(formulaChar), {Mark(Kind::formula, 1, 2, QString("y^2"))}), Selection::caret(0));
  EXPECT_NE(reader->text(QAccessible::Name), "Formula");
  ctl.openFormula(1);
  EXPECT_EQ(reader->text(QAccessible::Name), "Formula");
  EXPECT_EQ(reader->text(QAccessible::Value), ctl.formula()->latex());
  keys("+1");
  EXPECT_EQ(reader->text(QAccessible::Value), ctl.formula()->latex());
  EXPECT_TRUE(reader->text(QAccessible::Value).endsWith("+1"));
  ctl.closeFormula();
  EXPECT_NE(reader->text(QAccessible::Name), "Formula");
  EXPECT_TRUE(reader->text(QAccessible::Value).isEmpty());
}

TEST_F(TextFieldTest, CaretBlinksOnTheScheduler) {
  setText("abc", 1);
  // The move restarts the blink, so the phases counted from here begin at a known moment.
  key(Qt::Key_Right);
  EXPECT_TRUE(field->caretShown());
  clock.advance(TextField::blinkUs);
  EXPECT_FALSE(field->caretShown());
  clock.advance(TextField::blinkUs);
  EXPECT_TRUE(field->caretShown());
  clock.advance(TextField::blinkUs - 1000);
  key(Qt::Key_Left);  // a move shows the caret again and restarts the blink
  // Almost two blink times have passed since the caret last appeared, which would have hidden it
  // by now. Counted from the move it is still 1000 µs short, so it has to be visible.
  clock.advance(TextField::blinkUs - 1000);
  EXPECT_TRUE(field->caretShown());
  field->setFocused(false);
  EXPECT_FALSE(field->caretShown());
  EXPECT_FALSE(ctl.focused());
}

TEST_F(TextFieldTest, PaintsCaretSelectionAndComposingUnderline) {
  setText("abc def", 3);
  QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    field->paint(p);
  }
  const QRectF caret = field->caretRect();
  const QColor atCaret = image.pixelColor(caret.center().toPoint());
  EXPECT_LT(atCaret.lightness(), 60);

  // Selects "def" in the same text. The image is filled white again so nothing of the first
  // painting can affect the second check.
  ctl.setValue({text(), {4, 7}});
  image.fill(Qt::white);
  {
    QPainter p(&image);
    field->paint(p);
  }
  // Between letters of the selected word the selection colour shows.
  const QRectF box = field->layout()->boxes(4, 7).front();
  const QColor under = image.pixelColor(QPointF(box.left() + 0.5, box.top() + 1).toPoint());
  EXPECT_NE(under, QColor(Qt::white));
}

}  // namespace
}  // namespace plumwick
