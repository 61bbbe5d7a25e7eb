// Typing on pages in the editor's screen on the offscreen platform: the page
// text fields hosted in the pages area, the keys and input-method events of
// their host widget, the taps of the routing on page text, the journal and
// the autosave behind them.
#include "app/pages/page_text_layer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include "app/editor/editor_screen.h"
#include "app/editor/note_save.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "app/formula/formula_editor.h"
#include "app/model/markdown.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_field_host.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

constexpr std::int64_t second = 1'000'000;

// Takes the desktop's place for every scheme a link may have, so nothing is
// really opened and the test sees what would be.
class Opened : public QObject {
  Q_OBJECT
 public:
  QStringList schemes{"http", "https", "mailto", "file", "javascript"};
  QList<QUrl> urls;
  Opened() {
    for (const QString& s : schemes) QDesktopServices::setUrlHandler(s, this, "open");
  }
  ~Opened() override {
    for (const QString& s : schemes) QDesktopServices::unsetUrlHandler(s);
  }
 public slots:
  void open(const QUrl& url) { urls << url; }
};

// The left edge, middle and right edge of a character and the middle of its
// line, in field units.
struct Glyph {
  double left, middle, right, y;
};

// An editor screen on one text page of a note folder, with the autosave.
struct TypingRig {
  QTemporaryDir tmp;
  std::unique_ptr<EditorRig> rig;
  std::shared_ptr<NoteSave> save;
  std::unique_ptr<EditorScreen> screen;
  PgRef page;
  int closes = 0;

  explicit TypingRig(int w = 1000, int h = 900) {
    InkPage note;
    note.folder = QDir(tmp.path());
    note.onClose = [this] { ++closes; };
    rig = std::make_unique<EditorRig>(false, note);
    PageEntry entry = PageEntry::flow();
    entry.md = "pages/" + entry.id + ".md";
    entry.ink = "pages/" + entry.id + ".ink.json";
    page = std::make_shared<Pg>(entry);
    page->files.emplace(tmp.path(), entry, false);
    st().pages = {page};
    st().dir = QDir(tmp.path());
    save = NoteSave::attach(st());
    screen = std::make_unique<EditorScreen>(st());
    // The screen records typing; the load wires every text page to it.
    EXPECT_TRUE(st().hooks.wire);
    st().hooks.wire(*page);
    screen->resize(w, h);
    screen->show();
    screen->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->refresh();
    QCoreApplication::processEvents();
  }
  ~TypingRig() {
    screen.reset();
    st().dispose();
    // The closing save writes into the folder that goes next.
    await(save->idle());
    QThreadPool::globalInstance()->waitForDone();
  }

  InkPageState& st() { return **rig; }
  PagesArea& area() { return screen->pagesArea(); }
  TextFieldHost& host() { return area().texts().host(); }
  TextField& field() { return *area().texts().fieldOf(*page); }
  PageText& text() { return textOf(*page); }

  // Zooms so that one page unit is `scale` pixels, and scrolls the text's
  // start to (20, 20 + down) of the area.
  void look(double scale, double down = 0) {
    st().zoom = scale / st().fit();
    st().viewChanged();
    ASSERT_NEAR(st().scale, scale, 1e-9);
    st().offset =
        QPointF(20, 20 + down) - (QPointF(page->left, page->top) + QPointF(pageText::left, pageText::top)) * scale;
    st().viewTick.bump();
    QCoreApplication::processEvents();
  }
  // The area's pixel of a point in the field's own units.
  QPointF pixel(QPointF inField) {
    return st().view().map(QPointF(page->left, page->top) + QPointF(pageText::left, pageText::top) + inField);
  }
  // The area's pixel of a page point.
  QPointF pagePixel(QPointF onPage) { return st().view().map(QPointF(page->left, page->top) + onPage); }

  void mouse(QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, area().mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&area(), &e);
  }
  // A tap of the mouse; the next one comes later than a double click would.
  void tap(QPointF at) {
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
    rig->clock.advance(second);
  }
  // Keys `pause` seconds apart.
  void type(const QString& keys, double pause = 0.05) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
      if (i) rig->clock.advance(std::int64_t(pause * second));
      QTest::keyClick(&host(), keys[i].toLatin1());
    }
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&host(), k, mods); }
  void put(const QString& markdown, int caret = 0) {
    text().load(markdown, caret);
    rig->clock.advance(2 * second);
  }
  QString saved() { return page->files->loadTextNow(); }
  // Lets the save timer and the writes run.
  void wait(double seconds) {
    rig->clock.advance(std::int64_t(seconds * second));
    for (int i = 0; i < 3; ++i) {
      await(save->idle());
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }
  Glyph glyph(int i) {
    const auto l = field().layout();
    const QRectF a = l->caretRect({i, Affinity::downstream}), b = l->caretRect({i + 1, Affinity::upstream});
    return {a.x(), (a.x() + b.x()) / 2, b.x(), a.center().y()};
  }
};

TEST(PageTextLayer, ClickIntoThePageTypesSavesAndUndoesAsOneStep) {
  TypingRig r;
  EXPECT_TRUE(r.text().value().text.isEmpty());
  r.tap(r.pixel({100, 13}));
  EXPECT_TRUE(r.host().hasFocus());
  EXPECT_TRUE(r.page->focus->hasFocus());
  EXPECT_TRUE(r.text().focused());

  r.type("Hello world", 0.3);
  EXPECT_EQ(r.text().value().text, "Hello world");
  EXPECT_EQ(r.st().journal.size(), 1);  // keys 0.3 s apart are one step
  r.wait(0.999);
  EXPECT_EQ(r.saved(), QString()) << "saved before the second had passed";
  r.wait(0.001);
  EXPECT_EQ(r.saved(), "Hello world");

  r.wait(1.0);  // a pause of a second starts another step
  r.key(Qt::Key_Return);
  r.type("- milk");
  EXPECT_EQ(r.st().journal.size(), 2);
  r.wait(1.0);
  EXPECT_EQ(r.saved(), "Hello world\n- milk");

  r.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(r.text().value().text, "Hello world");
  r.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(r.text().value().text, "");
  r.wait(1.0);
  EXPECT_EQ(r.saved(), "");
  r.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(r.text().value().text, "Hello world");
}

TEST(PageTextLayer, TheFieldIsPaintedUnderTheViewAtEveryZoom) {
  for (const double scale : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(scale);
    TypingRig r(scale < 1 ? 500 : 1000);
    r.put("Wide and dark");
    ASSERT_NO_FATAL_FAILURE(r.look(scale));
    QImage shot(r.area().size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    r.area().render(&shot);
    // Ink where the first word is, none beyond the line's end.
    auto dark = [&](double fromX, double toX) {
      const Glyph g = r.glyph(0);
      const QRect box = QRectF(r.pixel({fromX, g.y - 6}), r.pixel({toX, g.y + 4})).toAlignedRect() & shot.rect();
      int n = 0;
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) n += qGray(shot.pixel(x, y)) < 160;
      return n;
    };
    EXPECT_GT(dark(r.glyph(0).left, r.glyph(3).right), 4);
    EXPECT_EQ(dark(r.glyph(12).right + 4, r.glyph(12).right + 100), 0);
  }
}

TEST(PageTextLayer, TapsPutTheCaretAtTheTappedCharacterAtEveryZoom) {
  // A tap on the left half of a character puts the caret before it, on the
  // right half after it: the halves are half-open.
  for (const double scale : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(scale);
    TypingRig r(scale < 1 ? 500 : 1000);
    r.put("Mwm iw\nsecond line");
    ASSERT_NO_FATAL_FAILURE(r.look(scale));
    const qsizetype steps = r.st().journal.size();
    const double nudge = 0.26 / scale;  // a quarter pixel
    struct Case {
      int glyph;
      bool rightHalf;
      int caret;
    };
    for (const Case c : {Case{0, false, 0}, Case{0, true, 1}, Case{1, false, 1}, Case{1, true, 2}, Case{4, false, 4},
                         Case{4, true, 5}, Case{9, false, 9}}) {
      const Glyph g = r.glyph(c.glyph);
      const double x = c.rightHalf ? g.middle + nudge : g.middle - nudge;
      r.tap(r.pixel({x, g.y}));
      EXPECT_EQ(r.text().value().selection, Selection::caret(c.caret)) << c.glyph << (c.rightHalf ? " right" : " left");
      EXPECT_TRUE(r.page->focus->hasFocus());
    }
    // Beside a line in the left margin, the caret goes to the line's start.
    r.tap(r.pagePixel({8, pageText::top + r.glyph(9).y}));
    EXPECT_EQ(r.text().value().selection, Selection::caret(7));
    EXPECT_EQ(r.st().journal.size(), steps) << "caret moves are no steps";
  }
}

TEST(PageTextLayer, ATapOnATaskBoxTicksItAndAgainUnticksIt) {
  TypingRig r;
  r.put("- [ ] milk\n- [x] eggs");
  const QString text = r.text().value().text;
  ASSERT_EQ(text[0], QChar(openTaskChar));
  const Glyph box = r.glyph(0);
  const qsizetype steps = r.st().journal.size();
  r.tap(r.pixel({box.middle, box.y}));
  EXPECT_EQ(r.text().markdown(), "- [x] milk\n- [x] eggs");
  EXPECT_EQ(r.st().journal.size(), steps + 1);
  r.tap(r.pixel({box.middle, box.y}));
  EXPECT_EQ(r.text().markdown(), "- [ ] milk\n- [x] eggs");
  const Glyph second = r.glyph(int(text.indexOf(QChar(doneTaskChar))));
  r.tap(r.pixel({second.middle, second.y}));
  EXPECT_EQ(r.text().markdown(), "- [ ] milk\n- [ ] eggs");
  r.wait(1.0);
  EXPECT_EQ(r.saved(), "- [ ] milk\n- [ ] eggs");
  // A tap on the words is no tick.
  const Glyph word = r.glyph(3);
  r.tap(r.pixel({word.middle, word.y}));
  EXPECT_EQ(r.text().markdown(), "- [ ] milk\n- [ ] eggs");
}

TEST(PageTextLayer, ATapOnALinkOpensItThroughTheLinkSlot) {
  struct Case {
    const char* markdown;
    int at;  // a character inside the link's text
    const char* opened;
  };
  const Case cases[] = {
      {"see [the site](https://example.org/a?b=c) now", 6, "https://example.org/a?b=c"},
      {"bare http://example.org/x here", 8, "http://example.org/x"},
      {"[write](mailto:teacher@school.example)", 2, "mailto:teacher@school.example"},
      {"[run](javascript:alert(1))", 1, nullptr},
      {"[disk](file:///etc/passwd)", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    TypingRig r;
    Opened opened;
    r.put(c.markdown);
    const Glyph g = r.glyph(c.at);
    r.tap(r.pixel({g.middle, g.y}));
    if (c.opened) {
      ASSERT_EQ(opened.urls.size(), 1);
      EXPECT_EQ(opened.urls[0], QUrl(c.opened));
    } else {
      EXPECT_TRUE(opened.urls.isEmpty());
    }
  }
  // Beside the text, on the empty part of its line, nothing opens.
  TypingRig r;
  Opened opened;
  r.put("[x](https://example.org)");
  r.tap(r.pixel({200, r.glyph(0).y}));
  EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(PageTextLayer, ATapBelowTheTextAddsBlankLinesDownToIt) {
  struct Case {
    double below;  // units below the bottom of the text
    int lines;
  };
  for (const Case c : {Case{100, 4}, Case{30, 2}, Case{2000, 40}}) {
    SCOPED_TRACE(c.below);
    TypingRig r(1000, 900);
    r.put("one line");
    r.rig->clock.drawFrame();  // the text is measured after the frame
    const double bottom = pageText::top + r.field().height();
    ASSERT_NEAR(r.page->textH, r.field().height(), 1e-9);
    // Ink far down makes the page long enough.
    r.page->history = {inkTo(10, bottom + c.below + 60)};
    r.rig->still = true;
    r.st().viewChanged();
    ASSERT_GT(r.page->height, bottom + c.below);
    r.tap(r.pagePixel({300, bottom + c.below}));
    EXPECT_EQ(r.text().value().text, "one line" + QString(c.lines, u'\n'));
    EXPECT_EQ(r.text().value().selection, Selection::caret(8 + c.lines));
    EXPECT_TRUE(r.page->focus->hasFocus());
    ASSERT_TRUE(r.st().belowSnap);
    EXPECT_EQ(r.st().belowSnap->text(), "one line");
    r.wait(1.0);
    EXPECT_EQ(r.saved(), r.text().markdown());
  }
  // Within 12 units of the last line only the caret moves, to the end.
  TypingRig r;
  r.put("one line", 0);
  r.area().texts().continueBelow({300, pageText::top + r.field().height() + 10});
  EXPECT_EQ(r.text().value().text, "one line");
  EXPECT_EQ(r.text().value().selection, Selection::caret(8));
}

TEST(PageTextLayer, ADoubleClickFarBelowTheTextLeavesTheTextAsItWas) {
  TypingRig r;
  r.put("one line");
  const QPointF at = r.pagePixel({300, pageText::top + r.field().height() + 120});
  r.mouse(QEvent::MouseButtonPress, at);
  r.mouse(QEvent::MouseButtonRelease, at);
  EXPECT_EQ(r.text().value().text, "one line\n\n\n\n\n");
  r.rig->clock.advance(100'000);
  r.mouse(QEvent::MouseButtonPress, at);
  r.mouse(QEvent::MouseButtonRelease, at);
  EXPECT_EQ(r.text().value().text, "one line");
}

TEST(PageTextLayer, APreeditIsComposedThenCommittedAsOneStepWithoutShortcuts) {
  TypingRig r;
  r.tap(r.pixel({10, 13}));
  // "# " at a line start would make a heading; inside the preedit it stays text.
  QInputMethodEvent preedit("# ", {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
  QCoreApplication::sendEvent(&r.host(), &preedit);
  EXPECT_EQ(r.text().value().text, "# ");
  EXPECT_EQ(r.text().value().composing, (TextRange{0, 2}));
  EXPECT_TRUE(r.text().marks().isEmpty());
  r.rig->clock.advance(3 * second);  // composing takes its time
  QInputMethodEvent more(QString::fromUtf8("# \xE3\x81\x8B"), {});
  QCoreApplication::sendEvent(&r.host(), &more);
  r.rig->clock.advance(3 * second);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("# \xE3\x81\x8B"));
  QCoreApplication::sendEvent(&r.host(), &commit);
  EXPECT_EQ(r.text().value().text, QString::fromUtf8("# \xE3\x81\x8B"));
  EXPECT_FALSE(r.text().value().isComposing());
  EXPECT_TRUE(r.text().marks().isEmpty()) << "the committed text is no typed shortcut";
  EXPECT_EQ(r.st().journal.size(), 1);
  r.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(r.text().value().text, "");
  EXPECT_FALSE(journal::canUndo(r.st()));
}

TEST(PageTextLayer, TheInputMethodFindsTheCaretInWindowCoordinates) {
  TypingRig r;
  r.put("abc def", 5);
  r.tap(r.pixel({r.glyph(4).left + 0.3, r.glyph(4).y}));
  ASSERT_TRUE(r.host().hasFocus());
  ASSERT_EQ(QGuiApplication::focusObject(), &r.host());
  for (const double scale : {1.0, 3.0}) {
    for (const double scroll : {0.0, -37.0}) {
      SCOPED_TRACE(QString("%1 %2").arg(scale).arg(scroll).toStdString());
      ASSERT_NO_FATAL_FAILURE(r.look(scale, scroll));
      const QRectF caret = r.field().caretRect();
      const QPointF top = r.area().mapTo(r.screen->window(), r.pixel(caret.topLeft()));
      const QRectF inWindow = QGuiApplication::inputMethod()->cursorRectangle();
      EXPECT_NEAR(inWindow.top(), top.y(), 1.5);
      EXPECT_NEAR(inWindow.left(), top.x(), 1.5);
      EXPECT_NEAR(inWindow.height(), caret.height() * scale, 1.5);
    }
  }
}

TEST(PageTextLayer, EscapeCollapsesTheSelectionAndGivesTheEditorItsKeys) {
  TypingRig r;
  r.put("one two");
  r.tap(r.pixel({r.glyph(0).left, r.glyph(0).y}));
  r.key(Qt::Key_Right, Qt::ShiftModifier);
  r.key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(r.text().value().selection, (Selection{0, 2}));
  EXPECT_EQ(r.area().texts().focusedField(), &r.field());
  r.key(Qt::Key_Escape);
  EXPECT_EQ(r.area().texts().focusedField(), nullptr);
  EXPECT_EQ(r.text().value().selection, Selection::caret(2));
  EXPECT_FALSE(r.page->focus->hasFocus());
  EXPECT_TRUE(r.area().hasFocus());
  EXPECT_EQ(r.closes, 0) << "Escape in the text left the editor";
  // Keys now reach the editor, not the text.
  r.put("one two", 2);
  QTest::keyClick(&r.area(), Qt::Key_A);
  EXPECT_EQ(r.text().value().text, "one two");
}

TEST(PageTextLayer, ArrowKeysStepIntoFormulasAndAnOpenFormulaTakesTheKeys) {
  TypingRig r;
  r.tap(r.pixel({10, 13}));
  r.type("a $x");
  ASSERT_NE(r.text().formula(), nullptr);
  EXPECT_EQ(r.text().formula()->latex(), "x");
  r.type("^2");
  EXPECT_EQ(r.text().value().text, "a " + QString(formulaChar));
  r.key(Qt::Key_Right);  // out of the exponent
  r.key(Qt::Key_Right);  // at the formula's end: leaves it
  EXPECT_EQ(r.text().formula(), nullptr);
  EXPECT_EQ(r.text().value().selection, Selection::caret(3));
  EXPECT_EQ(r.text().markdown(), "a $x^{2}$");
  r.key(Qt::Key_Left);  // onto the placeholder: opens it, caret at its end
  ASSERT_NE(r.text().formula(), nullptr);
  EXPECT_EQ(r.text().formulaAt(), 2);
  r.key(Qt::Key_Home);  // inside the formula, not the page text
  EXPECT_EQ(r.text().formula()->index(), 0);
  EXPECT_EQ(r.text().value().selection, (Selection{2, 3}));
  r.key(Qt::Key_Left);  // at its start: leaves before it
  EXPECT_EQ(r.text().formula(), nullptr);
  EXPECT_EQ(r.text().value().selection, Selection::caret(2));
  r.key(Qt::Key_Right);  // steps in at its start
  ASSERT_NE(r.text().formula(), nullptr);
  r.key(Qt::Key_Escape);  // closes the formula, the text keeps the focus
  EXPECT_EQ(r.text().formula(), nullptr);
  EXPECT_TRUE(r.page->focus->hasFocus());
  // Backspace in an empty formula takes it away.
  r.key(Qt::Key_End);
  r.type(" $$");
  ASSERT_NE(r.text().formula(), nullptr);
  r.key(Qt::Key_Backspace);
  EXPECT_EQ(r.text().formula(), nullptr);
  EXPECT_EQ(r.text().markdown(), "a $x^{2}$ ");
}

TEST(PageTextLayer, AnOpenFormulaShowsItsCaretInItsDisplay) {
  TypingRig r;
  r.tap(r.pixel({10, 13}));
  r.type("$x");
  ASSERT_NE(r.text().formula(), nullptr);
  const auto l = r.field().layout();
  const std::optional<QRectF> box = l->placeholderRect(l->paraSpec().placeholders[0].id);
  ASSERT_TRUE(box);
  auto shot = [&] {
    QImage image(r.area().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    r.area().render(&image);
    return image.copy(
        QRectF(r.pixel(box->topLeft()), r.pixel(box->bottomRight())).toAlignedRect().adjusted(-2, -2, 2, 2));
  };
  const QImage on = shot();
  r.rig->clock.advance(TextField::blinkUs);
  const QImage off = shot();
  EXPECT_NE(on, off) << "the formula's caret does not blink in its display";
  // The caret is the accent's blue, not the text's black.
  int blue = 0;
  for (int y = 0; y < on.height(); ++y)
    for (int x = 0; x < on.width(); ++x) {
      const QRgb p = on.pixel(x, y);
      blue += qBlue(p) > qRed(p) + 60 && qBlue(p) > 150;
    }
  EXPECT_GT(blue, 3);
}

TEST(PageTextLayer, OnThePageTextMeansNearTheCharactersOfALine) {
  // Within 2 units above and below a line with characters and 3 units beyond
  // its ends; an empty line and the empty part of a line are no text.
  for (const double scale : {1.0, 3.0}) {
    SCOPED_TRACE(scale);
    TypingRig r;
    r.put("short\n\nlonger line");
    ASSERT_NO_FATAL_FAILURE(r.look(scale));
    const auto l = r.field().layout();
    const LineMetrics first = l->lines()[0], empty = l->lines()[1], last = l->lines()[2];
    const double end = r.glyph(4).right;
    struct Case {
      double x, y;
      bool on;
    };
    const double middle = first.top + first.height / 2;
    const Case cases[] = {
        {2, middle, true},
        {end + 2.9, middle, true},
        {end + 3.1, middle, false},
        {-2.9, middle, true},
        {-3.1, middle, false},
        {2, first.top - 1.9, true},
        {2, first.top - 2.1, false},
        {2, last.top + last.height + 1.9, true},
        {2, last.top + last.height + 2.1, false},
        {2, empty.top + empty.height / 2, false},
        {300, middle, false},
    };
    for (const Case& c : cases) EXPECT_EQ(r.st().onPageText(r.pixel({c.x, c.y})), c.on) << c.x << ", " << c.y;
  }
  TypingRig none;
  EXPECT_FALSE(none.st().onPageText(none.pixel({2, 10}))) << "an empty text has no lines";
}

TEST(PageTextLayer, ATapOnAFormulaOpensItAndATapElsewhereClosesIt) {
  TypingRig r;
  r.put("a $y^2$ b");
  const auto l = r.field().layout();
  const std::optional<QRectF> box = l->placeholderRect(l->paraSpec().placeholders[0].id);
  ASSERT_TRUE(box);
  r.tap(r.pixel(box->center()));
  ASSERT_NE(r.text().formula(), nullptr);
  EXPECT_EQ(r.text().formulaAt(), 2);
  EXPECT_TRUE(r.page->focus->hasFocus());
  const Glyph b = r.glyph(4);
  r.tap(r.pixel({b.middle + 0.5, b.y}));
  EXPECT_EQ(r.text().formula(), nullptr);
  EXPECT_EQ(r.text().value().selection, Selection::caret(5));
  EXPECT_EQ(r.text().markdown(), "a $y^{2}$ b");
}

TEST(PageTextLayer, APressInTheOpenFormulaMovesItsCaretAndADragSelectsInIt) {
  TypingRig r;
  r.put("a $xy+z$ b");
  ASSERT_NO_FATAL_FAILURE(r.look(2));
  auto box = [&r] {
    const auto l = r.field().layout();
    return *l->placeholderRect(l->paraSpec().placeholders[0].id);
  };
  r.tap(r.pixel(box().center()));
  FormulaEditor* editor = r.text().formula();
  ASSERT_NE(editor, nullptr);
  const int end = editor->index();
  ASSERT_GT(end, 0);
  const QPointF left = r.pixel({box().left() + 1, box().center().y()});
  const QPointF right = r.pixel({box().right() - 1, box().center().y()});
  r.tap(left);
  ASSERT_EQ(r.text().formula(), editor) << "a press in the open formula closed it";
  EXPECT_EQ(editor->index(), 0);
  // A drag from its start to beyond its end selects the whole of it.
  r.mouse(QEvent::MouseButtonPress, left);
  r.mouse(QEvent::MouseMove, right);
  r.mouse(QEvent::MouseMove, right + QPointF(60, 0));
  r.mouse(QEvent::MouseButtonRelease, right + QPointF(60, 0));
  ASSERT_EQ(r.text().formula(), editor);
  EXPECT_EQ(editor->anchor(), std::optional<int>(0));
  EXPECT_EQ(editor->index(), end);
  EXPECT_TRUE(r.page->focus->hasFocus());
  // What is typed now replaces the selection inside the formula.
  r.type("q");
  EXPECT_EQ(editor->latex(), "q");
  // A press outside still closes it and places the text caret.
  r.rig->clock.advance(second);
  const Glyph b = r.glyph(4);
  r.tap(r.pixel({b.middle + 0.5, b.y}));
  EXPECT_EQ(r.text().formula(), nullptr);
  EXPECT_EQ(r.text().markdown(), "a $q$ b");
}

TEST(PageTextLayer, FormulasAreLabelledWithTheirLatexAndShowWhatATapWouldDo) {
  TypingRig r;
  r.put("a $y^2$ b");
  ASSERT_NO_FATAL_FAILURE(r.look(2));
  auto box = [&r] {
    const auto l = r.field().layout();
    return r.pixel(l->placeholderRect(l->paraSpec().placeholders[0].id)->center());
  };
  auto shapeAt = [&r](QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, r.area().mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&r.area(), &e);
    return r.st().cursor.value();
  };
  auto item = [&r]() -> const PaintedItem* {
    r.area().repaint();
    return r.area().item("formula:1:2");
  };
  const Glyph a = r.glyph(0);
  EXPECT_EQ(shapeAt(r.pixel({a.middle, a.y})), Qt::IBeamCursor);
  EXPECT_EQ(shapeAt(box()), Qt::PointingHandCursor) << "a tap opens the formula";
  const PaintedItem* shown = item();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->label, "Formula");
  EXPECT_EQ(shown->value, "y^2");
  EXPECT_TRUE(shown->rect.contains(box()));
  // Pressing the item opens the formula, as a tap does.
  ASSERT_TRUE(r.area().press("formula:1:2"));
  ASSERT_NE(r.text().formula(), nullptr);
  EXPECT_TRUE(r.page->focus->hasFocus());
  EXPECT_EQ(shapeAt(box()), Qt::IBeamCursor) << "the open formula takes text";
  r.type("+1");
  shown = item();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->label, "Formula");
  EXPECT_EQ(shown->value, r.text().formula()->latex());
  EXPECT_TRUE(shown->value.endsWith("+1"));
  EXPECT_FALSE(shown->action) << "the open formula is not pressed open again";
}

TEST(PageTextLayer, EachPageTypesIntoItsOwnText) {
  TypingRig r;
  PageEntry entry = PageEntry::flow();
  entry.md = "pages/" + entry.id + ".md";
  entry.ink = "pages/" + entry.id + ".ink.json";
  auto second = std::make_shared<Pg>(entry);
  second->files.emplace(r.tmp.path(), entry, false);
  r.st().pages.append(second);
  r.st().hooks.wire(*second);
  r.rig->still = true;
  r.st().viewChanged();
  r.tap(r.pixel({10, 13}));
  r.type("first");
  const QPointF onSecond = r.st().view().map(QPointF(second->left, second->top) + QPointF(40, 53));
  r.tap(onSecond);
  EXPECT_EQ(&r.st().current(), second.get());
  EXPECT_TRUE(second->focus->hasFocus());
  EXPECT_FALSE(r.page->focus->hasFocus());
  EXPECT_EQ(r.area().texts().focusedField(), r.area().texts().fieldOf(*second));
  r.type("second");
  EXPECT_EQ(r.text().value().text, "first");
  EXPECT_EQ(textOf(*second).value().text, "second");
  ASSERT_EQ(r.st().journal.size(), 2);
  EXPECT_EQ(r.st().journal[1].page, second);
  // Undo takes the second page's typing back, then the first page's.
  r.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(textOf(*second).value().text, "");
  r.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(r.text().value().text, "");
  r.wait(1.0);
  EXPECT_EQ(second->files->loadTextNow(), "");
}

TEST(PageTextLayer, ATextThatEndsInBlankLinesMeasuresItsTail) {
  TypingRig r;
  struct Case {
    const char* markdown;
    int blankLines;
  };
  for (const Case c : {Case{"one", 0}, Case{"one\n\n\n", 3}, Case{"one  ", 0}}) {
    SCOPED_TRACE(c.markdown);
    r.text().load(c.markdown);
    const TextMeasure m = measureText(r.text());
    EXPECT_NEAR(m.height, (1 + c.blankLines) * pageText::lineHeight, 0.01);
    EXPECT_NEAR(m.tail, c.blankLines * pageText::lineHeight, 0.01);
    r.rig->clock.drawFrame();
    EXPECT_NEAR(r.page->textH, m.height, 1e-9);
    EXPECT_NEAR(r.page->tailBlank, m.tail, 1e-9);
  }
}

}  // namespace
}  // namespace plumwick::test

#include "page_text_layer_test.moc"
