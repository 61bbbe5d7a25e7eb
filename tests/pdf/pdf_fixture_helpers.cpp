#include "tests/pdf/pdf_fixture_helpers.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace plumwick::test {

QByteArray makePdf(const std::vector<QByteArray>& objects) {
  QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<qsizetype> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f \n";
  for (const qsizetype offset : offsets) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

QByteArray streamObject(const QByteArray& dict, const QByteArray& data) {
  return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

QByteArray textPdf() {
  const QByteArray content =
      "BT /F1 24 Tf 72 750 Td (Hello World) Tj ET\n"
      "BT /F1 12 Tf 72 700 Td (Visit www.example.com or mail info@example.org) Tj ET\n";
  const QByteArray rotated = "BT /F1 18 Tf 100 500 Td (Turned) Tj ET\n";
  const QByteArray square = "1 0 0 rg 0 0 50 50 re f\n";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 400 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 6 0 R >> >> "
      "/Contents 7 0 R /Annots [9 0 R 10 0 R 11 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [50 50 400 600] /Rotate 90 "
      "/Resources << /Font << /F1 6 0 R >> >> /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      streamObject("", content),
      streamObject("", rotated),
      "<< /Type /Annot /Subtype /Link /Rect [72 740 200 780] /Border [0 0 0] "
      "/A << /S /URI /URI (https://plumwick.example/docs) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [300 100 400 150] /Border [0 0 0] /Dest [4 0 R /XYZ 0 0 0] >>",
      "<< /Type /Annot /Subtype /Square /Rect [400 400 450 450] /F 4 /AP << /N 12 0 R >> >>",
      streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", square),
  });
}

QByteArray attachmentsPdf() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Names [(1) 5 0 R (2) 6 0 R (3) 7 0 R] >>",
      "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 8 0 R >> >>",
      "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 9 0 R >> >>",
      "<< /Type /Filespec /F () /EF << /F 10 0 R >> >>",
      streamObject("/Type /EmbeddedFile", "first"),
      streamObject("/Type /EmbeddedFile", "second"),
      streamObject("/Type /EmbeddedFile", "nameless"),
  });
}

QByteArray runTool(const QString& program, const QStringList& args, int* code) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(30000);
  if (code) *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return process.readAllStandardOutput();
}

QString writeTemp(const QString& name, const QByteArray& bytes) {
  static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
  const QString path = dir->filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

}  // namespace plumwick::test
