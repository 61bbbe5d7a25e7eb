// A packed note PDF whose attached zip is the input: its checks refuse it,
// or it unpacks into the folder and nowhere else. The PDF around it is made
// once; each run attaches the zip to a fresh copy.
#include <QDir>
#include <QDirIterator>

#include "app/base/swap_file.h"
#include "app/container/note_unpack.h"
#include "app/model/note_paths.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_engine.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

namespace {

// One page of 595 x 842 points, with its cross-reference table.
QByteArray onePagePdf() {
  const QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"};
  QByteArray out = "%PDF-1.7\n";
  QList<qsizetype> offsets;
  for (qsizetype i = 0; i < objects.size(); ++i) {
    offsets << out.size();
    out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

// Whether anything besides `keep` is below `root`.
bool onlyHolds(const QString& root, const QString& keep) {
  const QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  return names.isEmpty() || names == QStringList{keep};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startGuiApp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QByteArray pdf = onePagePdf();
  const QByteArray zip(reinterpret_cast<const char*>(data), qsizetype(size));
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = engine.openMemory(pdf).result();
  onPdfEngine("attachOn", attachOn, AttachRequest{h, {{QStringLiteral("plumwick.zip"), zip}}, {}}).waitForFinished();

  const QString root = fuzz::scratchFolder() + "/unpack";
  fuzz::removeTree(root);
  QDir().mkpath(root);
  const QString folder = root + "/note";
  try {
    (void)unpackDocument(h, folder);
  } catch (const NoteFormatError&) {
  } catch (const FileSystemError&) {
  } catch (const PdfError&) {
  }
  engine.close(h).waitForFinished();
  FUZZ_CHECK(onlyHolds(root, QStringLiteral("note")), zip.toHex());
  fuzz::removeTree(root);
  return 0;
}
