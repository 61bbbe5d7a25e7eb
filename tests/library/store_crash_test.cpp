// Write-backs cut off by SIGKILL: a child process writes a working folder
// back into its PDF and is killed at every point of the file layer and at
// seeded random moments. Whatever the moment, the PDF is the old one or the
// new one, whole, the working copy is as it was, and the next start of the
// store finishes or repeats the write-back without keeping a second PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <map>
#include <random>

#include "app/library/library_disk.h"
#include "app/library/note_store.h"
#include "tests/library/store_fixture.h"

namespace plumwick {
namespace {

using test::await;
using test::readFile;

constexpr std::uint32_t original = 0xFF112233, edited = 0xFF445566;

const QString program = QStringLiteral(PLUMWICK_BUILD_DIR "/test-programs/store_writeback");
const QString fonts = QStringLiteral(PLUMWICK_DATA_DIR "/fonts");

bool bookkeeping(const QString& name) {
  return name.endsWith(".store.json") || name.endsWith(".tmp");
}

// The note's own files in the working folder, by relative path.
std::map<QString, QByteArray> noteFiles(const QString& folder) {
  std::map<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!bookkeeping(it.fileName())) out[QDir(folder).relativeFilePath(path)] = readFile(path);
  }
  return out;
}

void copyTree(const QString& from, const QString& to) {
  QDir(to).removeRecursively();
  // cp -a keeps the times to the nanosecond, which the record depends on.
  QProcess cp;
  cp.start("/bin/cp", {"-a", from, to});
  ASSERT_TRUE(cp.waitForFinished(30000));
  ASSERT_EQ(cp.exitCode(), 0);
}

struct Crashes {
  QTemporaryDir dir;
  QString library = dir.filePath("lib"), state = dir.filePath("state");
  QString pdf = library + "/Waves.pdf";
  QString root = NoteStore::rootIn(state);
  QString folder;
  QByteArray oldPdf;
  std::map<QString, QByteArray> workingCopy;

  // A library PDF whose working folder holds an edit not yet written.
  Crashes() {
    test::writePackedNote(pdf, "Waves", original);
    LibraryWorker worker;
    NoteStore store(root, worker, test::storeTools(), realFileOps(), {}, "PC-LAB2");
    folder = *await(store.open(pdf), 30000);
    test::editInk(folder, edited, test::recordIn(folder)->saved + 1000);
    worker.drain();
    oldPdf = readFile(pdf);
    workingCopy = noteFiles(folder);
    copyTree(library, dir.filePath("template-lib"));
    copyTree(state, dir.filePath("template-state"));
  }
  void reset() {
    copyTree(dir.filePath("template-lib"), library);
    copyTree(dir.filePath("template-state"), state);
  }
  QStringList child(std::optional<long> killAt) const {
    QStringList args{root, pdf, fonts};
    if (killAt) args << QString::number(*killAt);
    return args;
  }

  // What must hold once the child is gone, however it ended.
  void check(const std::string& where) {
    SCOPED_TRACE(where);
    const bool oldOne = readFile(pdf) == oldPdf;
    if (!oldOne) {
      EXPECT_EQ(test::inkColoursOf(pdf), std::vector<std::uint32_t>{edited}) << "the PDF is not whole";
    }
    EXPECT_EQ(noteFiles(folder), workingCopy);
    const bool begun = QFileInfo::exists(folder + "/.writing.store.json");

    // The next start.
    LibraryWorker worker;
    NoteStore store(root, worker, test::storeTools(), realFileOps(), {}, "PC-LAB2");
    await(store.sweep(), 30000);
    if (begun || !oldOne) {
      EXPECT_EQ(test::inkColoursOf(pdf), std::vector<std::uint32_t>{edited});
    }
    EXPECT_EQ(await(store.save(folder), 30000), StoreSave::saved);
    EXPECT_EQ(test::inkColoursOf(pdf), std::vector<std::uint32_t>{edited});
    // In step with the PDF: nothing more to write.
    const auto facts = LibraryDisk::statusOf(pdf);
    EXPECT_EQ(await(store.save(folder), 30000), StoreSave::saved);
    EXPECT_EQ(LibraryDisk::statusOf(pdf).modifiedUs, facts.modifiedUs);
    EXPECT_EQ(test::recordIn(folder)->modified, facts.modifiedUs);
    EXPECT_EQ(QDir(library).entryList(QDir::Files | QDir::Hidden), QStringList{"Waves.pdf"});
    EXPECT_FALSE(QFileInfo::exists(folder + "/.writing.store.json"));
    EXPECT_EQ(noteFiles(folder), workingCopy);
    worker.drain();
  }
};

TEST(NoteStoreCrash, AWriteBackKilledAtAnyPointIsFinishedOrRepeatedAtTheNextStart) {
  ASSERT_TRUE(QFileInfo::exists(program));
  Crashes c;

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
  EXPECT_EQ(report[3], "0");  // saved
  const long points = report[1].toLong();
  ASSERT_GT(points, 10);
  c.check("whole run");

  // Killed at every point of the file layer.
  for (long k = 1; k <= points; ++k) {
    c.reset();
    QProcess p;
    p.start(program, c.child(k));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "point " << k;
    c.check("point " + std::to_string(k) + " of " + std::to_string(points));
    if (HasFailure()) return;
  }

  // Killed at seeded random moments of the write-back.
  // A loaded machine runs the child at another pace than the whole run above:
  // a child that ended before its kill narrows the window to earlier moments.
  std::mt19937 random(47);
  qint64 window = runUs;
  int kills = 0;
  for (int attempt = 0; kills < 50 && attempt < 400; ++attempt) {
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
  EXPECT_EQ(kills, 50);
}

}  // namespace
}  // namespace plumwick
