// The whole road of the editor's Print: the note's PDF rendered into page
// pictures in the user's private folder, the list sent over the file
// services channel, and the host's printer writing them, here to a PDF file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/file_actions.h"
#include "app/editor/ink_page_state.h"
#include "app/pdf/pdf_engine.h"
#include "common/engine_api.h"
#include "host/note_files/file_manager.h"
#include "host/note_files/note_files.h"
#include "host/note_files/share.h"
#include "host/note_files/system_error.h"
#include "host/ui_task_queue.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// Answers as if the user had pressed Print. The answer comes before open() returns, so the caller
// must be ready for it at that moment.
class AcceptingDialog : public host::PrintDialogLayer {
 public:
  bool open(QWidget*, std::shared_ptr<QPrinter>, std::function<void(bool)> done) override {
    done(true);
    return true;
  }
};

// Finds no program and runs none. The empty answer to find() means not found, and nullopt from
// run() means no error.
class NoPrograms : public host::ProcessRunner {
 public:
  QString find(const QString&) override { return {}; }
  void run(const QString&, const QStringList&, std::function<void(std::optional<host::SystemError>)> done) override {
    done(std::nullopt);
  }
};

// Reports that the file could not be shown, without opening any window.
class NoFileManager : public host::FileManager {
 public:
  void showItem(const QString&, std::function<void(bool)> done) override { done(false); }
};

}  // namespace

// Runs the app's end and the host's end in one process, joined by a linked pair of messengers. The
// print request crosses the channel as a real one would, and just the desktop's parts, dialog,
// programs and file manager, are replaced.
TEST(PrintRoad, TheNotesPagesArePrintedAtTheirOwnSizes) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  // A US Letter page and an A5 landscape one, each with a filled square.
  const QByteArray square = "0 0 1 rg 100 100 200 200 re f";
  const QString library = tmp.filePath("Week 3.pdf");
  // The strings are the PDF's objects in number order, starting at 1. That is why the pages are 3
  // and 4, and both draw the stream that comes fifth. Another object put in between would break
  // these references.
  test::writeFile(library, test::makePdf({
                               "<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 420] /Contents 5 0 R >>",
                               test::streamObject("", square),
                           }));

  ManualFrameClock clock;
  Lab flags;
  QList<QString> problems;
  InkPage page;
  page.title = "Week 3";
  page.libraryPdf = [library] { return QtFuture::makeReadyFuture(library); };
  InkPageState::Hooks hooks;
  // Problems are collected instead of shown, so that a failed print names its cause in the test's
  // output.
  hooks.problem = [&problems](const QString& t, const QString&, const QString& d) { problems << t + ": " + d; };
  InkPageState state(page, clock, PdfEngine::shared(), flags, hooks);
  state.start();
  QWidget screen;
  FileActions actions(state, &screen);

  BinaryMessenger hostEnd, appEnd;
  BinaryMessenger::link(hostEnd, appEnd);
  // Both ends must use the same channel name, or the request would reach no handler.
  MethodChannel hostFiles(&hostEnd, filesChannelName), appFiles(&appEnd, filesChannelName);
  QWidget window;
  host::NoteFiles files(&window, &hostFiles, std::make_shared<host::UiTaskQueue>(),
                        host::NoteFiles::Layers{std::make_shared<NoFileManager>(), std::make_shared<NoPrograms>(),
                                                std::make_shared<AcceptingDialog>()});
  const QString printed = tmp.filePath("printed.pdf");
  // Each job gets a high resolution printer that writes to a file, so no real printer is needed.
  // The page sizes are left out here, because they have to come from the job.
  files.printer().setPrinterFactory([printed] {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(printed);
    return printer;
  });
  actions.services.channel = [&appFiles] { return &appFiles; };
  actions.services.tempParent = tmp.filePath("tmp");
  // The app is given this folder as the parent for its own one, so it is made before the print
  // starts.
  QDir().mkpath(tmp.filePath("tmp"));

  test::await(actions.print());
  // The app's part may be over before the host has printed, so this waits for both signs: the
  // printer is idle and the file has content. Being idle alone does not show that a job ran.
  ASSERT_TRUE(test::waitUntil([&] { return !files.printer().busy() && QFileInfo(printed).size() > 0; }, 20000))
      << problems.join("\n").toStdString();
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();

  // The folder's name holds the user's id, so two users of one machine do not share it. The
  // pictures must still be there after printing, one for each page.
  const QString pictures = tmp.filePath("tmp/plumwick-" + QString::number(::getuid()) + "/Plumwick print");
  EXPECT_EQ(QDir(pictures).entryList(QDir::Files), QStringList({"page-1.png", "page-2.png"}));
  int code = -1;
  // With a page range pdfinfo lists a size for each page, and the checks below need both.
  const QString info = QString::fromUtf8(test::runTool("pdfinfo", {"-f", "1", "-l", "2", printed}, &code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Page\\s+1 size:\\s+612 x 792 pts"))) << info.toStdString();
  // A fraction is allowed after the whole points, so 595.28 passes, while a page scaled to Letter
  // would not.
  EXPECT_TRUE(info.contains(QRegularExpression("Page\\s+2 size:\\s+595(\\.\\d+)? x 420(\\.\\d+)? pts")))
      << info.toStdString();
  state.dispose();
}
