// The program as a pupil uses it, from outside, under an X server of its own
// per journey: the home, a subject and a note made on it, typing and ink on
// the note, quitting and starting again; a worksheet PDF handed over twice,
// highlighted, answered and inked, then read by outside PDF tools; a canvas
// page's cards and line after a reopen; a run killed a second after the last
// stroke; a OneNote notebook brought over through the stand-in program.
// Files on disk and the screen after the restarts are the judges.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineF>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <csignal>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>

#include "app/canvas/canvas_doc.h"
#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "app/model/page_entry.h"
#include "app/pdf/pdf_engine.h"
#include "tests/e2e/editor_e2e_helpers.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/onenote/onenote_fixture.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"
#include "tests/support/worksheet_pdf.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// What the keys of the first journey type, in the page file's Markdown.
const QString typedText = QStringLiteral("# Forces\n- push\n- $F=ma$ ");

const std::vector<QPoint> zigzag{{290, 560}, {430, 630}, {570, 560}, {710, 630}};

// The grey of the empty page's hint "Start typing, or draw...".
bool isHint(QRgb p) {
  return qGray(p) > 165 && qGray(p) < 220 && qBlue(p) > qRed(p) + 8;
}

// Points on a circle about `centre`, the radius wandering as a hand's would.
std::vector<QPoint> circlePath(QPoint centre, double radius, double wobble, int steps) {
  std::vector<QPoint> out;
  for (int i = 0; i <= steps; ++i) {
    const double a = 2 * std::numbers::pi * i / steps;
    const double r = radius + wobble * std::sin(3 * a);
    out.push_back(centre + QPoint(int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a)))));
  }
  return out;
}

// How far the points stray from the circle through the middle of their box.
double offCircle(const QList<QPointF>& points) {
  QRectF box(points.at(0), QSizeF());
  for (const QPointF& p : points) box |= QRectF(p, QSizeF(1e-9, 1e-9));
  double sum = 0;
  for (const QPointF& p : points) sum += QLineF(p, box.center()).length();
  const double r = sum / double(points.size());
  double most = 0;
  for (const QPointF& p : points) most = std::max(most, std::abs(QLineF(p, box.center()).length() - r));
  return most;
}

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
  }

  void launch(test::Running& r, const QStringList& args, const QStringList& ready,
              std::optional<QProcessEnvironment> env = {}) {
    mark = 0;
    QString why;
    const auto found = test::launchOn(r, x, env ? *env : x.programEnv(home.path()), args, ready, &why);
    ASSERT_TRUE(found) << why.toStdString();
    frame = *found;
  }
  void quit(test::Running& r) {
    const QString why = test::quitCleanly(r);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  }

  // Waits for the keyed element to be reported since the last press, then clicks it.
  void press(test::Running& r, const QString& key) {
    std::optional<QRect> found;
    const bool there = test::waitUntil(
        [&] {
          const auto all = test::reportedElements(r.err.mid(mark));
          const auto it = all.find(key);
          if (it != all.end()) found = it->second.box;
          return found.has_value();
        },
        30000);
    if (!there) test::keepShot(x.grab());
    ASSERT_TRUE(there) << "no element " << key.toStdString() << "\n" << r.err.right(4000).constData();
    mark = r.err.size();
    ASSERT_TRUE(x.click(found->center())) << x.lastError().toStdString();
  }

  void waitForEditor(test::Running& r, int count = 1) {
    ASSERT_TRUE(test::waitUntil([&] { return r.countLine("note: ready") >= count; }, 30000)) << r.err.constData();
    const bool painted = test::waitUntil(
        [&] {
          barTop = test::designBarTop(x.grab(), frame);
          return barTop.has_value();
        },
        20000);
    if (!painted) test::keepShot(x.grab());
    ASSERT_TRUE(painted) << "the design bar was not painted";
  }

  void letTheMouseDraw() {
    ASSERT_TRUE(barTop);
    const auto hand = test::DesignControl::hand;
    ASSERT_TRUE(x.click(test::designControl(frame, *barTop, hand))) << x.lastError().toStdString();
    ASSERT_TRUE(x.moveTo(screen({1000, 680})));
    ASSERT_TRUE(test::waitUntil([&] { return test::designOn(x.grab(), frame, *barTop, hand); }, 10000))
        << "\"Hand and mouse draw too\" did not turn on";
  }

  QPoint screen(QPoint inWindow) const { return frame.topLeft() + inWindow; }
  std::vector<QPoint> onScreen(const std::vector<QPoint>& corners) const {
    std::vector<QPoint> out;
    for (const QPoint& p : corners) out.push_back(screen(p));
    return out;
  }
  void draw(const std::vector<QPoint>& corners) {
    ASSERT_TRUE(x.drag(test::alongPolyline(onScreen(corners), 6))) << x.lastError().toStdString();
    ASSERT_TRUE(x.moveTo(screen({1000, 680}))) << x.lastError().toStdString();
  }
  // Draws a rough circle and holds the button still until it snaps.
  void drawAHeldCircle(QPoint centre) {
    QStringList hold = test::dragArgs(onScreen(circlePath(centre, 70, 4, 100)), 8, true, false);
    hold << "sleep"
         << "1.2"
         << "mouseup"
         << "1";
    ASSERT_TRUE(x.run("xdotool", hold, 30000).has_value()) << x.lastError().toStdString();
    ASSERT_TRUE(x.moveTo(screen({1000, 680})));
  }
  // Whether the screen shows ink along the middle of the polyline (or the circle's ring).
  bool shows(const std::vector<QPoint>& points, bool polyline = true, int timeoutMs = 15000) const {
    std::vector<QPoint> all = polyline ? test::alongPolyline(onScreen(points), 5) : onScreen(points);
    const std::vector<QPoint> middle(all.begin() + 3, all.end() - 3);
    QImage shot;
    const bool ok = test::waitUntil(
        [&] {
          shot = x.grab();
          return test::inkedCount(shot, middle, 3) >= int(middle.size()) * 8 / 10;
        },
        timeoutMs);
    if (!ok) test::keepShot(shot);
    return ok;
  }

  // The one note folder under `folder` of the library.
  QString theNote(const QString& folder = {}) const {
    const QDir notes(home.filePath("notes/" + folder));
    const QStringList found = notes.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& f : found)
      if (QFileInfo::exists(notes.filePath(f) + "/plumwick.json")) return notes.filePath(f);
    return {};
  }
  static QList<Stroke> strokesOf(const QString& note) {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadNow().strokes();
    } catch (const std::exception&) {
      return {};
    }
  }
  static QString textOf(const QString& note) {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadTextNow();
    } catch (const std::exception&) {
      return "(unreadable)";
    }
  }

  // Clicks into the empty page's hint line.
  void clickIntoTheEmptyPage() {
    QPoint at;
    const bool found = test::waitUntil(
        [&] {
          const QImage shot = x.grab();
          if (shot.isNull()) return false;
          const int barsBottom = 190;  // the design bar and the tool shelf under it
          const QRect below =
              QRect(frame.x(), frame.y() + barsBottom, frame.width(), frame.height() - barsBottom) & shot.rect();
          for (int y = below.top(); y <= below.bottom(); ++y)
            for (int px = below.left(); px <= below.right(); ++px)
              if (isHint(shot.pixel(px, y))) {
                at = QPoint(px + 40, y + 6);
                return true;
              }
          return false;
        },
        20000);
    if (!found) test::keepShot(x.grab());
    ASSERT_TRUE(found) << "the empty page shows no hint";
    ASSERT_TRUE(x.click(at)) << x.lastError().toStdString();
  }
  bool type(const QString& text) const { return x.run("xdotool", {"type", "--delay", "40", "--", text}).has_value(); }

  // Lines of ink on the page between `top` and `bottom` (window pixels) in the text's column.
  int inkLines(int top, int bottom) const {
    const QImage shot = x.grab();
    int lines = 0, last = -10;
    for (int y = top; y < bottom; ++y) {
      bool ink = false;
      for (int px = 40; px < 400 && !ink; ++px) ink = test::isInk(shot.pixel(screen({px, y})));
      if (!ink) continue;
      lines += y - last > 3;
      last = y;
    }
    if (lines < 3) test::keepShot(shot);
    return lines;
  }

  XDisplay x;
  QTemporaryDir home;
  QRect frame;
  std::optional<int> barTop;
  qsizetype mark = 0;
};

TEST_F(Journey, FirstStartSubjectNoteTypingInkAndACircleAllComeBackAfterARestart) {
  QString note;
  QList<Stroke> saved;
  const QPoint circleCentre(520, 520);
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(launch(r, {}, test::homeReady()));
    // A subject made on the empty home, then a note in it.
    ASSERT_NO_FATAL_FAILURE(press(r, "New subject"));
    ASSERT_TRUE(x.run("xdotool", {"sleep", "0.5", "type", "--delay", "40", "Physics"}).has_value());
    ASSERT_TRUE(x.key("Return"));
    const bool made = test::waitUntil([&] { return QFileInfo(home.filePath("notes/Physics")).isDir(); }, 10000);
    if (!made) test::keepShot(x.grab());
    ASSERT_TRUE(made) << "the subject's folder was not made\n" << r.err.right(3000).constData();
    ASSERT_NO_FATAL_FAILURE(press(r, "folder:Physics"));
    ASSERT_NO_FATAL_FAILURE(press(r, "New note"));
    ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
    note = theNote("Physics");
    ASSERT_FALSE(note.isEmpty()) << "no note in the subject";

    // A heading, a bullet list and an inline formula, typed.
    ASSERT_NO_FATAL_FAILURE(clickIntoTheEmptyPage());
    ASSERT_TRUE(type("# Forces"));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(type("- push"));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(type("$F=ma$ "));
    ASSERT_TRUE(test::waitUntil([&] { return textOf(note) == typedText; }, 10000))
        << "the page file holds \"" << textOf(note).toStdString() << "\"";
    ASSERT_TRUE(x.key("Escape"));

    // Ink with the pen, and a circle held until it snaps.
    ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
    ASSERT_NO_FATAL_FAILURE(draw(zigzag));
    ASSERT_TRUE(test::waitUntil([&] { return strokesOf(note).size() == 1; }, 10000));
    ASSERT_NO_FATAL_FAILURE(drawAHeldCircle(circleCentre));
    ASSERT_TRUE(test::waitUntil([&] { return strokesOf(note).size() == 2; }, 10000))
        << strokesOf(note).size() << " strokes on file";
    saved = strokesOf(note);
    EXPECT_LE(offCircle(saved.at(1).points), 2.0) << "the held stroke was not snapped to a circle";

    // Closing the note goes back to the home, where its tile is named after its first line.
    mark = r.err.size();
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(
        test::waitUntil([&] { return test::reportedElements(r.err.mid(mark)).count("note:Forces") > 0; }, 20000))
        << "the home does not list the note\n"
        << r.err.right(3000).constData();
    // Its folder, too, takes that name.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(theNote("Physics")).fileName() == "Forces"; }, 20000))
        << theNote("Physics").toStdString();
    note = theNote("Physics");
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }
  EXPECT_EQ(textOf(note), typedText);
  EXPECT_EQ(strokesOf(note), saved);

  // The next start: the home, the subject, the note's tile; opened, all of it.
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(launch(r, {}, test::homeReady()));
  EXPECT_FALSE(r.sawLine("note: ready")) << "a closed note was opened again at the start";
  ASSERT_NO_FATAL_FAILURE(press(r, "folder:Physics"));
  ASSERT_NO_FATAL_FAILURE(press(r, "note:Forces"));
  ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
  EXPECT_TRUE(shows(zigzag)) << "the pen's stroke is not drawn after the restart";
  EXPECT_TRUE(shows(circlePath(circleCentre, 70, 0, 100), false)) << "the circle is not drawn after the restart";
  // The three lines of text show above the ink.
  EXPECT_GE(inkLines(*barTop - frame.top() + 120, 440), 3) << "the typed lines are not on screen";
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(textOf(note), typedText);
  EXPECT_EQ(strokesOf(note), saved);
}

TEST_F(Journey, AKillASecondAfterTheLastStrokeKeepsWhatWasSavedAndNoFileIsHalfWritten) {
  const QString note = home.filePath("notes/Sketch");
  ASSERT_TRUE(QDir().mkpath(note));
  Manifest::defaults().writeNow(note);
  const std::vector<QPoint> second{{290, 700}, {430, 760}, {570, 700}, {710, 760}};
  QList<Stroke> saved;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(launch(r, {"--note", note}, test::editorReady()));
    ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
    ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
    ASSERT_NO_FATAL_FAILURE(draw(zigzag));
    ASSERT_TRUE(test::waitUntil([&] { return strokesOf(note).size() == 1; }, 10000));
    ASSERT_NO_FATAL_FAILURE(draw(second));
    QThread::msleep(1000);  // the kill comes a second after the last stroke, as the journey has it
    ::kill(pid_t(r.process.processId()), SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(r.process.exitStatus(), QProcess::CrashExit);
  }
  // Every file the note names reads whole.
  Manifest m;
  ASSERT_NO_THROW(m = Manifest::readNow(note));
  ASSERT_FALSE(m.pages.empty());
  ASSERT_NO_THROW(saved = NoteFiles(note, m.pages.at(0), false).loadNow().strokes());
  // The autosave writes a second after the last edit, so the kill races the
  // second stroke's save: either it made it or the file holds the first alone.
  EXPECT_TRUE(saved.size() == 1 || saved.size() == 2) << saved.size() << " strokes on file";
  // A kill inside a write leaves that write's unfinished replacement beside
  // the file it would have replaced, which stays whole; nothing reads it.
  QDirIterator it(note, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    if (f.endsWith(".tmp")) {
      EXPECT_TRUE(QFileInfo::exists(f.chopped(4))) << "a replacement without its file: " << f.toStdString();
      continue;
    }
    EXPECT_GT(QFileInfo(f).size(), 0) << "an empty file is left: " << f.toStdString();
  }

  test::Running r;
  ASSERT_NO_FATAL_FAILURE(launch(r, {"--note", note}, test::editorReady()));
  ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
  EXPECT_TRUE(shows(zigzag));
  if (saved.size() == 2) {
    EXPECT_TRUE(shows(second));
  }
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(strokesOf(note), saved);
}

TEST_F(Journey, ACanvasPagesTwoCardsAndTheirLineAreThereAfterAReopen) {
  constexpr int canvasBar = 56;  // the canvas editor's title bar; its back button 8 px in
  const QString note = home.filePath("notes/Plans");
  ASSERT_TRUE(QDir().mkpath(note));
  Manifest m = Manifest::defaults();
  const PageEntry page = PageEntry::canvas();
  m.pages = {page};
  m.writeNow(note);
  const QString file = note + "/pages/" + page.id + ".canvas";
  auto at = [&](QPoint p) { return frame.topLeft() + p; };
  auto readFile = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };

  QByteArray bytes;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(launch(r, {"--note", note}, test::editorReady()));
    const int w = frame.width(), h = frame.height();
    const int areaMiddle = canvasBar + (h - canvasBar) / 2;
    ASSERT_TRUE(x.click(at({w / 2, h / 2})));
    ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("canvas: open"); }, 10000)) << r.err.constData();
    // "Add card", the add bar's first button, then its text.
    ASSERT_TRUE(x.click(at({w / 2 - 48 + 2 + 23, h - 16 - 2 - 22})));
    ASSERT_TRUE(x.run("xdotool", {"sleep", "0.5", "type", "--delay", "40", "Plan"}));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return r.countLine("canvas: saved") >= 1; }, 10000)) << r.err.constData();
    // A second card by a double click on the empty canvas, and a line from the first's right dot to it.
    const QPoint second(w / 2 + 360, areaMiddle + 200);
    ASSERT_TRUE(x.run("xdotool", {"mousemove", QString::number(at(second).x()), QString::number(at(second).y()),
                                  "click", "--repeat", "2", "--delay", "90", "1"}));
    ASSERT_TRUE(x.run("xdotool", {"sleep", "0.4"}));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return r.countLine("canvas: saved") >= 2; }, 10000)) << r.err.constData();
    const QPoint dot(w / 2 + 130, areaMiddle);
    ASSERT_TRUE(x.moveTo(at(dot - QPoint(20, 0))));
    ASSERT_TRUE(x.moveTo(at(dot)));
    ASSERT_TRUE(x.drag(test::alongPolyline({at(dot), at(second)}, 10), 12)) << x.lastError().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return r.countLine("canvas: saved") >= 3; }, 10000)) << r.err.constData();
    // Closed with its back button, then the program quit.
    ASSERT_TRUE(x.click(at({8 + 22, 3 + (canvasBar - 3) / 2})));
    ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("canvas: closed"); }, 10000)) << r.err.constData();
    ASSERT_NO_FATAL_FAILURE(quit(r));
    bytes = readFile();
    const CanvasDoc doc = CanvasDoc::parse(bytes);
    ASSERT_EQ(doc.nodes.size(), 2u) << bytes.constData();
    ASSERT_EQ(doc.edges.size(), 1u) << bytes.constData();
    EXPECT_EQ(doc.nodes[0].text, "Plan");
  }

  // Reopened: the canvas opens on the same cards, and the file is left as it was.
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(launch(r, {"--note", note}, test::editorReady()));
  ASSERT_TRUE(x.click(at({frame.width() / 2, frame.height() / 2})));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("canvas: open"); }, 10000)) << r.err.constData();
  // The view may be fitted anew, so the cards are looked for anywhere on the canvas: the card's
  // dark text, and the line's teal.
  QImage shot;
  const bool cardShown = test::waitUntil(
      [&] {
        shot = x.grab();
        const QRect area = QRect(at({0, canvasBar + 20}), at({frame.width() - 80, frame.height() - 80})) & shot.rect();
        int text = 0, line = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
          for (int xx = area.left(); xx <= area.right(); ++xx) {
            const QRgb p = shot.pixel(xx, y);
            const bool grey = std::abs(qRed(p) - qGreen(p)) < 16 && std::abs(qGreen(p) - qBlue(p)) < 16;
            text += grey && qGray(p) < 150;
            line += !grey && qGray(p) < 150 && qBlue(p) > qRed(p) + 40;
          }
        return text > 30 && line > 60;
      },
      10000);
  if (!cardShown) test::keepShot(shot);
  EXPECT_TRUE(cardShown) << "the first card's text and the line do not show after the reopen";
  ASSERT_TRUE(x.click(at({8 + 22, 3 + (canvasBar - 3) / 2})));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("canvas: closed"); }, 10000)) << r.err.constData();
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(readFile(), bytes);
}

// Pixels of a rendered page with a clear tint (the worksheet prints only black
// on white), and its dark pixels.
struct Rendered {
  int tinted = 0, dark = 0;
};
Rendered countPixels(const QImage& page) {
  Rendered out;
  for (int y = 0; y < page.height(); ++y)
    for (int px = 0; px < page.width(); ++px) {
      const QRgb p = page.pixel(px, y);
      const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
      out.tinted += hi - lo > 40;
      out.dark += qGray(p) < 100;
    }
  return out;
}

// Page 1 of `pdf` as each outside renderer draws it, 400 px wide.
QImage popplerPage(const QString& pdf, const QString& scratch) {
  int code = -1;
  test::runTool("pdftoppm",
                {"-png", "-f", "1", "-l", "1", "-singlefile", "-scale-to-x", "400", "-scale-to-y", "-1", pdf,
                 scratch + "/poppler"},
                &code);
  return code == 0 ? QImage(scratch + "/poppler.png") : QImage();
}
QImage mupdfPage(const QString& pdf, const QString& scratch) {
  int code = -1;
  test::runTool("mutool", {"draw", "-q", "-w", "400", "-o", scratch + "/mupdf.png", pdf, "1"}, &code);
  return code == 0 ? QImage(scratch + "/mupdf.png") : QImage();
}

TEST_F(Journey, AWorksheetFromTheCommandLineTakesAHighlightAnAnswerBoxAndInkThatOutsideReadersShow) {
  constexpr int barsBottom = 190;  // the design bar and the tool shelf under it
  const QString mail = home.filePath("Mail");
  ASSERT_TRUE(QDir().mkpath(mail));
  test::writeFile(mail + "/Worksheet.pdf", test::worksheetPdf());
  const QString note = home.filePath("notes/Unsorted/Worksheet");
  const QString saveTo = home.filePath("saved/Worksheet.pdf");
  ASSERT_TRUE(QDir().mkpath(home.filePath("saved")));
  QProcessEnvironment env = x.programEnv(home.path());
  env.insert("PLUMWICK_TEST_SAVE_FILE", saveTo);

  test::Running r;
  QString why;
  const auto found = test::launchOn(r, x, env, {mail + "/Worksheet.pdf"}, test::editorReady(), &why);
  ASSERT_TRUE(found) << why.toStdString();
  frame = *found;
  ASSERT_TRUE(QFileInfo(note + "/plumwick.json").isFile()) << "the PDF is not a note in Unsorted";
  ASSERT_NO_FATAL_FAILURE(waitForEditor(r));

  // Handed over a second time, through the running instance: the same note opens again, no copy is made.
  ASSERT_TRUE(x.key("Escape"));
  test::Running second;
  ASSERT_TRUE(test::startIn(second, env, {mail + "/Worksheet.pdf"}));
  ASSERT_TRUE(second.process.waitForFinished(30000));
  EXPECT_EQ(second.process.exitCode(), 0) << second.err.constData();
  EXPECT_FALSE(second.sawLine("first frame drawn")) << "the second start opened a window of its own";
  ASSERT_NO_FATAL_FAILURE(waitForEditor(r, 2));
  EXPECT_EQ(QDir(home.filePath("notes/Unsorted")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{"Worksheet"});
  ASSERT_TRUE(test::waitUntil([&] { return r.err.contains(" ms  pdf text: page 1, 214 characters"); }, 20000))
      << r.err.right(3000).constData();

  // The printed lines, top to bottom: the title first, "Name: ____" third.
  struct Band {
    int top, bottom, left, right;
  };
  std::vector<Band> bands;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const QImage shot = x.grab();
        const QRect area =
            QRect(frame.x(), frame.y() + barsBottom, frame.width() * 2 / 3, frame.height() - barsBottom) & shot.rect();
        bands.clear();
        for (int y = area.top(); y <= area.bottom(); ++y) {
          int left = -1, right = -1;
          for (int px = area.left(); px <= area.right(); ++px)
            if (test::isInk(shot.pixel(px, y))) {
              if (left < 0) left = px;
              right = px;
            }
          if (left < 0) continue;
          if (!bands.empty() && y - bands.back().bottom <= 2) {
            Band& b = bands.back();
            b.bottom = y;
            b.left = std::min(b.left, left);
            b.right = std::max(b.right, right);
          } else {
            bands.push_back({y, y, left, right});
          }
        }
        std::erase_if(bands, [](const Band& b) { return b.bottom - b.top < 5; });
        return bands.size() >= 6;
      },
      20000))
      << "the worksheet's lines do not show";
  const Band title = bands.front(), name = bands.at(2), date = bands.at(4);

  // The title highlighted with the text highlighter, word by word.
  ASSERT_TRUE(x.click(test::designControl(frame, *barTop, test::DesignControl::highlighter)));
  ASSERT_TRUE(x.moveTo(screen({1000, 680})));
  const int middle = (title.top + title.bottom) / 2;
  ASSERT_TRUE(x.drag(test::alongPolyline({QPoint(title.left + 2, middle), QPoint(title.right - 2, middle)}, 8), 12));
  ASSERT_TRUE(x.moveTo(screen({1000, 680})));
  const auto docOnFile = [&]() -> std::optional<Doc> {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadNow();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const auto d = docOnFile();
        return d && !d->highlights().isEmpty();
      },
      10000))
      << "no highlight reached the ink file";

  // An answer in a text box on the name's line: a double click on its underscores, the pen chosen again.
  ASSERT_TRUE(x.click(test::designControl(frame, *barTop, test::DesignControl::pen)));
  ASSERT_TRUE(x.moveTo(screen({1000, 680})));
  namespace ws = test::worksheet;
  const double pixelsPerPoint = double(date.bottom - name.bottom) / (ws::nameLine.y() - ws::dateLine.y());
  ASSERT_GT(pixelsPerPoint, 0.5);
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = test::await(engine.openMemory(test::worksheetPdf()));
  const PdfPageText text = test::await(engine.pageText(h, 0));
  test::await(engine.close(h));
  const qsizetype first = text.text.indexOf("____"), last = first + 11;
  const double lineMiddle = (text.boxes[first].left() + text.boxes[last].right()) / 2;
  const int lineX = name.left + int(std::lround((lineMiddle - ws::nameLine.x()) * pixelsPerPoint));
  ASSERT_TRUE(x.run("xdotool", {"mousemove", QString::number(lineX), QString::number(name.bottom), "sleep", "0.1",
                                "click", "--repeat", "2", "--delay", "120", "1"})
                  .has_value());
  ASSERT_TRUE(type("Ada"));
  ASSERT_TRUE(x.key("Escape"));
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const auto d = docOnFile();
        return d && d->texts().size() == 1 && d->texts().at(0).text() == "Ada";
      },
      10000))
      << "the answer's box did not reach the ink file";

  // Ink below the printed lines, with the pen and the mouse.
  const int inkTop = std::min(bands.back().bottom + 40, frame.bottom() - 90) - frame.top();
  const std::vector<QPoint> ink{{300, inkTop}, {400, inkTop + 40}, {500, inkTop}, {600, inkTop + 40}};
  ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
  ASSERT_NO_FATAL_FAILURE(draw(ink));
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const auto d = docOnFile();
        return d && !d->strokes().isEmpty();
      },
      10000))
      << "the ink did not reach the ink file";

  // Saved as a PDF from the bar's "Share"; the first click may land before the bar takes input.
  const QPoint share = test::designAction(frame, *barTop, test::DesignAction::share);
  const QPoint saveRow = test::designMenuRow(frame, *barTop, test::DesignAction::share, 0);
  const bool saved = test::waitUntil(
      [&] {
        if (QFile::exists(saveTo)) return true;
        x.click(share);
        test::waitUntil([] { return false; }, 400);
        x.click(saveRow);
        return test::waitUntil([&] { return QFile::exists(saveTo); }, 6000);
      },
      40000);
  if (!saved) test::keepShot(x.grab());
  ASSERT_TRUE(saved) << "no PDF was saved\n" << r.err.right(3000).constData();
  ASSERT_TRUE(x.key("Escape"));
  ASSERT_NO_FATAL_FAILURE(quit(r));

  // Poppler and MuPDF both show the highlight's tint and the ink over what the worksheet prints;
  // the answer is text of the page.
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  test::writeFile(scratch.filePath("original.pdf"), test::worksheetPdf());
  const std::vector<std::pair<const char*, QImage (*)(const QString&, const QString&)>> readers{
      {"Poppler", popplerPage}, {"MuPDF", mupdfPage}};
  for (const auto& [reader, render] : readers) {
    const QImage before = render(scratch.filePath("original.pdf"), scratch.path());
    const QImage after = render(saveTo, scratch.path());
    ASSERT_FALSE(before.isNull()) << reader;
    ASSERT_FALSE(after.isNull()) << reader << " could not draw the saved PDF";
    const Rendered b = countPixels(before), a = countPixels(after);
    EXPECT_GT(a.tinted, b.tinted + 100) << reader << ": no highlight";
    EXPECT_GT(a.dark, b.dark + 100) << reader << ": no ink";
  }
  int code = -1;
  const QByteArray pageText = test::runTool("pdftotext", {saveTo, "-"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(pageText.contains("Ada")) << pageText.constData();
  EXPECT_TRUE(pageText.contains("Photosynthesis")) << pageText.constData();
}

TEST_F(Journey, OneNotesNotebookComesOverThroughTheStandInAndItsNotesOpenAfterARestart) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  test::FixtureNotebook notebook;
  notebook.serve("notebook.xml", {}, QJsonObject{{"registered", true}});
  const OneNoteSettings standin = notebook.settings();
  {
    // The stand-in is OneNote only because the settings say so.
    QSettings settings(home.filePath("config/orvo/Plumwick.conf"), QSettings::IniFormat);
    settings.setValue("OneNote/reg", standin.reg);
    settings.setValue("OneNote/powershell", standin.powershell);
    settings.setValue("OneNote/tempFolder", standin.tempFolder);
  }
  QProcessEnvironment env = x.programEnv(home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  const QString biology = home.filePath("notes/Science/Term 1/Biology");
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(launch(r, {}, test::homeReady(), env));
    ASSERT_NO_FATAL_FAILURE(press(r, "Choose notebooks"));
    ASSERT_NO_FATAL_FAILURE(press(r, "Bring the chosen notebooks"));
    ASSERT_NO_FATAL_FAILURE(press(r, "OneNote done"));
    EXPECT_EQ(QDir(biology).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }

  // The next start lists the brought notes where the notebook had them, and one opens.
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(launch(r, {}, test::homeReady(), env));
  ASSERT_NO_FATAL_FAILURE(press(r, "folder:Science"));
  ASSERT_NO_FATAL_FAILURE(press(r, "folder:Term 1"));
  ASSERT_NO_FATAL_FAILURE(press(r, "folder:Biology"));
  for (const char* page : {"Plants", "Reading"})
    EXPECT_TRUE(test::waitUntil(
        [&] { return test::reportedElements(r.err.mid(mark)).count(QString("note:") + page) > 0; }, 20000))
        << page;
  ASSERT_NO_FATAL_FAILURE(press(r, "note:Cells"));
  ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
  ASSERT_TRUE(x.key("Escape"));
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(QDir(biology).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);
}

}  // namespace
