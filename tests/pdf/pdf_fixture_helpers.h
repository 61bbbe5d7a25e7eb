#pragma once
// Small PDFs built by the tests, with correct cross-reference tables.
#include <QByteArray>
#include <QString>
#include <vector>

namespace plumwick::test {

// A PDF whose objects are numbered from 1 in order; object 1 is the catalog.
QByteArray makePdf(const std::vector<QByteArray>& objects);
// A stream object with the given extra dictionary entries.
QByteArray streamObject(const QByteArray& dict, const QByteArray& data);

// Three pages: 1 an A4 text page in Helvetica with a URI link, a page link
// and a red square annotation with its own appearance; 2 a page rotated by
// 90 degrees with a crop box unlike its media box; 3 a page inheriting its
// media box from the page tree.
QByteArray textPdf();
// One page and three embedded files: "a.txt" twice ("first", "second") and
// one with an empty name ("nameless").
QByteArray attachmentsPdf();

// Runs a program and gives its standard output; exit code into `code`.
QByteArray runTool(const QString& program, const QStringList& args, int* code = nullptr);
// Writes bytes to a file in a fresh temporary folder that lives until the end of the run.
QString writeTemp(const QString& name, const QByteArray& bytes);

}  // namespace plumwick::test
