#pragma once
// A note folder as the strict readers see it: the manifest, and each page's
// ink file and text; any damage fails the test at the read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "app/model/strict_json.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

struct WrittenPage {
  PageEntry entry;
  Doc doc;
  QString text;
};

struct WrittenNote {
  Manifest manifest;
  std::vector<WrittenPage> pages;
};

// Reads the note strictly; every ink file must be there.
inline WrittenNote writtenNote(const QString& folder) {
  WrittenNote note;
  EXPECT_TRUE(QFileInfo(QDir(folder).filePath(Manifest::fileName)).isFile()) << folder.toStdString();
  note.manifest = Manifest::readNow(folder);
  for (const PageEntry& entry : note.manifest.pages) {
    const QString ink = QDir(folder).filePath(*entry.ink);
    const QByteArray bytes = readFile(ink);
    EXPECT_FALSE(bytes.isEmpty()) << "no ink file " << ink.toStdString();
    const NoteFiles files(folder, entry, false);
    note.pages.push_back(
        {entry, Doc::fromInkJson(strict::parse(bytes, ink), entry.kind == PageKind::pdf), files.loadTextNow()});
    if (entry.md) {
      EXPECT_TRUE(QFileInfo(QDir(folder).filePath(*entry.md)).isFile()) << entry.md->toStdString();
    }
  }
  return note;
}

// The entries of a folder, hidden ones included, sorted.
inline QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace plumwick::test
