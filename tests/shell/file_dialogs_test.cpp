/*
 * Drives the real file dialogs without a user: a test starts a picker or a save, which returns a
 * future, finds the dialog among the top-level windows, then accepts or rejects it and awaits the
 * future. Results are checked against a temporary folder, including what a cancelled or failed
 * save leaves behind. The clipboard test needs no dialog and compares the bytes that arrive there.
 */
#include "app/shell/file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// Dialogs start where the last one left off (Qt keeps it in its settings);
// each test starts them in its own empty folder instead.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    installFileDialogs();
    lastVisited().setValue("FileDialog/lastVisited", QUrl::fromLocalFile(dir.path()));
  }
  // Runs before the temporary folder is deleted, so the stored setting does not go on pointing to
  // a folder that no longer exists.
  void TearDown() override { lastVisited().remove("FileDialog/lastVisited"); }
  static QSettings& lastVisited() {
    static QSettings s(QSettings::UserScope, "QtProject");
    return s;
  }
  QTemporaryDir dir;
};

// Processes events until a file dialog is visible and returns null if none appears in time, which
// is why callers assert on the result before using it. It does not tell several visible dialogs
// apart, so one must be closed before the next is opened.
QFileDialog* shownDialog() {
  QFileDialog* found = nullptr;
  test::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

TEST_F(FileDialogs, OpenDialogsGiveTheChosenPathOrNothing) {
  const QString pdf = dir.filePath("Report.pdf");
  // Creates an empty file, since a dialog in ExistingFile mode does not accept a name that is not
  // there.
  QFile(pdf).open(QIODevice::WriteOnly);

  auto chosen = pickPdfFile()();
  QFileDialog* d = shownDialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->nameFilters(), QStringList{"PDF (*.pdf)"});
  EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
  d->selectFile(pdf);
  // accept() is protected in QFileDialog, so it is called by name through the meta-object.
  QMetaObject::invokeMethod(d, "accept");
  EXPECT_EQ(test::await(chosen), pdf);

  auto cancelled = pickImageFile()();
  d = shownDialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->nameFilters(), QStringList{"Images (*.bmp *.gif *.jpeg *.jpg *.png *.webp)"});
  d->reject();
  // Cancelling is an ordinary result, an empty optional, and not an exception.
  EXPECT_EQ(test::await(cancelled), std::nullopt);
}

TEST_F(FileDialogs, SaveWritesTheBytesOrNothingWhenCancelled) {
  auto saved = saveFileAs("Maths.pdf", "%PDF-1.7 bytes", "Save a copy");
  QFileDialog* d = shownDialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->windowTitle(), "Save a copy");
  EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
  ASSERT_FALSE(d->selectedFiles().isEmpty());
  EXPECT_TRUE(d->selectedFiles().first().endsWith("/Maths.pdf"));
  const QString target = dir.filePath("copy.pdf");
  d->selectFile(target);
  QMetaObject::invokeMethod(d, "accept");
  EXPECT_TRUE(test::await(saved));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "%PDF-1.7 bytes");

  auto cancelled = savePictureAsFile()("png bytes");
  d = shownDialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->windowTitle(), "Save the picture");
  EXPECT_TRUE(d->selectedFiles().first().endsWith("/plumwick-selection.png"));
  d->reject();
  EXPECT_FALSE(test::await(cancelled));
  // Besides the cancelled picture, this also rules out a leftover temporary file from the first
  // save.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"copy.pdf"});
}

TEST_F(FileDialogs, AFailedWriteReachesTheCaller) {
  // The write goes through "x.png.tmp", which a folder of that name blocks.
  ASSERT_TRUE(QDir(dir.path()).mkdir("x.png.tmp"));
  auto saved = saveFileAs("x.png", "bytes", "Save the picture");
  QFileDialog* d = shownDialog();
  ASSERT_TRUE(d);
  d->selectFile(dir.filePath("x.png"));
  QMetaObject::invokeMethod(d, "accept");
  // Waits without taking the result, so that the stored exception is thrown inside the expectation
  // below.
  test::waitUntil([&] { return saved.isFinished(); });
  EXPECT_ANY_THROW(saved.result());
}

TEST_F(FileDialogs, PictureGoesOntoTheClipboardAsPng) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  EXPECT_TRUE(test::await(copyPictureToClipboard()(png)));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  // The PNG must arrive byte for byte, not decoded and encoded again.
  EXPECT_EQ(data->data("image/png"), png);
  EXPECT_FALSE(test::await(copyPictureToClipboard()("not a picture")));
}

}  // namespace
