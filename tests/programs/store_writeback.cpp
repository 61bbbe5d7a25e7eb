// Writes one working folder of the note store back into its PDF, in a
// process of its own, so that a test can kill it at any moment:
//   store_writeback <store root> <pdf> <fonts folder> [<kill at>]
// prints "ready" once the engine is up and just before the write-back
// begins, then "steps <n> result <r>". With <kill at> k the process kills
// itself with SIGKILL at the k-th point of the file layer: odd points lie
// just before an operation, even ones just after it.
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "app/base/fonts.h"
#include "app/container/engine_wait.h"
#include "app/library/library_worker.h"
#include "app/library/note_store.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "app/pdf/pdf_engine.h"
#include "tests/programs/killing_ops.h"

using namespace plumwick;

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: store_writeback <store root> <pdf> <fonts folder> [<kill at>]\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]), pdf = QString::fromLocal8Bit(argv[2]),
                fonts = QString::fromLocal8Bit(argv[3]);
  KillingOps ops(argc == 5 ? std::atol(argv[4]) : 0);
  try {
    registerAppFonts(fonts);
    // The engine comes up before "ready", so a kill after it lands in the write-back.
    const PdfHandle doc = settle(PdfEngine::shared().openFile(pdf), "engine stopped");
    PdfEngine::shared().close(doc).waitForFinished();

    static const textBox::Look look{MdTheme(0xFF4F7CF7)};
    LibraryWorker worker;
    NoteStore store(root, worker, PackTools{&look, {}, fonts}, ops, {}, "PC-LAB2");
    std::printf("ready\n");
    std::fflush(stdout);
    auto saving = store.save(store.folderFor(pdf));
    saving.waitForFinished();
    std::printf("steps %ld result %d\n", ops.points, int(saving.result()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
