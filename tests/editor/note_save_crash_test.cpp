// Kills a writer of a note with SIGKILL at random moments; the files it was
// writing must always read back whole, old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <random>

#include "app/editor/note_save.h"
#include "app/model/manifest.h"

namespace plumwick::test {
namespace {

Doc docOf(int strokes) {
  QList<Stroke> list;
  for (int i = 0; i < strokes; ++i) list.append(Stroke());
  return Doc(list, {});
}

// Writes versions 1, 2, 3 … of one page and the manifest, telling the
// parent after each; never returns.
[[noreturn]] void writeForever(const QString& folder, const PageEntry& entry, int fd) {
  const NoteFiles files(folder, entry, false);
  for (int version = 1;; ++version) {
    NoteSave::writeText(files, "version " + QString::number(version), realFileOps());
    NoteSave::writeInk(files, docOf(version % 40), realFileOps());
    Manifest manifest;
    manifest.pages = {entry};
    manifest.title = "title " + QString::number(version);
    manifest.writeNow(folder);
    const char tick = 1;
    if (write(fd, &tick, 1) != 1) _exit(1);
  }
}

TEST(NoteSaveCrash, killedWritesLeaveWholeFiles) {
  QTemporaryDir tmp;
  const QString folder = tmp.path();
  PageEntry entry = PageEntry::flow();
  const NoteFiles files(folder, entry, false);
  std::mt19937 random(21);
  for (int round = 0; round < 50; ++round) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      writeForever(folder, entry, pipeFds[1]);
    }
    close(pipeFds[1]);
    // Let a random number of versions land, then kill it somewhere in the next.
    const int wait = int(random() % 4);
    char tick;
    for (int i = 0; i < wait; ++i) ASSERT_EQ(read(pipeFds[0], &tick, 1), 1);
    for (volatile int spin = int(random() % 200000); spin > 0;) spin = spin - 1;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);

    if (QFileInfo::exists(files.inkFile())) {
      EXPECT_NO_THROW(files.loadNow()) << round;
    }
    if (files.textFile() && QFileInfo::exists(*files.textFile())) {
      const QString text = files.loadTextNow();
      EXPECT_TRUE(text.isEmpty() || text.startsWith("version ")) << round << text.toStdString();
      EXPECT_FALSE(text.contains("<!--")) << round;
    }
    if (QFileInfo::exists(QDir(folder).filePath(Manifest::fileName))) {
      EXPECT_NO_THROW({
        const Manifest m = Manifest::readNow(folder);
        EXPECT_EQ(m.pages.size(), 1);
      }) << round;
    }
  }
  // The next write of each file removes whatever temporary file was left.
  NoteSave::writeText(files, "after", realFileOps());
  NoteSave::writeInk(files, docOf(1), realFileOps());
  Manifest manifest;
  manifest.pages = {entry};
  manifest.writeNow(folder);
  EXPECT_FALSE(QFileInfo::exists(files.inkFile() + ".tmp"));
  EXPECT_FALSE(QFileInfo::exists(*files.textFile() + ".tmp"));
  EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(Manifest::fileName) + ".tmp"));
  EXPECT_EQ(files.loadTextNow(), "after");
  EXPECT_EQ(files.loadNow().strokes().size(), 1);
}

}  // namespace
}  // namespace plumwick::test
