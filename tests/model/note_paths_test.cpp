/*
 * Checks the rules for file paths kept inside a note folder: relative, with forward slashes, and
 * without empty, "." or ".." segments. A page id must be a single such segment. Where the plain
 * checks answer false, checkPageId and resolveNotePath throw NoteFormatError.
 */
#include "app/model/note_paths.h"

#include <gtest/gtest.h>

namespace plumwick {
namespace {

TEST(NotePaths, AcceptsOnlyRelativePathsInsideTheFolder) {
  struct Case {
    QString path;
    bool safe;
  };
  // The refused forms include "c:x", which has a drive letter but no slash, and "pages/", whose
  // last segment is empty.
  const Case cases[] = {
      {"note.md", true},
      {"pages/ab12cd34.ink.json", true},
      {"source/sub/a b.pdf", true},
      {"assets/.hidden.png", true},
      {"", false},
      {"/etc/passwd", false},
      {"C:/Windows/x", false},
      {"c:x", false},
      {"pages\\x.md", false},
      {"..", false},
      {"../x", false},
      {"pages/../../x", false},
      {"./note.md", false},
      {"pages/./x", false},
      {"pages//x", false},
      {"pages/", false},
      {QString("pa") + QChar(0) + "ges", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSafeNotePath(c.path), c.safe) << c.path.toStdString();
}

TEST(NotePaths, PageIdMustBeOneSafeName) {
  EXPECT_TRUE(isSafePageId("p1"));
  EXPECT_TRUE(isSafePageId("ab12cd34s"));
  for (const QString& bad : {QString(), QString("."), QString(".."), QString("a/b"), QString("a\\b"), QString("x:"),
                             QString("a") + QChar(0)})
    EXPECT_FALSE(isSafePageId(bad)) << bad.toStdString();
  EXPECT_THROW(checkPageId("../x"), NoteFormatError);
}

TEST(NotePaths, ResolvesInsideTheFolderOrThrows) {
  EXPECT_EQ(resolveNotePath("/n/Maths", "pages/a.md"), "/n/Maths/pages/a.md");
  // A folder that already ends in a slash must not give "/n/Maths//note.md".
  EXPECT_EQ(resolveNotePath("/n/Maths/", "note.md"), "/n/Maths/note.md");
  EXPECT_THROW(resolveNotePath("/n/Maths", "../Other/note.md"), NoteFormatError);
  EXPECT_THROW(resolveNotePath("/n/Maths", "/abs"), NoteFormatError);
}

}  // namespace
}  // namespace plumwick
