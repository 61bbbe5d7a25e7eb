// A canvas page's road: opening the canvas editor over the page editor and
// writing every change the editor hands back to the page's canvas file.
#include "app/editor/canvas_road.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>

#include "app/base/swap_file.h"
#include "app/canvas/canvas_doc.h"
#include "app/canvas/canvas_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_record.h"
#include "tests/editor/editor_helpers.h"

namespace plumwick::test {
namespace {

// Real file operations that count the canvas writes and can fail or stop
// the way a killed process would: after the ".tmp" is written, before the swap.
class WatchedOps : public FileOps {
 public:
  void writeDurably(const QString& path, const QByteArray& bytes) override {
    // exchange() clears the flag as it reads it, so exactly one write fails and the next goes
    // through. The failed one is not counted.
    if (failNext.exchange(false)) throw FileSystemError("disk full", path, 28);
    FileOps::writeDurably(path, bytes);
    ++writes;
  }
  void rename(const QString& from, const QString& to) override {
    // Throwing before the real rename leaves the target file as it was.
    if (dieBeforeSwap) throw std::runtime_error("killed");
    FileOps::rename(from, to);
  }
  // The test's thread sets and reads these while writes run on the thread pool, hence the atomics.
  std::atomic<int> writes{0};
  std::atomic<bool> failNext{false};
  std::atomic<bool> dieBeforeSwap{false};
};

struct Road {
  Road() {
    InkPage page;
    page.title = "  ";
    rig = std::make_unique<EditorRig>(false, page);
    (*rig)->dir = QDir(tmp.path());
    canvas = canvasPage();
    rig->show({canvas});
    host.resize(1000, 800);
    // The first star opens the unique_ptr, the second is EditorRig's own and gives the
    // InkPageState.
    CanvasRoad::attach(**rig, &host, &ops);
  }
  // A write still on the pool uses the watched operations and the folder.
  ~Road() {
    // Posted events run first, since they may still start a write. Only then do the waits cover
    // what is left.
    QCoreApplication::processEvents();
    canvas->canvasWrite.waitForFinished();
    QThreadPool::globalInstance()->waitForDone();
  }
  CanvasScreen* open() {
    (*rig)->hooks.openMap(*canvas);
    // A closed screen can stay a child of the host until it is deleted, so the visible one is
    // picked. The host itself is never shown, which makes isVisible() false for its children;
    // isVisibleTo() ignores that.
    for (CanvasScreen* c : host.findChildren<CanvasScreen*>())
      if (c->isVisibleTo(&host)) return c;
    return nullptr;
  }
  QString file() const { return tmp.path() + "/pages/" + canvas->entry->id + ".canvas"; }
  QByteArray onDisk() {
    // Without this wait the read could come before the write. A file that does not exist reads as
    // empty bytes.
    canvas->canvasWrite.waitForFinished();
    QFile f(file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The folder and the operations are declared before the rig, so they are destroyed after it.
  QTemporaryDir tmp;
  WatchedOps ops;
  std::unique_ptr<EditorRig> rig;
  PgRef canvas;
  QWidget host;
};

TEST(CanvasRoad, OpeningShowsTheBoardAndEveryChangeIsWrittenInOrder) {
  Road r;
  CanvasScreen* screen = r.open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->state().editor.title, "Canvas");  // the note's title is only white space
  EXPECT_EQ(screen->geometry(), r.host.rect());
  ASSERT_TRUE(r.canvas->canvas);
  const auto tick = r.canvas->canvasTick.value();
  CanvasEditorState& s = screen->state();
  for (const char* text : {"one", "two", "three"}) s.addCard({100, 100}, text, false);
  const QByteArray bytes = r.onDisk();
  // The cards are added without a pause, yet none of the writes is merged with another or skipped.
  EXPECT_EQ(r.ops.writes, 3);
  const CanvasDoc read = CanvasDoc::parse(bytes);
  ASSERT_EQ(read.nodes.size(), 3u);
  EXPECT_EQ(read.nodes.back().text, "three");
  // Equal bytes show that the last write to land was the newest state, not an earlier one that
  // finished late.
  EXPECT_EQ(bytes, r.canvas->canvas->encode());
  EXPECT_EQ(r.canvas->canvasTick.value(), tick + 3);
  EXPECT_FALSE(QFile::exists(r.file() + ".tmp"));
  screen->close();
}

TEST(CanvasRoad, ClosingWithoutChangesWritesNothingAndADragIsOneWrite) {
  Road r;
  CanvasScreen* screen = r.open();
  ASSERT_TRUE(screen);
  screen->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFile::exists(r.file()));

  CanvasDoc doc;
  doc.nodes.push_back(CNode{"a", "text", QRectF(0, 0, 200, 80), std::nullopt, "A", std::nullopt, {}});
  // The card is put straight into the page's memory, which writes nothing, so the count below
  // belongs to the drag alone.
  r.canvas->canvas = std::make_shared<CanvasDoc>(doc);
  screen = r.open();
  ASSERT_TRUE(screen);
  CanvasEditorState& s = screen->state();
  // With no offset and scale 1, pointer positions match board positions: the press at (100, 40)
  // hits the middle of the 200 by 80 card.
  s.view.set({}, 1);
  PointerEvent e;
  e.kind = PointerKind::mouse;
  e.buttons = PointerEvent::primaryButton;
  // One press and twenty moves, 10 pixels and 8 ms apart, carry the pointer from x = 100 to x =
  // 300.
  for (int i = 0; i <= 20; ++i) {
    e.phase = i == 0 ? PointerPhase::down : PointerPhase::move;
    e.position = QPointF(100 + 10 * i, 40);
    e.timeUs = s.clock.nowUs() + i * 8000;
    i == 0 ? s.onDown(e) : s.onMove(e);
  }
  e.phase = PointerPhase::up;
  e.buttons = 0;
  s.onUp(e);
  const CanvasDoc read = CanvasDoc::parse(r.onDisk());
  EXPECT_EQ(r.ops.writes, 1);
  ASSERT_EQ(read.nodes.size(), 1u);
  // The pointer travelled 200 pixels from a left edge of 0; the check asks for more than half of
  // that and does not fix the exact landing place.
  EXPECT_GT(read.nodes[0].rect.left(), 100);
  screen->close();
}

TEST(CanvasRoad, AFailedWriteIsDroppedAndAKilledOneLeavesTheLastWholeFile) {
  Road r;
  CanvasScreen* screen = r.open();
  ASSERT_TRUE(screen);
  CanvasEditorState& s = screen->state();
  r.ops.failNext = true;
  s.addCard({0, 0}, "lost", false);
  // No earlier write succeeded, so there is no file at all yet.
  EXPECT_TRUE(r.onDisk().isEmpty());
  s.addCard({0, 0}, "kept", false);  // the next change writes the whole board
  const QByteArray good = r.onDisk();
  // Two nodes, because the card whose write failed stayed in the board in memory.
  EXPECT_EQ(CanvasDoc::parse(good).nodes.size(), 2u);

  // Stopped between the ".tmp" and the swap, as a SIGKILL would stop it.
  r.ops.dieBeforeSwap = true;
  s.addCard({0, 0}, "never", false);
  const QByteArray after = r.onDisk();
  EXPECT_EQ(after, good);
  bool readable = false;
  // The flag is checked too, so the node count rests on bytes that parse() reports as readable.
  EXPECT_EQ(CanvasDoc::parse(after, &readable).nodes.size(), 2u);
  EXPECT_TRUE(readable);
  screen->close();
}

TEST(CanvasRoad, FinishingClosesTheScreenAndAwaitsItsWrites) {
  Road r;
  CanvasScreen* screen = r.open();
  ASSERT_TRUE(screen);
  screen->state().addCard({0, 0});
  screen->state().field.text = "typed";  // the field is still open
  // finish() has to commit the open field before it closes the screen, or the card would be stored
  // without its text. Waiting on the returned future covers that last write.
  CanvasRoad::finish(**r.rig, &r.host).waitForFinished();
  const CanvasDoc read = CanvasDoc::parse(r.onDisk());
  ASSERT_EQ(read.nodes.size(), 1u);
  EXPECT_EQ(read.nodes[0].text, "typed");
}

TEST(CanvasRoad, TheTitleFallsBackToCanvas) {
  EXPECT_EQ(CanvasRoad::canvasTitle("Maths"), "Maths");
  EXPECT_EQ(CanvasRoad::canvasTitle(" \t"), "Canvas");
}

}  // namespace
}  // namespace plumwick::test
