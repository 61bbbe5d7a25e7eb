// The screen-area grab in the real program under an X server of its own: the
// design bar's "More" and its "Screenshot", a drag from the first page that rests at the
// bottom edge while the view scrolls to the last, and the picture of all
// three pages on the X clipboard, as PNG and as a bitmap.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "tests/e2e/editor_e2e_helpers.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

const QRgb marks[] = {0xFFE0201C, 0xFF1FA83A, 0xFF2347D8};

// The top row of the pixels near a colour, or -1.
int topOf(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) + std::abs(qBlue(p) - qBlue(colour)) <
          60)
        return y;
    }
  return -1;
}

std::optional<QByteArray> clipboardBytes(const XDisplay& x, const QString& type) {
  return x.run(QString(PLUMWICK_BUILD_DIR) + "/test-programs/clipboard_data", {type});
}

}  // namespace

TEST(ScreenshotE2e, ADragOverThreePagesWithEdgeScrollingCopiesThemAsOnePicture) {
  XDisplay x;
  ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString note = home.filePath("Leaves");
  ASSERT_TRUE(QDir().mkpath(note));
  Manifest manifest = Manifest::defaults();
  while (manifest.pages.size() < 3) manifest.pages.push_back(PageEntry::flow());
  manifest.writeNow(note);
  for (int i = 0; i < 3; ++i) {
    Stroke mark(marks[i]);
    for (int k = 0; k <= 10; ++k) {
      mark.points << QPointF(250 + 25 * k, 320 + 8 * k);
      mark.widths << 8;
    }
    NoteFiles(note, manifest.pages.at(std::size_t(i)), false).saveNow(Doc({mark}, {}));
  }

  test::Running r;
  QString why;
  const auto found = test::launchOn(r, x, x.programEnv(home.path()), {"--note", note}, test::editorReady(), &why);
  ASSERT_TRUE(found) << why.toStdString();
  const QRect frame = *found;
  std::optional<int> barTop;
  ASSERT_TRUE(test::waitUntil([&] { return (barTop = test::designBarTop(x.grab(), frame)).has_value(); }, 20000))
      << "the design bar was not painted";
  // "Screenshot" is the first row of "More" for a note that is no library PDF.
  ASSERT_TRUE(x.click(test::designAction(frame, *barTop, test::DesignAction::more))) << x.lastError().toStdString();
  test::waitUntil([] { return false; }, 600);  // the menu's opening transition
  ASSERT_TRUE(x.click(test::designMenuRow(frame, *barTop, test::DesignAction::more, 0))) << x.lastError().toStdString();
  test::waitUntil([] { return false; }, 500);
  const int barsHeight = *barTop - frame.y() + 117;

  // From above the first page's mark down to the bottom edge, resting there
  // while the view scrolls to the end of the note.
  const QPoint from(frame.center().x() - 250, frame.y() + barsHeight + 120);
  const QPoint edge(frame.center().x() + 250, frame.bottom() - 4);
  std::vector<QPoint> path = test::alongPolyline({from, edge}, 12);
  for (int i = 0; i < 300; ++i) path.push_back(edge);
  ASSERT_TRUE(x.drag(path, 16)) << x.lastError().toStdString();

  std::optional<QByteArray> png;
  ASSERT_TRUE(test::waitUntil([&] { return (png = clipboardBytes(x, "image/png")).has_value(); }, 20000))
      << "no picture on the clipboard; " << x.lastError().toStdString() << r.err.constData();
  const QImage picture = QImage::fromData(*png, "PNG");
  ASSERT_FALSE(picture.isNull());
  // The three pages stacked: each mark below the one of the page before.
  int last = -1;
  for (int i = 0; i < 3; ++i) {
    const int top = topOf(picture, marks[i]);
    EXPECT_GT(top, last) << "the mark of page " << i + 1;
    last = std::max(last, top);
  }
  EXPECT_GT(picture.height(), 2 * picture.width()) << "three pages stacked are taller than wide";
  // The bitmap beside it is the same picture.
  const std::optional<QByteArray> bmp = clipboardBytes(x, "image/bmp");
  ASSERT_TRUE(bmp);
  const QImage bitmap = QImage::fromData(*bmp, "BMP");
  EXPECT_EQ(bitmap.size(), picture.size());
  EXPECT_EQ(topOf(bitmap, marks[2]), topOf(picture, marks[2]));

  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
}
