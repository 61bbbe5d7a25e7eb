// The real program on a real X server: a stroke drawn with the mouse shows,
// reaches the page's ink file, and is still there after a restart; undoing
// another stroke survives a restart too. The input comes from xdotool and the
// pictures of the screen from a small Qt program, both on a private Xvfb.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/design/dock_button.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/note_entry.h"
#include "tests/e2e/program_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

constexpr int screenW = 1280, screenH = 900;

// A private X server; the display number comes back through -displayfd.
struct XServer {
  QProcess process;
  QString display;
  bool start() {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) return false;
    process.start(
        xvfb, {"-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(screenW).arg(screenH), "-nolisten", "tcp"});
    if (!process.waitForStarted(10000)) return false;
    QByteArray out;
    test::waitUntil(
        [&] {
          out += process.readAllStandardOutput();
          return out.contains('\n') || process.state() == QProcess::NotRunning;
        },
        20000);
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    if (ok) display = QString(":%1").arg(n);
    return ok;
  }
  ~XServer() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(10000)) process.kill();
  }
};

struct Window {
  int x = 0, y = 0, w = 0, h = 0;
  QString id;
  QPoint at(double fx, double fy) const { return {x + int(w * fx), y + int(h * fy)}; }
};

class DrawOnPage : public ::testing::Test {
 protected:
  void SetUp() override {
    xdotool = QStandardPaths::findExecutable("xdotool");
    grabber = QString(PLUMWICK_BUILD_DIR) + "/test-programs/screen_grab";
    if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    if (!x.start()) GTEST_SKIP() << "no Xvfb to run on";
    ASSERT_TRUE(QFile::exists(grabber));
    note = home.filePath("Fractions");
  }

  QProcessEnvironment xEnv() const {
    auto env = test::programEnv(home.path());
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("PLUMWICK_REDUCED_MOTION", "1");
    return env;
  }

  QByteArray tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(xEnv());
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
      p.kill();
      return {};
    }
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                               << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
  }
  QByteArray xdo(const QStringList& args) { return tool(xdotool, args); }

  // Starts the program on the note and waits for its window.
  std::optional<Window> launch(test::Running& r) {
    r.process.setProcessEnvironment(xEnv());
    QObject::connect(&r.process, &QProcess::readyReadStandardError,
                     [&r] { r.err += r.process.readAllStandardError(); });
    r.process.start(test::builtProgram(), {"--note", note});
    if (!r.process.waitForStarted(10000)) return std::nullopt;
    if (!test::waitUntil([&] { return r.sawLine("note: ready"); }, 30000)) return std::nullopt;
    const QByteArray ids =
        xdo({"search", "--sync", "--onlyvisible", "--pid", QString::number(r.process.processId())}).trimmed();
    if (ids.isEmpty()) return std::nullopt;
    Window w;
    w.id = QString::fromLatin1(ids.split('\n').last());
    for (const QByteArray& line : xdo({"getwindowgeometry", "--shell", w.id}).split('\n')) {
      const auto kv = line.split('=');
      if (kv.size() != 2) continue;
      const int v = kv[1].toInt();
      if (kv[0] == "X") w.x = v;
      if (kv[0] == "Y") w.y = v;
      if (kv[0] == "WIDTH") w.w = v;
      if (kv[0] == "HEIGHT") w.h = v;
    }
    if (w.w <= 0 || w.h <= 0) return std::nullopt;
    return w;
  }

  void quit(test::Running& r) {
    r.process.terminate();  // closes the window as the user would
    ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
  }

  // Where the hand-drawing toggle sits in a window of this size: the same
  // editor, laid out here off screen.
  QPoint handToggle(const Window& w) {
    QTemporaryDir scratch;
    NoteEditorHost host(scratch.filePath("Layout"));
    host.resize(w.w, w.h);
    host.show();
    QCoreApplication::processEvents();
    DockButton* b = host.screen().bars().button("Hand and mouse draw too");
    if (!b) return {};
    const QPoint c = b->mapTo(&host, b->rect().center());
    return {w.x + c.x(), w.y + c.y()};
  }

  void click(QPoint p) { xdo({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"}); }

  // One press from a to b in 24 moves, as fast as the X server takes them.
  void drag(QPoint a, QPoint b) {
    QStringList args{"mousemove", QString::number(a.x()), QString::number(a.y()), "mousedown", "1"};
    for (int i = 1; i <= 24; ++i) {
      const QPoint p = a + (b - a) * (i / 24.0);
      args << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    }
    args << "mouseup"
         << "1";
    // Off the window, so no painted cursor lies over what is looked at.
    args << "mousemove"
         << "2" << QString::number(screenH - 2);
    xdo(args);
  }

  // Whether the screen shows ink within 3 pixels of p.
  bool inkAt(QPoint p) {
    const QString file = home.filePath("screen.png");
    tool(grabber, {file});
    const QImage shot(file);
    if (shot.isNull()) return false;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const QPoint q = p + QPoint(dx, dy);
        if (shot.rect().contains(q) && qGray(shot.pixel(q)) < 110) return true;
      }
    return false;
  }

  // The strokes of the note's one page as stored, or -1 while unreadable.
  int storedStrokes() {
    QFile f(note + "/note.ink.json");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const auto json = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    if (json.is_discarded() || !json.contains("strokes")) return -1;
    return int(json["strokes"].size());
  }

  QTemporaryDir home;
  QString note;
  XServer x;
  QString xdotool, grabber;
};

}  // namespace

TEST_F(DrawOnPage, StrokeShowsIsSavedAndSurvivesRestartsAndUndo) {
  const auto midpoint = [](QPoint a, QPoint b) { return (a + b) / 2; };
  QPoint a0, a1, b0, b1;
  Window first;
  // Later runs must open where the first did, or the strokes lie elsewhere on screen.
  const auto samePlace = [&](const Window& w) {
    return w.x == first.x && w.y == first.y && w.w == first.w && w.h == first.h;
  };
  {
    test::Running r;
    const auto w = launch(r);
    ASSERT_TRUE(w) << r.err.constData();
    first = *w;
    a0 = w->at(0.30, 0.45), a1 = w->at(0.55, 0.60);
    b0 = w->at(0.30, 0.75), b1 = w->at(0.55, 0.85);
    const QPoint toggle = handToggle(*w);
    ASSERT_FALSE(toggle.isNull());
    click(toggle);
    EXPECT_FALSE(inkAt(midpoint(a0, a1)));
    drag(a0, a1);
    QElapsedTimer since;
    since.start();
    EXPECT_TRUE(test::waitUntil([&] { return inkAt(midpoint(a0, a1)); }, 5000)) << "the stroke shows";
    ASSERT_TRUE(test::waitUntil([&] { return storedStrokes() == 1; }, 10000)) << r.err.constData();
    RecordProperty("saved_after_ms", int(since.elapsed()));
    quit(r);
  }
  {
    test::Running r;
    const auto w = launch(r);
    ASSERT_TRUE(w) << r.err.constData();
    ASSERT_TRUE(samePlace(*w));
    EXPECT_TRUE(test::waitUntil([&] { return inkAt(midpoint(a0, a1)); }, 5000)) << "still drawn after a restart";
    click(handToggle(*w));
    drag(b0, b1);
    EXPECT_TRUE(test::waitUntil([&] { return inkAt(midpoint(b0, b1)); }, 5000));
    ASSERT_TRUE(test::waitUntil([&] { return storedStrokes() == 2; }, 10000));
    xdo({"windowfocus", "--sync", w->id});
    xdo({"key", "ctrl+z"});
    EXPECT_TRUE(test::waitUntil([&] { return !inkAt(midpoint(b0, b1)); }, 5000)) << "undo takes it off the page";
    EXPECT_TRUE(inkAt(midpoint(a0, a1)));
    ASSERT_TRUE(test::waitUntil([&] { return storedStrokes() == 1; }, 10000)) << "and out of the ink file";
    quit(r);
  }
  {
    test::Running r;
    const auto w = launch(r);
    ASSERT_TRUE(w) << r.err.constData();
    ASSERT_TRUE(samePlace(*w));
    EXPECT_TRUE(test::waitUntil([&] { return inkAt(midpoint(a0, a1)); }, 5000));
    EXPECT_FALSE(inkAt(midpoint(b0, b1))) << "the undone stroke stays gone";
    EXPECT_EQ(storedStrokes(), 1);
    quit(r);
  }
}
