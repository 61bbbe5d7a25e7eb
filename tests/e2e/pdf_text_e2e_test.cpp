// The printed text of a PDF worksheet in the real program under an X server
// of its own: a double click on a word selects it, Ctrl+C puts the word on
// the clipboard, and a double click on an answer line opens a text box on
// that line.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "app/pdf/pdf_engine.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"
#include "tests/support/worksheet_pdf.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// The design bar and the tool shelf floating under it end here, from the
// window's top: 117 of bar, then the shelf's 52 high card 10 below it.
constexpr int barsBottom = 190;

// A horizontal band of rows with ink, and the runs of ink columns in it.
struct Band {
  int top = 0, bottom = 0;
  std::vector<std::pair<int, int>> runs;  // left and right, gaps of more than 3 px apart
};

// A pixel tinted by the selection: the theme's primary at 28 % over paper.
bool isSelectionTint(QRgb p) {
  return qBlue(p) > qRed(p) + 25 && qGray(p) > 150;
}

class PdfTextE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Worksheet");
    ASSERT_TRUE(QDir().mkpath(note + "/source"));
    test::writeFile(note + "/source/sheet.pdf", test::worksheetPdf());
    Manifest m;
    m.pages = {PageEntry::pdf("source/sheet.pdf", 0)};
    m.writeNow(note);
  }

  // Starts the program on the note and waits until page 1's text is loaded and its lines show.
  void open(test::Running& r) {
    QString why;
    const auto found = test::launchOn(r, x, x.programEnv(home.path()), {"--note", note}, test::editorReady(), &why);
    ASSERT_TRUE(found) << why.toStdString();
    frame = *found;
    ASSERT_TRUE(test::waitUntil([&] { return r.err.contains(" ms  pdf text: page 1, 214 characters"); }, 20000))
        << r.err.constData();
    QImage shot;
    const bool shown = test::waitUntil(
        [&] {
          shot = x.grab();
          bands = inkBands(shot);
          return bands.size() >= 6;
        },
        20000);
    if (!shown) keep(shot);
    ASSERT_TRUE(shown) << "the worksheet's lines do not show";
  }

  void quit(test::Running& r) {
    r.process.terminate();
    ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
  }

  // The printed lines of text of the page, top to bottom, in the pages area.
  std::vector<Band> inkBands(const QImage& shot) const {
    const QRect area =
        QRect(frame.x(), frame.y() + barsBottom, frame.width() * 2 / 3, frame.height() - barsBottom) & shot.rect();
    std::vector<Band> out;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      bool ink = false;
      for (int px = area.left(); px <= area.right() && !ink; ++px) ink = test::isInk(shot.pixel(px, y));
      if (!ink) continue;
      if (!out.empty() && y - out.back().bottom <= 2)
        out.back().bottom = y;
      else
        out.push_back({y, y, {}});
    }
    // Rows of underscores alone print as thin bands of their own: not lines of text.
    std::erase_if(out, [](const Band& b) { return b.bottom - b.top < 5; });
    for (Band& b : out) {
      for (int px = area.left(); px <= area.right(); ++px) {
        bool ink = false;
        for (int y = b.top; y <= b.bottom && !ink; ++y) ink = test::isInk(shot.pixel(px, y));
        if (!ink) continue;
        if (!b.runs.empty() && px - b.runs.back().second <= 3)
          b.runs.back().second = px;
        else
          b.runs.push_back({px, px});
      }
    }
    return out;
  }

  void doubleClick(QPoint at) const {
    ASSERT_TRUE(x.run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.1",
                                  "click", "--repeat", "2", "--delay", "120", "1"})
                    .has_value())
        << x.lastError().toStdString();
  }

  QString clipboard() const {
    const auto out = x.run(QString(PLUMWICK_BUILD_DIR) + "/test-programs/clipboard_text", {});
    return out ? QString::fromUtf8(*out) : QString();
  }

  QList<TextBox> boxesOnFile() const {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadNow().texts();
    } catch (const std::exception&) {
      return {};
    }
  }

  void keep(const QImage& shot) const { test::keepShot(shot); }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QRect frame;
  std::vector<Band> bands;
  mutable int kept = 0;
};

TEST_F(PdfTextE2e, DoubleClickAWordAndCtrlCPutsItOnTheClipboard) {
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  const Band& title = bands.front();
  ASSERT_FALSE(title.runs.empty());
  const QPoint word((title.runs.front().first + title.runs.back().second) / 2, (title.top + title.bottom) / 2);
  ASSERT_NO_FATAL_FAILURE(doubleClick(word));
  ASSERT_TRUE(x.moveTo(frame.topLeft() + QPoint(frame.width() - 40, frame.height() - 40)));
  // The word shows selected.
  QImage shot;
  const bool tinted = test::waitUntil(
      [&] {
        shot = x.grab();
        return isSelectionTint(shot.pixel(title.runs.front().first + 2, title.top - 1));
      },
      10000);
  if (!tinted) keep(shot);
  EXPECT_TRUE(tinted) << "the title does not show selected";
  ASSERT_TRUE(x.key("ctrl+c")) << x.lastError().toStdString();
  QString copied;
  EXPECT_TRUE(test::waitUntil(
      [&] {
        copied = clipboard();
        return copied == "Photosynthesis";
      },
      10000))
      << "the clipboard holds \"" << copied.toStdString() << "\"";
  ASSERT_NO_FATAL_FAILURE(quit(r));
}

TEST_F(PdfTextE2e, DoubleClickAnAnswerLineStoresATextBoxOnIt) {
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  // The underscores of "Name: ____________" print thin and faint: they are
  // found from the engine's boxes, placed by the printed lines around them.
  // "Name:" and "Date:" have no descenders, so their ink ends on their baselines.
  const Band& name = bands.at(2);
  const Band& date = bands.at(4);
  namespace ws = test::worksheet;
  const double pixelsPerPoint = double(date.bottom - name.bottom) / (ws::nameLine.y() - ws::dateLine.y());
  ASSERT_GT(pixelsPerPoint, 0.5);
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = test::await(engine.openMemory(test::worksheetPdf()));
  const PdfPageText text = test::await(engine.pageText(h, 0));
  test::await(engine.close(h));
  const qsizetype first = text.text.indexOf("____"), last = first + 11;
  const double middle = (text.boxes[first].left() + text.boxes[last].right()) / 2;
  const int lineX = name.runs.front().first + int(std::lround((middle - ws::nameLine.x()) * pixelsPerPoint));
  ASSERT_NO_FATAL_FAILURE(doubleClick(QPoint(lineX, name.bottom)));
  // The box opens for writing; what is written is kept when the box is left.
  ASSERT_TRUE(x.run("xdotool", {"type", "--delay", "40", "--", "Ada"}).has_value()) << x.lastError().toStdString();
  ASSERT_TRUE(x.key("Escape"));
  ASSERT_TRUE(test::waitUntil([&] { return !boxesOnFile().isEmpty(); }, 10000)) << "no text box reached the ink file";
  const QList<TextBox> boxes = boxesOnFile();
  ASSERT_EQ(boxes.size(), 1);
  // Where the engine has the underscores, in page units.
  const double k = 720 / ws::width;
  const double lineLeft = text.boxes[first].left() * k, lineRight = text.boxes[last].right() * k;
  const TextBox& box = boxes[0];
  EXPECT_EQ(box.text(), "Ada");
  EXPECT_NEAR(box.at().x(), lineLeft - 4, 0.01);
  ASSERT_TRUE(box.fixedWidth());
  EXPECT_NEAR(*box.fixedWidth(), lineRight - lineLeft, 0.01);
  // Its first line stands on the printed line: the box's top a line of text above the baseline.
  const double baseline = (ws::height - ws::nameLine.y()) * k;
  EXPECT_GT(box.at().y(), baseline - 30);
  EXPECT_LT(box.at().y(), baseline - 20);
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(boxesOnFile().size(), 1) << "the final save keeps the one box";
}

}  // namespace
