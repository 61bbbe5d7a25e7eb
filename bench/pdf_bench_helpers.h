#pragma once
// What the PDF benchmarks share: blank A4 pages to write on, and the time
// qpdf takes to rewrite a file, the outside figure they are measured against.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <vector>

namespace plumwick::bench {

// A PDF of `pageCount` blank A4 pages with a correct cross-reference table.
inline QByteArray blankPages(int pageCount) {
  QByteArray out = "%PDF-1.7\n";
  std::vector<qsizetype> offsets;
  const auto add = [&](const QByteArray& object) {
    offsets.push_back(out.size());
    out += QByteArray::number(qulonglong(offsets.size())) + " 0 obj\n" + object + "\nendobj\n";
  };
  QByteArray kids;
  for (int i = 0; i < pageCount; ++i) kids += QByteArray::number(i + 3) + " 0 R ";
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
  for (int i = 0; i < pageCount; ++i) add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  const qsizetype xref = out.size();
  const QByteArray size = QByteArray::number(qulonglong(offsets.size() + 1));
  out += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (const qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

// The seconds of one `qpdf in out`, process start included; -1 when it failed.
inline double qpdfSeconds(const QString& in, const QString& out) {
  QElapsedTimer timer;
  timer.start();
  QProcess qpdf;
  qpdf.start("qpdf", {in, out});
  qpdf.waitForFinished(120000);
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  // Exit code 3 is a success with warnings.
  const bool ok = qpdf.exitStatus() == QProcess::NormalExit && (qpdf.exitCode() == 0 || qpdf.exitCode() == 3);
  return ok ? seconds : -1;
}

// Times `qpdf in out` once per iteration, as manual time; gives the mean
// seconds of one rewrite (0 when qpdf failed).
inline double timeQpdfRewrite(benchmark::State& state, const QString& in, const QString& out) {
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QProcess qpdf;
    qpdf.start("qpdf", {in, out});
    qpdf.waitForFinished(60000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (qpdf.exitStatus() != QProcess::NormalExit || qpdf.exitCode() != 0) {
      state.SkipWithError("qpdf failed");
      return 0;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  return runs > 0 ? total / runs : 0;
}

}  // namespace plumwick::bench
