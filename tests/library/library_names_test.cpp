/*
 * Pins down how raw text becomes file names, note titles and display names. Most tests run a table
 * of Case rows through one function and compare exact results, so a changed limit or cleaning rule
 * shows up as the row that broke. UniqueNames needs a real folder, because a free name depends on
 * what already lies there. The random test at the end knows no exact results and checks only the
 * bounds that must hold for whatever text comes in.
 */
#include "app/library/library_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

namespace plumwick {
namespace {

// One table row: the raw input and the exact text expected. An empty out means the fallback
// Untitled in CleanName, but a truly empty result in CleanTitle.
struct Case {
  QString in;
  QString out;
};

TEST(LibraryNames, CleanName) {
  // 59 + 1 + 10 makes 70 units. The cut at 60 leaves the 59 letters and the space, and trimming
  // after the cut drops that space.
  const QString seventy = QString(59, u'a') + u' ' + QString(10, u'b');
  // The literal ending in \x83 is split before the e, because e is a hex digit and would otherwise
  // be read as part of the escape.
  const Case cases[] = {
      {"Maths", "Maths"},
      {"  Physics\t\n  notes ", "Physics notes"},
      {"10:30 lesson", "10 30 lesson"},
      {"a\\b/c:d*e?f\"g<h>i|j", "a b c d e f g h i j"},
      {QString("x") + QChar(7) + "y", "x y"},
      {"...hidden.name..", "hidden.name"},
      {". . .", ""},     // only dots and blanks: the fallback, never "."
      {". .x. .", "x"},  // nor a hidden name
      {QString::fromUtf8("caf\xC3\xA9\xC2\xA0ol\xE2\x80\x83"
                         "e"),
       QString::fromUtf8("caf\xC3\xA9 ol e")},
      {seventy, QString(59, u'a')},                                            // the space at the cut is trimmed
      {QString(59, u'a') + "." + QString(10, u'b'), QString(59, u'a') + "."},  // a dot at the cut stays
  };
  for (const Case& c : cases)
    EXPECT_EQ(Library::cleanName(c.in), c.out.isEmpty() ? "Untitled" : c.out) << c.in.toStdString();
  // The second argument replaces Untitled when nothing usable is left of the input.
  EXPECT_EQ(Library::cleanName("?*:|", "Semester"), "Semester");
  EXPECT_EQ(Library::cleanName(""), "Untitled");
  EXPECT_EQ(Library::cleanName(QString(70, u'x')).size(), 60);
}

TEST(LibraryNames, CutsNeverSplitACharacter) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  // The emoji takes units 59 and 60, counted from 0, so a plain cut at 60 would keep its first
  // half. The whole character has to go, which leaves 59 units.
  const QString name = Library::cleanName(QString(59, u'a') + emoji + "tail");
  EXPECT_EQ(name, QString(59, u'a'));
  EXPECT_FALSE(name.back().isHighSurrogate());
}

// Titles keep slashes and colons, which cleanName replaces, and may end up empty. In the last row
// 119 letters and one blank fill the 120 units, and the blank is then trimmed.
TEST(LibraryNames, CleanTitle) {
  const Case cases[] = {
      {"  a/b: c  ", "a/b: c"},
      {QString("one") + QChar(0) + QChar(31) + "two", "one two"},
      {"\t\n", ""},
      {QString(119, u'x') + "  " + QString(9, u'y'), QString(119, u'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(Library::cleanTitle(c.in), c.out) << c.in.toStdString();
  EXPECT_EQ(Library::cleanTitle(QString(130, u't')).size(), 120);
}

TEST(LibraryNames, NameFromText) {
  // Names taken from text hold at most 40 units. A space at 25 is late enough to cut at the word,
  // but one at 15 is too early, so that text is cut hard: 15 + 1 + 24 = 40.
  const QString sixty25 = QString(25, u'a') + u' ' + QString(34, u'b');  // last space at 25
  const QString sixty15 = QString(15, u'a') + u' ' + QString(44, u'b');  // last space at 15
  // The blank after a mark decides: "# " is an empty heading and is passed over for a later line,
  // while a bare # counts as text and becomes the name.
  const Case cases[] = {
      {"# Photosynthesis", "Photosynthesis"},
      {"### Level three", "Level three"},
      {"- [x] Buy milk", "Buy milk"},
      {"* [ ] open task", "open task"},
      {"+ plus bullet", "plus bullet"},
      {"> quoted", "quoted"},
      {"12) numbered", "numbered"},
      {"3. numbered", "numbered"},
      {"See [the notes](https://x.y/z) now", "See the notes now"},
      {"**Bold** and __strong__ ~~gone~~ ==mark== *it* _em_ `code`", "Bold and strong gone mark it em code"},
      {R"(\*not bold\*)", "not bold"},
      {"<span style=\"color:#FF0000\">red</span> text", "red text"},
      {"\n   \n# \n- \nSecond line", "Second line"},
      {"#", "#"},  // a mark needs its blank
      {"#NoSpace", "#NoSpace"},
      {"## - nested", "- nested"},  // only one block marker goes
      {sixty25, QString(25, u'a')},
      {sixty15, QString(15, u'a') + u' ' + QString(24, u'b')},
      {QString(39, u'a') + "  " + QString(30, u'b'), QString(39, u'a')},
  };
  for (const Case& c : cases) {
    const auto got = Library::nameFromText(c.in);
    ASSERT_TRUE(got) << c.in.toStdString();
    EXPECT_EQ(*got, c.out) << c.in.toStdString();
  }
  // Bare marks, an empty task and a lone tag leave no readable text, and the empty optional says
  // so instead of a fallback name.
  for (const QString& empty : {QString(), QString("\n\n"), QString("# \n> \n- [ ] \n**"), QString("<br>")})
    EXPECT_FALSE(Library::nameFromText(empty)) << empty.toStdString();
}

TEST(LibraryNames, PrettyName) {
  const Case cases[] = {
      {"Biology_worksheet_3.PDF", "Biology worksheet 3"},
      {"report.pdf.pdf", "report.pdf"},
      {"a:b.pdf", "a b"},
      {".pdf", "Untitled"},
      // Longer than 60: cut at the last space within the first 61 when it lies past 30.
      {QString(40, u'a') + u' ' + QString(40, u'b') + ".pdf", QString(40, u'a')},
      {QString(20, u'a') + u' ' + QString(60, u'b') + ".pdf", QString(20, u'a') + u' ' + QString(39, u'b')},
      {QString(60, u'a') + u' ' + QString(9, u'b') + ".pdf", QString(60, u'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(Library::prettyName(c.in), c.out) << c.in.toStdString();
}

// The expected months are English, so on a machine set to another language this holds only if the
// names ignore its locale.
TEST(LibraryNames, DateName) {
  EXPECT_EQ(Library::dateName(QDateTime(QDate(2024, 3, 5), QTime(10, 0))), "5 March");
  EXPECT_EQ(Library::dateName(QDateTime(QDate(2023, 12, 31), QTime(23, 59))), "31 December");
  EXPECT_EQ(Library::dateName(QDateTime(QDate(2025, 1, 1), QTime(0, 0))), "1 January");
}

// The steps build on each other: each entry made here stays in the folder and shapes the results
// after it.
TEST(LibraryNames, UniqueNames) {
  QTemporaryDir dir;
  const QString root = dir.path();
  EXPECT_EQ(Library::uniqueName(root, "Maths"), "Maths");
  QDir(root).mkdir("Maths");
  QDir(root).mkdir("Maths 2");
  EXPECT_EQ(Library::uniqueName(root, "Maths"), "Maths 3");
  QFile(dir.filePath("Notes")).open(QIODevice::WriteOnly);  // a file without extension also takes the name
  EXPECT_EQ(Library::uniqueName(root, "Notes"), "Notes 2");
  // The number follows the base name, never a name that already has one.
  EXPECT_EQ(Library::uniqueName(root, "Maths 2"), "Maths 2 2");

  // A folder note beside it takes a PDF note's name, a plain file of the bare name does not.
  EXPECT_EQ(Library::uniquePdfName(root, "Maths"), "Maths 3.pdf");
  EXPECT_EQ(Library::uniquePdfName(root, "Notes"), "Notes.pdf");
  QFile(dir.filePath("Notes.pdf")).open(QIODevice::WriteOnly);
  EXPECT_EQ(Library::uniquePdfName(root, "Notes"), "Notes 2.pdf");
  EXPECT_EQ(Library::uniquePdfName(root, "Fresh"), "Fresh.pdf");
  // A dangling link still takes the name: creating it would fail.
  ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("Link")));
  // QFileInfo::exists follows links and reports a dangling one as absent, so the name check has to
  // look at the link itself.
  EXPECT_EQ(Library::uniqueName(root, "Link"), "Link 2");
}

// Random text with the characters the rules care about, broken UTF-16 too.
TEST(LibraryNames, RandomTextGivesSafeNames) {
  // The two lone surrogates sometimes meet and form a pair, and otherwise stay broken. The run of
  // 25 w pushes texts past the limits: two runs exceed 40, three exceed 60 and five exceed 120.
  static const QString pieces[] = {"a",
                                   "Bc",
                                   " ",
                                   "\t",
                                   "\n",
                                   ".",
                                   "..",
                                   "/",
                                   "\\",
                                   ":",
                                   "*",
                                   "#",
                                   "# ",
                                   "> ",
                                   "- ",
                                   "- [x] ",
                                   "1. ",
                                   "**",
                                   "_",
                                   "`",
                                   "~~",
                                   "==",
                                   "[",
                                   "](",
                                   ")",
                                   "<b>",
                                   "<",
                                   ">",
                                   "\\*",
                                   QString(QChar(0)),
                                   QString(QChar(0x1F)),
                                   QString(QChar(0xA0)),
                                   QString(QChar(0x2003)),
                                   QString(QChar(0xD83D)),
                                   QString(QChar(0xDE00)),
                                   QString::fromUtf8("\xF0\x9F\x98\x80"),
                                   QString(25, u'w')};
  // The fixed seed gives the same texts on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 rng(5);
  for (int i = 0; i < 4000; ++i) {
    QString text;
    for (int n = std::uniform_int_distribution<int>(0, 30)(rng); n > 0; --n)
      text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(rng)];
    const QString name = Library::cleanName(text);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 60);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    // A trailing dot is not checked, because a cut may leave one, as the last CleanName row shows.
    EXPECT_FALSE(name.startsWith(u'.') || name.startsWith(u' ') || name.endsWith(u' ')) << name.toStdString();
    for (const QChar c : name) EXPECT_FALSE(c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c));
    EXPECT_LE(Library::cleanTitle(text).size(), 120);
    if (const auto fromText = Library::nameFromText(text)) {
      EXPECT_FALSE(fromText->isEmpty());
      EXPECT_LE(fromText->size(), 40);
    }
    EXPECT_FALSE(Library::prettyName(text).isEmpty());
  }
}

}  // namespace
}  // namespace plumwick
