#include "app/container/note_unpack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include "app/base/swap_file.h"
#include "app/model/manifest.h"
#include "app/model/note_paths.h"
#include "tests/container/container_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

using test::NoteZip;

const QByteArray picture = "assets/0123456789abcdef0123456789abcdef.png";

QByteArray goodManifest() {
  return R"({"v":2,"title":"Biology","pages":[)"
         R"({"id":"a1","kind":"pdf","ink":"pages/a1.ink.json","src":"source/note.pdf","index":0},)"
         R"({"id":"b2","kind":"flow","md":"pages/b2.md","ink":"pages/b2.ink.json"},)"
         R"({"id":"c3","kind":"pdf","ink":"pages/c3.ink.json","src":"source/note.pdf","index":2,)"
         R"("side":{"id":"c3s","kind":"flow","md":"pages/c3.side.md","ink":"pages/c3.side.ink.json"}}]})";
}

NoteZip goodZip() {
  NoteZip z;
  z.manifest = goodManifest();
  z.bookkeeping = R"({"v":1,"boxes":{"0":{"media":[0,0,595,842],"crop":[20,20,575,822]},"2":{"media":[0,0,595,842]}},)"
                  R"("before":{"0":1},"attachments":[]})";
  z.files = {{"pages/a1.ink.json", R"({"pictures":[{"s":")" + picture + R"(","r":[0,0,10,10]}]})"},
             {"pages/b2.md", "Hello\n<!-- ink: b2.ink.json -->\n"},
             {"pages/b2.ink.json", "{}"},
             {"pages/c3.ink.json", "{}"},
             {"pages/c3.side.md", "Side\n"},
             {"pages/c3.side.ink.json", "{}"},
             {QString::fromUtf8(picture), QByteArray("\x89PNG\r\n\x1a\n picture", 17)}};
  return z;
}

const QByteArray ours = test::squareAnnot("Plumwick");

// Four pages as the export leaves them: page 0 a PDF page with one annotation
// of its own and two of the note's, widened; page 1 a drawn text page; page
// 2 a PDF page, widened; page 3 its drawn side page.
QByteArray packedPages(const QList<QByteArray>& addedToPage1 = {}) {
  return test::pagesPdf(4, {{0, {ours, ours, ours}}, {1, QList<QByteArray>{ours} + addedToPage1}, {2, {ours}}},
                        {{0, "/MediaBox [-60 0 655 842] /CropBox [-60 0 655 842]"}, {2, "/MediaBox [-100 0 695 842]"}});
}

QByteArray packed(const QByteArray& zip, const QByteArray& pages = packedPages(), NamedFiles more = {}) {
  NamedFiles files{{"keep.txt", "not ours"}, {"note.md", "# Biology"}, {"plumwick.zip", zip}};
  files.insert(files.end(), more.begin(), more.end());
  return test::attached(pages, files);
}

// The scratch folder holds the target two levels down, so that anything
// written beside or above the target shows.
struct Scratch {
  QTemporaryDir dir;
  QString target() const { return dir.filePath("lib/note.new"); }
  Scratch() { QDir().mkpath(dir.filePath("lib")); }
  QSet<QString> tree() const { return test::treeOf(dir.path()); }
};

// The scratch tree holding exactly these paths inside the target.
QSet<QString> treeWith(const QStringList& inTarget) {
  QSet<QString> out{"lib/", "lib/note.new/"};
  for (const QString& p : inTarget) out << "lib/note.new/" + p;
  return out;
}

bool unpackBytes(const QByteArray& pdf, const QString& folder) {
  return test::await(unpackNote(test::writeTemp("in.pdf", pdf), folder), 30000);
}

// The page dictionaries of a PDF as qpdf reads them, references resolved.
struct QpdfPages {
  QJsonObject objects;
  QList<QJsonObject> pages;

  explicit QpdfPages(const QString& pdf) {
    int code = -1;
    const QByteArray out = test::runTool("qpdf", {"--json", "--json-key=pages", "--json-key=qpdf", pdf}, &code);
    EXPECT_EQ(code, 0);
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    objects = json["qpdf"].toArray()[1].toObject();
    for (const QJsonValue p : json["pages"].toArray()) pages << resolve(p.toObject()["object"]).toObject();
  }
  QJsonValue resolve(const QJsonValue& v) const {
    if (v.isString() && v.toString().endsWith(" R")) return objects["obj:" + v.toString()].toObject()["value"];
    return v;
  }
  QJsonValue key(int page, const char* name) const { return resolve(pages[page][name]); }
  int annotCount(int page) const { return key(page, "/Annots").toArray().size(); }
  QStringList authors(int page) const {
    QStringList out;
    for (const QJsonValue a : key(page, "/Annots").toArray())
      out << resolve(a).toObject()["/T"].toString().section(':', 1);
    return out;
  }
};

QJsonArray numbers(std::initializer_list<double> list) {
  QJsonArray a;
  for (double d : list) a.append(d);
  return a;
}

void expectSoundPdf(const QString& pdf, const QStringList& embedded) {
  int code = -1;
  const QByteArray check = test::runTool("qpdf", {"--check", pdf}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();
  QStringList lines =
      QString::fromUtf8(test::runTool("pdfdetach", {"-list", "-enc", "UTF-8", pdf})).split('\n', Qt::SkipEmptyParts);
  QStringList names;
  for (int i = 1; i < lines.size(); ++i) names << lines[i].section(": ", 1);
  EXPECT_EQ(names, embedded);
}

const QStringList goodFiles{
    "plumwick.json",     "pages/",           "pages/a1.ink.json",      "pages/b2.md", "pages/b2.ink.json",
    "pages/c3.ink.json", "pages/c3.side.md", "pages/c3.side.ink.json", "assets/",     QString::fromUtf8(picture),
    "source/",           "source/note.pdf"};

TEST(NoteUnpack, UnpacksTheFolderAndCleansTheSourcePdf) {
  Scratch s;
  ASSERT_TRUE(unpackBytes(packed(goodZip().build()), s.target()));
  EXPECT_EQ(s.tree(), treeWith(goodFiles + QStringList{"source/note.pdf.adopted"}));
  const QString dir = s.target();
  EXPECT_EQ(test::readFile(dir + "/plumwick.json"), goodManifest());
  EXPECT_EQ(test::readFile(dir + "/pages/b2.md"), "Hello\n<!-- ink: b2.ink.json -->\n");
  EXPECT_EQ(test::readFile(dir + "/source/note.pdf.adopted"), "");
  EXPECT_EQ(test::readFile(dir + "/" + picture), QByteArray("\x89PNG\r\n\x1a\n picture", 17));

  const QString pdf = dir + "/source/note.pdf";
  expectSoundPdf(pdf, {"keep.txt"});
  const QpdfPages q(pdf);
  ASSERT_EQ(q.pages.size(), 4);  // every page stays, drawn ones too
  const QList<int> annots{1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q.annotCount(i), annots[i]) << "page " << i;
  // The annotation below the page's own count stays, whatever its author.
  EXPECT_EQ(q.authors(0), QStringList{"Plumwick"});
  EXPECT_EQ(q.key(0, "/MediaBox").toArray(), numbers({0, 0, 595, 842}));
  EXPECT_EQ(q.key(0, "/CropBox").toArray(), numbers({20, 20, 575, 822}));
  EXPECT_EQ(q.key(2, "/MediaBox").toArray(), numbers({0, 0, 595, 842}));
  EXPECT_EQ(q.key(2, "/CropBox").toArray(), numbers({0, 0, 595, 842}));
  EXPECT_EQ(q.key(1, "/MediaBox").toArray(), numbers({0, 0, 595, 842}));
  EXPECT_TRUE(q.key(1, "/CropBox").isUndefined());
  // The unpacked folder opens with the note folder's own reader.
  EXPECT_NO_THROW(Manifest::readNow(dir));
}

TEST(NoteUnpack, ForeignAnnotationsStayAndLeaveTheNoteToAdopt) {
  Scratch s;
  const QByteArray pages = packedPages({test::squareAnnot("Someone"), test::squareAnnot("")});
  ASSERT_TRUE(unpackBytes(packed(goodZip().build(), pages), s.target()));
  EXPECT_FALSE(QFileInfo::exists(s.target() + "/source/note.pdf.adopted"));
  const QpdfPages q(s.target() + "/source/note.pdf");
  ASSERT_EQ(q.pages.size(), 4);
  EXPECT_EQ(q.authors(1), (QStringList{"Someone", ""}));
}

}  // namespace
}  // namespace plumwick
