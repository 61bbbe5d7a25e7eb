/*
 * Checks the editor state's life from construction through start-up, page changes and leaving the
 * foreground to disposal, with its later units replaced by hooks that write down what is called.
 * The tests build a Life, fill its pages by hand where they need some, and compare the recorded
 * calls as one ordered list. Time passes when a test advances the manual clock or draws a frame. A
 * view report needs a settle() with a real size and a page with an entry first, because the state
 * reports nothing for an empty viewport or an unloaded page.
 */
#include "app/editor/ink_page_state.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "app/pages/text_box_tool.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Records every step and every call into the later units, in order.
struct Recorder {
  // Steps and hook calls share this one list, so their order against each other is checked too:
  // the step "load" has to stand before the call "load()".
  QStringList calls;
  // The lambdas capture this Recorder by address, so it must stay where it is and outlive the
  // state that holds them.
  InkPageState::Hooks hooks() {
    InkPageState::Hooks h;
    h.step = [this](const QString& s) { calls << s; };
    h.wire = [this](Pg& p) { calls << QString("wire(%1)").arg(p.entry ? p.entry->id : "none"); };
    h.listenBox = [this] { calls << "listenBox()"; };
    h.load = [this] { calls << "load()"; };
    h.finishEdit = [this](bool disposing, bool keepOpen) {
      // QString::arg writes a bool as 1 or 0: "finishEdit(1, 0)" means disposing and not kept
      // open.
      calls << QString("finishEdit(%1, %2)").arg(disposing).arg(keepOpen);
    };
    h.saveNow = [this] { calls << "saveNow()"; };
    h.closingSave = [this] {
      calls << "closingSave()";
      // Already finished, which is what the disposal test checks on the future that reaches done.
      return QtFuture::makeReadyFuture();
    };
    h.stopCoast = [this] { calls << "stopCoast()"; };
    h.releasePage = [this](Pg& p) { calls << QString("releasePage(%1)").arg(p.entry ? p.entry->id : "none"); };
    h.releaseFocus = [this] { calls << "releaseFocus()"; };
    h.releaseScreen = [this] { calls << "releaseScreen()"; };
    h.animationsOff = [] { return false; };
    return h;
  }
};

// Members are destroyed in reverse order. The state is declared last so that it goes first, while
// the clock, flags, PDF double and recorder it was given still exist.
struct Life {
  ManualFrameClock clock;
  Lab flags;
  RecordingPdf pdf;
  Recorder rec;
  std::unique_ptr<InkPageState> state;
  explicit Life(InkPage page = {}) {
    flags.set("sheet", false);
    state = std::make_unique<InkPageState>(std::move(page), clock, pdf, flags, rec.hooks());
  }
};

}  // namespace

TEST(InkPageState, StartsWithTheGivenValues) {
  InkPage page;
  page.title = "Maths";
  page.penStyle = nlohmann::ordered_json{{"size", 5.0}};
  Life life(page);
  InkPageState& s = *life.state;
  ASSERT_EQ(s.pages.size(), 1);
  EXPECT_FALSE(s.pages[0]->entry) << "the first record waits for loading";
  EXPECT_EQ(s.index, 0);
  EXPECT_EQ(s.side, nullptr);
  EXPECT_EQ(&s.current(), s.pages[0].get());
  EXPECT_TRUE(s.doc()->isEmpty());
  EXPECT_EQ(s.offset, QPointF(0, 16));
  EXPECT_EQ(s.zoom, 1);
  EXPECT_EQ(s.scale, 1);
  EXPECT_TRUE(s.refit);
  EXPECT_EQ(s.lastTextAt, -InkPageState::dayUs);
  EXPECT_EQ(s.penSeen, -InkPageState::dayUs);
  EXPECT_TRUE(s.boxTool->history().isEmpty());
  EXPECT_FALSE(s.boxTool->canUndo());
  EXPECT_EQ(s.tool, Tool::pen);
  EXPECT_EQ(s.inkColour, 0xFF111111u);
  EXPECT_EQ(s.hlColour, 0xFFFEEAB7u);
  EXPECT_EQ(s.roomIndex, -1);
  EXPECT_EQ(s.cursor.value(), Qt::IBeamCursor);
  EXPECT_EQ(s.title(), "Maths");
  EXPECT_EQ(s.pen().size, 5.0);
  EXPECT_EQ(s.revealed, revealAtOnce());
  // With offset (0, 16) and scale 1 the point (10, 10) lands at (10 + 0, 10 + 16).
  EXPECT_EQ(s.view().map(QPointF(10, 10)), QPointF(10, 26));
}

TEST(InkPageState, PinnedColoursFallBackToTheDefaults) {
  struct Case {
    const char* name;
    std::function<std::optional<std::vector<std::uint32_t>>(const QString&)> pins;
    std::vector<std::uint32_t> pen, highlighter;
  };
  const std::vector<std::uint32_t> penDefaults{0xFF111111, 0xFF4F7CF7, 0xFF38C793, 0xFFFF9F43,
                                               0xFF8B6FF7, 0xFFF46AC2, 0xFF22B8CF};
  // A missing callback, an empty optional and an empty list each lead to the defaults. A filled
  // list replaces them whole: two stored pen colours give two pins, not seven.
  const Case cases[] = {
      {"no store", nullptr, penDefaults, highlightColours()},
      {"nothing stored", [](const QString&) { return std::nullopt; }, penDefaults, highlightColours()},
      {"empty lists", [](const QString&) { return std::vector<std::uint32_t>{}; }, penDefaults, highlightColours()},
      {"stored",
       [](const QString& key) {
         // The answer differs by key, so mixing up the pen and highlighter lookups would show.
         return key == "pen" ? std::vector<std::uint32_t>{1, 2} : std::vector<std::uint32_t>{3};
       },
       {1, 2},
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkPage page;
    page.pins = c.pins;
    Life life(page);
    EXPECT_EQ(life.state->penPins(), c.pen);
    EXPECT_EQ(life.state->hlPins(), c.highlighter);
  }
  const auto hl = highlightColours();
  ASSERT_EQ(hl.size(), 5u);
  EXPECT_EQ(hl[0], 0xFFFEEAB7u);
}

TEST(InkPageState, StartUpInOrder) {
  for (bool revealed : {false, true}) {
    SCOPED_TRACE(revealed ? "revealed at once" : "covered");
    int shown = 0;
    InkPage page;
    page.onShown = [&] { ++shown; };
    Life life(page);
    // Has to be set before start(), which goes by it when it either waits for the first frame or
    // starts the fallback timer.
    life.state->revealed = revealed;
    life.state->start();
    const QString reveal = revealed ? "shown after first frame" : "reveal fallback";
    // The first page has no entry yet, hence wire(none). The reveal is arranged before loading
    // begins, so it does not depend on loading to finish.
    EXPECT_EQ(life.rec.calls, (QStringList{"observe life cycle", "listen to flags", "wire first page", "wire(none)",
                                           "listen to box editor", "listenBox()", reveal, "load", "load()"}));
    EXPECT_TRUE(life.state->mounted());
    if (revealed) {
      EXPECT_FALSE(life.state->revealTimer.isActive());
      life.clock.drawFrame();
      EXPECT_EQ(shown, 1);
      continue;
    }
    // Nothing arrived: the fallback reveals after 400 ms, and onShown follows the frame.
    int rebuilds = 0;
    QObject::connect(life.state.get(), &InkPageState::rebuild, [&] { ++rebuilds; });
    // The clock counts in microseconds: one short of 400000 the page is still covered, and the
    // next one reveals it.
    life.clock.advance(399999);
    EXPECT_FALSE(life.state->revealed);
    life.clock.advance(1);
    EXPECT_TRUE(life.state->revealed);
    EXPECT_EQ(rebuilds, 1);
    // Revealing asks for a rebuild at once, but onShown waits until a frame has been drawn.
    EXPECT_EQ(shown, 0);
    life.clock.drawFrame();
    EXPECT_EQ(shown, 1);
    life.state->reveal();
    life.clock.drawFrame();
    EXPECT_EQ(shown, 1) << "revealed once";
  }
}

TEST(InkPageState, DisposeInOrderAndHandsOverTheFinalSave) {
  QList<std::pair<double, double>> views;
  int handed = 0;
  InkPage page;
  page.onView = [&](double y, double zoom) { views << std::pair{y, zoom}; };
  page.done = [&](QFuture<void> save) {
    EXPECT_TRUE(save.isFinished());
    ++handed;
  };
  Life life(page);
  InkPageState& s = *life.state;
  s.start();
  auto first = std::make_shared<Pg>(PageEntry::flow());
  first->entry->id = "a";
  auto second = std::make_shared<Pg>(PageEntry::flow());
  second->entry->id = "b";
  addSide(*second).entry->id = "bs";
  s.pages = {first, second};
  s.settle(QSizeF(1000, 800));
  // The top rests at 16, so -184 means scrolled by 200 view pixels; the report expected below is
  // 200 / scale.
  s.offset.setY(-184);
  s.pdfs = {{"source/x.pdf", 5}, {"source/y.pdf", 7}};
  s.editing = TextBox(QPointF(1, 1), "box", 1.55, 17);
  s.followSizes();
  // Both timers are left running so that disposal has something to cancel. The clock is not
  // advanced, so neither can fire first.
  s.zoomTimer.start(1000, [] {});
  s.settleTimer.start(1000, [] {});
  life.rec.calls.clear();
  const double scale = s.scale;

  s.dispose();
  // The open edit ends before the closing save, so its text can still be part of what is saved.
  // Pages are released after that save has begun, and a side page follows the page it belongs to.
  EXPECT_EQ(life.rec.calls, (QStringList{"cancel reveal timer",
                                         "stop listening to flags",
                                         "stop observing life cycle",
                                         "dispose follow ticker",
                                         "end edit",
                                         "finishEdit(1, 0)",
                                         "report view",
                                         "cancel timers",
                                         "release focus",
                                         "releaseFocus()",
                                         "close documents",
                                         "closing save",
                                         "closingSave()",
                                         "stop coasting",
                                         "stopCoast()",
                                         "release pages",
                                         "releasePage(a)",
                                         "releasePage(b)",
                                         "releasePage(bs)",
                                         "release screen",
                                         "releaseScreen()"}));
  EXPECT_EQ(views, (QList<std::pair<double, double>>{{(16 + 184) / scale, 1.0}}));
  EXPECT_EQ(handed, 1);
  EXPECT_EQ(life.pdf.closed, (QList<PdfHandle>{5, 7}));
  EXPECT_TRUE(s.pdfs.empty());
  EXPECT_FALSE(s.zoomTimer.isActive());
  EXPECT_FALSE(s.settleTimer.isActive());
  EXPECT_FALSE(s.revealTimer.isActive());
  EXPECT_FALSE(s.mounted());

  // A closed editor hears nothing more.
  life.rec.calls.clear();
  s.lifecycleChanged(Qt::ApplicationHidden);
  emit qApp->applicationStateChanged(Qt::ApplicationSuspended);
  life.flags.set("sheet", !life.flags.sheet());
  // Cleared by hand so that a flag listener still connected and asking for a refit would be
  // noticed.
  s.refit = false;
  // A second dispose() must pass without a step and without handing over another save.
  s.dispose();
  EXPECT_TRUE(life.rec.calls.isEmpty());
  EXPECT_FALSE(s.refit);
  EXPECT_EQ(handed, 1);
}

TEST(InkPageState, LeavingTheForegroundSavesAndReportsTheView) {
  struct Case {
    Qt::ApplicationState state;
    QStringList calls;
  };
  // An inactive window may still be in sight, so the text edit stays open there; hidden and
  // suspended end it. Coming to the front does nothing.
  const Case cases[] = {
      {Qt::ApplicationInactive, {"finishEdit(0, 1)", "saveNow()", "view"}},
      {Qt::ApplicationHidden, {"finishEdit(0, 0)", "saveNow()", "view"}},
      {Qt::ApplicationSuspended, {"finishEdit(0, 0)", "saveNow()", "view"}},
      {Qt::ApplicationActive, {}},
  };
  for (const Case& c : cases) {
    InkPage page;
    // The callback has to be in the page before the Life that takes the page exists, so it reaches
    // the recorder through a pointer that is filled in right afterwards.
    Life* life = nullptr;
    page.onView = [&](double, double) { life->rec.calls << "view"; };
    Life l(page);
    life = &l;
    l.state->start();
    l.state->pages = {textPage()};
    l.state->settle(QSizeF(1000, 800));
    l.rec.calls.clear();
    // Sent through Qt's own signal, so the connection made by start() is tested along with the
    // reaction.
    emit qApp->applicationStateChanged(c.state);
    EXPECT_EQ(l.rec.calls, c.calls) << int(c.state);
  }
}

TEST(InkPageState, ANoteFromTheAttachmentListReportsNothing) {
  InkPage page;
  // Neither onView nor done is set for this page, so leaving the foreground and disposal must both
  // manage without them.
  page.nested = true;
  page.title = "Attachment";
  Life life(page);
  life.state->start();
  life.state->pages = {textPage()};
  life.state->settle(QSizeF(1000, 800));
  life.state->lifecycleChanged(Qt::ApplicationHidden);
  life.state->dispose();
  EXPECT_TRUE(life.rec.calls.contains("closingSave()")) << "the pages are still saved";
}

TEST(InkPageState, ViewIsReportedOnlyForALoadedNote) {
  QList<std::pair<double, double>> views;
  InkPage page;
  page.onView = [&](double y, double zoom) { views << std::pair{y, zoom}; };
  Life life(page);
  InkPageState& s = *life.state;
  s.reportView();
  EXPECT_TRUE(views.isEmpty()) << "empty viewport";
  s.settle(QSizeF(1000, 800));
  s.reportView();
  EXPECT_TRUE(views.isEmpty()) << "a page without entry: not loaded";
  s.pages = {textPage(), textPage()};
  s.zoom = 2;
  s.settle(QSizeF(1000, 800));
  s.offset.setY(-400);
  s.reportView();
  ASSERT_EQ(views.size(), 1);
  // 416 view pixels scrolled at double size are 208 page units: the report does not depend on the
  // zoom it was made at.
  EXPECT_DOUBLE_EQ(views[0].first, (16 + 400) / 2.0);
  EXPECT_DOUBLE_EQ(views[0].second, 2);
}

TEST(InkPageState, EnterAndWork) {
  Life life;
  InkPageState& s = *life.state;
  PgRef a = textPage(), b = pdfPage();
  Pg& side = addSide(*b);
  s.pages = {a, b};
  s.enter(side);
  // Entering a side page also selects the page it hangs on; b stands second, so the index becomes
  // 1.
  EXPECT_EQ(s.index, 1);
  EXPECT_EQ(s.side, &side);
  EXPECT_EQ(&s.current(), &side);
  s.enter(*a);
  EXPECT_EQ(s.index, 0);
  EXPECT_EQ(s.side, nullptr);
  Pg stray;
  s.enter(stray);
  EXPECT_EQ(s.index, 0) << "a page that is not shown is not entered";

  int rebuilds = 0;
  QObject::connect(&s, &InkPageState::rebuild, [&] { ++rebuilds; });
  s.work(*a);
  // The page is already marked as worked, so the second call must not ask for another rebuild.
  s.work(*a);
  EXPECT_TRUE(a->worked);
  EXPECT_EQ(rebuilds, 1);
}
