// A text box on a PDF worksheet in the real program under an X server of its
// own: the text box tool chosen in the tool row, a click on the worksheet,
// "Answer: 42" typed, the box moved by its handle; on closing, the page's
// ink file holds the box with that text at its new place, and after a
// restart the box shows there.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// The classic tool row of a narrow window: Pen, Eraser, Text highlighter,
// Lasso, "Hand and mouse draw too", Text box.
constexpr int toolRowMiddle = 3 + 50 + 1 + 25;
constexpr int textBoxIcon = 5;

// The worksheet: A4 with two rules across the whole page, their tops this
// many points from the page's top; the editor shows 720 units across 595 points.
constexpr double ruleA = 60, ruleB = 300;
constexpr double unitsPerPoint = 720.0 / 595;

QByteArray worksheet() {
  QByteArray ops = "0 0 0 rg\n";
  for (const double y : {ruleA, ruleB}) ops += "0 " + QByteArray::number(842 - y - 2) + " 595 2 re f\n";
  return test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
                        test::streamObject("", ops)});
}

bool dark(QRgb p) {
  return qGray(p) < 100;
}

// Where the worksheet lies on screen, found from its two rules.
struct Sheet {
  double left = 0, top = 0, scale = 1;  // screen pixels of page unit (0, 0), pixels per unit
  QPoint at(QPointF units) const { return QPointF(left + units.x() * scale, top + units.y() * scale).toPoint(); }
};

// The rows that are dark across most of the window's width, grouped.
std::optional<Sheet> findSheet(const QImage& shot, const QRect& window) {
  struct Rule {
    int top, left, right;
  };
  std::vector<Rule> rules;
  const QRect area = window.adjusted(0, 120, 0, 0) & shot.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    int left = -1, right = -1, run = 0, best = 0, bestLeft = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
      if (dark(shot.pixel(x, y))) {
        if (run++ == 0) left = x;
        if (run > best) best = run, bestLeft = left, right = x;
      } else {
        run = 0;
      }
    }
    if (best < 300) continue;
    if (!rules.empty() && y - rules.back().top <= 6) continue;  // the same rule, lower rows
    rules.push_back({y, bestLeft, right});
  }
  if (rules.size() < 2) return std::nullopt;
  Sheet s;
  s.scale = double(rules[0].right - rules[0].left + 1) / 720;
  s.left = rules[0].left;
  s.top = rules[0].top - ruleA * unitsPerPoint * s.scale;
  // The second rule must be where the first says it is, or this is not the page.
  const double second = s.top + ruleB * unitsPerPoint * s.scale;
  if (std::abs(second - rules[1].top) > 3) return std::nullopt;
  return s;
}

// The dark pixels that show the typed words: 30 at one pixel a unit, fewer
// on a smaller page, as they cover the square of the scale.
int wordsInk(const Sheet& s) {
  return int(30 * s.scale * s.scale);
}

// How many dark pixels lie in a rectangle of page units.
int darkIn(const QImage& shot, const Sheet& s, const QRectF& units) {
  const QRect r = QRect(s.at(units.topLeft()), s.at(units.bottomRight())) & shot.rect();
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += dark(shot.pixel(x, y));
  return n;
}

class TextBoxE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Worksheet");
    ASSERT_TRUE(QDir().mkpath(note + "/source"));
    test::writeFile(note + "/source/sheet.pdf", worksheet());
    Manifest m;
    m.pages = {PageEntry::pdf("source/sheet.pdf", 0)};
    m.title = "Worksheet";
    m.writeNow(note);
  }

  void open(test::Running& r) {
    ASSERT_TRUE(test::startIn(r, x.programEnv(home.path()), {"--note", note}));
    ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("note: ready") && r.sawLine("first frame drawn"); }, 30000))
        << r.err.constData();
    auto window = x.window(r.process.processId());
    ASSERT_TRUE(window) << "no window: " << x.lastError().toStdString() << r.err.constData();
    // The text-box tool is a button of the classic tool row, which a window
    // narrower than 600 shows; the narrow size is kept for the restart.
    if (window->width() >= 600) {
      const auto ids = x.run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(r.process.processId())});
      ASSERT_TRUE(ids && !ids->trimmed().isEmpty()) << x.lastError().toStdString();
      const QString id = QString::fromLatin1(ids->trimmed().split('\n').first());
      ASSERT_TRUE(x.run("xdotool", {"windowsize", id, "590", QString::number(window->height())}).has_value())
          << x.lastError().toStdString();
      ASSERT_TRUE(test::waitUntil(
          [&] {
            window = x.window(r.process.processId());
            return window && window->width() < 600;
          },
          10000))
          << "the window did not narrow";
    }
    frame = *window;
    QImage shot;
    const bool found = test::waitUntil(
        [&] {
          shot = x.grab();
          sheet = shot.isNull() ? std::nullopt : findSheet(shot, frame);
          return sheet.has_value();
        },
        30000);
    if (!found) keep(shot, "no-worksheet");
    ASSERT_TRUE(found) << "the worksheet is not on screen";
  }

  void quit(test::Running& r) {
    const QString why = test::quitCleanly(r, 20000);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  }

  // The centres of the tool row's icons.
  std::vector<int> toolIcons(const QImage& shot) const {
    std::vector<int> centres;
    const QRect row = QRect(frame.x(), frame.y() + toolRowMiddle - 12, frame.width(), 25) & shot.rect();
    int first = -1, last = -1;
    for (int px = row.left(); px <= row.right(); ++px) {
      bool ink = false;
      for (int y = row.top(); y <= row.bottom() && !ink; ++y) ink = test::isInk(shot.pixel(px, y));
      if (!ink) continue;
      if (first >= 0 && px - last > 8) {
        centres.push_back((first + last) / 2);
        first = -1;
      }
      if (first < 0) first = px;
      last = px;
    }
    if (first >= 0) centres.push_back((first + last) / 2);
    return centres;
  }

  void keep(const QImage& shot, const char* what) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString folder = QString(PLUMWICK_BUILD_DIR) + "/e2e-shots";
    QDir().mkpath(folder);
    const QString file = folder + "/" + info->name() + "-" + what + ".png";
    if (shot.save(file)) std::fprintf(stderr, "screenshot kept: %s\n", qPrintable(file));
  }

  QList<TextBox> boxesOnFile() const {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), true).loadNow().texts();
    } catch (const std::exception&) {
      return {};
    }
  }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QRect frame;
  std::optional<Sheet> sheet;
};

TEST_F(TextBoxE2e, ABoxTypedOnAWorksheetAndMovedByItsHandleIsSavedThereAndShowsAfterARestart) {
  // Where the pupil clicks, and how far the handle is dragged, in pixels.
  const QPointF tap(200, 250);
  const QPoint by(120, 80);
  QPointF expected;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(open(r));
    const std::vector<int> icons = toolIcons(x.grab());
    ASSERT_GT(icons.size(), size_t(textBoxIcon)) << "the tool row was not painted";
    ASSERT_TRUE(x.click(QPoint(icons[textBoxIcon], frame.y() + toolRowMiddle))) << x.lastError().toStdString();
    ASSERT_TRUE(x.click(sheet->at(tap))) << x.lastError().toStdString();
    ASSERT_TRUE(x.run("xdotool", {"type", "--delay", "40", "--", "Answer: 42"}).has_value())
        << x.lastError().toStdString();
    // The typed words show where the box began: its text starts at the click.
    const QRectF words(tap.x(), tap.y() - 10, 70, 20);
    const bool typed = test::waitUntil([&] { return darkIn(x.grab(), *sheet, words) > wordsInk(*sheet); }, 10000);
    if (!typed) keep(x.grab(), "typed");
    ASSERT_TRUE(typed) << "the typed words are not on screen";
    // The handle sits left of the text, level with its first line: its
    // middle is 16 units left of the click, at the click's height.
    const QPoint handle = sheet->at(tap - QPointF(16, 0));
    ASSERT_TRUE(x.drag(test::alongPolyline({handle, handle + by}, 8), 16)) << x.lastError().toStdString();
    ASSERT_TRUE(x.moveTo(frame.topLeft() + QPoint(frame.width() - 40, frame.height() - 40)));
    const QPointF corner = tap - QPointF(4, 17 * 1.55 / 2 + 4);
    expected = corner + QPointF(by) / sheet->scale;
    ASSERT_TRUE(test::waitUntil(
        [&] { return darkIn(x.grab(), *sheet, words.translated(QPointF(by) / sheet->scale)) > wordsInk(*sheet); },
        10000))
        << "the box did not follow its handle";
    EXPECT_EQ(darkIn(x.grab(), *sheet, words), 0) << "the box still shows where it was";
    EXPECT_TRUE(boxesOnFile().isEmpty()) << "the box was saved while it was open";
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }
  // Closing finished the edit and saved it.
  const QList<TextBox> saved = boxesOnFile();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].text(), "Answer: 42");
  EXPECT_NEAR(saved[0].at().x(), expected.x(), 1.5);
  EXPECT_NEAR(saved[0].at().y(), expected.y(), 1.5);
  EXPECT_TRUE(saved[0].wide());

  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  const QRectF text(saved[0].at() + QPointF(4, 4), QSizeF(70, 20));
  QImage shot;
  const bool shown = test::waitUntil(
      [&] {
        shot = x.grab();
        return !shot.isNull() && darkIn(shot, *sheet, text) > wordsInk(*sheet);
      },
      20000);
  keep(shot, "after-restart");
  EXPECT_TRUE(shown) << "the box does not show at its place after the restart";
  EXPECT_EQ(darkIn(shot, *sheet, QRectF(tap.x(), tap.y() - 10, 70, 20)), 0);
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(boxesOnFile(), saved);
}

}  // namespace
