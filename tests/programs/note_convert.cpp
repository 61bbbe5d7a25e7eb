// Converts one folder note of a library into a PDF note, in a process of
// its own, so that a test can kill it at any moment:
//   note_convert <library root> <folder note> <fonts folder> [<kill at>]
// prints "ready" just before the conversion begins, then
// "steps <n> result <pdf or none>". With <kill at> k the process kills
// itself with SIGKILL at the k-th point of the file layer.
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "app/base/fonts.h"
#include "app/container/note_pack.h"
#include "app/library/note_library.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "tests/programs/killing_ops.h"

using namespace plumwick;

namespace {

// The program's packing, with the fonts of the build.
class Packer final : public NotePacker {
 public:
  explicit Packer(PackTools tools) : tools(std::move(tools)) {}
  void writeNotePdf(const QString& folder, const QString& file) override {
    plumwick::writeNotePdf(folder, file, tools);
  }

 private:
  PackTools tools;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: note_convert <library root> <folder note> <fonts folder> [<kill at>]\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]), note = QString::fromLocal8Bit(argv[2]),
                fonts = QString::fromLocal8Bit(argv[3]);
  KillingOps ops(argc == 5 ? std::atol(argv[4]) : 0);
  try {
    registerAppFonts(fonts);
    static const textBox::Look look{MdTheme(0xFF4F7CF7)};
    Packer packer(PackTools{&look, {}, fonts});
    NoteLibrary library(root, ops);
    std::printf("ready\n");
    std::fflush(stdout);
    const std::optional<QString> pdf = library.convertToPdf(note, packer);
    std::printf("steps %ld result %s\n", ops.points, pdf ? qPrintable(*pdf) : "none");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
