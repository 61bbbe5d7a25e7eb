/*
 * Runs the batch functions for attachments, annotation counts and stripping on the shared engine,
 * and compares the results with what outside tools read from the saved bytes. A test opens a
 * fixture from memory, sends a request through onPdfEngine, waits for it, and reads the document
 * back by its handle. Many then save, so that qpdf can check the file and pdfdetach list its
 * attachments, or open the saved bytes again. The engine is shared by the tests, so handles are
 * closed after use.
 */
#include "app/pdf/pdf_batches.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/pdf/pdf_fixture_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

PdfEngine& engine() {
  return PdfEngine::shared();
}

PdfHandle open(const QByteArray& pdf) {
  return test::await(engine().openMemory(pdf));
}

NamedFiles readAll(PdfHandle h) {
  return test::await(onPdfEngine("readAllOn", readAllOn, h));
}

// The names pdfdetach lists for saved bytes, after qpdf found them sound.
QStringList detachedNames(const QByteArray& saved) {
  const QString path = test::writeTemp("detach.pdf", saved);
  int code = -1;
  const QByteArray check = test::runTool("qpdf", {"--check", path}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();
  // pdfdetach opens its list with a line that holds the count, then gives one line per file, such
  // as "2: note.md".
  QStringList lines =
      QString::fromUtf8(test::runTool("pdfdetach", {"-list", "-enc", "UTF-8", path})).split('\n', Qt::SkipEmptyParts);
  QStringList names;
  // Starting at 1 skips the count. Taking all that follows the first ": " keeps a name whole even
  // if it holds ": " itself, and turns a nameless file into an empty string.
  for (int i = 1; i < lines.size(); ++i) names << lines[i].section(": ", 1);
  return names;
}

// A name tree whose root holds no names, just two leaves, with b.txt in one and m.txt in the
// other. The limits of each leaf span its single name, so a new name falls outside both. Objects
// are numbered from 1 in list order, and both file entries share the stream in object 9.
QByteArray kidsTreePdf() {
  return test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Kids [5 0 R 6 0 R] >>",
      "<< /Limits [(b.txt) (b.txt)] /Names [(b.txt) 7 0 R] >>",
      "<< /Limits [(m.txt) (m.txt)] /Names [(m.txt) 8 0 R] >>",
      "<< /Type /Filespec /F (b.txt) /EF << /F 9 0 R >> >>",
      "<< /Type /Filespec /F (m.txt) /EF << /F 9 0 R >> >>",
      test::streamObject("/Type /EmbeddedFile", "x"),
  });
}

// A document without attachments gives an empty list and no error.
TEST(PdfBatches, ReadAllTakesTheLowestIndexAndReadsEmptyNames) {
  const PdfHandle h = open(test::attachmentsPdf());
  EXPECT_EQ(readAll(h), (NamedFiles{{"a.txt", "first"}, {"", "nameless"}}));
  test::await(engine().close(h));
  const PdfHandle none = open(test::textPdf());
  EXPECT_TRUE(readAll(none).empty());
  test::await(engine().close(none));
}

TEST(PdfBatches, DeleteRemovesEveryFileOfTheName) {
  const PdfHandle h = open(test::attachmentsPdf());
  // A name that no file has is passed over, and the other names are still deleted.
  test::await(onPdfEngine("deleteOn", deleteOn, DeleteRequest{h, {"a.txt", "missing"}}));
  EXPECT_EQ(readAll(h), (NamedFiles{{"", "nameless"}}));
  // The expected list holds one empty name, that of the nameless file; it is not an empty list.
  EXPECT_EQ(detachedNames(test::await(engine().saveToBytes(h))), QStringList{""});
  test::await(engine().close(h));
}

TEST(PdfBatches, AttachAddsInOrderAndOutsideToolsSeeIt) {
  const PdfHandle h = open(test::textPdf());
  // The text has 15 bytes, so a length of 16 takes in the literal's terminating zero. The
  // attachment thus holds a zero byte, which would be lost wherever data were treated as a C
  // string.
  const QByteArray zip("PK\x03\x04 not really", 16);
  test::await(
      onPdfEngine("attachOn", attachOn,
                  AttachRequest{h, {{"plumwick.zip", zip}, {"note.md", "# Title\n"}, {"Übung 1.pdf", "%PDF"}}, {}}));
  const NamedFiles expected{{"note.md", "# Title\n"}, {"plumwick.zip", zip}, {"Übung 1.pdf", "%PDF"}};
  EXPECT_EQ(readAll(h), expected);  // the name tree keeps its keys sorted
  const QByteArray saved = test::await(engine().saveToBytes(h));
  test::await(engine().close(h));
  EXPECT_EQ(detachedNames(saved), (QStringList{"note.md", "plumwick.zip", "Übung 1.pdf"}));
  QTemporaryDir out;
  // pdfdetach counts from 1 in the sorted order, so 2 is plumwick.zip although it was attached
  // first.
  test::runTool("pdfdetach", {"-save", "2", "-o", out.filePath("z"), test::writeTemp("detach.pdf", saved)});
  QFile extracted(out.filePath("z"));
  ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
  EXPECT_EQ(extracted.readAll(), zip);
  const PdfHandle again = open(saved);
  EXPECT_EQ(readAll(again), expected);
  test::await(engine().close(again));
}

// A large file that deflate cannot shrink (a zip) is kept as it is inside
// its stream, so saving does not deflate it again; one that it can shrink
// is deflated. Both come out whole in every reader.
TEST(PdfBatches, AttachStoresWhatDoesNotCompress) {
  QByteArray random(300 * 1024, Qt::Uninitialized);
  std::uint32_t x = 12345;
  // The unsigned product wraps on purpose. The top byte is taken because the low byte of such a
  // generator repeats after at most 256 steps, and deflate would shrink that. The fixed seed gives
  // the same bytes on each run.
  for (char& c : random) c = char((x = x * 1664525u + 1013904223u) >> 24);
  const QByteArray text = QByteArray("a line of text that repeats\n").repeated(10000);
  const PdfHandle h = open(test::textPdf());
  test::await(onPdfEngine("attachOn", attachOn, AttachRequest{h, {{"a.zip", random}, {"b.md", text}}, {}}));
  const QByteArray saved = test::await(engine().saveToBytes(h));
  test::await(engine().close(h));
  // In stored blocks of the full 65535 bytes, this run from 100000 to 104095 lies inside the
  // second block, so no block header splits it.
  EXPECT_TRUE(saved.contains(random.mid(100000, 4096)));  // stored, not deflated again
  EXPECT_FALSE(saved.contains(text.left(4096)));
  // The zip is 307200 bytes and the text 280000, so the limit is 335200: the zip at full size, the
  // text at a tenth at most, and the rest of the PDF within that margin.
  EXPECT_LT(saved.size(), random.size() + text.size() / 10);
  EXPECT_EQ(detachedNames(saved), (QStringList{"a.zip", "b.md"}));
  QTemporaryDir out;
  const QString file = test::writeTemp("stored.pdf", saved);
  for (const auto& [index, bytes] : {std::pair{1, random}, std::pair{2, text}}) {
    const QString to = out.filePath(QString::number(index));
    test::runTool("pdfdetach", {"-save", QString::number(index), "-o", to, file});
    EXPECT_EQ(test::readFile(to), bytes) << index;
  }
  const PdfHandle again = open(saved);
  EXPECT_EQ(readAll(again), (NamedFiles{{"a.zip", random}, {"b.md", text}}));
  test::await(engine().close(again));
}

// The removal has to come before the adding, since a name that still exists is refused, as the
// next test shows. The new file then takes its sorted place after the empty name.
TEST(PdfBatches, AttachReplacesANameThatIsAlsoRemoved) {
  const PdfHandle h = open(test::attachmentsPdf());
  test::await(onPdfEngine("attachOn", attachOn, AttachRequest{h, {{"a.txt", "third"}}, {"a.txt"}}));
  EXPECT_EQ(readAll(h), (NamedFiles{{"", "nameless"}, {"a.txt", "third"}}));
  EXPECT_EQ(detachedNames(test::await(engine().saveToBytes(h))), (QStringList{"", "a.txt"}));
  test::await(engine().close(h));
}

TEST(PdfBatches, AttachRefusesEmptyAndExistingNames) {
  struct Case {
    QString name;
    QString message;
  };
  const Case cases[] = {
      {"a.txt", "The PDF engine could not add the attachment a.txt"},
      {"", "The PDF engine could not add the attachment "},
  };
  for (const Case& c : cases) {
    const PdfHandle h = open(test::attachmentsPdf());
    try {
      test::await(onPdfEngine("attachOn", attachOn, AttachRequest{h, {{c.name, "x"}}, {}}));
      // Unlike FAIL, this does not return from the test, so the handle is still closed and the
      // next case runs.
      ADD_FAILURE() << "added " << c.name.toStdString();
    } catch (const PdfError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    // The refused request leaves the two files that were there before.
    EXPECT_EQ(readAll(h).size(), 2u);
    test::await(engine().close(h));
  }
}

// The new names fall before the first leaf (a.txt), between the two (c.txt) and after the last
// (z.txt). Both readers must then list all five in sorted order.
TEST(PdfBatches, AttachFindsItsLeafInATreeWithKids) {
  const PdfHandle h = open(kidsTreePdf());
  test::await(
      onPdfEngine("attachOn", attachOn, AttachRequest{h, {{"a.txt", "1"}, {"c.txt", "2"}, {"z.txt", "3"}}, {}}));
  const NamedFiles files = readAll(h);
  QStringList names;
  for (const auto& [name, bytes] : files) names << name;
  EXPECT_EQ(names, (QStringList{"a.txt", "b.txt", "c.txt", "m.txt", "z.txt"}));
  EXPECT_EQ(detachedNames(test::await(engine().saveToBytes(h))), names);
  test::await(engine().close(h));
}

// A page without annotations is reported as 0, while the pages 7 and -1, which the document does
// not have, get no entry at all. The order of the request does not matter, as the result is a map.
TEST(PdfBatches, AnnotCountsIncludeEveryAnnotationAndSkipMissingPages) {
  const PdfHandle h = open(test::textPdf());
  const std::map<int, int> counts =
      test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{h, {2, 0, 1, 7, -1}}));
  EXPECT_EQ(counts, (std::map<int, int>{{0, 3}, {1, 0}, {2, 0}}));
  test::await(engine().close(h));
}

TEST(PdfBatches, BatchErrorsReachTheCallerUnchanged) {
  try {
    readAll(987654321);
    FAIL() << "no error";
  } catch (const PdfError& e) {
    EXPECT_STREQ(e.what(), "The PDF document is not open");
  }
  // An exception that is not a PdfError must keep its own type on the way to the caller.
  const auto failing = [](const int&) -> int { throw std::invalid_argument("state"); };
  EXPECT_THROW(test::await(onPdfEngine("failing", failing, 1)), std::invalid_argument);
}

TEST(PdfBatches, WideIsUtf16WithATerminatingZero) {
  BatchArena arena;
  const char16_t* t = wide("T", arena);
  EXPECT_EQ(t[0], 0x0054);
  EXPECT_EQ(t[1], 0x0000);
  // An empty text still gives a readable pointer to a zero, not a null pointer.
  EXPECT_EQ(wide("", arena)[0], 0);
  // A character above U+FFFF becomes two units: 0x1F600 less 0x10000 is 0xF600, whose upper ten
  // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
  const char16_t* face = wide(QString::fromUcs4(U"\U0001F600"), arena);
  EXPECT_EQ(std::u16string(face), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(t[0], 0x0054);  // earlier texts stay valid while the arena lives
}

// The page's annotation count after the document is saved (qpdf finds the
// saved file sound) and opened again.
int countAfterSave(PdfHandle h, int page) {
  const QByteArray saved = test::await(engine().saveToBytes(h));
  int code = -1;
  test::runTool("qpdf", {"--check", test::writeTemp("strip.pdf", saved)}, &code);
  EXPECT_EQ(code, 0);
  const PdfHandle again = open(saved);
  const std::map<int, int> counts =
      test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{again, {page}}));
  test::await(engine().close(again));
  // A page without an entry gives -1, which cannot be mistaken for a page with no annotations. The
  // handle passed in stays open for the caller to close.
  return counts.count(page) ? counts.at(page) : -1;
}

// The fixture's objects are numbered from 1, so the pages are 3 to 5 and the annotations 6 to 9.
// Object 6 stands twice on page 0, once before and once after the kept count, which shows that the
// place in the list decides and not the object.
TEST(PdfBatches, StripOursTakesOffTaggedAnnotationsFromTheKeptCountOn) {
  const QByteArray tagged = "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /T (Plumwick) >>";
  // "Plumwick" as a UTF-16 text string.
  const QByteArray wideTag =
      "<< /Type /Annot /Subtype /Ink /Rect [0 0 9 9] /T <FEFF0050006C0075006D007700690063006B> >>";
  // This tag merely begins with ours, so the whole text has to match.
  const QByteArray other = "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /T (Plumwick2) >>";
  const PdfHandle h = open(test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      // Page 0: two of its own (one tagged), then ours, an unreadable entry, ours again.
      "<< /Type /Page /Parent 2 0 R /MediaBox [-50 0 650 800] /Annots [6 0 R 7 0 R 6 0 R null 8 0 R] >>",
      // Page 1: ours only, boxes put back without a crop box.
      "<< /Type /Page /Parent 2 0 R /MediaBox [-50 0 650 800] /CropBox [-50 0 650 800] /Annots [8 0 R] >>",
      // Page 2: nothing recorded; kept count beyond its annotations.
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [9 0 R] >>",
      tagged,
      other,
      wideTag,
      "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>",
  }));
  // After the handle come the boxes to put back by page, then the kept counts: 2 on page 0 and 5
  // on page 2, none for page 1, which is judged from its first entry. Page 9 does not exist and
  // must be passed over without an error.
  const StripRequest request{h,
                             {{1, {{0, 0, 600, 800}, std::nullopt}},
                              {0, {{0, 0, 600, 800}, PdfBox{10, 10, 590, 790}}},
                              {9, {{0, 0, 1, 1}, std::nullopt}}},
                             {{0, 2}, {2, 5}},
                             {},
                             {}};
  EXPECT_FALSE(test::await(onPdfEngine("stripOurs", stripOurs, request)));
  // Page 0 has five entries; the first two are kept, the third and fifth carry our tag and go, and
  // the null stays, which leaves 3. Page 2 keeps its one annotation because its kept count of 5
  // reaches past the end.
  EXPECT_EQ(test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{h, {0, 1, 2}})),
            (std::map<int, int>{{0, 3}, {1, 0}, {2, 1}}));  // the null entry is skipped, not counted foreign
  const PdfPageInfo p0 = test::await(engine().pageInfo(h, 0));
  EXPECT_EQ(p0.mediaBox, (PdfBox{0, 0, 600, 800}));
  EXPECT_EQ(p0.cropBox, (PdfBox{10, 10, 590, 790}));
  const PdfPageInfo p1 = test::await(engine().pageInfo(h, 1));
  EXPECT_EQ(p1.mediaBox, (PdfBox{0, 0, 600, 800}));
  // With no crop box recorded, the old one from -50 to 650 must not survive, and the page reads as
  // cropped to its media box.
  EXPECT_EQ(p1.cropBox, (PdfBox{0, 0, 600, 800}));
  EXPECT_EQ(test::await(engine().pageInfo(h, 2)).mediaBox, (PdfBox{0, 0, 600, 800}));
  EXPECT_EQ(countAfterSave(h, 0), 3);

  // An untagged annotation from the kept count on is foreign and stays.
  const StripRequest all{h, {}, {}, {}, {}};
  // With no kept counts, page 0 is judged from the start: the tagged square goes, the Plumwick2
  // one and the null stay, so 3 becomes 2. The result is true because untagged annotations were
  // met, here and on page 2.
  EXPECT_TRUE(test::await(onPdfEngine("stripOurs", stripOurs, all)));
  EXPECT_EQ(test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{h, {0, 2}})),
            (std::map<int, int>{{0, 2}, {2, 1}}));
  test::await(engine().close(h));
}

}  // namespace
}  // namespace plumwick
