// Text boxes in the editor's screen on the offscreen platform: placed at a
// point, opened and cycled by taps, typed through the page texts' host,
// moved by the handle and sized by the grip at every zoom, re-styled,
// growing the page, walked back through their own history, finished into
// one journal step or none, deleted, on every kind of page; and what the
// editor made reaches the packed PDF.
#include "app/pages/text_box_tool.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "app/design/dock_button.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/note_save.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "app/formula/formula_editor.h"
#include "app/model/manifest.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_field_host.h"
#include "tests/editor/editor_helpers.h"
#include "tests/pages/pack_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

constexpr std::int64_t second = 1'000'000;

// An editor screen on a note folder with the autosave, its pages each with
// their files.
struct BoxRig {
  QTemporaryDir tmp;
  std::unique_ptr<EditorRig> rig;
  std::shared_ptr<NoteSave> save;
  std::unique_ptr<EditorScreen> screen;
  QList<PgRef> pages;

  explicit BoxRig(QList<PgRef> shown = {textPage()}, bool sheet = false, bool designC = false, int w = 1000,
                  int h = 900) {
    InkPage note;
    note.folder = QDir(tmp.path());
    rig = std::make_unique<EditorRig>(sheet, note);
    rig->flags.set("designC", designC);
    rig->still = true;
    pages = shown;
    for (const PgRef& p : pages) {
      p->files.emplace(tmp.path(), *p->entry, sheet);
      if (p->side) p->side->files.emplace(tmp.path(), *p->side->entry, sheet);
    }
    st().pages = pages;
    st().dir = QDir(tmp.path());
    save = NoteSave::attach(st());
    screen = std::make_unique<EditorScreen>(st());
    for (Pg* p : st().all())
      if (!p->isPdf()) st().hooks.wire(*p);
    st().start();
    screen->resize(w, h);
    screen->show();
    screen->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    st().reveal();  // the loaded note, no longer under its cover
    screen->refresh();
    QCoreApplication::processEvents();
  }
  ~BoxRig() {
    screen.reset();
    st().dispose();
    await(save->idle());
    QThreadPool::globalInstance()->waitForDone();
  }

  InkPageState& st() { return **rig; }
  TextBoxTool& tool() { return *st().boxTool; }
  PagesArea& area() { return screen->pagesArea(); }
  TextFieldHost& host() { return area().texts().host(); }
  PageText& box() { return boxTextOf(st()); }

  // Zooms so that one page unit is `scale` pixels, with the page point
  // `at` of the current page at (100, 100) of the area.
  void look(double scale, QPointF at = {0, 0}) {
    st().zoom = scale / st().fit();
    st().viewChanged();
    ASSERT_NEAR(st().scale, scale, 1e-9);
    const Pg& p = st().current();
    st().offset = QPointF(100, 100) - (QPointF(p.left, p.top - p.sideY) + at) * scale;
    st().viewTick.bump();
    QCoreApplication::processEvents();
  }
  // The area's pixel of a point of the current page.
  QPointF pixel(QPointF onPage) {
    const Pg& p = st().current();
    return st().view().map(QPointF(p.left, p.top - p.sideY) + onPage);
  }
  void mouse(QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, area().mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&area(), &e);
  }
  void hover(QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, area().mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&area(), &e);
  }
  // A tap of the mouse; the next one comes later than a double click would.
  void tap(QPointF at) {
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
    rig->clock.advance(second);
  }
  void drag(QPointF from, QPointF to, int steps = 5) {
    mouse(QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) {
      rig->clock.advance(16000);
      mouse(QEvent::MouseMove, from + (to - from) * i / steps);
    }
    mouse(QEvent::MouseButtonRelease, to);
    rig->clock.advance(second);
  }
  // Keys `pause` seconds apart.
  void type(const QString& keys, double pause = 0.05) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
      if (i) rig->clock.advance(std::int64_t(pause * second));
      if (keys[i] == u'\n')
        QTest::keyClick(&host(), Qt::Key_Return);
      else
        QTest::keyClick(&host(), keys[i].toLatin1());
    }
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&host(), k, mods); }
  // Lets frames, the save timer and the writes run.
  void wait(double seconds) {
    rig->clock.drawFrame();
    rig->clock.advance(std::int64_t(seconds * second));
    for (int i = 0; i < 3; ++i) {
      await(save->idle());
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }
  QImage shot() {
    QImage out(area().size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    area().render(&out);
    return out;
  }
  // The painted editor part, in pixels of the area.
  QRectF item(const char* key) {
    QCoreApplication::processEvents();
    area().repaint();
    const PaintedItem* i = area().item(key);
    return i ? i->rect : QRectF();
  }
};

// The tool on the editor state alone: pages laid out in a 1000 by 800 view at
// scale 1, the box typed through its field's keys, the editor's parts
// pressed with pointer events as the pages area hands them over.
struct Logic {
  EditorRig rig;
  Logic(QList<PgRef> pages = {textPage()}, bool sheet = false) : rig(sheet) {
    rig.still = true;
    rig.show(std::move(pages));
    rig->zoom = 1 / rig->fit();
    rig->viewChanged();
  }
  InkPageState& st() { return *rig; }
  TextBoxTool& tool() { return *rig->boxTool; }
  PageText& box() { return boxTextOf(*rig); }
  Pg& page(int i) { return *rig->pages[i]; }
  void type(const QString& text, double pause = 0.05) {
    for (const QChar c : text) {
      rig.clock.advance(std::int64_t(pause * second));
      const int key = c == u'\n' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
      tool().field().key({TextKeyEvent::Phase::down, key, c == u'\n' ? QString() : QString(c), {}});
    }
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    tool().field().key({TextKeyEvent::Phase::down, int(k), QString(), mods});
  }
  // A pixel of the pages area over a point of the box's page.
  QPointF pixel(QPointF onPage) {
    const Pg& p = *tool().boxPage();
    return rig->view().map(QPointF(p.left, p.top - p.sideY) + onPage);
  }
  PointerEvent mouse(PointerPhase phase, QPointF pixels) {
    PointerEvent e;
    e.kind = PointerKind::mouse;
    e.pointer = PointerEvent::mouseId;
    e.phase = phase;
    e.position = e.globalPosition = pixels;
    e.buttons = phase == PointerPhase::up ? 0 : PointerEvent::primaryButton;
    e.timeUs = rig.clock.nowUs();
    return e;
  }
  // Presses an editor part and drags it by `by` pixels; false when the
  // editor did not take the press.
  bool drag(QPointF from, QPointF by, int steps = 4) {
    if (!tool().editorDown(mouse(PointerPhase::down, from))) return false;
    for (int i = 1; i <= steps; ++i) {
      rig.clock.advance(16000);
      tool().editorPointer(mouse(PointerPhase::move, from + by * i / steps));
    }
    tool().editorPointer(mouse(PointerPhase::up, from + by));
    return true;
  }
  BoxEditorPlace place() { return *tool().editorPlace(); }
  QPointF handle() { return pixel(place().handle.center()); }
  QPointF grip() { return pixel(place().grip.center()); }
};

TextBox stored(QPointF at = {100, 100}, const QString& text = "Stored words", double size = 17,
               std::optional<double> width = std::nullopt, bool wide = false) {
  return TextBox(at, text, TextBox::defaultLineHeight, size, std::nullopt, width, wide);
}

DocRef withBoxes(QList<TextBox> boxes) {
  return std::make_shared<const Doc>(QList<Stroke>{}, std::move(boxes));
}

// Where the text of a new box made at a tap at `tap` begins, for size 17.
QPointF cornerFor(QPointF tap, double size = 17, double spacing = TextBox::defaultLineHeight) {
  return tap - QPointF(TextBoxTool::inset, size * spacing / 2 + TextBoxTool::inset);
}

TEST(TextBoxTool, APressInTextBoxModePlacesABoxWhoseFirstLineIsCentredOnIt) {
  struct Case {
    const char* what;
    std::function<QList<PgRef>()> pages;
    bool sheet;
    int on;  // the page pressed, in st().all() order
    bool wide;
  };
  const Case cases[] = {
      {"a note page", [] { return QList<PgRef>{textPage()}; }, false, 0, false},
      {"a PDF page", [] { return QList<PgRef>{pdfPage()}; }, false, 0, true},
      {"a side page",
       [] {
         PgRef pdf = pdfPage();
         addSide(*pdf);
         return QList<PgRef>{pdf};
       },
       false, 1, false},
      {"a note page in the sheet", [] { return QList<PgRef>{textPage()}; }, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRig r(c.pages(), c.sheet);
    Pg& target = *r.st().all()[size_t(c.on)];
    r.st().enter(target);
    ASSERT_NO_FATAL_FAILURE(r.look(1));
    r.st().textMode = true;
    const QPointF tap(210, 160);
    r.tap(r.pixel(tap));
    ASSERT_TRUE(r.st().editing);
    EXPECT_EQ(&r.st().current(), &target);
    EXPECT_EQ(r.tool().boxPage(), &target);
    const TextBox& box = *r.st().editing;
    EXPECT_EQ(box.at(), cornerFor(tap));
    EXPECT_EQ(box.size(), 17);
    EXPECT_EQ(box.lineHeight(), TextBox::defaultLineHeight);
    EXPECT_EQ(box.wide(), c.wide);
    EXPECT_FALSE(box.fixedWidth());
    EXPECT_FALSE(r.st().textMode) << "the classic text tool places one box";
    // The text starts at the tap, and the middle of its first line lies on it.
    const BoxEditorPlace place = *r.tool().editorPlace();
    const LineMetrics line = r.tool().field().layout()->lines().front();
    EXPECT_DOUBLE_EQ(place.textAt.x(), tap.x());
    EXPECT_NEAR(place.textAt.y() + line.top + line.height / 2, tap.y(), 1e-9);
    EXPECT_TRUE(r.host().hasFocus());
    EXPECT_TRUE(r.st().boxFocus->hasFocus());
    // Nothing typed: Escape leaves no box and no step.
    r.key(Qt::Key_Escape);
    EXPECT_FALSE(r.st().editing);
    EXPECT_TRUE(target.doc()->texts().isEmpty());
    EXPECT_TRUE(r.st().journal.isEmpty());
    EXPECT_FALSE(journal::canUndo(r.st()));
  }
  // Off the paper there is no box.
  Logic l;
  l.tool().newBoxAt({-30, 100});
  EXPECT_FALSE(l.st().editing);
  l.tool().newBoxAt({100, -5});
  EXPECT_FALSE(l.st().editing);
}

TEST(TextBoxTool, ANewBoxOnAPdfPageTakesTheLookOfTheLastBox) {
  const TextBox big = stored({50, 50}, "big", 22);
  TextBox airy(QPointF(50, 90), "airy", 1.8, 28);
  struct Case {
    const char* what;
    // Page kinds, "p" a PDF page, "t" a note page; a digit after a PDF page
    // gives it boxes: 1 the big box, 2 the big then the airy one.
    QString pages;
    int current;
    double size, spacing;
  };
  const Case cases[] = {
      {"no box anywhere", "p p p", 1, 17, TextBox::defaultLineHeight},
      {"its own page first", "p1 p2 p", 0, 22, TextBox::defaultLineHeight},
      {"the last box of the page", "p p2 p1", 1, 28, 1.8},
      {"one page before, before one after", "p2 p p1", 1, 28, 1.8},
      {"one after, before two before", "p1 t p p2", 2, 28, 1.8},
      {"note pages are passed over", "t2 t p", 2, 17, TextBox::defaultLineHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QList<PgRef> pages;
    for (const QString& k : c.pages.split(' ')) {
      PgRef p = k[0] == u'p' ? pdfPage() : textPage();
      if (k.endsWith('1')) p->history = {withBoxes({big})};
      if (k.endsWith('2')) p->history = {withBoxes({big, airy})};
      pages << p;
    }
    Logic l(pages);
    l.st().enter(l.page(c.current));
    l.tool().newBoxAt({300, 200});
    ASSERT_TRUE(l.st().editing);
    EXPECT_EQ(l.st().editing->size(), c.size);
    EXPECT_EQ(l.st().editing->lineHeight(), c.spacing);
    EXPECT_EQ(l.st().editing->at(), cornerFor({300, 200}, c.size, c.spacing));
  }
  // Once a box on a PDF page was set to 22, new boxes on every PDF page are.
  Logic l({pdfPage(), textPage(), pdfPage()});
  l.st().enter(l.page(2));
  l.tool().newBoxAt({300, 200});
  l.st().resized(textBox::stepSize(*l.st().editing, 1));
  EXPECT_EQ(l.st().editing->size(), 22);
  l.type("x");
  l.tool().finishEdit();
  l.st().enter(l.page(0));
  l.tool().newBoxAt({300, 200});
  EXPECT_EQ(l.st().editing->size(), 22);
  // A note page keeps the default look.
  l.tool().finishEdit();
  l.st().enter(l.page(1));
  l.tool().newBoxAt({300, 200});
  EXPECT_EQ(l.st().editing->size(), 17);
}

TEST(TextBoxTool, ABoxOnAnAnswerLineSitsOnItAtItsWidth) {
  struct Case {
    QRectF line;
    double width;
  };
  for (const Case c : {Case{QRectF(100, 300, 250, 1), 250}, Case{QRectF(100, 300, 20, 1), 48}}) {
    Logic l({pdfPage()});
    l.tool().newBoxOnLine(c.line);
    ASSERT_TRUE(l.st().editing);
    const TextBox& b = *l.st().editing;
    const double base = 17 * ((1.55 - 1.364) / 2 + 1.011);
    EXPECT_EQ(b.at(), QPointF(96, 300 - 17.0 / 6 - base - 4));
    EXPECT_EQ(b.fixedWidth(), c.width);
    EXPECT_TRUE(b.wide());
  }
}

TEST(TextBoxTool, RepeatedTapsCycleThroughStackedBoxes) {
  // Three boxes on one spot, the last drawn on top.
  const TextBox low = stored({100, 100}, "low low low"), mid = stored({100, 100}, "mid mid mid"),
                top = stored({100, 100}, "top top top");
  PgRef page = textPage();
  page->history = {withBoxes({low, mid, top})};
  BoxRig r({page});
  ASSERT_NO_FATAL_FAILURE(r.look(1));
  const QPointF spot = r.pixel({130, 110});
  for (const TextBox& expected : {top, mid, low, top}) {
    r.tap(spot);
    ASSERT_TRUE(r.st().editing);
    EXPECT_EQ(r.st().editing->id(), expected.id()) << expected.text().toStdString();
  }
  EXPECT_TRUE(r.st().journal.isEmpty()) << "opening and closing unchanged boxes takes no step";
  // The caret goes where the tap was: a tap left of the third character's middle.
  Logic l;
  const TextBox one = stored({100, 100}, "abcdef");
  l.page(0).history = {withBoxes({one})};
  const auto laid =
      textBox::layout("abcdef", textBox::style(one), textBox::layoutWidth(one, l.st().boxLook()), l.st().boxLook());
  const double x = (laid->caretRect({2, Affinity::downstream}).x() + laid->caretRect({3, Affinity::upstream}).x()) / 2;
  ASSERT_TRUE(l.tool().openAt({100 + 4 + x - 0.5, 112}));
  EXPECT_EQ(l.box().value().selection, Selection::caret(2));
  EXPECT_EQ(l.st().lastOpen->box, one.id());
  EXPECT_FALSE(l.tool().openAt({400, 400})) << "no box there";
  EXPECT_FALSE(l.st().editing);
}

TEST(TextBoxTool, FinishingCommitsWhatChangedAsOneStep) {
  struct Case {
    const char* what;
    bool existing;  // the box was stored before it was opened
    std::function<void(Logic&)> act;
    int steps;
    std::optional<QString> text;  // of the page's one box; none: no box
  };
  const Case cases[] = {
      {"a new box with text is added", false, [](Logic& l) { l.type("Hi"); }, 1, "Hi"},
      {"a new empty box leaves no trace", false, [](Logic&) {}, 0, std::nullopt},
      {"a new box of blanks leaves no trace", false, [](Logic& l) { l.type("  \n "); }, 0, std::nullopt},
      {"an unchanged box is no step", true, [](Logic&) {}, 0, "Stored words"},
      {"a caret move is no step", true, [](Logic& l) { l.key(Qt::Key_Left); }, 0, "Stored words"},
      {"an emptied box is removed", true,
       [](Logic& l) {
         l.key(Qt::Key_A, Qt::ControlModifier);
         l.key(Qt::Key_Backspace);
       },
       1, std::nullopt},
      {"typing is one step however long", true,
       [](Logic& l) {
         l.key(Qt::Key_End, Qt::ControlModifier);
         l.type(" and more", 2.0);
       },
       1, "Stored words and more"},
      {"a moved box is one step", true,
       [](Logic& l) {
         EXPECT_TRUE(l.drag(l.handle(), {30, 20}));
       },
       1, "Stored words"},
      {"a box given a width is one step", true,
       [](Logic& l) {
         EXPECT_TRUE(l.drag(l.grip(), {40, 0}));
       },
       1, "Stored words"},
      {"a re-styled box is one step", true, [](Logic& l) { l.st().resized(textBox::stepSize(*l.st().editing, 1)); }, 1,
       "Stored words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Logic l;
    const TextBox old = stored();
    if (c.existing) {
      l.page(0).history = {withBoxes({old})};
      ASSERT_TRUE(l.tool().openAt({110, 110}));
    } else {
      l.tool().newBoxAt({110, 110});
    }
    c.act(l);
    const QPointF at = l.tool().editAt();
    const std::optional<double> width = l.tool().editWidth();
    const double size = l.st().editing->size();
    EXPECT_TRUE(l.st().journal.isEmpty()) << "nothing is committed while the box is open";
    l.tool().finishEdit();
    EXPECT_FALSE(l.st().editing);
    EXPECT_EQ(l.st().journal.size(), c.steps);
    const QList<TextBox>& boxes = l.page(0).doc()->texts();
    ASSERT_EQ(boxes.size(), c.text ? 1 : 0);
    if (!c.text) continue;
    EXPECT_EQ(boxes[0].text(), *c.text);
    EXPECT_EQ(boxes[0].at(), at);
    EXPECT_EQ(boxes[0].fixedWidth(), width);
    EXPECT_EQ(boxes[0].size(), size);
    if (c.existing) {
      EXPECT_EQ(boxes[0].id(), old.id());
    }
    // The step takes the change back.
    if (c.steps) {
      journal::undoAny(l.st());
      EXPECT_EQ(l.page(0).doc()->texts(), c.existing ? QList<TextBox>{old} : QList<TextBox>{});
    }
  }
  // A finish with no open box does nothing.
  Logic l;
  l.tool().finishEdit();
  EXPECT_TRUE(l.st().journal.isEmpty());
}

TEST(TextBoxTool, AWideBoxFinishedWithTheMarginShutIsWrappedToThePage) {
  struct Case {
    bool marginAtFinish;
    std::optional<double> width;
  };
  for (const Case c : {Case{false, textBox::autoWidthAt({600, 100}, false, false)}, Case{true, std::nullopt}}) {
    Logic l({pdfPage()});
    l.page(0).marginW = 200;  // the margin is open while typing
    l.tool().newBoxAt({604, 100 + 17 * 1.55 / 2 + 4});
    ASSERT_EQ(l.tool().editAt(), QPointF(600, 100));
    l.type("words that run on into the margin beside the page");
    EXPECT_GT(l.place().frame.right(), Pg::width) << "typed into the open margin";
    if (!c.marginAtFinish) l.page(0).marginW = 0;
    l.tool().finishEdit();
    ASSERT_EQ(l.page(0).doc()->texts().size(), 1);
    const TextBox& b = l.page(0).doc()->texts()[0];
    EXPECT_EQ(b.fixedWidth(), c.width);
    if (!c.marginAtFinish) {
      EXPECT_LE(b.rect(l.st().boxLook()).right(), Pg::width);
    }
  }
}

TEST(TextBoxTool, DeletingRemovesTheBoxAsOneStepOrLeavesNothing) {
  Logic l;
  const TextBox old = stored();
  l.page(0).history = {withBoxes({old})};
  ASSERT_TRUE(l.tool().openAt({110, 110}));
  l.type(" typed");
  l.tool().deleteEditing();
  EXPECT_FALSE(l.st().editing);
  EXPECT_TRUE(l.page(0).doc()->texts().isEmpty());
  EXPECT_EQ(l.st().journal.size(), 1);
  journal::undoAny(l.st());
  EXPECT_EQ(l.page(0).doc()->texts(), QList<TextBox>{old});
  // A box never committed leaves nothing to take away.
  l.tool().newBoxAt({300, 300});
  l.type("fresh");
  l.tool().deleteEditing();
  EXPECT_EQ(l.page(0).doc()->texts(), QList<TextBox>{old});
  EXPECT_EQ(l.st().journal.size(), 1);
  l.tool().deleteEditing();  // with no open box
  EXPECT_EQ(l.st().journal.size(), 1);
}

TEST(TextBoxTool, UndoWalksTheOpenBoxFirstThenFinishesItAndUndoesTheJournal) {
  Logic l;
  journal::commit(l.st(), inkTo(50, 50));  // the step before the box
  l.tool().newBoxAt({200, 200});
  l.type("abc", 0.3);  // under a second apart: one step
  l.rig.clock.advance(2 * second);
  l.type("d");
  EXPECT_EQ(l.tool().history().size(), 3);
  EXPECT_EQ(l.box().value().text, "abcd");
  struct Step {
    bool undo;
    const char* text;
  };
  for (const Step s : {Step{true, "abc"}, Step{true, ""}, Step{false, "abc"}, Step{false, "abcd"}, Step{true, "abc"},
                       Step{true, ""}}) {
    s.undo ? journal::undoAny(l.st()) : journal::redoAny(l.st());
    ASSERT_TRUE(l.st().editing);
    EXPECT_EQ(l.box().value().text, s.text);
  }
  EXPECT_TRUE(journal::canRedo(l.st()));
  EXPECT_EQ(l.st().journal.size(), 1);
  // Nothing left inside the box: it finishes (empty, so it goes) and the stroke is undone.
  journal::undoAny(l.st());
  EXPECT_FALSE(l.st().editing);
  EXPECT_TRUE(l.page(0).doc()->strokes().isEmpty());
  EXPECT_TRUE(l.page(0).doc()->texts().isEmpty());
  EXPECT_FALSE(journal::canUndo(l.st()));

  // A box that differs from the page only by its place is committed first.
  Logic m;
  const TextBox old = stored();
  m.page(0).history = {withBoxes({old})};
  ASSERT_TRUE(m.tool().openAt({110, 110}));
  ASSERT_TRUE(m.drag(m.handle(), {50, 0}));
  EXPECT_FALSE(m.tool().canUndo());
  journal::undoAny(m.st());
  EXPECT_FALSE(m.st().editing);
  EXPECT_EQ(m.page(0).doc()->texts(), QList<TextBox>{old});
  journal::redoAny(m.st());
  EXPECT_EQ(m.page(0).doc()->texts()[0].at(), old.at() + QPointF(50, 0));
  // Typing after an undo inside the box drops what could be redone.
  m.tool().openAt({160, 110});
  m.type("x");
  m.rig.clock.advance(2 * second);
  m.type("y");
  journal::undoAny(m.st());
  m.rig.clock.advance(2 * second);
  m.type("z");
  EXPECT_FALSE(m.tool().canRedo());
  EXPECT_EQ(m.tool().history().size(), 3);
}

TEST(TextBoxTool, KeptOpenFinishesMergeIntoOneStep) {
  struct Case {
    const char* what;
    QStringList typedBefore;  // before each deactivation, then before the finish
  };
  const Case cases[] = {
      {"typing between", {"a", "b", "c"}},
      {"nothing between the deactivations", {"a", "", "c"}},
      {"nothing after", {"a", "b", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Logic l;
    l.tool().newBoxAt({200, 200});
    int rebuilds = 0;
    QObject::connect(&l.st(), &InkPageState::rebuild, [&] { ++rebuilds; });
    for (int i = 0; i < 2; ++i) {
      l.type(c.typedBefore[i], 2.0);
      rebuilds = 0;
      l.st().lifecycleChanged(Qt::ApplicationInactive);
      EXPECT_TRUE(l.st().editing) << "the box stays open";
      EXPECT_EQ(rebuilds, 0) << "a kept-open finish does not redraw";
      EXPECT_EQ(l.st().journal.size(), 1);
    }
    l.type(c.typedBefore[2], 2.0);
    l.tool().finishEdit();
    EXPECT_EQ(l.st().journal.size(), 1);
    ASSERT_EQ(l.page(0).doc()->texts().size(), 1);
    EXPECT_EQ(l.page(0).doc()->texts()[0].text(), c.typedBefore.join(""));
    journal::undoAny(l.st());
    EXPECT_TRUE(l.page(0).doc()->texts().isEmpty());
  }
  // Disposing commits too, without a redraw.
  Logic l;
  l.tool().newBoxAt({200, 200});
  l.type("last words");
  l.st().dispose();
  ASSERT_EQ(l.page(0).doc()->texts().size(), 1);
  EXPECT_EQ(l.page(0).doc()->texts()[0].text(), "last words");
}

TEST(TextBoxTool, ThePageGrowsWithTheOpenBoxAndShrinksBackWhenItCloses) {
  // A note page grows downward.
  Logic l;
  const double before = l.page(0).height;
  l.tool().newBoxAt({100, before - 40});
  l.type("one\ntwo\nthree\nfour\nfive\nsix");
  l.rig.clock.drawFrame();
  const BoxEditorPlace place = l.place();
  EXPECT_DOUBLE_EQ(l.page(0).liveBottom, l.tool().editAt().y() + place.textHeight + 8);
  for (int i = 0; i < 3; ++i) l.rig.clock.drawFrame();
  EXPECT_GT(l.page(0).height, l.page(0).liveBottom);
  l.key(Qt::Key_Escape);
  EXPECT_EQ(l.page(0).liveBottom, 0);

  // A PDF page grows its margin, only while the margin is open.
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open);
    Logic p({pdfPage()});
    p.page(0).marginW = open ? 80 : 0;
    p.tool().newBoxAt({650, 100});
    p.type("a line that reaches into the margin");
    p.rig.clock.drawFrame();
    const BoxEditorPlace q = p.place();
    const double need = std::clamp(p.tool().editAt().x() + q.textWidth + 8 + 14 - 720 + 28, 0.0, 480.0);
    EXPECT_DOUBLE_EQ(p.page(0).liveRight, open ? need : 0.0);
    EXPECT_EQ(p.page(0).liveBottom, 0) << "a PDF page keeps its height";
    if (open) {
      for (int i = 0; i < 3; ++i) p.rig.clock.drawFrame();
      EXPECT_GE(p.page(0).extra(false), need);
    }
    p.tool().finishEdit();
    EXPECT_EQ(p.page(0).liveRight, 0);
  }
}

TEST(TextBoxTool, InTheSheetAnEmptyBoxShowsNoFrameHandleOrGrip) {
  for (const bool sheet : {true, false}) {
    SCOPED_TRACE(sheet);
    Logic l({textPage()}, sheet);
    l.tool().newBoxAt({100, 100});
    EXPECT_EQ(l.place().hushed, sheet);
    l.type("a");
    EXPECT_FALSE(l.place().hushed);
    l.key(Qt::Key_Backspace);
    EXPECT_EQ(l.place().hushed, sheet);
  }
}

TEST(TextBoxTool, TheHandleMovesAndTheGripSizesTheBoxAtEveryZoom) {
  for (const double scale : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(scale);
    BoxRig r({textPage()}, false, false, scale < 1 ? 500 : 1000);
    ASSERT_NO_FATAL_FAILURE(r.look(scale, {150, 120}));
    r.st().textMode = true;
    r.tap(r.pixel({200, 150}));
    r.type("Move me");
    const QPointF start = r.tool().editAt();
    // The handle: 24 units square, left of the text area, level with the first line.
    const QRectF handle = r.item("move-handle");
    const double down = std::max(0.0, 17 * 1.55 / 2 + 4 - 12);
    EXPECT_NEAR(handle.width(), 24 * scale, 1e-6);
    EXPECT_NEAR(handle.height(), 24 * scale, 1e-6);
    EXPECT_NEAR(handle.left(), r.pixel(start).x() - 24 * scale, 1e-6);
    EXPECT_NEAR(handle.top(), r.pixel(start).y() + down * scale, 1e-6);
    const QRectF frame = r.item("box-editor"), grip = r.item("width-grip");
    EXPECT_NEAR(frame.left(), handle.right(), 1e-6);
    EXPECT_NEAR(grip.left(), frame.right(), 1e-6);
    EXPECT_NEAR(grip.width(), 14 * scale, 1e-6);
    // The pointer tells what a press does there.
    r.hover(handle.center());
    EXPECT_EQ(r.st().cursor.value(), Qt::OpenHandCursor);
    r.hover(grip.center());
    EXPECT_EQ(r.st().cursor.value(), Qt::SizeHorCursor);
    r.hover(frame.center());
    EXPECT_EQ(r.st().cursor.value(), Qt::IBeamCursor);

    // Dragging the handle moves the box by the pointer's path in page units.
    r.drag(handle.center(), handle.center() + QPointF(60, 30));
    EXPECT_NEAR(r.tool().editAt().x(), start.x() + 60 / scale, 1e-6);
    EXPECT_NEAR(r.tool().editAt().y(), start.y() + 30 / scale, 1e-6);
    EXPECT_TRUE(r.st().editing) << "the box stays open";
    EXPECT_TRUE(r.pages[0]->doc()->strokes().isEmpty()) << "a drag on the editor draws nothing";

    // Dragging the grip sets a fixed width from the text's own.
    const double natural = r.tool().autoWidth();
    const QRectF g = r.item("width-grip");
    r.drag(g.center(), g.center() + QPointF(45, 0));
    ASSERT_TRUE(r.tool().editWidth());
    EXPECT_NEAR(*r.tool().editWidth(), natural + 45 / scale, 1e-6);
    EXPECT_NEAR(r.item("width-grip").left(), g.left() + 45, 1e-6);
    // Never narrower than 48.
    const QRectF g2 = r.item("width-grip");
    r.drag(g2.center(), g2.center() - QPointF(600, 0), 12);
    EXPECT_DOUBLE_EQ(*r.tool().editWidth(), 48);
    // A click on the grip gives the automatic width back.
    r.tap(r.item("width-grip").center());
    EXPECT_FALSE(r.tool().editWidth());
    const QPointF moved = r.tool().editAt();
    r.key(Qt::Key_Escape);
    ASSERT_EQ(r.pages[0]->doc()->texts().size(), 1);
    EXPECT_EQ(r.pages[0]->doc()->texts()[0].at(), moved);
    EXPECT_EQ(r.st().journal.size(), 1);
  }
}

TEST(TextBoxTool, APressOnTheEditorIsNotThePageTextsNorThePens) {
  BoxRig r;
  ASSERT_NO_FATAL_FAILURE(r.look(1));
  PageText& page = textOf(*r.pages[0]);
  page.load("Words of the page under the box", 3);
  r.rig->clock.advance(2 * second);
  const qsizetype steps = r.st().journal.size();
  // A box over the page text.
  r.tool().newBoxAt({pageText::left + 60, pageText::top + 12});
  r.type("over");
  const QRectF frame = r.item("box-editor");
  r.tap(frame.center());
  EXPECT_EQ(page.value().selection, Selection::caret(3)) << "the page text's caret did not move";
  EXPECT_FALSE(r.pages[0]->focus->hasFocus());
  EXPECT_TRUE(r.st().boxFocus->hasFocus());
  EXPECT_TRUE(r.st().editing);
  // A pen press on the editor neither draws nor ends the edit.
  r.st().handDraws = true;
  r.drag(frame.center(), frame.center() + QPointF(40, 0));
  EXPECT_TRUE(r.pages[0]->doc()->strokes().isEmpty());
  EXPECT_TRUE(r.st().editing);
  EXPECT_EQ(r.st().journal.size(), steps);
  // A press elsewhere on the paper finishes it.
  r.st().handDraws = false;
  r.tap(r.pixel({600, 280}));
  EXPECT_FALSE(r.st().editing);
  ASSERT_GT(r.st().journal.size(), steps);
  EXPECT_EQ(r.st().journal[steps].kind, "i");
  EXPECT_EQ(r.pages[0]->doc()->texts().size(), 1);
}

TEST(TextBoxTool, ABoxOnEveryKindOfPageIsSavedInItsInkFile) {
  struct Case {
    const char* what;
    std::function<QList<PgRef>()> pages;
    bool sheet;
    int on;
  };
  const Case cases[] = {
      {"a note page",
       [] {
         return QList<PgRef>{textPage(), textPage()};
       },
       false, 1},
      {"a PDF page",
       [] {
         return QList<PgRef>{textPage(), pdfPage()};
       },
       false, 1},
      {"a side page",
       [] {
         PgRef pdf = pdfPage();
         addSide(*pdf);
         return QList<PgRef>{pdf};
       },
       false, 1},
      {"a note page in the sheet", [] { return QList<PgRef>{textPage()}; }, true, 0},
      {"a PDF page in the sheet", [] { return QList<PgRef>{pdfPage()}; }, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRig r(c.pages(), c.sheet);
    Pg& target = *r.st().all()[size_t(c.on)];
    r.st().enter(target);
    ASSERT_NO_FATAL_FAILURE(r.look(1));
    // Through the tool button and a tap, as the pupil does it.
    DockButton* button = r.screen->bars().button("Text box");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.st().textMode);
    EXPECT_TRUE(button->on());
    r.tap(r.pixel({150, 120}));
    ASSERT_TRUE(r.st().editing);
    r.type("Answer: 42");
    r.key(Qt::Key_Escape);
    ASSERT_EQ(target.doc()->texts().size(), 1);
    r.wait(1.5);
    const Doc saved = target.files->loadNow();
    ASSERT_EQ(saved.texts().size(), 1);
    EXPECT_EQ(saved.texts()[0].text(), "Answer: 42");
    EXPECT_EQ(saved.texts()[0].at(), cornerFor({150, 120}));
    EXPECT_EQ(saved.texts()[0].wide(), target.files->wide());
    for (Pg* other : r.st().all())
      if (other != &target) {
        EXPECT_TRUE(other->doc()->texts().isEmpty());
      }
  }
}

TEST(TextBoxTool, TheTextToolStaysArmedInTheDesignLayoutAwayFromBoxesAndText) {
  PgRef page = textPage();
  const TextBox there = stored({300, 300}, "already here");
  page->history = {withBoxes({there})};
  BoxRig r({page}, false, true);
  ASSERT_NO_FATAL_FAILURE(r.look(1));
  QTest::mouseClick(r.screen->bars().button("Text box"), Qt::LeftButton);
  r.tap(r.pixel({100, 200}));
  ASSERT_TRUE(r.st().editing);
  EXPECT_TRUE(r.st().textMode);
  r.type("one");
  // On a box the tool opens it instead of placing another.
  r.tap(r.pixel({310, 310}));
  ASSERT_TRUE(r.st().editing);
  EXPECT_EQ(r.st().editing->id(), there.id());
  r.key(Qt::Key_Escape);
  EXPECT_EQ(r.pages[0]->doc()->texts().size(), 2);
}

TEST(TextBoxTool, TheBarsStepTheSizeAndDeleteTheOpenBox) {
  BoxRig r({textPage(), pdfPage()});
  r.st().enter(*r.pages[1]);
  ASSERT_NO_FATAL_FAILURE(r.look(1));
  r.tool().newBoxAt({100, 100});
  r.type("Sized");
  r.screen->refresh();
  const auto button = [&](const QString& label) -> DockButton* {
    // New buttons show on the next turn, old ones go with the deferred deletes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (DockButton* b : r.screen->findChildren<DockButton*>())
      if (b->label() == label && b->isVisible()) return b;
    return nullptr;
  };
  ASSERT_TRUE(button("Bigger text"));
  QTest::mouseClick(button("Bigger text"), Qt::LeftButton);
  EXPECT_EQ(r.st().editing->size(), 22);
  ASSERT_TRUE(r.tool().pdfLook());
  EXPECT_EQ(r.tool().pdfLook()->size, 22);
  EXPECT_TRUE(r.st().boxFocus->hasFocus()) << "the bar leaves the typing where it was";
  r.type("!");
  EXPECT_EQ(r.box().value().text, "Sized!");
  QTest::mouseClick(button("Smaller text"), Qt::LeftButton);
  QTest::mouseClick(button("Smaller text"), Qt::LeftButton);
  EXPECT_EQ(r.st().editing->size(), 14);
  r.key(Qt::Key_Escape);
  ASSERT_EQ(r.pages[1]->doc()->texts().size(), 1);
  EXPECT_EQ(r.pages[1]->doc()->texts()[0].size(), 14);
  r.screen->refresh();
  EXPECT_FALSE(button("Delete this text box")) << "only while a box is open";
  r.tap(r.pixel({110, 105}));
  ASSERT_TRUE(r.st().editing);
  r.screen->refresh();
  QTest::mouseClick(button("Delete this text box"), Qt::LeftButton);
  EXPECT_FALSE(r.st().editing);
  EXPECT_TRUE(r.pages[1]->doc()->texts().isEmpty());
  EXPECT_EQ(r.st().journal.size(), 2);
}

TEST(TextBoxTool, CtrlZInTheBoxTakesBackItsTypingThenTheJournal) {
  BoxRig r;
  ASSERT_NO_FATAL_FAILURE(r.look(1));
  r.st().textMode = true;
  r.tap(r.pixel({200, 150}));
  r.type("first", 0.1);
  r.rig->clock.advance(2 * second);
  r.type(" second", 0.1);
  r.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(r.box().value().text, "first");
  r.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(r.box().value().text, "first second");
  r.key(Qt::Key_Escape);
  EXPECT_EQ(r.st().journal.size(), 1);
  // The whole box is one step of the journal.
  QTest::keyClick(&r.area(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(r.pages[0]->doc()->texts().isEmpty());
}
TEST(TextBoxTool, FormulasAndInputMethodsWorkInABoxAsInThePageText) {
  BoxRig r;
  ASSERT_NO_FATAL_FAILURE(r.look(1));
  r.tool().newBoxAt({100, 100});
  r.type("Area: $x^2$ ");
  EXPECT_EQ(r.box().markdown(), "Area: $x^{2}$ ");
  // An input method composes in the box and commits as one change.
  QInputMethodEvent preedit(QString::fromUtf8("\xE3\x81\x8B"), {});
  QCoreApplication::sendEvent(&r.host(), &preedit);
  EXPECT_TRUE(r.box().value().isComposing());
  const qsizetype steps = r.tool().history().size();
  r.rig->clock.advance(3 * second);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xE3\x81\x8B"));
  QCoreApplication::sendEvent(&r.host(), &commit);
  EXPECT_FALSE(r.box().value().isComposing());
  EXPECT_EQ(r.tool().history().size(), steps + 1) << "the composition is one step of the box";
  // The input method finds the caret in the box at every zoom.
  for (const double scale : {1.0, 3.0}) {
    ASSERT_NO_FATAL_FAILURE(r.look(scale));
    TextField& f = r.tool().field();
    const QPointF top = r.area().mapTo(r.screen->window(), f.toPixels(f.caretRect()).topLeft());
    const QRectF inWindow = QGuiApplication::inputMethod()->cursorRectangle();
    EXPECT_NEAR(inWindow.top(), top.y(), 1.5) << scale;
    EXPECT_NEAR(inWindow.left(), top.x(), 1.5) << scale;
  }
  r.key(Qt::Key_Escape);
  ASSERT_EQ(r.pages[0]->doc()->texts().size(), 1);
  EXPECT_EQ(r.pages[0]->doc()->texts()[0].text(), QString::fromUtf8("Area: $x^{2}$ \xE3\x81\x8B"));
  EXPECT_EQ(r.st().journal.size(), 1);
}

TEST(TextBoxTool, AFormulaInTheBoxIsLabelledOpensOnATapAndTakesPressesWhileOpen) {
  BoxRig r;
  ASSERT_NO_FATAL_FAILURE(r.look(2));
  r.tool().newBoxAt({100, 100});
  r.type("Area: $xy$ ");
  ASSERT_EQ(r.box().formula(), nullptr);
  const auto formula = [&] {
    r.area().repaint();
    return r.area().item("box-formula:6");
  };
  const PaintedItem* shown = formula();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->label, "Formula");
  EXPECT_EQ(shown->value, "xy");
  const QRectF rect = shown->rect;
  const auto shape = [&](QPointF at) {
    r.hover(at);
    return r.st().cursor.value();
  };
  EXPECT_EQ(shape(rect.center()), Qt::PointingHandCursor) << "a tap opens the formula";
  r.tap(rect.center());
  FormulaEditor* editor = r.box().formula();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(r.box().formulaAt(), 6);
  EXPECT_EQ(shape(rect.center()), Qt::IBeamCursor) << "the open formula takes text";
  // A press at the open formula's start puts its caret there.
  ASSERT_GT(editor->index(), 0);
  r.tap({rect.left() + 2, rect.center().y()});
  ASSERT_EQ(r.box().formula(), editor);
  EXPECT_EQ(editor->index(), 0);
  EXPECT_TRUE(r.st().boxFocus->hasFocus());
  r.type("2");
  EXPECT_EQ(r.box().markdown(), "Area: $2xy$ ");
  shown = formula();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->value, editor->latex());
}

TEST(TextBoxTool, TheOpenBoxIsDrawnByItsEditorAloneWhereverItIsMoved) {
  PgRef page = textPage();
  const TextBox old = stored({100, 150}, "Stored words");
  page->history = {withBoxes({old})};
  BoxRig r({page});
  ASSERT_NO_FATAL_FAILURE(r.look(1));
  const auto inked = [&](const QImage& shot, QPointF at) {
    const QRect box = QRectF(r.pixel(at + QPointF(6, 6)), QSizeF(60, 14)).toAlignedRect();
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) n += qGray(shot.pixel(x, y)) < 120;
    return n;
  };
  EXPECT_GT(inked(r.shot(), old.at()), 20);
  r.tap(r.pixel(old.at() + QPointF(20, 12)));
  ASSERT_TRUE(r.st().editing);
  const QRectF handle = r.item("move-handle");
  r.drag(handle.center(), handle.center() + QPointF(0, 200));
  const QImage shot = r.shot();
  EXPECT_EQ(inked(shot, old.at()), 0) << "the stored box still shows under the open one";
  EXPECT_GT(inked(shot, old.at() + QPointF(0, 200)), 20);
  // Other pages, and the box once finished, are drawn by the page layers again.
  r.key(Qt::Key_Escape);
  EXPECT_GT(inked(r.shot(), old.at() + QPointF(0, 200)), 20);
  EXPECT_EQ(inked(r.shot(), old.at()), 0);
}

// Records the region of every paint of a widget.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget& w) { w.installEventFilter(this); }
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

TEST(TextBoxTool, AKeyPaintsTheLinesItChangedAndTheScreenIsAsAFullPaint) {
  BoxRig r;
  ASSERT_NO_FATAL_FAILURE(r.look(2, {80, 80}));
  r.tool().newBoxAt({104, 120});
  r.st().resized(textBox::stepSize(*r.st().editing, -1));  // a size whose lines differ from the page text's
  r.type("the first line is the longest\nsecond\nthird");
  r.key(Qt::Key_Up);
  QCoreApplication::processEvents();
  const double line = r.tool().field().layout()->lines()[0].height * 2;  // pixels at zoom 2
  struct Step {
    const char* what;
    std::function<void()> act;
    double most;  // pixels of height that may be painted again, none: any
  };
  const Step steps[] = {
      {"a letter", [&] { r.type("x"); }, line + 12},
      {"a caret move", [&] { r.key(Qt::Key_Left); }, line + 12},
      {"Backspace", [&] { r.key(Qt::Key_Backspace); }, line + 12},
      {"a line down", [&] { r.key(Qt::Key_Down); }, 2 * line + 12},
      {"a new line", [&] { r.key(Qt::Key_Return); }, 1e9},
      {"a word that widens the box", [&] { r.type(" wider than any line before it"); }, 1e9},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    PaintWatch watch(r.area());
    s.act();
    QCoreApplication::processEvents();
    ASSERT_FALSE(watch.painted.isEmpty());
    EXPECT_LE(watch.painted.boundingRect().height(), s.most);
    // What the window shows, built up from the partial paints, is what a paint of everything shows.
    auto* device = dynamic_cast<QImage*>(r.area().window()->backingStore()->paintDevice());
    ASSERT_TRUE(device);
    const double dpr = device->devicePixelRatio();
    const QRect inWindow(r.area().mapTo(r.area().window(), QPoint(0, 0)), r.area().size());
    const QImage onScreen = device->copy(QRect(inWindow.topLeft() * dpr, inWindow.size() * dpr))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage full(r.area().size() * dpr, QImage::Format_ARGB32_Premultiplied);
    full.setDevicePixelRatio(dpr);
    full.fill(Qt::transparent);
    r.area().render(&full);
    const QRect editor = r.item("box-editor").toAlignedRect().adjusted(-30, -30, 30, 30) & r.area().rect();
    int differ = 0;
    for (int y = editor.top(); y <= editor.bottom(); ++y)
      for (int x = editor.left(); x <= editor.right(); ++x)
        differ += std::abs(qGray(onScreen.pixel(x * dpr, y * dpr)) - qGray(full.pixel(x * dpr, y * dpr))) > 40;
    EXPECT_EQ(differ, 0);
  }
}

// The dark pixels of a page drawn 720 pixels wide, so that pixels are page
// units, inside a rectangle of page units.
int darkIn(const QImage& page, const QRectF& units) {
  int n = 0;
  const QRect r = units.toAlignedRect() & page.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += qGray(page.pixel(x, y)) < 128;
  return n;
}

// Page `page` (from 1) drawn by Poppler and by MuPDF, 720 pixels wide.
std::pair<QImage, QImage> drawnBoth(const QString& pdf, int page) {
  const QString n = QString::number(page);
  const QString poppler = writeTemp("poppler-" + QFileInfo(pdf).baseName() + "-" + n, {});
  runTool("pdftoppm",
          {"-f", n, "-l", n, "-scale-to-x", "720", "-scale-to-y", "-1", "-png", "-singlefile", pdf, poppler});
  const QString mupdf = writeTemp("mupdf-" + QFileInfo(pdf).baseName() + "-" + n + ".png", {});
  runTool("mutool", {"draw", "-q", "-w", "720", "-o", mupdf, pdf, n});
  return {QImage(poppler + ".png"), QImage(mupdf)};
}

TEST(TextBoxTool, WhatTheEditorTypesInBoxesReachesThePackedPdf) {
  PgRef sheet = pdfPage(842.0 * 720 / 595);
  PgRef note = textPage();
  BoxRig r({sheet, note});
  // A blank A4 worksheet with one rule across it.
  const QByteArray source = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
                                     streamObject("", "0 0 0 rg 0 40 595 2 re f\n")});
  ASSERT_TRUE(QDir(r.tmp.path()).mkpath("source"));
  writeFile(r.tmp.filePath(*sheet->entry->src), source);
  Manifest manifest;
  manifest.pages = {*sheet->entry, *note->entry};
  manifest.title = "Worksheet";
  manifest.writeNow(r.tmp.path());

  struct Typed {
    Pg* page;
    QPointF tap;
    QString text;
  };
  const Typed typed[] = {{sheet.get(), {150, 120}, "Answer: 42"}, {note.get(), {150, 200}, "Seven cats"}};
  for (const Typed& t : typed) {
    r.st().enter(*t.page);
    ASSERT_NO_FATAL_FAILURE(r.look(1));
    r.st().textMode = true;
    r.tap(r.pixel(t.tap));
    ASSERT_TRUE(r.st().editing);
    r.type(t.text);
    r.key(Qt::Key_Escape);
    ASSERT_EQ(t.page->doc()->texts().size(), 1);
  }
  r.wait(1.5);

  const QString out = r.tmp.filePath("packed.pdf");
  packNoteInto(r.tmp.path(), out, r.st().boxLook());
  int code = -1;
  const QByteArray check = runTool("qpdf", {"--check", out}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();
  // On the worksheet the box is a FreeText annotation with the typed words.
  const QByteArray json = runTool("qpdf", {"--json", out});
  EXPECT_TRUE(json.contains("/FreeText"));
  EXPECT_TRUE(json.contains("Answer: 42"));
  // Both readers show it where the editor had it, and the source has nothing there.
  const QRectF onSheet = sheet->doc()->texts()[0].rect(r.st().boxLook());
  const QString original = writeTemp("worksheet.pdf", source);
  const auto [popplerBefore, mupdfBefore] = drawnBoth(original, 1);
  const auto [poppler, mupdf] = drawnBoth(out, 1);
  ASSERT_FALSE(poppler.isNull());
  ASSERT_FALSE(mupdf.isNull());
  EXPECT_EQ(darkIn(popplerBefore, onSheet), 0);
  EXPECT_EQ(darkIn(mupdfBefore, onSheet), 0);
  EXPECT_GT(darkIn(poppler, onSheet), 40) << "Poppler does not show the box";
  EXPECT_GT(darkIn(mupdf, onSheet), 40) << "MuPDF does not show the box";
  // The note page's box is drawn on its fresh page as text: the words are
  // there to find, and the page is drawn with them (it holds nothing else).
  const QString words = QString::fromUtf8(runTool("pdftotext", {"-f", "2", "-l", "2", "-enc", "UTF-8", out, "-"}));
  EXPECT_EQ(words.simplified(), "Seven cats") << words.toStdString();
  const auto [freshPoppler, freshMupdf] = drawnBoth(out, 2);
  EXPECT_GT(darkIn(freshPoppler, freshPoppler.rect()), 40);
  EXPECT_GT(darkIn(freshMupdf, freshMupdf.rect()), 40);
}

}  // namespace
}  // namespace plumwick::test
