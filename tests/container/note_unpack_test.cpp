/*
 * Builds PDFs in memory that carry a packed note as an embedded plumwick.zip, runs unpackNote on
 * them and checks what lands on disk. The input is assembled from the inside out: a manifest and
 * page records go into a NoteZip, its bytes are attached to drawn pages, and unpackBytes writes
 * the PDF to a temporary file and waits for the result. Three outcomes are kept apart: true with a
 * full folder, false with nothing written, and a thrown NoteFormatError or PdfError. Finished PDFs
 * are read back through qpdf and pdfdetach, so the suite needs both tools. The size limit tests
 * unpack in a child process to measure its memory.
 */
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

// Initialised before goodFiles further down, which copies it; within one file, globals are set up
// from top to bottom, so this order has to stay.
const QByteArray picture = "assets/0123456789abcdef0123456789abcdef.png";

// Three pages that become four PDF pages: a1 is page 0, the text page b2 is drawn as page 1, c3 is
// page 2 and its side page c3s is page 3. Only the pdf pages carry an index into the source, which
// is why a1 has 0 and c3 has 2.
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
  // The keys are page numbers in the PDF. Page 0 records both boxes, page 2 a media box alone, and
  // the drawn pages 1 and 3 have no record. Under "before", page 0 had one annotation of its own;
  // a page without an entry counts as having had none.
  z.bookkeeping = R"({"v":1,"boxes":{"0":{"media":[0,0,595,842],"crop":[20,20,575,822]},"2":{"media":[0,0,595,842]}},)"
                  R"("before":{"0":1},"attachments":[]})";
  // One entry for each path the manifest names, plus the picture that a1's ink refers to. The
  // picture's length of 17 is the literal's 16 bytes and its closing zero, so the comparison in
  // the first test has to use the same length.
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
  // Page 0 was widened by 60 on the left and right, so 0 to 595 became -60 to 655; page 2 was
  // widened by 100, giving -100 to 695. Annotations passed in come after the note's own on page 1,
  // and page 3 has none.
  return test::pagesPdf(4, {{0, {ours, ours, ours}}, {1, QList<QByteArray>{ours} + addedToPage1}, {2, {ours}}},
                        {{0, "/MediaBox [-60 0 655 842] /CropBox [-60 0 655 842]"}, {2, "/MediaBox [-100 0 695 842]"}});
}

QByteArray packed(const QByteArray& zip, const QByteArray& pages = packedPages(), NamedFiles more = {}) {
  // Of these three, only keep.txt may still be embedded after an unpack. note.md and plumwick.zip
  // belong to the export and have to go.
  NamedFiles files{{"keep.txt", "not ours"}, {"note.md", "# Biology"}, {"plumwick.zip", zip}};
  files.insert(files.end(), more.begin(), more.end());
  return test::attached(pages, files);
}

// The scratch folder holds the target two levels down, so that anything
// written beside or above the target shows.
struct Scratch {
  QTemporaryDir dir;
  QString target() const { return dir.filePath("lib/note.new"); }
  // Makes the parent but not the target itself, so a tree of just "lib/" proves that a failed
  // unpack left nothing behind.
  Scratch() { QDir().mkpath(dir.filePath("lib")); }
  QSet<QString> tree() const { return test::treeOf(dir.path()); }
};

// The scratch tree holding exactly these paths inside the target.
QSet<QString> treeWith(const QStringList& inTarget) {
  // Folders are listed as entries of their own with a closing slash, so an unexpected empty folder
  // also fails the comparison.
  QSet<QString> out{"lib/", "lib/note.new/"};
  for (const QString& p : inTarget) out << "lib/note.new/" + p;
  return out;
}

// Exceptions from the unpack come out of the wait, so callers can use EXPECT_THROW on this as well
// as check the returned bool.
bool unpackBytes(const QByteArray& pdf, const QString& folder) {
  return test::await(unpackNote(test::writeTemp("in.pdf", pdf), folder), 30000);
}

// The page dictionaries of a PDF as qpdf reads them, references resolved.
struct QpdfPages {
  QJsonObject objects;
  QList<QJsonObject> pages;

  // In qpdf's JSON the "qpdf" value is an array whose second element maps object names to objects;
  // the first holds only header data. "pages" follows document order, and each of its entries
  // names the page's object by reference, which is resolved here so that the list holds the
  // dictionaries themselves.
  explicit QpdfPages(const QString& pdf) {
    int code = -1;
    const QByteArray out = test::runTool("qpdf", {"--json", "--json-key=pages", "--json-key=qpdf", pdf}, &code);
    EXPECT_EQ(code, 0);
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    objects = json["qpdf"].toArray()[1].toObject();
    for (const QJsonValue p : json["pages"].toArray()) pages << resolve(p.toObject()["object"]).toObject();
  }
  // Follows one step: "7 0 R" is looked up as "obj:7 0 R" and its "value" is returned. Other
  // values come back as they are, and an unknown reference gives an undefined value.
  QJsonValue resolve(const QJsonValue& v) const {
    if (v.isString() && v.toString().endsWith(" R")) return objects["obj:" + v.toString()].toObject()["value"];
    return v;
  }
  // A key the page lacks gives an undefined value, which the test for an absent /CropBox relies
  // on.
  QJsonValue key(int page, const char* name) const { return resolve(pages[page][name]); }
  // A page without /Annots and one with an empty list both count as 0.
  int annotCount(int page) const { return key(page, "/Annots").toArray().size(); }
  // qpdf writes text strings with a prefix, as in "u:Plumwick". Taking everything after the first
  // colon drops the prefix and keeps colons inside a name; an empty author stays in the list as an
  // empty string.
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

// qpdf --check ends with 0 only when it found neither errors nor warnings, so a file that qpdf
// merely manages to repair fails here too. The embedded names are compared in order, so an extra,
// lost or moved file shows.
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
  // The empty source/note.pdf.adopted file appears when no foreign annotation is left in the PDF;
  // the next test covers the case where it has to be absent.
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
  // Page 0 had three annotations and a recorded count of 1, so the first stays and two go. Pages 1
  // and 2 had one each and no recorded count, so both drop to 0. Page 3 never had one.
  const QList<int> annots{1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q.annotCount(i), annots[i]) << "page " << i;
  // The annotation below the page's own count stays, whatever its author.
  EXPECT_EQ(q.authors(0), QStringList{"Plumwick"});
  EXPECT_EQ(q.key(0, "/MediaBox").toArray(), numbers({0, 0, 595, 842}));
  EXPECT_EQ(q.key(0, "/CropBox").toArray(), numbers({20, 20, 575, 822}));
  EXPECT_EQ(q.key(2, "/MediaBox").toArray(), numbers({0, 0, 595, 842}));
  // The record for page 2 has no crop box, and the crop box is then expected to match the restored
  // media box rather than keep the widened size.
  EXPECT_EQ(q.key(2, "/CropBox").toArray(), numbers({0, 0, 595, 842}));
  // Page 1 has no box record, so its media box is left alone and no crop box is added.
  EXPECT_EQ(q.key(1, "/MediaBox").toArray(), numbers({0, 0, 595, 842}));
  EXPECT_TRUE(q.key(1, "/CropBox").isUndefined());
  // The unpacked folder opens with the note folder's own reader.
  EXPECT_NO_THROW(Manifest::readNow(dir));
}

TEST(NoteUnpack, ForeignAnnotationsStayAndLeaveTheNoteToAdopt) {
  Scratch s;
  // Page 1 now holds three annotations, by Plumwick, Someone and an empty author, all past its own
  // count of 0. Only the first may go: an annotation without an author counts as foreign.
  const QByteArray pages = packedPages({test::squareAnnot("Someone"), test::squareAnnot("")});
  ASSERT_TRUE(unpackBytes(packed(goodZip().build(), pages), s.target()));
  EXPECT_FALSE(QFileInfo::exists(s.target() + "/source/note.pdf.adopted"));
  const QpdfPages q(s.target() + "/source/note.pdf");
  ASSERT_EQ(q.pages.size(), 4);
  EXPECT_EQ(q.authors(1), (QStringList{"Someone", ""}));
}

NoteZip withEntry(const QString& name, const QByteArray& bytes = "x") {
  NoteZip z = goodZip();
  // Appended after the good entries, so everything before it in the archive is in order and the
  // refusal has to come from this one.
  z.files.emplace_back(name, bytes);
  return z;
}

NoteZip withManifest(const QByteArray& manifest) {
  NoteZip z = goodZip();
  z.manifest = manifest;
  return z;
}

NoteZip withFile(const QString& name, const QByteArray& bytes) {
  NoteZip z = goodZip();
  // Replaces the bytes of an entry that goodZip already has. A name it doesn't have changes
  // nothing, and the case would then test a good archive.
  for (auto& [n, b] : z.files)
    if (n == name) b = bytes;
  return z;
}

QByteArray pageList(const QByteArray& page) {
  return R"({"v":2,"pages":[)" + page + "]}";
}

// A PDF holding two embedded files named plumwick.zip, in this order.
QByteArray twoZipsPdf(const QByteArray& first, const QByteArray& second) {
  // Objects are numbered by their place in this list, starting at 1, and refer to each other by
  // those numbers: 4 is the name tree, 5 and 6 the file records, 7 and 8 the two streams.
  // Inserting or moving one means renumbering the references.
  return test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
      "<< /Names [(plumwick.zip) 5 0 R (plumwick.zip) 6 0 R] >>",
      "<< /Type /Filespec /F (plumwick.zip) /UF (plumwick.zip) /EF << /F 7 0 R >> >>",
      "<< /Type /Filespec /F (plumwick.zip) /UF (plumwick.zip) /EF << /F 8 0 R >> >>",
      test::streamObject("/Type /EmbeddedFile", first),
      test::streamObject("/Type /EmbeddedFile", second),
  });
}

QByteArray tooLarge() {
  // Declares one byte more than the limit in all, without holding it.
  const NoteZip z = withEntry("assets/big.bin", QByteArray(100, 'z'));
  // The manifest and the page records are entries of the archive too, so they count towards the
  // total.
  std::uint64_t others = std::uint64_t(z.manifest.size() + z.bookkeeping.size());
  for (const auto& [name, bytes] : z.files)
    if (name != "assets/big.bin") others += std::uint64_t(bytes.size());
  // The big entry declares what the others leave of the limit plus one byte, so the declared sum
  // is exactly packedNoteLimit + 1 while the entry really holds 100 bytes.
  return test::withDeclaredSize(z.build(), "assets/big.bin", std::uint32_t(packedNoteLimit + 1 - others));
}

// The PDF is a function so that it is built when its test runs, not while the program's globals
// are set up. The name ends up in the test's name.
struct NotPacked {
  const char* name;
  std::function<QByteArray()> pdf;
};

// Inputs that have to give false instead of throwing. Cases made with withEntry, withFile or
// withManifest change one part of goodZip, so a case that starts to pass points at the one check
// it covers.
const std::vector<NotPacked> notPackedCases = {
    {"no embedded files", [] { return test::pagesPdf(1); }},
    {"no zip file",
     [] {
       return test::attached(test::pagesPdf(1), {{"note.md", "# x"}});
     }},
    {"zip that is no zip", [] { return packed("PK\x03\x04 but nothing more"); }},
    {"entry ../x", [] { return packed(withEntry("../x").build()); }},
    {"entry /abs", [] { return packed(withEntry("/abs").build()); }},
    {"entry a\\b", [] { return packed(withEntry("a\\b").build()); }},
    {"entry c:x", [] { return packed(withEntry("c:x").build()); }},
    {"entry a//b", [] { return packed(withEntry("a//b").build()); }},
    {"entry .", [] { return packed(withEntry(".").build()); }},
    {"entry pages/./x", [] { return packed(withEntry("pages/./x").build()); }},
    {"entry pages/../../x", [] { return packed(withEntry("pages/../../x").build()); }},
    {"declared sizes past the limit", [] { return packed(tooLarge()); }},
    {"entry inflating past its size",
     [] {
       // 5000 real bytes declared as 4999: the sum of declared sizes is far below the limit, so
       // only counting the bytes while inflating can notice it.
       return packed(
           test::withDeclaredSize(withEntry("assets/a.bin", QByteArray(5000, 'a')).build(), "assets/a.bin", 4999));
     }},
    {"manifest inflating past its size",
     [] { return packed(test::withDeclaredSize(goodZip().build(), "plumwick.json", 20)); }},
    {"first of two zips is no zip", [] { return test::attached(twoZipsPdf("no zip", goodZip().build()), {}); }},
    {"no manifest", [] { return packed(test::ZipBuilder().file("pdf.json", "{}").finish()); }},
    {"no bookkeeping", [] { return packed(test::ZipBuilder().file("plumwick.json", goodManifest()).finish()); }},
    {"bookkeeping no object",
     [] {
       NoteZip z = goodZip();
       z.bookkeeping = "[]";
       return packed(z.build());
     }},
    {"manifest no object", [] { return packed(withManifest("[]").build()); }},
    {"pages no list", [] { return packed(withManifest(R"({"v":2,"pages":{}})").build()); }},
    {"manifest no JSON", [] { return packed(withManifest(R"({"v":2,"pages":[)").build()); }},
    {"title no string", [] { return packed(withManifest(R"({"v":2,"title":5,"pages":[]})").build()); }},
    {"text path ../x.md",
     [] { return packed(withManifest(pageList(R"({"id":"p","md":"../x.md","ink":"pages/p.ink.json"})")).build()); }},
    {"ink path /x", [] { return packed(withManifest(pageList(R"({"id":"p","ink":"/x.ink.json"})")).build()); }},
    {"source path c:x",
     [] {
       return packed(
           withManifest(pageList(R"({"id":"p","kind":"pdf","ink":"pages/p.ink.json","src":"c:x.pdf"})")).build());
     }},
    {"side text path a\\b",
     [] {
       // The raw string keeps both backslashes and JSON reads them as one, so the path under test
       // is a\b.md.
       return packed(
           withManifest(
               pageList(
                   R"({"id":"p","ink":"pages/p.ink.json","side":{"id":"ps","md":"a\\b.md","ink":"pages/ps.ink.json"}})"))
               .build());
     }},
    {"side ink path pages//x",
     [] {
       return packed(
           withManifest(pageList(R"({"id":"p","ink":"pages/p.ink.json","side":{"id":"ps","ink":"pages//x"}})"))
               .build());
     }},
    {"page id ../p",
     [] { return packed(withManifest(pageList(R"({"id":"../p","ink":"pages/p.ink.json"})")).build()); }},
    {"page id a/b",
     [] { return packed(withManifest(pageList(R"({"id":"a/b","kind":"canvas","ink":"pages/p.ink.json"})")).build()); }},
    {"side page id ..",
     [] {
       return packed(
           withManifest(pageList(R"({"id":"p","ink":"pages/p.ink.json","side":{"id":"..","ink":"pages/q.ink.json"}})"))
               .build());
     }},
    {"ink file not UTF-8", [] { return packed(withFile("pages/b2.ink.json", "{\"x\":\"\xff\xfe\"}").build()); }},
    {"ink file with a lone surrogate",
     [] { return packed(withFile("pages/b2.ink.json", R"({"x":"\ud800"})").build()); }},
    {"ink file no object", [] { return packed(withFile("pages/b2.ink.json", "[]").build()); }},
    {"ink file not listed by a page", [] { return packed(withEntry("old/x.ink.json", "{").build()); }},
    {"pictures no list", [] { return packed(withFile("pages/b2.ink.json", R"({"pictures":{}})").build()); }},
    {"picture path ../a.png",
     [] { return packed(withFile("pages/b2.ink.json", R"({"pictures":[{"s":"../a.png","r":[0,0,1,1]}]})").build()); }},
    {"picture path assets\\a.png",
     [] {
       return packed(
           withFile("pages/c3.side.ink.json", R"({"pictures":[{"s":"assets\\a.png","r":[0,0,1,1]}]})").build());
     }},
};

// GoogleTest finds this by the argument's type and prints the case's name in failures instead of
// the raw bytes of the struct.
void PrintTo(const NotPacked& c, std::ostream* os) {
  *os << c.name;
}

class NotAPackedNote : public testing::TestWithParam<NotPacked> {};

TEST_P(NotAPackedNote, GivesFalseAndWritesNothing) {
  Scratch s;
  EXPECT_FALSE(unpackBytes(GetParam().pdf(), s.target()));
  EXPECT_EQ(s.tree(), QSet<QString>{"lib/"});
}

// Test names may hold only letters, digits and underscores, so "entry a\b" becomes entry_a_b and
// "entry a//b" becomes entry_a__b. They also have to be unique: a new case "entry a:b" would clash
// with the first of these.
INSTANTIATE_TEST_SUITE_P(Cases, NotAPackedNote, testing::ValuesIn(notPackedCases), [](const auto& info) {
  QString name = QString::fromUtf8(info.param.name);
  for (QChar& c : name)
    if (!c.isLetterOrNumber()) c = u'_';
  return name.toStdString();
});

TEST(NoteUnpack, AnExistingTargetStaysAsItWas) {
  Scratch s;
  // The archive is one that gets refused anyway, so this also shows that giving up does not clear
  // away a folder that was there before.
  test::writeFile(s.target() + "/keep.me", "old");
  EXPECT_FALSE(unpackBytes(packed(withEntry("../x").build()), s.target()));
  EXPECT_EQ(s.tree(), treeWith({"keep.me"}));
}

TEST(NoteUnpack, TheLowestOfTwoZipsCounts) {
  Scratch s;
  // The counterpart of the case "first of two zips is no zip": here the good archive comes first,
  // and the broken second one must not matter.
  ASSERT_TRUE(unpackBytes(test::attached(twoZipsPdf(goodZip().build(), "no zip"), {}), s.target()));
  EXPECT_EQ(test::readFile(s.target() + "/plumwick.json"), goodManifest());
}

TEST(NoteUnpack, OnlyRegularFilesAreWrittenAndTheLastOfANameWins) {
  Scratch s;
  // Folder and link entries are passed over, even those with "../" in their names, while a regular
  // file named that way refuses the whole archive. Hence no "empty/" in the result. The manifest
  // lists pages whose files are absent here, which does not stop the unpack, and notes/extra.txt
  // is written although no page names it.
  test::ZipBuilder zip;
  zip.file("plumwick.json", goodManifest())
      .file("pdf.json", "{}")
      .folder("pages/")
      .folder("empty/")
      .folder("../outside/")
      .link("pages/link", "/etc/passwd")
      .link("../up", "/etc")
      .file("pages/b2.md", "first")
      .file("pages/b2.mX", "second")
      .file("notes/extra.txt", "kept as it came");
  // The entry is added under another name of the same length and renamed afterwards, which gives
  // the archive two entries called pages/b2.md with "second" as the later one.
  const QByteArray bytes = test::withRenamedEntry(zip.finish(), "pages/b2.mX", "pages/b2.md");
  ASSERT_TRUE(unpackBytes(packed(bytes), s.target()));
  EXPECT_EQ(s.tree(), treeWith({"plumwick.json", "pages/", "pages/b2.md", "notes/", "notes/extra.txt", "source/",
                                "source/note.pdf", "source/note.pdf.adopted"}));
  EXPECT_EQ(test::readFile(s.target() + "/pages/b2.md"), "second");
}

TEST(NoteUnpack, DamagedPageRecordsFailBeforeAnythingIsWritten) {
  // Each record is a JSON object with a bad field: a key that is no page number, a box without
  // four numbers, a count that is text, an attachment without a file. These throw, whereas page
  // records that are no object at all give false, as in the case "bookkeeping no object".
  const QByteArray records[] = {
      R"({"boxes":{"x":{"media":[0,0,1,1]}}})",
      R"({"boxes":{"1":{"media":[0,0,1]}}})",
      R"({"boxes":{"1":{"media":"no"}}})",
      R"({"boxes":{"1":{}}})",
      R"({"boxes":[]})",
      R"({"before":{"-1":2}})",
      R"({"before":{"1":"two"}})",
      R"({"attachments":[{"folder":"a"}]})",
      R"({"attachments":[5]})",
      R"({"attachments":{}})",
  };
  for (const QByteArray& r : records) {
    Scratch s;
    NoteZip z = goodZip();
    z.bookkeeping = r;
    EXPECT_THROW(unpackBytes(packed(z.build()), s.target()), NoteFormatError) << r.toStdString();
    EXPECT_EQ(s.tree(), QSet<QString>{"lib/"});
  }
}

TEST(NoteUnpack, AFileTheEngineCannotOpenFails) {
  Scratch s;
  // A PDF that can't be opened is an error, unlike one that opens but holds no note, which gives
  // false.
  EXPECT_THROW(test::await(unpackNote(s.dir.filePath("missing.pdf"), s.target())), PdfError);
  EXPECT_THROW(unpackBytes("%PDF-1.7 broken", s.target()), PdfError);
  EXPECT_EQ(s.tree(), QSet<QString>{"lib/"});
}

TEST(NoteUnpack, SubNotesWithPlainFolderNamesAreUnpackedIntoTheirFolders) {
  // The page records are left at NoteZip's default, so the sub-note's PDF has no count of earlier
  // annotations and its single annotation has to go.
  NoteZip sub;
  sub.manifest = R"({"v":2,"title":"Worksheet","pages":[{"id":"w1","kind":"pdf","ink":"pages/w1.ink.json",)"
                 R"("src":"source/note.pdf","index":0}]})";
  sub.files = {{"pages/w1.ink.json", "{}"}};
  const QByteArray subPdf = test::attached(test::pagesPdf(1, {{0, {ours}}}), {{"plumwick.zip", sub.build()}});
  NoteZip z = goodZip();
  // Only Sheet gets a folder. "..", "a/b", the empty name and the number 5 are no plain folder
  // names, Missing.pdf is not attached, and Plain.pdf holds no packed note. None of these makes
  // the outer unpack fail, and the attached ones still leave the PDF, because that follows the
  // record and not the outcome.
  z.bookkeeping = R"({"attachments":[{"folder":"Sheet","file":"Worksheet.pdf"},)"
                  R"({"folder":"..","file":"Dots.pdf"},{"folder":"a/b","file":"Slash.pdf"},)"
                  R"({"folder":"","file":"Empty.pdf"},{"folder":5,"file":"Number.pdf"},)"
                  R"({"folder":"Missing","file":"Missing.pdf"},{"folder":"Plain","file":"Plain.pdf"}]})";
  Scratch s;
  ASSERT_TRUE(unpackBytes(packed(z.build(), packedPages(),
                                 {{"Worksheet.pdf", subPdf},
                                  {"Dots.pdf", subPdf},
                                  {"Slash.pdf", subPdf},
                                  {"Empty.pdf", subPdf},
                                  {"Number.pdf", subPdf},
                                  {"Plain.pdf", test::pagesPdf(1)}}),
                          s.target()));
  EXPECT_EQ(s.tree(),
            treeWith(goodFiles + QStringList{"source/note.pdf.adopted", ".attachments/", ".attachments/Sheet/",
                                             ".attachments/Sheet/plumwick.json", ".attachments/Sheet/pages/",
                                             ".attachments/Sheet/pages/w1.ink.json", ".attachments/Sheet/source/",
                                             ".attachments/Sheet/source/note.pdf",
                                             ".attachments/Sheet/source/note.pdf.adopted"}));
  // The sub-notes named in the records leave the note's PDF; others stay.
  expectSoundPdf(s.target() + "/source/note.pdf", {"keep.txt"});
  // The sub-note's PDF carried nothing but its own plumwick.zip, so no embedded file is left.
  expectSoundPdf(s.target() + "/.attachments/Sheet/source/note.pdf", {});
  EXPECT_EQ(QpdfPages(s.target() + "/.attachments/Sheet/source/note.pdf").annotCount(0), 0);
}

// Unpacks in a child process; its result, and its memory peak before and
// after the unpack in MB.
struct Probe {
  // Stays -1 when the child's output can't be read, which matches neither 0 for refused nor 1 for
  // unpacked.
  int result = -1;
  double startMb = 0, peakMb = 0;
};

// A separate process keeps the archives that the test itself builds out of the measured memory.
Probe probe(const QString& pdf, const QString& folder) {
  int code = -1;
  const QString program = QString(PLUMWICK_BUILD_DIR) + "/test-programs/unpack_probe";
  const QStringList out = QString::fromUtf8(test::runTool(program, {pdf, folder}, &code)).split(' ');
  EXPECT_EQ(code, 0);
  Probe p;
  // The output is six words with the values at places 1, 3 and 5. The memory figures are divided
  // by 1024, so 51200 becomes 50 MB. Any other number of words leaves the defaults in place.
  if (out.size() == 6) p = {out[1].toInt(), out[3].toDouble() / 1024, out[5].toDouble() / 1024};
  return p;
}

void expectSmallPeak(const Probe& p) {
  // A peak of 0 means the child's output was not understood; without this line the upper bound
  // would pass on it.
  EXPECT_GT(p.peakMb, 0.0);
  // The big asset deflates to about 1 MB at close to 1000 to 1, so an unpack that held it whole in
  // memory would go far past this bound.
  EXPECT_LT(p.peakMb, 100.0);
}

NoteZip bigNote() {
  NoteZip z;
  z.manifest = R"({"v":2,"title":"Big","pages":[{"id":"p1","md":"pages/p1.md","ink":"pages/p1.ink.json"}]})";
  z.bookkeeping = "{}";
  z.files = {{"pages/p1.md", "Big\n"}, {"pages/p1.ink.json", "{}"}};
  return z;
}

// The note's small files and one asset of zeros, declaring `total` bytes in all.
QByteArray zerosZip(std::uint64_t total) {
  const NoteZip z = bigNote();
  test::ZipBuilder zip;
  std::uint64_t used = std::uint64_t(z.manifest.size() + z.bookkeeping.size());
  zip.file("plumwick.json", z.manifest).file("pdf.json", z.bookkeeping);
  for (const auto& [name, bytes] : z.files) {
    zip.file(name, bytes);
    used += std::uint64_t(bytes.size());
  }
  // The asset takes whatever the small files leave of the total. The subtraction is unsigned, so
  // total must not be less than used.
  zip.zeros("assets/big.bin", total - used);
  return zip.finish();
}

TEST(NoteUnpackLimits, HonestArchivesPastTheLimitAreRefusedAndOnesAtItStream) {
  QTemporaryDir inputs;
  const QString over = inputs.filePath("over.pdf"), at = inputs.filePath("at.pdf");
  // These sizes are declared truthfully, unlike those in tooLarge: one byte past the limit is
  // refused and exactly the limit is accepted.
  test::writeFile(over, packed(zerosZip(packedNoteLimit + 1), test::pagesPdf(1)));
  const QByteArray atLimit = packed(zerosZip(packedNoteLimit), test::pagesPdf(1));
  EXPECT_LT(atLimit.size(), 4 << 20);  // about 1 MB of deflated zeros
  test::writeFile(at, atLimit);

  Scratch s;
  // The refused archive goes first because both runs share one target; it leaves nothing behind,
  // so the second run starts without a target folder.
  const Probe refused = probe(over, s.target());
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(s.tree(), QSet<QString>{"lib/"});
  expectSmallPeak(refused);

  const Probe unpacked = probe(at, s.target());
  EXPECT_EQ(unpacked.result, 1);
  EXPECT_EQ(s.tree(), treeWith({"plumwick.json", "pages/", "pages/p1.md", "pages/p1.ink.json", "assets/",
                                "assets/big.bin", "source/", "source/note.pdf", "source/note.pdf.adopted"}));
  const NoteZip z = bigNote();
  // The limit less the other four entries: the manifest, the page records, 4 bytes of "Big\n" and
  // 2 bytes of "{}".
  EXPECT_EQ(QFileInfo(s.target() + "/assets/big.bin").size(),
            qint64(packedNoteLimit) - z.manifest.size() - z.bookkeeping.size() - 4 - 2);
  expectSmallPeak(unpacked);
  std::printf("memory peak of the unpack: refused %.1f MB, at the limit %.1f MB (start-up %.1f MB)\n", refused.peakMb,
              unpacked.peakMb, unpacked.startMb);
}

}  // namespace
}  // namespace plumwick
