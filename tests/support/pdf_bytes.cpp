/*
 * Builds PDFs in memory from object bodies, working out the cross-reference table from the byte
 * offsets as they are joined. blankPagesPdf hands its bodies to makePdf, and streamObject shapes a
 * body for the same list. The remaining functions write bytes to disk and run a program, whose
 * output comes back.
 */
#include "tests/support/pdf_bytes.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace plumwick::test {

QByteArray blankPagesPdf(int pages, int height) {
  QByteArray kids;
  // Pages follow the catalog and the page tree, so two pages give "3 0 R 4 0 R".
  for (int i = 0; i < pages; ++i) kids += QByteArray::number(i + 3) + " 0 R ";
  std::vector<QByteArray> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages) + " >>"};
  for (int i = 0; i < pages; ++i)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 " + QByteArray::number(height) + "] >>");
  return makePdf(objects);
}

QByteArray makePdf(const std::vector<QByteArray>& objects) {
  QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<qsizetype> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number.
    offsets.push_back(out.size());
    out += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f \n";
  // PDF wants entries of exactly 20 bytes, hence the zero padding and the space before the
  // newline.
  for (const qsizetype offset : offsets) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

QByteArray streamObject(const QByteArray& dict, const QByteArray& data) {
  return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

QByteArray runTool(const QString& program, const QStringList& args, int* code) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(30000);
  // An exit code means nothing after a crash, so that gives -1.
  if (code) *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return process.readAllStandardOutput();
}

QString writeTemp(const QString& name, const QByteArray& bytes) {
  // Made on the first call and shared by later ones, so a repeated name overwrites the earlier
  // file.
  static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
  const QString path = dir->filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

}  // namespace plumwick::test
