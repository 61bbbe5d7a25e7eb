/*
 * Shows the open and save dialogs without blocking and hands each answer back as a future.
 * runDialog reduces a dialog's signals to one callback, from which chooseOne and saveFileAs settle
 * a promise; saveFileAs first waits for the file to be written. installFileDialogs puts these
 * functions into the application's slots, where two environment variables can swap a dialog for a
 * fixed path.
 */
#include "app/shell/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QPromise>
#include <memory>

#include "app/base/host_files.h"
#include "app/base/swap_file.h"
#include "app/platform/clipboard_pictures.h"

namespace plumwick {
namespace {

// A file dialog run without a nested loop; `chosen` gets the local path or
// nothing when the dialog is cancelled.
void runDialog(QFileDialog* dialog, std::function<void(std::optional<QString>)> chosen) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Accepting a file raises both fileSelected and finished, and the promise may be settled only
  // once, so the two handlers share this flag. It relies on fileSelected coming first: otherwise a
  // choice would be taken for a cancel.
  auto answered = std::make_shared<bool>(false);
  // fileSelected carries local paths only; an empty one is not a local file.
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen, answered](const QString& path) {
    if (*answered) return;
    *answered = true;
    chosen(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [chosen, answered](int) {
    if (*answered) return;
    *answered = true;
    chosen(std::nullopt);
  });
  dialog->open();
}

QFileDialog* openDialog(const QString& title, const QStringList& filters) {
  auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilters(filters);
  return dialog;
}

QFuture<std::optional<QString>> chooseOne(QFileDialog* dialog) {
  // Shared, because a QPromise cannot be copied while the std::function that captures it must be.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  runDialog(dialog, [promise](std::optional<QString> path) {
    promise->addResult(std::move(path));
    promise->finish();
  });
  return promise->future();
}

}  // namespace

QFuture<std::optional<QString>> choosePicture() {
  return chooseOne(openDialog(QString(), {"Images (*.bmp *.gif *.jpeg *.jpg *.png *.webp)"}));
}

QFuture<std::optional<QString>> choosePdf() {
  return chooseOne(openDialog(QString(), {"PDF (*.pdf)"}));
}

QFuture<bool> saveFileAs(const QString& suggestedName, const QByteArray& bytes, const QString& title) {
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(suggestedName);
  runDialog(dialog, [promise, bytes](std::optional<QString> path) {
    if (!path) {
      promise->addResult(false);
      promise->finish();
      return;
    }
    // Taking the future itself rather than no argument lets this step run after a failed write
    // too; waitForFinished() then rethrows the failure, which goes on to the caller's future.
    SwapFile::writeWholeAsync(*path, bytes).then(QCoreApplication::instance(), [promise](QFuture<void> written) {
      try {
        written.waitForFinished();
        promise->addResult(true);
      } catch (...) {
        promise->setException(std::current_exception());
      }
      promise->finish();
    });
  });
  return promise->future();
}

void installFileDialogs() {
  pickImageFile() = choosePicture;
  // End-to-end runs choose their picture (or PDF) without a dialog.
  const QString testPicture = qEnvironmentVariable("PLUMWICK_TEST_OPEN_FILE");
  // A test path of /tmp/a.png replaces the picture dialog only, /tmp/a.pdf both that and the PDF
  // dialog.
  if (!testPicture.isEmpty())
    pickImageFile() = [testPicture] { return QtFuture::makeReadyFuture(std::optional<QString>(testPicture)); };
  pickPdfFile() = choosePdf;
  if (testPicture.endsWith(".pdf", Qt::CaseInsensitive))
    pickPdfFile() = [testPicture] { return QtFuture::makeReadyFuture(std::optional<QString>(testPicture)); };
  savePictureAsFile() = [](const QByteArray& png) {
    return saveFileAs("plumwick-selection.png", png, "Save the picture");
  };
  copyPictureToClipboard() = [](const QByteArray& png) { return writeClipboardPicture(png); };
  saveFileAsSlot() = saveFileAs;
  // End-to-end runs save a whole file without a dialog, as the dialog would.
  const QString testSave = qEnvironmentVariable("PLUMWICK_TEST_SAVE_FILE");
  if (!testSave.isEmpty())
    saveFileAsSlot() = [testSave](const QString&, const QByteArray& bytes, const QString&) {
      // When the write fails, this step is skipped and the failure passes through to the returned
      // future, as it does in saveFileAs.
      return SwapFile::writeWholeAsync(testSave, bytes).then([] { return true; });
    };
}

}  // namespace plumwick
