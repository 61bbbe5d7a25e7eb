/*
 * Checks that userTempFolder and freshUserTempFolder give folders only their owner can enter, and
 * refuse or leave alone what lies behind links. Each test passes a QTemporaryDir as the base, so
 * the user's real temporary folder stays out of it. The folders lie one level down, in a root
 * named after the user id, and both levels are checked.
 */
#include "app/platform/user_temp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/base/swap_file.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// Uses lstat so that a link is judged itself and not its target. If the call fails, the
// expectation reports it and the mode is 0.
int modeOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return int(st.st_mode & 0777);
}

QString rootIn(const QTemporaryDir& dir) {
  return dir.filePath("plumwick-" + QString::number(::getuid()));
}

}  // namespace

TEST(UserTemp, FoldersAreMadePrivateInsideOneOfOurOwn) {
  QTemporaryDir dir;
  const QString pdfs = userTempFolder("Plumwick PDFs", dir.path());
  EXPECT_EQ(pdfs, rootIn(dir) + "/Plumwick PDFs");
  EXPECT_EQ(modeOf(rootIn(dir)), 0700);
  EXPECT_EQ(modeOf(pdfs), 0700);
  // Made once, kept with what is in it.
  test::writeFile(pdfs + "/Note.pdf", "kept");
  EXPECT_EQ(userTempFolder("Plumwick PDFs", dir.path()), pdfs);
  EXPECT_EQ(test::readFile(pdfs + "/Note.pdf"), "kept");
  // A folder of ours that others could read is closed.
  ASSERT_EQ(::chmod(QFile::encodeName(pdfs).constData(), 0755), 0);
  // The call is made for its effect alone: it finds the existing folder at 0755 and has to set it
  // back to 0700.
  userTempFolder("Plumwick PDFs", dir.path());
  EXPECT_EQ(modeOf(pdfs), 0700);
}

TEST(UserTemp, WhatOthersPlantedUnderItsNameIsRefused) {
  struct Case {
    const char* name;
    // Runs before the folder is first asked for, so `root` does not exist yet. An ASSERT in it
    // ends only the function, not the test.
    std::function<void(const QString& root, const QString& elsewhere)> plant;
  };
  const Case cases[] = {
      {"a link to another folder",
       [](const QString& root, const QString& elsewhere) { ASSERT_TRUE(QFile::link(elsewhere, root)); }},
      {"a file", [](const QString& root, const QString&) { test::writeFile(root, "x"); }},
      {"a link inside it in place of the folder",
       [](const QString& root, const QString& elsewhere) {
         ASSERT_TRUE(QDir().mkpath(root));
         // The root itself is made acceptable here, so that the refusal can only come from the
         // link inside it.
         ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0700), 0);
         ASSERT_TRUE(QFile::link(elsewhere, root + "/Plumwick PDFs"));
       }},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir, elsewhere;
    c.plant(rootIn(dir), elsewhere.path());
    EXPECT_THROW(userTempFolder("Plumwick PDFs", dir.path()), FileSystemError) << c.name;
    // Throwing is not enough: nothing may have been created through the link before the error.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << c.name;
  }
}

TEST(UserTemp, AFreshFolderIsEmptiedWithoutFollowingLinks) {
  QTemporaryDir dir, elsewhere;
  test::writeFile(elsewhere.filePath("theirs.txt"), "not ours to delete");
  const QString print = userTempFolder("Plumwick print", dir.path());
  test::writeFile(print + "/page-1.png", "old");
  // Emptying must remove the link itself; going through it would delete theirs.txt in the other
  // folder.
  ASSERT_TRUE(QFile::link(elsewhere.path(), print + "/link"));
  EXPECT_EQ(freshUserTempFolder("Plumwick print", dir.path()), print);
  EXPECT_TRUE(QDir(print).isEmpty());
  EXPECT_EQ(modeOf(print), 0700);
  EXPECT_EQ(test::readFile(elsewhere.filePath("theirs.txt")), "not ours to delete");
}
