/*
 * Checks that an annotation's author can be judged from the raw bytes of its object, and that this
 * judgement agrees with the engine's. One table of dictionaries serves both tests: the first
 * passes each text straight to rawIsOurs, the second puts them into a real PDF, one per page, and
 * lets stripOurs remove what is ours. The index of a case is therefore also its page index.
 */
#include "app/pdf/raw_annots.h"

#include <gtest/gtest.h>

#include "app/pdf/pdf_batches.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

struct Case {
  const char* what;
  QByteArray dict;  // the dictionary of object 7 0
  // True and false are firm answers, false also when there is no author at all. An empty value
  // means that the bytes cannot tell, which is not the same as false.
  std::optional<bool> ours;
};

// Dictionaries as other programs write them; nothing (left to the engine)
// wherever the text does not read or the author lies elsewhere.
const std::vector<Case> cases = {
    {"as the note writes it",
     "<</Type/Annot/Subtype/Ink/Rect[41.07 717.2 106.1 735]/C[0.11 0.25 0.56]/CA 1/Border[0 0 1.7]"
     "/InkList[[44.68 731.2 46.36 728.81]]/T(Plumwick)/F 4/P 3 0 R/AP<</N 8 0 R>>>>",
     true},
    {"spaced out", "<< /Type /Annot /T (Plumwick) /F 4 >>", true},
    {"another author", "<< /T (Plumwick2) >>", false},
    {"no author", "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] >>", false},
    {"empty author", "<< /T () >>", false},
    {"hexadecimal", "<< /T <506C756D7769636B> >>", true},
    // The odd last digit makes a NUL, where the text ends.
    {"hexadecimal with spaces and an odd digit", "<< /T <50 6C 75 6D 77 69 63 6B 0> >>", true},
    {"a NUL ends the text", "<< /T (Plumwick\\000more) >>", true},
    {"UTF-16BE", "<< /T <FEFF0050006C0075006D007700690063006B> >>", true},
    {"UTF-16LE", "<< /T <FFFE50006C0075006D007700690063006B00> >>", true},
    {"UTF-8 with its mark", "<< /T <EFBBBF506C756D7769636B> >>", true},
    {"escapes", "<< /T (Pl\\165m\\wick) >>", true},
    {"an escaped line end", "<< /T (Plum\\\nwick) >>", true},
    {"balanced parentheses", "<< /T (Plumwick (2)) >>", false},
    {"escaped parenthesis", "<< /T (Plumwick\\)) >>", false},
    {"name escape", "<< /#54 (Plumwick) >>", true},
    {"the last of two wins", "<< /T (Plumwick) /T (Other) >>", false},
    {"the last of two wins, ours", "<< /T (Other) /T (Plumwick) >>", true},
    {"nested author", "<< /Popup << /T (Plumwick) >> /T (Other) >>", false},
    {"nested only", "<< /IRT << /T (Plumwick) /Kids [ << /T (x) >> ] >> >>", false},
    {"author in a string", "<< /Contents (/T (Plumwick)) >>", false},
    {"comments", "<< % /T (Plumwick)\n /T % here\n (Plumwick) >>", true},
    {"a number", "<< /T 12 >>", false},
    {"a name", "<< /T /Plumwick >>", false},
    {"references elsewhere", "<< /P 3 0 R /Popup 9 0 R /T (Plumwick) >>", true},
    {"an author by reference", "<< /T 12 0 R >>", std::nullopt},
    {"a stream follows", "<< /T (Plumwick) /Length 3 >>\nstream\nabc\nendstream", true},
    {"no dictionary", "[ /T (Plumwick) ]", std::nullopt},
    {"unbalanced", "<< /T (Plumwick >>", std::nullopt},
    {"cut short", "<< /T (Plumwick) /Rect [0 0", std::nullopt},
    {"a key that is no name", "<< (T) (Plumwick) >>", std::nullopt},
    {"a bad hexadecimal digit", "<< /T <50zz> >>", std::nullopt},
};

TEST(RawAnnots, ReadsTheAuthorOfPlainDictionaries) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For example, "Pl\165m\wick" counts as ours because octal 165 is "u" and a backslash before
    // an ordinary letter is dropped.
    EXPECT_EQ(rawIsOurs("7 0 obj\n" + c.dict + "\nendobj\n", 7, 0), c.ours);
  }
  const QByteArray ours = "<< /T (Plumwick) >>";
  EXPECT_EQ(rawIsOurs("7 0 obj" + ours, 7, 0), true);
  // The object and generation numbers in the bytes must be the ones asked for, so a wrong offset
  // gives no answer instead of another object's author.
  EXPECT_EQ(rawIsOurs("7 0 obj" + ours, 8, 0), std::nullopt);  // another object
  EXPECT_EQ(rawIsOurs("7 1 obj" + ours, 7, 0), std::nullopt);
  EXPECT_EQ(rawIsOurs("7 0 " + ours, 7, 0), std::nullopt);
  EXPECT_EQ(rawIsOurs("", 7, 0), std::nullopt);
  int list = -1;
  EXPECT_EQ(rawIsOurs("7 0 obj<</InkList 12 0 R/T(Plumwick)>>", 7, 0, &list), true);
  EXPECT_EQ(list, 12);
  EXPECT_EQ(rawIsOurs("7 0 obj<</InkList[[1 2 3 4]]/T(Plumwick)>>", 7, 0, &list), true);
  // list still held 12 from the call above, so this shows that a directly written ink list sets it
  // to 0 and does not leave it alone.
  EXPECT_EQ(list, 0);
  QByteArray deep = "<< /A ";
  // A hundred arrays opened and not closed must end in no answer.
  for (int i = 0; i < 100; ++i) deep += "[";
  EXPECT_EQ(rawIsOurs("7 0 obj" + deep, 7, 0), std::nullopt);
}

// A PDF of one page per case, each holding that case's annotation; the
// cases that would break the file hold a plain annotation instead.
QByteArray casesPdf() {
  // Objects 1 and 2 are the catalog and the page tree, and each case adds a page and its
  // annotation: the first case takes 3 and 4, the second 5 and 6. The author text follows the last
  // pair.
  const int text = 3 + 2 * int(cases.size());  // the author that a case refers to
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
  QByteArray kids;
  for (const Case& c : cases) {
    const int page = int(objects.size()) + 1;
    kids += QByteArray::number(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [" + QByteArray::number(page + 1) +
                      " 0 R] >>");
    // Two cases without an answer stay in the file: the author given by reference, which contains
    // " 0 R", and the array, which starts with "[".
    const bool breaks = !c.ours && !c.dict.contains(" 0 R") && !c.dict.startsWith("[");
    QByteArray dict = breaks ? QByteArray("<< /Subtype /Square >>") : c.dict;
    // In this file object 12 is some case's annotation, so the reference is pointed at the author
    // text.
    objects.push_back(dict.replace("/T 12 0 R", "/T " + QByteArray::number(text) + " 0 R"));
  }
  objects.push_back("(Plumwick)");
  // Filled in last, because the list of pages is complete only after the loop.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(int(cases.size())) + " >>";
  return test::makePdf(objects);
}

// What the engine makes of each annotation: whether the strip takes it off.
std::vector<int> strippedByEngine(const QByteArray& pdf, bool fromBytes) {
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = test::await(engine.openMemory(pdf));
  StripRequest request{h, {}, {}, {}, {}};
  if (fromBytes) {
    // Has to run before the strip, while the places still describe the bytes in pdf.
    for (const RawAnnotPlace& place :
         test::await(onPdfEngine("annotPlacesOn", annotPlacesOn, AnnotPlacesRequest{h, {}}))) {
      const std::optional<bool> ours =
          rawIsOurs(QByteArrayView(pdf).sliced(place.start, place.end - place.start), place.number, place.generation);
      // Cases without an answer are left out of known, so the engine reads those authors itself.
      if (ours) request.known[place.page][place.position] = *ours;
    }
  }
  test::await(onPdfEngine("stripOurs", stripOurs, request));
  QVector<int> pages;
  for (int p = 0; p < int(cases.size()); ++p) pages << p;
  std::vector<int> left;
  for (const auto& [page, count] :
       test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{h, pages})))
    left.push_back(count);
  test::await(engine.close(h));
  return left;
}

// The bytes and the engine agree on every case the bytes can tell.
TEST(RawAnnots, AgreesWithTheEngine) {
  const QByteArray pdf = casesPdf();
  const std::vector<int> engine = strippedByEngine(pdf, false);
  // Must hold before the loop below uses a case's index on the engine's list.
  ASSERT_EQ(engine.size(), cases.size());
  EXPECT_EQ(strippedByEngine(pdf, true), engine);
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (cases[i].ours) {
      // The count is of annotations left on the page: 0 when ours was taken off, 1 when another's
      // stayed.
      EXPECT_EQ(engine[i], *cases[i].ours ? 0 : 1) << cases[i].what;
    }
}

}  // namespace
}  // namespace plumwick
