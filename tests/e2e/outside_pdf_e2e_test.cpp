// A PDF handed to a second start of the program while one runs: the second
// start forwards it and ends, and the running window opens it as a new note
// in Unsorted, showing its page, in the real program under an X server of
// its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// One A4 page with a black block over most of its upper half.
QByteArray blockPdf() {
  return test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
      test::streamObject("", "0 0 0 rg 60 420 475 380 re f"),
  });
}

int blackPixels(const QImage& shot, const QRect& frame) {
  int n = 0;
  for (int y = frame.top(); y <= frame.bottom() && y < shot.height(); y += 2)
    for (int x = frame.left(); x <= frame.right() && x < shot.width(); x += 2) {
      const QRgb p = shot.pixel(x, y);
      if (qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40) ++n;
    }
  return n;
}

TEST(OutsidePdfE2e, ASecondStartWithAPdfOpensItInTheRunningWindow) {
  XDisplay x;
  ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());

  test::Running first;
  ASSERT_TRUE(test::startIn(first, x.programEnv(home.path()), {}));
  ASSERT_TRUE(
      test::waitUntil([&] { return first.sawLine("home: library read") && first.sawLine("first frame drawn"); }, 30000))
      << first.err.constData();
  const auto frame = x.window(first.process.processId());
  ASSERT_TRUE(frame) << "no window: " << x.lastError().toStdString();
  const int before = blackPixels(x.grab(), *frame);

  // Handed over by its name, relative to the second start's working folder.
  const QString mail = home.filePath("Mail");
  QDir().mkpath(mail);
  test::writeFile(mail + "/Lab_sheet.pdf", blockPdf());
  test::Running second;
  second.process.setWorkingDirectory(mail);
  ASSERT_TRUE(test::startIn(second, x.programEnv(home.path()), {"Lab_sheet.pdf"}));
  ASSERT_TRUE(second.process.waitForFinished(30000));
  EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process.exitCode(), 0) << second.err.constData();
  EXPECT_FALSE(second.sawLine("first frame drawn"));

  ASSERT_TRUE(test::waitUntil([&] { return first.sawLine("note: ready"); }, 30000)) << first.err.constData();
  const QString note = home.filePath("notes/Unsorted/Lab sheet");
  EXPECT_TRUE(QFileInfo(note + "/plumwick.json").isFile());
  EXPECT_TRUE(QFileInfo(note + "/opened.json").isFile());
  // The page is on screen: its block covers a good part of the window.
  EXPECT_TRUE(test::waitUntil([&] { return blackPixels(x.grab(), *frame) > before + 5000; }, 20000))
      << "the PDF's page was not painted";
  // The outside file is only read.
  EXPECT_EQ(test::readFile(mail + "/Lab_sheet.pdf"), blockPdf());

  first.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return first.process.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(first.process.exitCode(), 0) << first.err.constData();
}

}  // namespace
