// The canvas editor's screen: its controls, the selection toolbar, the
// inline fields and closing.
#include "app/canvas/canvas_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/base/frame_clock.h"
#include "app/design/ds_pressable.h"
#include "tests/canvas/canvas_editor_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

struct Screen {
  explicit Screen(const CanvasDoc& doc = {}) {
    CanvasEditor e;
    e.doc = doc;
    e.title = "Plans";
    e.accent = QColor::fromRgba(0xFF4F7CF7);
    e.onChanged = [this](CanvasDoc d) { copies.push_back(std::move(d)); };
    screen = std::make_unique<CanvasScreen>(std::move(e), clock);
    screen->resize(1000, 856);  // an area of 1000 x 800
    screen->show();
    screen->state().view.set({}, 1);
  }
  CanvasEditorState& s() { return screen->state(); }
  DsPressable* button(const QString& key) { return screen->findChild<DsPressable*>(key); }
  void key(QWidget* to, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  }
  ManualFrameClock clock;
  std::vector<CanvasDoc> copies;
  std::unique_ptr<CanvasScreen> screen;
};

TEST(CanvasScreen, AFreshEditorHasItsHistoryButtonsOffAndAddCardOpensAField) {
  Screen t;
  EXPECT_EQ(t.s().size, QSizeF(1000, 800));
  ASSERT_TRUE(t.button("canvas:undo"));
  EXPECT_FALSE(t.button("canvas:undo")->enabled());
  EXPECT_FALSE(t.button("canvas:redo")->enabled());
  for (const char* k : {"canvas:back", "canvas:zoom-in", "canvas:zoom-out", "canvas:zoom-reset", "canvas:fit",
                        "canvas:add-card", "canvas:add-group"})
    EXPECT_TRUE(t.button(k)) << k;

  t.button("canvas:add-card")->activate();
  ASSERT_EQ(t.s().doc.nodes.size(), 1u);
  EXPECT_EQ(t.s().doc.nodes[0].rect.center(), QPointF(500, 400));  // under the area's centre
  auto* field = qobject_cast<QPlainTextEdit*>(t.screen->field());
  ASSERT_TRUE(field);
  EXPECT_EQ(field->placeholderText(), "Type here");
  EXPECT_TRUE(t.screen->toolbarButtons().isEmpty());  // hidden while typing
  field->setPlainText("Plan");
  t.key(field, Qt::Key_Escape);  // ends the edit, keeping the text
  EXPECT_FALSE(t.screen->field());
  EXPECT_EQ(t.s().doc.nodes[0].text, "Plan");
  ASSERT_EQ(t.copies.size(), 1u);
  EXPECT_TRUE(t.button("canvas:undo")->enabled());
}

TEST(CanvasScreen, TypingGrowsACardAndNeverShrinksIt) {
  Screen t;
  t.s().addCard({500, 400});
  auto* field = qobject_cast<QPlainTextEdit*>(t.screen->field());
  ASSERT_TRUE(field);
  field->setPlainText("one");
  EXPECT_EQ(t.s().doc.nodes[0].rect.height(), 80);
  field->setPlainText("one\ntwo\nthree\nfour\n");
  const double grown = t.s().doc.nodes[0].rect.height();
  EXPECT_GT(grown, 80);
  EXPECT_EQ(grown, std::ceil(grown));
  EXPECT_EQ(t.s().doc.nodes[0].rect.top(), 360);
  field->setPlainText("");
  EXPECT_EQ(t.s().doc.nodes[0].rect.height(), grown);
}

TEST(CanvasScreen, GroupTitlesAreTrimmedAndClosingCommitsAnOpenField) {
  Screen t;
  t.s().addGroup();
  auto* title = qobject_cast<QLineEdit*>(t.screen->field());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->placeholderText(), "Group name");
  title->setText("  Plan  ");
  t.key(title, Qt::Key_Return);
  EXPECT_EQ(t.s().doc.nodes[0].label, "Plan");

  t.s().addCard({0, 0});
  qobject_cast<QPlainTextEdit*>(t.screen->field())->setPlainText("  keep\n");
  bool closed = false;
  QObject::connect(t.screen.get(), &CanvasScreen::closed, [&] { closed = true; });
  // The mouse's back button closes the screen like the back button.
  QMouseEvent back(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::BackButton, Qt::BackButton,
                   Qt::NoModifier);
  QApplication::sendEvent(t.screen->surface(), &back);
  EXPECT_TRUE(closed);
  EXPECT_EQ(t.copies.back().nodes.back().text, "  keep\n");
}

TEST(CanvasScreen, ToolbarButtonsAndPlacement) {
  CanvasDoc doc;
  doc.nodes.push_back(test::card("a", QRectF(300, 300, 200, 80), "A"));
  doc.nodes.push_back(test::card("b", QRectF(700, 300, 200, 80), "B"));
  doc.nodes.push_back(test::group("g", QRectF(100, 30, 100, 40), "G"));
  doc.edges.push_back(test::line("ab", "a", "b"));
  Screen t(doc);
  struct Case {
    const char* name;
    IdSet nodes;
    std::optional<QString> line;
    QStringList buttons;
  };
  const Case cases[] = {
      {"one card", {"a"}, std::nullopt, {"remove", "colour", "zoom", "edit", "group"}},
      {"two cards", {"a", "b"}, std::nullopt, {"remove", "colour", "zoom", "group"}},
      {"a line", {}, QString("ab"), {"remove", "colour", "direction", "label"}},
      {"nothing", {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.s().selected = c.nodes;
    t.s().selectedEdge = c.line;
    t.s().changed();
    EXPECT_EQ(t.screen->toolbarButtons(), c.buttons);
    if (c.buttons.isEmpty()) continue;
    auto* bar = t.screen->findChild<QWidget*>("canvas-toolbar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->width(), 44 * c.buttons.size() + 6);
  }
  // A card near the top: the toolbar goes 20 px below it.
  t.s().selectedEdge.reset();
  t.s().selected = {"g"};
  t.s().changed();
  auto* bar = t.screen->findChild<QWidget*>("canvas-toolbar");
  ASSERT_TRUE(bar);
  // It rises 4 px into place over 120 ms.
  const int below = CanvasScreen::barHeight + 70 + 20;
  EXPECT_EQ(bar->mapTo(t.screen.get(), QPoint()).y(), below + 4);
  t.clock.advanceFrames(4, 16000);
  const int midway = bar->mapTo(t.screen.get(), QPoint()).y();
  EXPECT_LT(midway, below + 4);
  EXPECT_GT(midway, below - 1);
  t.clock.advanceFrames(6, 16000);
  EXPECT_EQ(bar->mapTo(t.screen.get(), QPoint()).y(), below);
  // The colour row opens and closes with its button.
  t.button("canvas:colour")->activate();
  EXPECT_TRUE(t.button("canvas-colour:none"));
  EXPECT_EQ(t.s().panel, "colour");
  t.button("canvas-colour:0")->activate();
  EXPECT_EQ(t.s().doc.node("g")->color, "#4F7CF7");
}

TEST(CanvasScreen, TheBackKeysLeaveOnlyWhenNothingElseWantsThem) {
  enum class Start { Nothing, Selected, Typing };
  struct Case {
    const char* name;
    Start start;
    int key;
    Qt::KeyboardModifiers mods;
    bool closes;
  };
  const Case cases[] = {
      {"escape clears a selection", Start::Selected, Qt::Key_Escape, Qt::NoModifier, false},
      {"escape with nothing selected leaves", Start::Nothing, Qt::Key_Escape, Qt::NoModifier, true},
      {"alt+left leaves", Start::Nothing, Qt::Key_Left, Qt::AltModifier, true},
      {"alt+left leaves with a selection", Start::Selected, Qt::Key_Left, Qt::AltModifier, true},
      {"escape while typing ends the edit", Start::Typing, Qt::Key_Escape, Qt::NoModifier, false},
      {"alt+left while typing commits and leaves", Start::Typing, Qt::Key_Left, Qt::AltModifier, true},
      {"ctrl+escape is not the back key", Start::Nothing, Qt::Key_Escape, Qt::ControlModifier, false},
      {"a plain left is not the back key", Start::Nothing, Qt::Key_Left, Qt::NoModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen t;
    t.s().addCard({0, 0}, "note", false);  // selected alone
    if (c.start != Start::Selected) t.s().selected.clear();
    QWidget* to = t.screen.get();
    if (c.start == Start::Typing) {
      t.s().startEdit(t.s().doc.nodes[0].id);
      auto* field = qobject_cast<QPlainTextEdit*>(t.screen->field());
      ASSERT_TRUE(field);
      field->setPlainText("typed");
      to = field;
    }
    bool closed = false;
    QObject::connect(t.screen.get(), &CanvasScreen::closed, [&] { closed = true; });
    QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
    QApplication::sendEvent(to, &e);
    EXPECT_EQ(closed, c.closes);
    if (c.start == Start::Selected && !c.closes) {
      EXPECT_TRUE(t.s().selected.isEmpty());
    }
    if (c.start == Start::Typing) {
      EXPECT_FALSE(t.s().editing);
      EXPECT_FALSE(t.screen->field());
      EXPECT_EQ(t.copies.back().nodes[0].text, "typed");  // the typed text reached the note either way
    }
  }
}

TEST(CanvasScreen, AHeldSpaceCountsUntilItIsReleased) {
  Screen t;
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(t.screen.get(), &down);
  EXPECT_TRUE(down.isAccepted());
  EXPECT_TRUE(t.s().space());
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(t.screen.get(), &up);
  EXPECT_FALSE(t.s().space());
}

TEST(CanvasScreen, TheFirstViewIsFittedAtOnce) {
  CanvasDoc doc;
  doc.nodes.push_back(test::card("a", QRectF(5000, 5000, 100, 50)));
  Screen t(doc);
  EXPECT_TRUE(test::waitUntil([&] { return t.s().view.toScreen({5050, 5025}) == QPointF(500, 410); }, 2000));
  EXPECT_EQ(t.s().view.scale(), 1);
}

TEST(CanvasScreen, ASecondaryPressOpensTheMenuAtThePress) {
  Screen t;
  PointerEvent e;
  e.kind = PointerKind::mouse;
  e.phase = PointerPhase::down;
  e.buttons = PointerEvent::secondaryButton;
  e.position = QPointF(300, 200);
  e.globalPosition = t.screen->surface()->mapToGlobal(QPoint(300, 200));
  t.s().onDown(e);
  QApplication::processEvents();
  QStringList rows;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName().startsWith("canvas-menu:") && w->isVisible()) rows << w->objectName();
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"canvas-menu:card", "canvas-menu:group"}));
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "canvas-menu:card") static_cast<DsPressable*>(w)->activate();
  // The choice arrives once the menu has closed.
  EXPECT_TRUE(test::waitUntil([&] { return !t.s().doc.nodes.empty(); }, 5000));
  ASSERT_EQ(t.s().doc.nodes.size(), 1u);
  EXPECT_EQ(t.s().doc.nodes[0].rect.center(), t.s().view.toCanvas({300, 200}));  // under the press
}

}  // namespace
