// Conversions of a folder note into a PDF note cut off by SIGKILL: a child
// process converts the note and is killed at every point of the file layer
// and at seeded random moments. Whatever the moment, the folder note or the
// PDF note is there, whole, and the next start's pass leaves exactly one PDF
// note and no folder note, never a second PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <random>

#include "app/container/note_unpack.h"
#include "app/library/library_disk.h"
#include "app/library/note_library.h"
#include "app/library/note_pdf_packer.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "tests/library/library_fixture.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

const QString program = QStringLiteral(PLUMWICK_BUILD_DIR "/test-programs/note_convert");
const QString fonts = QStringLiteral(PLUMWICK_DATA_DIR "/fonts");
const QByteArray text = "Standing waves have nodes\n";

// The note's own files, by relative path (the conversion's mark left out).
std::map<QString, QByteArray> noteFiles(const QString& folder) {
  std::map<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileName() != ".converting.json") out[QDir(folder).relativeFilePath(path)] = test::readFile(path);
  }
  return out;
}

// The names a listing shows: hidden ones left out.
QStringList shown(const QString& folder) {
  QStringList out;
  for (const QString& name : test::namesIn(folder))
    if (!name.startsWith('.')) out << name;
  return out;
}

struct Conversions {
  QTemporaryDir dir;
  QString root = dir.filePath("lib");
  QString subject = root + "/Physics";
  QString note = subject + "/Waves";
  QString pdf = subject + "/Waves.pdf";
  std::map<QString, QByteArray> files;

  Conversions() {
    test::folderNote(note, text, R"({"v":2,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})");
    test::put(note + "/note.ink.json", R"({"v":1,"strokes":[{"c":1,"p":[10,10,60,40],"w":[2,2]}],"texts":[]})");
    files = noteFiles(note);
  }
  void reset() {
    QDir(root).removeRecursively();
    for (const auto& [rel, bytes] : files) test::put(note + "/" + rel, bytes);
  }
  QStringList child(std::optional<long> killAt) const {
    QStringList args{root, note, fonts};
    if (killAt) args << QString::number(*killAt);
    return args;
  }
  // The PDF holds the note, whole.
  bool pdfHoldsTheNote() {
    QTemporaryDir out;
    try {
      if (!test::await(unpackNote(pdf, out.filePath("n")), 30000)) return false;
    } catch (const std::exception&) {
      return false;
    }
    return test::readFile(out.filePath("n/note.md")) == text;
  }

  void check(const std::string& where) {
    SCOPED_TRACE(where);
    const bool folderNow = QFileInfo(note + "/plumwick.json").isFile();
    const bool pdfNow = QFileInfo(pdf).isFile();
    EXPECT_TRUE(folderNow || pdfNow) << "neither the folder note nor the PDF note";
    if (folderNow) {
      EXPECT_EQ(noteFiles(note), files);
    }
    if (pdfNow) {
      EXPECT_TRUE(pdfHoldsTheNote()) << "the PDF is not whole";
    }

    // The next start's pass.
    static const textBox::Look look{MdTheme(0xFF4F7CF7)};
    NotePdfPacker packer(look);
    NoteLibrary library(root);
    for (const QString& folder : library.folderNotes({QStringLiteral("Unsorted")}))
      library.convertToPdf(folder, packer);
    EXPECT_EQ(shown(subject), QStringList{"Waves.pdf"});
    EXPECT_TRUE(pdfHoldsTheNote());
    // A second pass finds nothing more to do.
    EXPECT_TRUE(library.folderNotes({QStringLiteral("Unsorted")}).empty());
  }
};

TEST(ConversionCrash, AConversionKilledAtAnyPointLeavesOneNoteAndTheNextPassFinishesIt) {
  ASSERT_TRUE(QFileInfo::exists(program));
  Conversions c;

  // One whole run: how many points the file layer passes, and how long it takes.
  c.reset();
  QProcess whole;
  whole.start(program, c.child(std::nullopt));
  ASSERT_TRUE(whole.waitForReadyRead(60000));
  ASSERT_EQ(whole.readLine().trimmed(), "ready");
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(whole.waitForFinished(60000)) << whole.readAllStandardError().toStdString();
  const qint64 runUs = timer.nsecsElapsed() / 1000;
  const QList<QByteArray> report = whole.readAllStandardOutput().trimmed().split(' ');
  ASSERT_EQ(report.size(), 4) << whole.readAllStandardError().toStdString();
  EXPECT_EQ(report[3], c.pdf.toUtf8());
  const long points = report[1].toLong();
  ASSERT_GT(points, 4);
  c.check("whole run");

  for (long k = 1; k <= points; ++k) {
    c.reset();
    QProcess p;
    p.start(program, c.child(k));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "point " << k;
    c.check("point " + std::to_string(k) + " of " + std::to_string(points));
    if (HasFailure()) return;
  }

  // Seeded random moments; a child that ended before its kill narrows the
  // window to earlier moments, as a loaded machine runs it at another pace.
  std::mt19937 random(58);
  qint64 window = runUs;
  int kills = 0;
  for (int attempt = 0; kills < 20 && attempt < 200; ++attempt) {
    c.reset();
    QProcess p;
    p.start(program, c.child(std::nullopt));
    ASSERT_TRUE(p.waitForReadyRead(60000));
    const qint64 at = std::uniform_int_distribution<qint64>(0, window)(random);
    QThread::usleep(static_cast<unsigned long>(at));  // the kill point, not a wait for the program
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitStatus() == QProcess::CrashExit)
      ++kills;
    else
      window = std::max<qint64>(1000, at * 3 / 4);
    c.check("killed after " + std::to_string(at) + " µs");
    if (HasFailure()) break;
  }
  EXPECT_EQ(kills, 20);
}

}  // namespace
}  // namespace plumwick
