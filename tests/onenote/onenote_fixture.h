#pragma once
// The fixture notebook of tests/fixtures/onenote/import, served by the
// stand-in program: its page documents are filled in at run time with the
// shared ink files (read in place, Base64 as OneNote sends them) and the
// folder that plays OneNote's cache, where the inserted files lie.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include "app/onenote/onenote_desktop.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

inline QString importFixture(const QString& name) {
  return fixture("onenote/import/" + name);
}

// A PDF of pages of these sizes (points), each with a grey frame drawn on it.
inline QByteArray pagesPdf(const std::vector<QSizeF>& sizes) {
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
  QByteArray kids;
  for (size_t i = 0; i < sizes.size(); ++i) kids += QByteArray::number(qulonglong(3 + 2 * i)) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qulonglong(sizes.size())) +
                    " >>");
  for (size_t i = 0; i < sizes.size(); ++i) {
    const QByteArray w = QByteArray::number(sizes[i].width()), h = QByteArray::number(sizes[i].height());
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Contents " +
                      QByteArray::number(qulonglong(4 + 2 * i)) + " 0 R >>");
    objects.push_back(streamObject("", "0.6 g 20 20 " + QByteArray::number(sizes[i].width() - 40) + " 40 re f"));
  }
  return makePdf(objects);
}

// One scenario of the stand-in over the fixture notebook, with its own
// temporary, cache and work folders.
class FixtureNotebook {
 public:
  static inline const QString cells = QStringLiteral("{S1}{1}{P1}"), plants = QStringLiteral("{S1}{1}{P2}"),
                              worksheet = QStringLiteral("{S1}{1}{P3}"), reading = QStringLiteral("{S1}{1}{P4}"),
                              roots = QStringLiteral("{S1}{1}{P5}");

  FixtureNotebook() {
    QDir().mkpath(dir.filePath("tmp"));
    QDir().mkpath(cache());
    writeFile(cache() + "/sheet.pdf", pagesPdf({{595.28, 841.89}, {595.28, 841.89}}));
    writeFile(cache() + "/reading.pdf", pagesPdf({{420, 595}}));
    writeFile(cache() + "/letter.docx", "PK\x03\x04 a letter");
    for (const auto& [id, name] :
         {std::pair{cells, "cells"}, std::pair{plants, "plants"}, std::pair{worksheet, "worksheet"},
          std::pair{reading, "reading"}, std::pair{roots, "roots"}})
      pages[id] = fill(name);
    serve("notebook.xml");
  }
  ~FixtureNotebook() { qunsetenv("PLUMWICK_ONENOTE_SCENARIO"); }

  // The stand-in serves this hierarchy and the pages in `pages`, less those
  // in `withheld` (OneNote gives nothing for them).
  void serve(const QString& hierarchy, const QStringList& withheld = {}, const QJsonObject& more = {}) {
    QJsonObject served;
    for (auto it = pages.begin(); it != pages.end(); ++it)
      if (!withheld.contains(it.key())) served[it.key()] = it.value();
    QJsonObject scenario = more;
    scenario["hierarchy"] = importFixture(hierarchy);
    scenario["pages"] = served;
    writeFile(dir.filePath("scenario.json"), QJsonDocument(scenario).toJson());
    qputenv("PLUMWICK_ONENOTE_SCENARIO", QFile::encodeName(dir.filePath("scenario.json")));
  }

  OneNoteSettings settings() const {
    const QString standin = QString(PLUMWICK_BUILD_DIR) + "/test-programs/onenote_standin";
    return {standin, standin, dir.filePath("tmp")};
  }
  QString cache() const { return dir.filePath("cache"); }

  // The page ids of the stand-in's page runs, one list per run.
  std::vector<QStringList> fetched() const {
    std::vector<QStringList> out;
    for (const QByteArray& line : readFile(dir.filePath("calls.jsonl")).split('\n')) {
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      if (o["kind"] == "pages" && o.contains("pid")) out.push_back(o["ids"].toVariant().toStringList());
    }
    return out;
  }

  QTemporaryDir dir;
  QJsonObject pages;  // page id -> filled page document

 private:
  // The page document with every "@ISF:<file>@" replaced by the Base64 of
  // that shared ink file and "@CACHE@" by the cache folder.
  QString fill(const QString& name) {
    QString xml = QString::fromUtf8(readFile(importFixture(name + ".xml")));
    static const QRegularExpression ink(QStringLiteral("@ISF:([a-z0-9.]+)@"));
    for (QRegularExpressionMatch m = ink.match(xml); m.hasMatch(); m = ink.match(xml))
      xml.replace(m.capturedStart(), m.capturedLength(),
                  QString::fromLatin1(readFile(sharedFixture("isf/" + m.captured(1))).toBase64()));
    xml.replace(QStringLiteral("@CACHE@"), cache());
    const QString file = dir.filePath("pages/" + name + ".xml");
    writeFile(file, xml.toUtf8());
    return file;
  }
};

}  // namespace plumwick::test
