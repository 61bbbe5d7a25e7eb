// The design-C home on the offscreen platform: the two layouts and their
// breakpoint, the sidebar's places and counts, the head's crumbs and big
// buttons, the New menu, the create tile, and the tiles of the grid with
// their geometry, covers, menus and drop targets.
#include "app/home/home_c.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_popup.h"
#include "app/design/ds_pressable.h"
#include "app/home/card_covers.h"
#include "app/home/create_tile.h"
#include "app/home/home_screen.h"
#include "app/home/launcher.h"
#include "app/home/onenote_card.h"
#include "app/home/tiles_c.h"
#include "app/library/unsorted_inbox.h"
#include "app/onenote/onenote_desktop.h"
#include "tests/home/home_fixture.h"
#include "tests/home/launcher_rig.h"
#include "tests/support/test_support.h"
#include "tests/support/worksheet_pdf.h"

namespace plumwick::test {
namespace {

// The whole launcher on a real window, driven through object names. Tests press and find by key,
// so renaming a widget's object breaks them.
struct HomeRig : LauncherOnWidgets {
  using LauncherOnWidgets::LauncherOnWidgets;
  // Rebuilds the home at once, so the next find already sees the layout for the new width.
  void resize(QSize size) {
    window.resize(size);
    launcher->setGeometry(window.rect());
    home()->rebuild();
  }
  template <class W = QWidget>
  W* find(const QString& key) {
    // Searches the whole tree below the launcher and gives null when there is no such key, which
    // the tests also use to show that something is absent. Widgets found this way should be looked
    // up again after a rebuild, which replaces them.
    return launcher->findChild<W*>(key);
  }
  bool press(const QString& key) {
    auto* p = find<DsTapArea>(key);
    if (!p) return false;
    // Calls the slot by its name, so neither the position nor the visibility of the widget plays a
    // part. A missing key gives false instead of a crash.
    QMetaObject::invokeMethod(p, "activate");
    return true;
  }
  QImage grab() { return launcher->grab().toImage(); }
  // Waits until the refreshes have settled into the home.
  void settle() {
    QCoreApplication::processEvents();
    home()->rebuild();
  }
};

// Each channel may differ by up to 9 from 4F7CF7, which leaves room for blending while still
// telling the accent from the page and from white.
bool isAccent(QRgb p) {
  return std::abs(qRed(p) - 0x4F) < 10 && std::abs(qGreen(p) - 0x7C) < 10 && std::abs(qBlue(p) - 0xF7) < 10;
}

// The keys of the rows of the menu open on the window, in order.
QStringList openMenuKeys(QWidget& window) {
  QStringList keys;
  for (DsOverlayRoute* route : DsOverlayRoute::openOn(&window))
    if (!route->closing())
      for (DsMenuPanel* panel : route->findChildren<DsMenuPanel*>())
        for (DsMenuRow* row : panel->rows()) keys << row->objectName();
  return keys;
}

void closeMenus(QWidget& window) {
  for (DsOverlayRoute* route : DsOverlayRoute::openOn(&window)) route->dismiss();
  waitUntil([&] { return openMenuKeys(window).isEmpty(); }, 5000);
}

TEST(HomeC, TheWideLayoutStartsAtSixHundredPixelsAndTheNarrowOneFloatsItsNewButton) {
  // Starts exactly on the breakpoint, and the resize below goes one pixel under it, so an error of
  // one in the comparison shows.
  HomeRig r({600, 700});
  writeFolderNote(r.notes, "Fractions", "halves");
  r.start();
  EXPECT_TRUE(r.find("sidebar"));
  EXPECT_TRUE(r.find("home-title"));
  EXPECT_FALSE(r.find("phone-title"));

  r.resize({599, 700});
  EXPECT_FALSE(r.find("sidebar"));
  ASSERT_TRUE(r.find("phone-title"));
  EXPECT_TRUE(r.find("place:trash"));
  EXPECT_TRUE(r.find("place:settings"));
  // The round New button stands 16 from the right and bottom edges, over the column.
  auto* fab = r.find("New");
  ASSERT_TRUE(fab);
  const QRect at(fab->mapTo(&r.window, QPoint(0, 0)), fab->size());
  // The button is 56 across, so its corner is at 599 - 72 = 527 and 700 - 72 = 628. That makes it
  // a circle of radius 28.
  EXPECT_EQ(at, QRect(599 - 16 - 56, 700 - 16 - 56, 56, 56));
  const QImage shot = r.window.grab().toImage();
  EXPECT_TRUE(isAccent(shot.pixel(at.center() + QPoint(-18, 0))));
  // This point is about 35 from the centre and so beyond the radius of 28; a square button would
  // be coloured here.
  EXPECT_FALSE(isAccent(shot.pixel(at.topLeft() + QPoint(2, 2))));  // round, not square
  // The column is the window less 16 on each side.
  auto* grid = r.find<TileGridC>("tile-grid");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->width(), 599 - 32);
  // Three tiles of 168 take 504 of the 567 pixels. A fourth would need 672.
  EXPECT_EQ(grid->grid().columns, 3);
  EXPECT_DOUBLE_EQ(grid->grid().tileWidth, 168);
  // Pressed, it opens the New menu with the PDF entry the narrow head lacks.
  ASSERT_TRUE(r.press("New"));
  ASSERT_TRUE(waitUntil([&] { return !openMenuKeys(r.window).isEmpty(); }));
  EXPECT_EQ(openMenuKeys(r.window), QStringList({"New note", "New canvas", "New subject", "Import PDF as a note"}));
  closeMenus(r.window);
}

// Whether this computer has OneNote, for the launchers made meanwhile.
class OneNoteThere {
 public:
  // Keeps the present check before replacing it, and the destructor puts it back. The check is one
  // global function, so the object has to exist before the launcher that asks, and last as long as
  // it.
  explicit OneNoteThere(bool there) : saved(oneNoteAvailable) {
    oneNoteAvailable = [there] { return QtFuture::makeReadyFuture(there); };
  }
  ~OneNoteThere() { oneNoteAvailable = saved; }

 private:
  std::function<QFuture<bool>()> saved;
};

TEST(HomeC, TheNewMenuFollowsTheDepthTheLayoutAndOneNote) {
  for (const bool there : {false, true}) {
    // Declared before the rig, so it takes effect before the launcher starts and is undone after
    // the launcher has gone.
    OneNoteThere oneNote(there);
    HomeRig r;
    QDir().mkpath(r.notes + "/Physics");
    LauncherState& s = r.start();
    // The menu entry and the sidebar place depend on this answer, which comes through a future.
    // Reading the menu earlier could miss them.
    ASSERT_TRUE(waitUntil([&] { return s.oneNote().answered(); }));
    // Opens the menu, reads its keys and closes it again, so that the next call starts without a
    // menu. If the button is missing it gives "no New", which then shows in the failure message.
    auto menuAt = [&](const char* key) {
      r.settle();
      if (!r.press(key)) return QStringList{"no " + QString(key)};
      waitUntil([&] { return !openMenuKeys(r.window).isEmpty(); });
      const QStringList keys = openMenuKeys(r.window);
      closeMenus(r.window);
      return keys;
    };
    QStringList top{"New note", "New canvas", "New subject"};
    if (there) top << "Bring from OneNote";
    EXPECT_EQ(menuAt("New"), top);
    // The cast turns the pointer into a plain yes or no that can be compared with the flag.
    EXPECT_EQ(bool(r.find("place:imported")), there);
    if (there) {
      EXPECT_EQ(r.find("place:imported")->accessibleName(), "Imported");  // no new pages, no count
    }
    s.act(s.enter(s.listing()->folders.at(0)), "enter");
    ASSERT_TRUE(waitUntil([&] { return !s.trail().empty() && s.listing(); }));
    // Expected in both rounds: inside a folder there is no OneNote entry even when OneNote is
    // there, and a subject becomes a topic.
    EXPECT_EQ(menuAt("New"), QStringList({"New note", "New canvas", "New topic"}));
    // Inside a folder the empty state names it and offers a topic.
    r.settle();
    ASSERT_TRUE(r.find("empty-heading"));
    EXPECT_EQ(r.find<QLabel>("empty-heading")->text(), "Nothing in Physics yet");
    EXPECT_TRUE(r.find("New topic"));
    EXPECT_FALSE(r.find("New subject"));
    EXPECT_FALSE(r.find("More imports"));  // only at the top
  }
}

TEST(HomeC, AChoiceOfTheNewMenuRunsAlsoAfterTheHomeWasBuiltAnew) {
  HomeRig r;
  LauncherState& s = r.start();
  ASSERT_TRUE(r.press("New"));
  ASSERT_TRUE(waitUntil([&] { return !openMenuKeys(r.window).isEmpty(); }));
  // The open menu was built by widgets that this call replaces, so its choice must not depend on
  // them being alive.
  r.home()->rebuild();  // the anchor is replaced by one of the same key
  DsMenuRow* canvas = nullptr;
  for (DsOverlayRoute* route : DsOverlayRoute::openOn(&r.window))
    if (auto* row = route->findChild<DsMenuRow*>("New canvas")) canvas = row;
  ASSERT_TRUE(canvas);
  QMetaObject::invokeMethod(canvas, "activate");
  ASSERT_TRUE(waitUntil([&] { return s.navigator().top() != nullptr; }, 20000));
  // A canvas is a note that opens on its map, which sets it apart from what "New note" gives.
  EXPECT_TRUE(s.navigator().top()->page().openMap);
  EXPECT_TRUE(QFileInfo::exists(r.notes + "/Canvas/plumwick.json"));
}

TEST(HomeC, TheSidebarCountsTheInboxAndUnsortedHasItsOwnCrumbs) {
  HomeRig r;
  writeFolderNote(r.notes, "Fractions", "halves");
  LauncherState& s = r.start();
  EXPECT_EQ(r.find("place:unsorted")->accessibleName(), "Unsorted");
  EXPECT_FALSE(r.find("place:imported"));
  const QString inbox = s.inbox()->dir();
  // Three notes are made and marked in the inbox, each under a key of its own: the hex form of its
  // name.
  for (const char* name : {"Sheet 1", "Sheet 2", "Sheet 3"}) {
    const QString note = writeFolderNote(inbox, name, "");
    s.inbox()->mark(note, QString(name).toUtf8().toHex(), name, "");
    writeFile(note + "/note.md", "written in");
  }
  // A plain folder in the inbox. The wait for exactly three below shows that it is not counted.
  QDir().mkpath(inbox + "/Loose");
  s.act(s.refresh(), "refresh");
  ASSERT_TRUE(waitUntil([&] { return s.unfiled().size() == 3; }));
  r.settle();
  EXPECT_EQ(r.find("place:unsorted")->accessibleName(), "Unsorted, 3");
  // With notes as tabs the sidebar offers Unsorted, so it has no tile.
  EXPECT_FALSE(r.find("folder:Unsorted"));

  ASSERT_TRUE(r.press("place:unsorted"));
  // The place changes before its listing has arrived, so both are waited for; otherwise the old
  // folder's listing might be used.
  ASSERT_TRUE(waitUntil([&] { return s.here() == inbox && s.listing() && s.listing()->notes.size() == 3; }));
  r.settle();
  auto* unsorted = r.find<DsPressable>("place:unsorted");
  EXPECT_TRUE(unsorted->config().selected.value_or(false));
  EXPECT_FALSE(r.find<DsPressable>("place:notes")->config().selected.value_or(false));
  // At the top of Unsorted the trail holds that one folder, and there is nothing above it to lead
  // back to.
  EXPECT_FALSE(r.find("crumbs"));
  ASSERT_TRUE(r.press("folder:Loose"));
  // The trail is now Unsorted, then Loose. A crumb's number is the length the trail has after
  // pressing it, so crumb:1 goes back to Unsorted, and crumb:0, the top of the library, is left
  // out here.
  ASSERT_TRUE(waitUntil([&] { return s.trail().size() == 2; }));
  r.settle();
  EXPECT_TRUE(r.find("crumb:1"));
  EXPECT_FALSE(r.find("crumb:0"));
  EXPECT_EQ(r.find("crumb:1")->accessibleName(), "Unsorted");
  EXPECT_TRUE(r.find("crumb-last"));
  ASSERT_TRUE(r.press("crumb:1"));
  ASSERT_TRUE(waitUntil([&] { return s.trail().size() == 1; }));

  // Narrow, Unsorted is a folder like any other.
  ASSERT_TRUE(r.press("place:notes"));
  // Here the inbox is part of the listing. The wide sidebar hides its tile, and the narrow layout
  // has to show it.
  ASSERT_TRUE(waitUntil([&] {
    return s.trail().empty() && s.listing() && s.listing()->folders.size() == 1 && s.listing()->folders[0].dir == inbox;
  }));
  r.resize({500, 700});
  EXPECT_TRUE(r.find("folder:Unsorted"));
}

TEST(HomeC, TheHeadShowsTheImportWordsFromFourHundredFortyWide) {
  HomeRig r;
  r.start();
  for (const auto& [width, words] : {std::pair{440, true}, std::pair{439, false}}) {
    // The head is built apart from the window for a given width. The caller owns it, and the
    // unique_ptr deletes it at the end of each round.
    std::unique_ptr<QWidget> head(r.home()->designC().headC(width));
    auto* button = head->findChild<QWidget*>("Import PDF as a note");
    ASSERT_TRUE(button);
    // Without the words the button shrinks to its icon of 18 with 12 on each side, 42 in all.
    if (words)
      EXPECT_GT(button->width(), 100) << width;
    else
      EXPECT_EQ(button->width(), 12 + 18 + 12) << width;
    EXPECT_TRUE(head->findChild<QWidget*>("New"));
  }
}

TEST(HomeC, TheCreateTileIsCompactWhenItsCellsWouldBeUnderAHundred) {
  struct Case {
    double width;
    bool more, compact;
  };
  // Each cell gets a third of the width, less 48 if the "More imports" strip is there. 330 with
  // the strip gives 94 and is compact, 350 gives about 100.7 and is not. 300 without it gives
  // exactly 100 and is still full, 299 is not.
  const Case cases[] = {
      {330, true, true}, {360, false, false}, {300, false, false}, {299, false, true}, {350, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CreateTile::compactAt(c.width, c.more), c.compact) << c.width;
    CreateTile::Actions actions;
    actions.moreImports = c.more;
    CreateTile tile(c.width, actions);
    EXPECT_EQ(tile.compact(), c.compact);
    // The height is the same in both forms, so the tile keeps its place in the row whichever it
    // takes.
    EXPECT_EQ(tile.height(), 192);
    EXPECT_EQ(bool(tile.findChild<QWidget*>("More imports")), c.more);
    if (auto* more = tile.findChild<QWidget*>("More imports")) {
      EXPECT_EQ(more->width(), 48);
      EXPECT_EQ(more->accessibleName(), "More ways to import");
    }
    // The three cells share the rest.
    const int rest = int(c.width) - (c.more ? 48 : 0);
    // QRect's right() is the last pixel inside, hence the + 1. New canvas is the last of the three
    // cells, so its edge has to meet the strip or the end of the tile; the tolerance of 1 is for
    // rounding.
    EXPECT_NEAR(tile.findChild<QWidget*>("New canvas")->geometry().right() + 1, rest, 1);
    EXPECT_NEAR(tile.findChild<QWidget*>("New subject")->width(), rest / 3.0, 1);
  }
  CreateTile::Actions inFolder;
  inFolder.topLevel = false;
  CreateTile inside(300, inFolder);
  EXPECT_TRUE(inside.findChild<QWidget*>("New topic"));
  EXPECT_FALSE(inside.findChild<QWidget*>("New subject"));
}

// The path does not exist and no cover PDF is set, so what a tile shows comes from these fields
// alone.
NoteInfo noteInfo(const QString& title, const QString& snippet = {}) {
  NoteInfo n;
  n.entity = "/nowhere/" + title;
  n.title = title;
  n.modified = QDateTime::currentDateTime();
  n.snippet = snippet;
  return n;
}

// Leaves the folder's own colour empty; the tiles are given theirs as a separate argument.
FolderInfo folderInfo(const QString& name, int notes, int topics) {
  return FolderInfo{"/nowhere/" + name, name, std::nullopt, notes, topics};
}

TEST(TilesC, TilesStandWhereTheGridPutsThemAndDrawTheirCards) {
  struct Case {
    double x;
    double left1;  // the second tile's left edge
  };
  // The gaps take up what the tiles leave. 384 holds two of 168 and a gap of 48, and 1120 holds
  // five with four gaps of 70. At 300 the tiles shrink to 142 with a gap of 16, as 142 + 16 + 142
  // = 300.
  for (const Case c : {Case{384, 168 + 48}, Case{300, 142 + 16}, Case{1120, 168 + 70}}) {
    std::vector<TileGridC::Item> items{{folderInfo("Physik", 1, 0), 0xFF4F7CF7, "Physik"},
                                       {noteInfo("Waves", "sound"), 0xFF4F7CF7, {}},
                                       {noteInfo("Blank"), 0xFF4F7CF7, {}}};
    TileGridC grid(items, c.x, {});
    grid.resize(grid.sizeHint());
    grid.show();
    const GridC g = gridC(c.x);
    ASSERT_EQ(grid.rects().size(), 3u);
    EXPECT_DOUBLE_EQ(grid.rects()[1].left(), c.left1) << c.x;
    for (std::size_t i = 0; i < 3; ++i) {
      TileC* tile = grid.tile(i);
      ASSERT_TRUE(tile);
      // The widget is larger than its rectangle by the margin on each side, so its position has to
      // be moved in by that much before the two can be compared.
      EXPECT_EQ(tile->pos() + QPoint(TileC::margin, TileC::margin), grid.rects()[i].topLeft().toPoint()) << c.x;
    }
    // The folder's front panel stands at the bottom of its row, under the note's card.
    EXPECT_DOUBLE_EQ(grid.rects()[0].bottom(), grid.rects()[1].bottom());
    const QImage shot = grid.grab().toImage();
    const QRectF card(grid.rects()[1].topLeft(), QSizeF(g.tileWidth, g.tileWidth * previewRatio));
    // White inside the card, its hairline border at the left edge, the page colour beside it.
    EXPECT_EQ(QColor(shot.pixel(card.center().toPoint() + QPoint(0, 30))), QColor(Qt::white)) << c.x;
    const QColor edge(shot.pixel(int(card.left()), int(card.center().y())));
    EXPECT_LT(edge.lightness(), 250) << c.x;
    // The folder's cover: tinted, never white, under its name.
    const QRectF front = grid.rects()[0];
    // Seen from the tile's top, the panel reaches from 20 down to 0.74 of the width plus 10. The
    // sample lies 20 above its lower edge: at width 168 the panel ends at 134.3 and the sample is
    // at 114.3.
    const QColor cover(shot.pixel(int(front.center().x()), int(front.top() + g.tileWidth * 0.74 - 10)));
    EXPECT_NE(cover, QColor(Qt::white)) << c.x;
    EXPECT_GT(cover.blue(), cover.red()) << c.x;
  }
}

TEST(TilesC, TheFolderCoverWearsItsSubjectGlyphInTheDeepTone) {
  const QColor colour = QColor::fromRgba(0xFF38C793);
  FolderTileC tile(folderInfo("Physics", 1, 0), 168, 0xFF38C793, "Physics", {});
  tile.show();
  const QImage shot = tile.grab().toImage();
  // The front panel, w × 0.74 − 10 high, at the bottom of the cover; the glyph of 38.64 in its middle.
  const double frontTop = TileC::margin + 10 + 168 * 0.74 - (168 * 0.74 - 10);
  // The panel begins 20 below the margin and is 168 * 0.74 - 10 = 114.3 high, so its middle is
  // about 77 below the margin.
  const QPointF middle(TileC::margin + 84, frontTop + (168 * 0.74 - 10) / 2);
  const QColor deep = Ds::deep(colour);
  int glyph = 0, outside = 0;
  // 19 to each side covers nearly all of the glyph, whose half is 19.32. A pixel counts as the
  // deep tone when its three channels together differ by less than 60.
  for (int y = int(middle.y()) - 19; y <= int(middle.y()) + 19; ++y)
    for (int x = int(middle.x()) - 19; x <= int(middle.x()) + 19; ++x) {
      const QColor c(shot.pixel(x, y));
      glyph +=
          std::abs(c.red() - deep.red()) + std::abs(c.green() - deep.green()) + std::abs(c.blue() - deep.blue()) < 60;
    }
  // The panel's upper left corner, well away from the glyph. A count of 0 shows that the pattern
  // there is not drawn in the deep tone, so the pixels counted above belong to the glyph.
  for (int y = int(frontTop) + 4; y < int(frontTop) + 20; ++y)
    for (int x = TileC::margin + 4; x < TileC::margin + 40; ++x) {
      const QColor c(shot.pixel(x, y));
      outside +=
          std::abs(c.red() - deep.red()) + std::abs(c.green() - deep.green()) + std::abs(c.blue() - deep.blue()) < 60;
    }
  EXPECT_GT(glyph, 40);
  EXPECT_EQ(outside, 0);
  // The whole panel takes the light tint of the colour under the pattern.
  const QColor corner(shot.pixel(TileC::margin + 2, int(frontTop) + 30));
  EXPECT_GT(corner.green(), corner.red());
}

TEST(TilesC, APressHeldForAQuarterSecondLiftsTheTileAndAMoveOrReleaseCancelsIt) {
  NoteTileC tile(noteInfo("Waves"), 168, 0xFF4F7CF7, {});
  tile.show();
  EXPECT_EQ(tile.liftAfterMs(), 250);
  QWidget* picture = tile.picture();
  const QPointF at(60, 60);
  // Delivers the event straight to the picture and returns once it has been handled. The event
  // loop does not run in between, so the 250 ms timer cannot fire, and the checks see the lift as
  // armed or cancelled without depending on time.
  auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, picture->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &e);
  };
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  EXPECT_TRUE(tile.liftPending());
  send(QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_FALSE(tile.liftPending());
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  // Moves 30 pixels with the button still down. The release after it must not start a drag either.
  send(QEvent::MouseMove, at + QPointF(30, 0), Qt::LeftButton);
  EXPECT_FALSE(tile.liftPending());  // a pointer that wanders is no long press
  send(QEvent::MouseButtonRelease, at + QPointF(30, 0), Qt::NoButton);
  EXPECT_FALSE(tile.dragging());
}

TEST(TilesC, TheFolderCountLineNamesTopicsThenNotes) {
  struct Case {
    int notes, topics;
    const char* line;
  };
  // A part that is zero is left out, but with both at zero the line still says "0 notes" so that
  // it is not empty. One of a kind takes the singular.
  const Case cases[] = {
      {0, 0, "0 notes"}, {0, 1, "1 topic"}, {3, 1, "1 topic, 3 notes"}, {5, 2, "2 topics, 5 notes"}, {1, 0, "1 note"}};
  for (const Case& c : cases) EXPECT_EQ(FolderTileC::countLine(folderInfo("F", c.notes, c.topics)), c.line);
  FolderTileC tile(folderInfo("Maths", 3, 1), 168, 0xFF4F7CF7, "Maths", {});
  // The same line goes to the screen reader and under the name, so the two cannot tell different
  // counts.
  EXPECT_EQ(tile.picture()->accessibleName(), "Maths, 1 topic, 3 notes");
  EXPECT_EQ(tile.nameBlock()->sub(), "1 topic, 3 notes");
  EXPECT_EQ(tile.nameBlock()->trigger()->accessibleName(), "Menu of Maths");
}

TEST(TilesC, ANoteTileShowsItsSnippetOrSaysNothingIsWritten) {
  QImage blank, written;
  for (auto [info, out] : {std::pair{noteInfo("Blank"), &blank}, std::pair{noteInfo("Waves", "sound"), &written}}) {
    NoteTileC tile(info, 168, 0xFF4F7CF7, {});
    tile.show();
    *out = tile.grab().toImage();
  }
  // The first line's band, 12 in from the card: faint grey for the hint, ink for text.
  auto darkest = [](const QImage& img) {
    // The darkest pixel tells whether anything was drawn and how strongly, without depending on
    // the exact shape of the letters.
    int least = 255;
    for (int y = TileC::margin + 12; y < TileC::margin + 28; ++y)
      for (int x = TileC::margin + 12; x < TileC::margin + 80; ++x) least = std::min(least, qGray(img.pixel(x, y)));
    return least;
  };
  EXPECT_LT(darkest(written), 90);
  EXPECT_GT(darkest(blank), 120);
  // The upper bound matters too: an empty white card would give 255, so the hint must be drawn,
  // only fainter than ink.
  EXPECT_LT(darkest(blank), 245);
}

TEST(TilesC, APdfCoverFillsTheCardOnceRenderedAndAFailedOneKeepsTheText) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("sheet.pdf");
  writeFile(pdf, worksheetPdf());
  NoteInfo good = noteInfo("Photosynthesis");
  good.coverPdf = pdf;
  NoteInfo broken = noteInfo("Gone");
  broken.coverPdf = dir.filePath("gone.pdf");
  NoteTileC tile(good, 168, 0xFF4F7CF7, {});
  NoteTileC failed(broken, 168, 0xFF4F7CF7, {});
  tile.show();
  failed.show();
  ASSERT_TRUE(waitUntil([&] { return !tile.cover().isNull(); }, 20000));
  // A render that fails calls nobody back, so a failed cover cannot be waited for directly. The
  // queue falling idle is the sign that its turn has passed.
  ASSERT_TRUE(waitUntil([&] { return !PdfCovers::shared().busy(); }, 20000));
  EXPECT_TRUE(failed.cover().isNull());
  // The worksheet's 24 pt title prints near the top of the page: ink in the upper part of the card.
  const QImage shot = tile.grab().toImage();
  int inked = 0;
  for (int y = TileC::margin; y < TileC::margin + 60; ++y)
    for (int x = TileC::margin; x < TileC::margin + 168; ++x) inked += qGray(shot.pixel(x, y)) < 128;
  EXPECT_GT(inked, 20);
  // The failed one still says something, never a blank card.
  const QImage fallback = failed.grab().toImage();
  int hint = 0;
  for (int y = TileC::margin + 12; y < TileC::margin + 28; ++y)
    for (int x = TileC::margin + 12; x < TileC::margin + 120; ++x) hint += qGray(fallback.pixel(x, y)) < 240;
  EXPECT_GT(hint, 10);
}

// Sends a drag of `item` over the tile and gives whether it was taken.
bool dragOver(FolderTileC& tile, const QString& item, bool drop) {
  QMimeData mime;
  mime.setData(entityMime, item.toUtf8());
  const QPoint at = tile.rect().center();
  QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&tile, &enter);
  // Read from the enter event, which is where a tile says whether it wants the item.
  const bool taken = enter.isAccepted();
  if (drop) {
    // Sent even if the enter was refused, so the tile must also turn away a drop of something it
    // did not take. The case of Waves below depends on this.
    QDropEvent dropped(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tile, &dropped);
  } else {
    // Ends the hover, so that one case leaves no border behind for the next.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&tile, &leave);
  }
  return taken;
}

TEST(TilesC, AFolderTileTakesOnlyWhatTheLibraryCanMoveIntoIt) {
  HomeRig r;
  writeFolderNote(r.notes, "Fractions", "halves");
  writeFolderNote(r.notes + "/Physics", "Waves", "sound");
  QDir().mkpath(r.notes + "/Physics/Optics");
  LauncherState& s = r.start();
  // The tile is picked by its folder's name, because the home may hold other folder tiles.
  FolderTileC* physics = nullptr;
  for (auto* t : r.launcher->findChildren<FolderTileC*>())
    if (t->folder().name == "Physics") physics = t;
  ASSERT_TRUE(physics && physics->folder().name == "Physics");
  struct Case {
    QString item;
    bool taken;
  };
  const Case cases[] = {
      {r.notes + "/Physics", false},         // itself
      {r.notes + "/Physics/Waves", false},   // already in it
      {r.notes + "/Physics/Optics", false},  // already in it
      {r.notes + "/Fractions", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dragOver(*physics, c.item, false), c.taken) << c.item.toStdString();
    EXPECT_FALSE(physics->dropShown());
  }
  // While an acceptable item hovers, the border shows.
  QMimeData mime;
  mime.setData(entityMime, (r.notes + "/Fractions").toUtf8());
  QDragEnterEvent enter(physics->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(physics, &enter);
  EXPECT_TRUE(physics->dropShown());
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(physics, &leave);
  EXPECT_FALSE(physics->dropShown());
  // A refused drop does nothing; an accepted one moves the note.
  dragOver(*physics, r.notes + "/Physics/Waves", true);
  dragOver(*physics, r.notes + "/Fractions", true);
  // The move runs in the background, so the file is waited for. The drop of Waves was sent first,
  // and Waves has to be where it was by then.
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(r.notes + "/Physics/Fractions"); }));
  EXPECT_TRUE(QFileInfo::exists(r.notes + "/Physics/Waves"));
  ASSERT_TRUE(waitUntil([&] { return s.listing() && s.listing()->notes.empty(); }));
}

TEST(TilesC, TopicTilesWearTheirSubjectsCoverAndCardMenusListTheirEntries) {
  HomeRig r;
  writeFolderNote(r.notes + "/Chemie", "Salts", "NaCl");
  QDir().mkpath(r.notes + "/Chemie/Acids");
  LauncherState& s = r.start();
  ASSERT_TRUE(r.press("menu:Chemie"));
  ASSERT_TRUE(waitUntil([&] { return !openMenuKeys(r.window).isEmpty(); }));
  // A folder can be given a colour, a note cannot, so the note's menu further down has the same
  // entries without that one.
  EXPECT_EQ(openMenuKeys(r.window), QStringList({"rename", "colour", "move", "delete"}));
  closeMenus(r.window);
  ASSERT_TRUE(r.press("folder:Chemie"));
  // The longer trail is not enough: the wait goes on until the listing with the note Salts is
  // there, since the tiles are built from it.
  ASSERT_TRUE(waitUntil([&] { return s.trail().size() == 1 && s.listing() && !s.listing()->notes.empty(); }));
  r.settle();
  FolderTileC* acids = nullptr;
  for (auto* t : r.launcher->findChildren<FolderTileC*>())
    if (t->folder().name == "Acids") acids = t;
  ASSERT_TRUE(acids);
  // The seed is the subject at the head of the trail and not the topic's own name, so the tile for
  // Acids gets the pattern and glyph of Chemie.
  EXPECT_EQ(acids->coverSeed(), "Chemie");
  ASSERT_TRUE(r.press("menu:Salts"));
  ASSERT_TRUE(waitUntil([&] { return !openMenuKeys(r.window).isEmpty(); }));
  EXPECT_EQ(openMenuKeys(r.window), QStringList({"rename", "move", "delete"}));
  closeMenus(r.window);
}

}  // namespace
}  // namespace plumwick::test
