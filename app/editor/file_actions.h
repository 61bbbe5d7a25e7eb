#pragma once
// The editor's file actions: save a copy as PDF, share, print and, for a PDF
// note of the library, show in folder. All four work on one PDF of the note,
// taken after the edit in progress has ended and everything is saved: the
// library's own PDF after a write-back, or for a folder note a fresh PDF in
// the user's private "Plumwick PDFs" folder. Share, print and show go to the
// host over its file services channel; a share or print that fails there
// later comes back as "failed".
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/base/frame_clock.h"
#include "app/base/host_files.h"
#include "app/container/note_pack.h"
#include "app/design/ds_menu.h"

class QWidget;

namespace plumwick {

class InkPageState;
class PdfProvider;

class FileActions : public QObject {
  Q_OBJECT
 public:
  // How long getting the PDF may take before the editor says it is at it.
  static constexpr std::int64_t readyAfterUs = 700'000;
  static constexpr double printDpi = 200;

  // `screen` is where the messages show.
  FileActions(InkPageState& state, QWidget* screen);

  // The PDF's file name for a note title: its clean name and ".pdf".
  static QString fileName(const QString& title);
  // The share and print title: the title trimmed, "Note" when empty.
  static QString shareTitle(const QString& title);

  // The rows of the actions in the "more" popup, in order; the values are
  // their keys, for `pick`.
  QList<DsMenuItem> menuItems() const;
  // Runs the action of a row's value; false when it is none of them.
  bool pick(const QString& value);

  // Each never fails: a failure ends in the action's problem message.
  QFuture<void> saveCopy();
  QFuture<void> share();
  QFuture<void> print();
  QFuture<void> showInFolder();

  // The note's PDF, with every edit in it.
  QFuture<QString> currentPdf();
  // Renders each page of the PDF at 200 pixels per inch into
  // "page-<n>.png" of `folder`, and gives the host's print list: the
  // picture's path and the page size in 1/96 inch. Pages without a finite,
  // positive size are left out. Blocks: off the UI thread and off the PDF
  // engine's worker.
  static ChannelList printPages(PdfProvider& pdf, const QString& file, const QString& folder);

  // What the actions reach outside the editor; the program's own by default.
  struct Services {
    std::function<FileSaver()> saver = [] { return saveFileAsSlot(); };
    std::function<MethodChannel*()> channel = [] { return hostFilesChannel(); };
    // Packs the folder note into the file.
    std::function<QFuture<void>(const QString& folder, const QString& file)> writeNotePdf;
    QString tempParent;  // the system's temporary folder when empty
    // A short confirmation on the screen.
    std::function<void(const QString&)> done;
  };
  Services services;
  // Waits until every edit is on disk; the note's host installs its save.
  std::function<QFuture<void>()> saveNow;
  std::function<void()> closePopup;

 private:
  QFuture<void> withPdf(const QString& problemTitle, std::function<QFuture<void>(const QString& file)> action);
  // The folder note packed into the private "Plumwick PDFs" folder.
  QFuture<QString> packedPdf();
  QFuture<void> call(const std::string& method, ChannelValue argument);
  void listenForFileProblems();
  bool mounted() const;
  // A host's late failure of a share or print.
  void hostFailed(const QString& text);

  InkPageState& state;
  QPointer<QWidget> screen;
  PackTools tools;
  ClockTimer readyTimer;
  std::shared_ptr<bool> ready;
  bool busy = false;
};

}  // namespace plumwick
