#pragma once
// Small PDFs written byte by byte, with correct cross-reference tables, and
// running the outside tools that check them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace plumwick::test {

// A PDF whose objects are numbered from 1 in order; object 1 is the catalog.
QByteArray makePdf(const std::vector<QByteArray>& objects);
// `pages` blank pages 595 wide and `height` high.
QByteArray blankPagesPdf(int pages, int height);
// A stream object with the given extra dictionary entries.
QByteArray streamObject(const QByteArray& dict, const QByteArray& data);

// Runs a program and gives its standard output; exit code into `code`.
QByteArray runTool(const QString& program, const QStringList& args, int* code = nullptr);
// Writes bytes to a file in a fresh temporary folder that lives until the end of the run.
QString writeTemp(const QString& name, const QByteArray& bytes);

}  // namespace plumwick::test
