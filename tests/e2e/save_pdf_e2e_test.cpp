// Saving a note as a PDF in the real program under an X server of its own:
// the top bar's "More" opens the popup, "Save as PDF…" packs the note with a
// stroke and text, and the save dialog's slot (told by the environment where
// to save) writes it; outside tools read the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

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

// The note row from the window's top: the 3 px accent line, then 50 px whose
// last button, 6 px from the right edge, is "More".
constexpr int noteRowMiddle = 3 + 25;
constexpr int moreFromRight = 6 + 22;
// The popup hangs 8 px below the bars (the note row, its rule and the tool
// row: 3 + 50 + 1 + 50 and the bar's 4 px); its first row is 44 px high
// inside an 8 px padding.
constexpr int barsHeight = 101 + 4;
constexpr int firstRowMiddle = barsHeight + 8 + 8 + 22;

TEST(SavePdfE2e, SaveAsPdfWritesTheNoteWithItsStrokeAndText) {
  XDisplay x;
  ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString note = home.filePath("Photosynthesis");
  ASSERT_TRUE(QDir().mkpath(note));
  const Manifest manifest = Manifest::defaults();
  manifest.writeNow(note);
  const NoteFiles files(note, manifest.pages.at(0), false);
  files.saveTextNow("Chlorophyll absorbs light\n");
  Stroke stroke(0xFF111111);
  for (int i = 0; i <= 20; ++i) {
    stroke.points << QPointF(100 + 10 * i, 400 + 3 * i);
    stroke.widths << 2.5;
  }
  files.saveNow(Doc({stroke}, {}));

  const QString target = home.filePath("saved/Photosynthesis copy.pdf");
  ASSERT_TRUE(QDir().mkpath(home.filePath("saved")));
  QProcessEnvironment env = x.programEnv(home.path());
  env.insert("PLUMWICK_TEST_SAVE_FILE", target);
  test::Running r;
  ASSERT_TRUE(test::startIn(r, env, {"--note", note}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("note: ready") && r.sawLine("first frame drawn"); }, 30000))
      << r.err.constData();
  const auto found = x.window(r.process.processId());
  ASSERT_TRUE(found) << "no window: " << x.lastError().toStdString() << r.err.constData();
  const QRect frame = *found;

  const QPoint more(frame.right() - moreFromRight, frame.y() + noteRowMiddle);
  const QPoint saveRow(frame.right() - moreFromRight - 40, frame.y() + firstRowMiddle);
  // The first click may land before the bars take input; the file says when it worked.
  const bool saved = test::waitUntil(
      [&] {
        if (QFile::exists(target)) return true;
        x.click(more);
        test::waitUntil([] { return false; }, 400);
        x.click(saveRow);
        return test::waitUntil([&] { return QFile::exists(target); }, 6000);
      },
      40000);
  if (!saved) {
    const QString shot = QString(PLUMWICK_BUILD_DIR) + "/e2e-shots/SaveAsPdf.png";
    QDir().mkpath(QFileInfo(shot).path());
    x.grab().save(shot);
    std::fprintf(stderr, "screenshot kept: %s\n", qPrintable(shot));
  }
  ASSERT_TRUE(saved) << "no PDF was saved; " << r.err.constData();
  // Nothing is left beside it: the file came through the atomic replace.
  EXPECT_EQ(QDir(home.filePath("saved")).entryList(QDir::Files), QStringList({"Photosynthesis copy.pdf"}));

  int code = -1;
  const QByteArray check = test::runTool("qpdf", {"--check", target}, &code);
  EXPECT_EQ(code, 0) << check.constData();
  const QByteArray text = test::runTool("pdftotext", {target, "-"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(text.contains("Chlorophyll absorbs light")) << text.constData();

  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
}

}  // namespace
