/*
 * Builds small PDFs as raw bytes and checks what happens when annotations and ink overlays are
 * lifted out of them into note content. One group of tests imports a PDF and inspects both
 * results: the strokes, highlights, text boxes and overlay pixels, and the PDF bytes left behind.
 * The other group runs the whole adoption in a temporary note folder, where ink files, layer
 * files, the rewritten source and its ".adopted" marker have to agree, also after a failure and on
 * a second run. Expected positions are in page units, 720 to the page width with y running down,
 * while the PDF operands are in points with y running up. The qpdf and mutool programs must be
 * runnable, since they prepare some inputs and serve as independent judges of the output.
 */
#include "app/container/annot_adoption.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "app/container/page_annotations.h"
#include "app/model/formatting.h"
#include "app/model/note_files.h"
#include "app/model/text_box_geometry.h"
#include "app/pdf/adopt_batches.h"
#include "app/pdf/pdf_engine.h"
#include "tests/container/container_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

using Json = nlohmann::json;

// Dividing points by this gives page units: 72 points are 72 / (595 / 720), about 87.13 units. It
// holds only for unrotated pages 595 points wide.
constexpr double a4s = 595.0 / 720;  // points per unit on an A4 page

// The subtypes of every page's remaining annotations, as qpdf reads the file.
std::vector<std::vector<std::string>> subtypesByPage(const QByteArray& pdf) {
  // The check comes first so that structural damage from rewriting is reported as such, and not
  // just as a puzzling list of subtypes further on.
  const QString path = test::writeTemp("check.pdf", pdf);
  int code = -1;
  test::runTool("qpdf", {"--check", path}, &code);
  EXPECT_EQ(code, 0) << "qpdf --check";
  const Json json =
      Json::parse(test::runTool("qpdf", {"--json", "--json-key=pages", "--json-key=qpdf", path}).toStdString());
  // In qpdf's JSON the "qpdf" array has a header at index 0 and the map of objects at index 1,
  // keyed like "obj:6 0 R".
  const Json& objects = json["qpdf"][1];
  // Follows one level of reference: a string that names an object in the map is replaced by that
  // object's value, and anything else is returned as it is. /Annots and its entries may each be
  // direct or indirect, so both are passed through here.
  const auto resolve = [&](const Json& v) -> Json {
    if (v.is_string() && objects.contains("obj:" + v.get<std::string>()))
      return objects["obj:" + v.get<std::string>()]["value"];
    return v;
  };
  std::vector<std::vector<std::string>> out;
  for (const Json& page : json["pages"]) {
    const Json dict = resolve(page["object"]);
    std::vector<std::string> subtypes;
    if (dict.contains("/Annots"))
      for (const Json& annot : resolve(dict["/Annots"])) subtypes.push_back(resolve(annot)["/Subtype"]);
    // A page without /Annots still adds an empty list, so the index in the result stays the page
    // index.
    out.push_back(subtypes);
  }
  return out;
}

// Page numbers are zero-based. An empty optional means that nothing was taken from the requested
// pages; a file that cannot be read throws instead.
std::optional<TakenAnnots> importBytes(const QByteArray& pdf, std::set<int> pages = {0}) {
  return importPdfAnnotationsNow(pages, test::writeTemp("in.pdf", pdf));
}

// One A4 page whose content shows "Hello World" in 24-point Helvetica at
// (100, 700); its annotations follow as objects 6 on.
QByteArray textPdf(const QList<QByteArray>& annots) {
  // Objects are numbered from 1 in the order of the vector. Five fixed objects come first, so
  // annotation i must be object 6 + i, and another fixed object would require changing that 6.
  QByteArray refs;
  for (int i = 0; i < annots.size(); ++i) refs += QByteArray::number(6 + i) + " 0 R ";
  std::vector<QByteArray> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
      "/Annots [" +
          refs + "] >>",
      test::streamObject("", "BT /F1 24 Tf 100 700 Td (Hello World) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  for (const QByteArray& a : annots) objects.push_back(a);
  return test::makePdf(objects);
}

// Four of the ink annotations become strokes, and the empty path in the first adds none. The two
// stamps differ only in /Subj and just one is left afterwards, so that text decides whether a
// stamp is dropped. Hidden ink is taken like visible ink.
TEST(TakeAnnotations, InkColoursWidthsAndWhatStays) {
  const QByteArray pdf = test::pagesPdf(
      1, {{0,
           {
               // Two paths, one empty; no colour, border width 0: defaults.
               "<< /Type /Annot /Subtype /Ink /Rect [0 0 595 842] /InkList [[] [72 770 144 698]] /Border [0 0 0] >>",
               // Semi-transparent red, hidden, /BS width over /Border.
               "<< /Type /Annot /Subtype /Ink /Rect [0 0 595 842] /InkList [[10 10]] /C [1 0 0] /CA 0.5 /F 2 "
               "/Border [0 0 9] /BS << /W 4 >> >>",
               "<< /Type /Annot /Subtype /Ink /Rect [0 0 595 842] /InkList [[20 20]] /C [0.5] /Border [0 0 3] >>",
               "<< /Type /Annot /Subtype /Ink /Rect [0 0 595 842] /InkList [[30 30]] /C [0 1 0 0.5] >>",
               "<< /Type /Annot /Subtype /Ink /Rect [0 0 595 842] /C [1 0 0] >>",  // no ink list: stays
               "<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] >>",
               "<< /Type /Annot /Subtype /Stamp /Rect [0 0 50 50] /Subj (Plumwick formula) >>",
               "<< /Type /Annot /Subtype /Stamp /Rect [0 0 50 50] /Subj (Plumwick layer) >>",
               "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /Contents ( \\r\\n ) >>",  // empty: stays
           }}});
  const auto taken = importBytes(pdf);
  ASSERT_TRUE(taken);
  ASSERT_EQ(taken->pages.size(), 1u);
  const ImportedAnnots& page = taken->pages.at(0);
  ASSERT_EQ(page.strokes.size(), 4);
  // In order: the defaults; red made opaque despite /CA 0.5, with /BS width 4 beating /Border
  // width 9; one component read as gray, 0.5 giving 0x80; four components read as CMYK, where full
  // magenta with half black gives 0x80, 0, 0x80.
  const struct {
    std::uint32_t color;
    double width;  // points
  } want[] = {{0xFF171A1F, 2}, {0xFFFF0000, 4}, {0xFF808080, 3}, {0xFF800080, 2}};
  for (int i = 0; i < 4; ++i) {
    const Stroke& s = page.strokes[i];
    EXPECT_EQ(s.color, want[i].color) << i;
    // There is one width per point, so a constant border width is repeated along the stroke. The
    // sizes are asserted first because the loop below would pass on an empty list.
    ASSERT_EQ(s.widths.size(), s.points.size());
    for (const double w : s.widths) EXPECT_NEAR(w, want[i].width / a4s, 1e-9) << i;
  }
  ASSERT_EQ(page.strokes[0].points.size(), 2);
  EXPECT_NEAR(page.strokes[0].points[0].x(), 72 / a4s, 1e-9);
  // PDF y counts from the bottom edge, so 770 on a page 842 high lies 72 points below the top.
  EXPECT_NEAR(page.strokes[0].points[0].y(), (842 - 770) / a4s, 1e-9);
  EXPECT_NEAR(page.strokes[0].points[1].y(), (842 - 698) / a4s, 1e-9);
  EXPECT_NE(page.strokes[0].id, page.strokes[1].id);

  // Order matters here: what stays keeps its relative order in /Annots.
  EXPECT_EQ(subtypesByPage(taken->bytes),
            (std::vector<std::vector<std::string>>{{"/Ink", "/Square", "/Stamp", "/FreeText"}}));
}

// Without /C an Ink annotation takes the colour its appearance strokes with.
TEST(TakeAnnotations, InkColourFromItsAppearance) {
  const struct {
    QByteArray ops;
    std::uint32_t color;
  } cases[] = {
      {"q 1 J 0 0.5 1 RG 2 w 10 10 m 20 20 l S Q", 0xFF0080FF},
      {"0.25 G 10 10 m 20 20 l S", 0xFF404040},
      {"0 0 0 0.5 K 10 10 m S", 0xFF808080},
      {"10 10 m 20 20 l S 1 0 0 RG", 0xFF000000},  // drawn before any colour: black
  };
  for (const auto& c : cases) {
    const QByteArray pdf = test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Ink /Rect [0 0 99 99] /InkList [[10 10 20 20]] /AP << /N 5 0 R >> >>",
        test::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 99 99]", c.ops),
    });
    const auto taken = importBytes(pdf);
    ASSERT_TRUE(taken) << c.ops.constData();
    EXPECT_EQ(taken->pages.at(0).strokes[0].color, c.color) << c.ops.constData();
  }
  // Without an appearance either: the default.
  const auto bare = importBytes(
      test::pagesPdf(1, {{0, {"<< /Type /Annot /Subtype /Ink /Rect [0 0 99 99] /InkList [[10 10 20 20]] >>"}}}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->pages.at(0).strokes[0].color, adoption::inkColor);
}

// Covers three results: a foreign highlight whose colour is turned pastel, one marked with /T
// (Plumwick) whose colour is kept, and one over blank paper that has rectangles but no text range.
TEST(TakeAnnotations, HighlightsOverTextTakeTheCharacterRange) {
  // "Hello" spans about x 100..157 at 24 points; the quad runs a bit past it.
  const QByteArray quadHello = "/QuadPoints [98 724 156 724 98 694 156 694]";
  const QByteArray pdf = textPdf({
      "<< /Type /Annot /Subtype /Highlight /Rect [98 694 156 724] " + quadHello + " /C [1 1 0] >>",
      // Ours keeps its colour; two quads over "Hello" and "World".
      "<< /Type /Annot /Subtype /Highlight /Rect [98 694 240 724] " + quadHello.chopped(1) +
          " 163 724 225 724 163 694 225 694] /C [0.5 0.5 1] /T (Plumwick) >>",
      // Over empty paper, no colour.
      "<< /Type /Annot /Subtype /Highlight /Rect [100 100 200 120] /QuadPoints [100 120 200 120 100 100 200 100] >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [100 100 200 120] >>",  // no quads: stays
  });
  const auto taken = importBytes(pdf);
  ASSERT_TRUE(taken);
  const ImportedAnnots& page = taken->pages.at(0);
  ASSERT_EQ(page.highlights.size(), 3);

  // The landed character scheme of the page text.
  const PdfHandle h = test::await(PdfEngine::shared().openMemory(taken->bytes));
  const PdfPageText text = test::await(PdfEngine::shared().pageText(h, 0));
  test::await(PdfEngine::shared().close(h));
  // The range is half-open: "Hello" at the start of the text is 0 to 5, and from equal to to
  // covers nothing.
  const auto covered = [&](const PdfHighlight& hl) { return text.text.mid(hl.from, hl.to - hl.from); };

  EXPECT_EQ(covered(page.highlights[0]), "Hello");
  EXPECT_EQ(page.highlights[0].color, pastelOf(0xFFFFFF00));
  ASSERT_EQ(page.highlights[0].rects.size(), 1);
  const PageRect& r = page.highlights[0].rects[0];
  EXPECT_NEAR(r.left, 98 / a4s, 1e-9);
  EXPECT_NEAR(r.top, (842 - 724) / a4s, 1e-9);
  EXPECT_NEAR(r.right, 156 / a4s, 1e-9);
  EXPECT_NEAR(r.bottom, (842 - 694) / a4s, 1e-9);

  // Two quads give two rectangles but a single range, which runs from the first covered character
  // to the last and so includes the space between the words.
  EXPECT_EQ(covered(page.highlights[1]), "Hello World");
  EXPECT_EQ(page.highlights[1].color, 0xFF8080FFu);
  EXPECT_EQ(page.highlights[1].rects.size(), 2);

  // No characters lie under the quad, so the range is empty at 0 while the highlight itself is
  // still taken. Without /C the default colour goes through the same pastel step as a foreign one.
  EXPECT_EQ(page.highlights[2].from, 0);
  EXPECT_EQ(page.highlights[2].to, 0);
  EXPECT_EQ(page.highlights[2].color, pastelOf(0xFFF4C95D));
  EXPECT_EQ(subtypesByPage(taken->bytes), (std::vector<std::vector<std::string>>{{"/Highlight"}}));
}

// The contents are pasted unescaped into a PDF string literal, so a backslash or an unbalanced
// parenthesis in them acts as PDF syntax. Tests use this to write line ends as "\\r\\n".
QByteArray freeText(const QByteArray& rect, const QByteArray& contents, const QByteArray& more = {}) {
  return "<< /Type /Annot /Subtype /FreeText /Rect [" + rect + "] /Contents (" + contents + ") " + more + " >>";
}

// The rectangle's height is weighed against the font size to tell a one-line box from a wrapped
// one, and it also supplies the line height.
TEST(TakeAnnotations, FreeTextBoxes) {
  const QByteArray pdf =
      test::pagesPdf(1, {{0,
                          {
                              freeText("100 700 300 720", "One line", "/DA (0 g /Helv 14 Tf)"),
                              freeText("100 600 300 640", "One line", "/DA (0 g /Helv 14 Tf)"),
                              freeText("100 500 300 560", "a\\r\\nb\\rc\\nd", "/DA (/Helv 0 Tf)"),
                              freeText("100 400 200 420", "Plain", "/DA (0 g) /PlumwickText (**Plain**)"),
                              freeText("100 300 200 320", "Changed", "/PlumwickText (**Plain**)"),
                          }}});
  const auto taken = importBytes(pdf);
  ASSERT_TRUE(taken);
  const QList<TextBox>& boxes = taken->pages.at(0).texts;
  ASSERT_EQ(boxes.size(), 5);

  // The box starts 4 units up and left of the rectangle: x is 100 / a4s - 4, about 117.01.
  EXPECT_NEAR(boxes[0].at().x(), 100 / a4s - 4, 1e-9);
  EXPECT_NEAR(boxes[0].at().y(), (842 - 720) / a4s - 4, 1e-9);
  EXPECT_EQ(boxes[0].text(), "One line");
  EXPECT_NEAR(boxes[0].size(), 14 / a4s, 1e-9);
  EXPECT_FALSE(boxes[0].fixedWidth());  // 20 < 1.9 x 14
  EXPECT_NEAR(boxes[0].lineHeight(), 20.0 / 14, 1e-9);
  EXPECT_TRUE(boxes[0].wide());

  ASSERT_TRUE(boxes[1].fixedWidth());
  // At 40 points the rectangle is higher than 1.9 x 14 = 26.6, so the text counts as wrapped and
  // gets a width: 200 points are about 242.02 units, times 1.08 less 8 is about 253.38.
  EXPECT_NEAR(*boxes[1].fixedWidth(), 200 / a4s * 1.08 - 8, 1e-9);
  EXPECT_DOUBLE_EQ(boxes[1].lineHeight(), 2.5);  // 40 / 14, clamped

  // CRLF, a lone CR and a lone LF each become one line feed. Counting CRLF as two would give five
  // lines and spoil the line height checked below.
  EXPECT_EQ(boxes[2].text(), "a\nb\nc\nd");
  EXPECT_NEAR(boxes[2].size(), 12 / a4s, 1e-9);        // size 0 is no size
  EXPECT_DOUBLE_EQ(boxes[2].lineHeight(), 60.0 / 48);  // four lines of 12

  // The private /PlumwickText entry brings the markup back only while it still matches /Contents.
  // "**Plain**" matches "Plain" and wins; in the next box /Contents says "Changed", so the stale
  // markup is ignored.
  EXPECT_EQ(boxes[3].text(), "**Plain**");
  EXPECT_NEAR(boxes[3].size(), 12 / a4s, 1e-9);
  EXPECT_EQ(boxes[4].text(), "Changed");
}

// Separates two outcomes that callers must not mix up: an empty result for a readable file with
// nothing to take, and a PdfError for bytes that are no PDF.
TEST(TakeAnnotations, NothingTakenIsNothing) {
  EXPECT_FALSE(importBytes(test::pagesPdf(2, {{0, {test::squareAnnot("Someone")}}}), {0, 1}));
  // Only pages asked for are looked at.
  const QByteArray ink = "<< /Type /Annot /Subtype /Ink /Rect [0 0 9 9] /InkList [[1 1 2 2]] >>";
  EXPECT_FALSE(importBytes(test::pagesPdf(2, {{1, {ink}}}), {0}));
  // The same file yields its ink once page 1 is among the requested pages, and the result is keyed
  // by that page number, not by position in the request.
  const auto second = importBytes(test::pagesPdf(2, {{1, {ink}}}), {0, 1});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pages.count(1), 1u);
  EXPECT_THROW(importBytes("%PDF-1.4 not really"), PdfError);
}

// Files that qpdf rewrote with object streams or an owner password.
TEST(TakeAnnotations, ObjectStreamsAndOwnerPasswords) {
  const QByteArray ink = "<< /Type /Annot /Subtype /Ink /Rect [0 0 99 99] /InkList [[10 10 20 20]] /C [1 0 0] >>";
  const QString plain = test::writeTemp("plain.pdf", test::pagesPdf(1, {{0, {ink}}}));
  const struct {
    const char* name;
    QStringList args;
  } cases[] = {
      {"object streams", {"--object-streams=generate"}},
      {"owner password", {"--encrypt", "", "owner", "256", "--"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This only provides a path; qpdf then writes its output over the file.
    const QString out = test::writeTemp("rewritten.pdf", {});
    int code = -1;
    test::runTool("qpdf", c.args + QStringList{plain, out}, &code);
    ASSERT_EQ(code, 0);
    const auto taken = importPdfAnnotationsNow({0}, out);
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->pages.at(0).strokes.size(), 1);
    EXPECT_EQ(taken->pages.at(0).strokes[0].color, 0xFFFF0000u);
    EXPECT_TRUE(subtypesByPage(taken->bytes)[0].empty());
  }
}

// Annotations made by the engine's own annotation code, through its tool.
TEST(TakeAnnotations, MadeByTheEnginesTool) {
  const QString in = test::writeTemp("tool-in.pdf", textPdf({}));
  const QString out = test::writeTemp("tool-out.pdf", {});
  const QString script = test::writeTemp("make.js", R"(var doc = new PDFDocument(scriptArgs[0]);
var page = doc.loadPage(0);
var ink = page.createAnnotation("Ink");
ink.setInkList([[[72, 72], [144, 100]]]);
ink.setColor([0, 0, 1]);
ink.setBorder(3);
ink.update();
var ft = page.createAnnotation("FreeText");
ft.setRect([100, 100, 300, 130]);
ft.setContents("Typed here");
ft.setDefaultAppearance("Helv", 16, [0, 0, 0]);
ft.update();
var hl = page.createAnnotation("Highlight");
hl.setQuadPoints([[98, 118, 156, 118, 98, 146, 156, 146]]);
hl.update();
doc.save(scriptArgs[1]);
)");
  int code = -1;
  test::runTool("mutool", {"run", script, in, out}, &code);
  ASSERT_EQ(code, 0);
  const auto taken = importPdfAnnotationsNow({0}, out);
  ASSERT_TRUE(taken);
  const ImportedAnnots& page = taken->pages.at(0);
  ASSERT_EQ(page.strokes.size(), 1);
  EXPECT_EQ(page.strokes[0].color, 0xFF0000FFu);
  EXPECT_NEAR(page.strokes[0].widths[0], 3 / a4s, 1e-6);
  ASSERT_EQ(page.strokes[0].points.size(), 2);
  EXPECT_NEAR(page.strokes[0].points[1].x(), 144 / a4s, 1e-3);
  EXPECT_NEAR(page.strokes[0].points[1].y(), 100 / a4s, 1e-3);
  ASSERT_EQ(page.texts.size(), 1);
  EXPECT_EQ(page.texts[0].text(), "Typed here");
  EXPECT_NEAR(page.texts[0].at().x(), 100 / a4s - 4, 1e-3);
  EXPECT_NEAR(page.texts[0].at().y(), 100 / a4s - 4, 1e-3);
  EXPECT_NEAR(page.texts[0].size(), 16 / a4s, 1e-6);
  // The rectangle is 30 points high, just below 1.9 x 16 = 30.4, so it still counts as a single
  // line.
  EXPECT_FALSE(page.texts[0].fixedWidth());
  ASSERT_EQ(page.highlights.size(), 1);
  EXPECT_EQ(page.highlights[0].from, 0);
  EXPECT_EQ(page.highlights[0].to, 5);  // "Hello"
  EXPECT_TRUE(subtypesByPage(taken->bytes)[0].empty());
}

// Content written by the note and taken back comes out the same.
TEST(TakeAnnotations, RoundTripThroughTheWriter) {
  Stroke a(0xFFFF0000);
  a.points = {{100, 100}, {200, 104.5}, {300, 100}};
  a.widths = {6, 6, 6};
  Stroke b(0xFF0000FF);
  b.points = {{50, 400}};
  b.widths = {3};
  const TextBox box({400, 60}, "Two\n\nlines **bold**", 1.55, 20, std::nullopt, 200.0, true);
  const PdfHighlight hl(0xFFFFE0A0, 0, 0, {{100, 280, 300, 320}});
  const Doc doc({a, b}, {box}, {hl});

  const struct {
    const char* name;
    QByteArray box;
  } pages[] = {{"plain", "/MediaBox [0 0 595 842]"},
               {"offset", "/MediaBox [0 0 612 792] /CropBox [50 60 562 742]"},
               {"turned", "/MediaBox [0 0 595 842] /Rotate 90"}};
  for (const auto& c : pages) {
    SCOPED_TRACE(c.name);
    const PdfHandle h = test::await(PdfEngine::shared().openMemory(test::pagesPdf(1, {}, {{0, c.box}})));
    const textBox::Look look{MdTheme(0xFF4F7CF7)};
    // Both writers work on the same open handle, and the bytes must be saved before it is closed.
    writeInkAndHighlights(h, {{0, doc}});
    writeBoxesAndMargins(h, {{0, doc}}, look);
    const QByteArray written = test::await(PdfEngine::shared().saveToBytes(h));
    test::await(PdfEngine::shared().close(h));

    const auto taken = importBytes(written);
    ASSERT_TRUE(taken);
    const ImportedAnnots& got = taken->pages.at(0);
    ASSERT_EQ(got.strokes.size(), 2);
    for (int i = 0; i < 2; ++i) {
      const Stroke& want = doc.strokes()[i];
      EXPECT_EQ(got.strokes[i].color, want.color);
      const qsizetype n = want.points.size() == 1 ? 2 : want.points.size();  // a dot is written twice
      ASSERT_EQ(got.strokes[i].points.size(), n);
      for (qsizetype k = 0; k < n; ++k) {
        // For the dot both k = 0 and k = 1 compare with its only point, since the index is held at
        // the last one.
        const QPointF w = want.points[std::min(k, want.points.size() - 1)];
        EXPECT_NEAR(got.strokes[i].points[k].x(), w.x(), 0.02);
        EXPECT_NEAR(got.strokes[i].points[k].y(), w.y(), 0.02);
      }
      EXPECT_NEAR(got.strokes[i].widths[0], want.widths[0], 1e-6);
    }
    ASSERT_EQ(got.highlights.size(), 1);
    EXPECT_EQ(got.highlights[0].color, hl.color);  // ours: no pastel
    ASSERT_EQ(got.highlights[0].rects.size(), 1);
    EXPECT_NEAR(got.highlights[0].rects[0].left, 100, 1e-3);
    EXPECT_NEAR(got.highlights[0].rects[0].top, 280, 1e-3);
    EXPECT_NEAR(got.highlights[0].rects[0].right, 300, 1e-3);
    EXPECT_NEAR(got.highlights[0].rects[0].bottom, 320, 1e-3);
    ASSERT_EQ(got.texts.size(), 1);
    EXPECT_EQ(got.texts[0].text(), box.text());
    EXPECT_NEAR(got.texts[0].at().x(), box.at().x(), 0.02);
    EXPECT_NEAR(got.texts[0].at().y(), box.at().y(), 0.02);
    EXPECT_NEAR(got.texts[0].size(), box.size(), 0.02);
    // Everything the writer put on the page must be recognised and removed; a leftover would show
    // up twice, once in the PDF and once as note content.
    EXPECT_TRUE(subtypesByPage(taken->bytes)[0].empty());
  }
}

// Gives each test its own note folder, which QTemporaryDir deletes at the end. Files are found
// through the ink path in a PageEntry, so a test has to use the same entry for adopting and for
// loading.
class Adoption : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString folder() const { return dir.path(); }
  QString path(const QString& name) const { return dir.filePath(name); }
  void put(const QString& name, const QByteArray& bytes) { test::writeFile(path(name), bytes); }
  Doc load(const PageEntry& e) const { return NoteFiles(folder(), e, false).loadNow(); }
};

const QByteArray inkAt = "<< /Type /Annot /Subtype /Ink /Rect [0 0 99 99] /InkList [[10 10 20 20]] /C [0 0 1] >>";

TEST_F(Adoption, TakenContentFollowsTheOldAndTheSourceIsCleanedOnce) {
  const QByteArray first = test::pagesPdf(3, {{0, {inkAt}}, {2, {inkAt, freeText("10 10 90 30", "Hi")}}});
  const QByteArray second = test::pagesPdf(1, {{0, {inkAt}}});
  put("source/a.pdf", first);
  put("source/b.pdf", second);
  Manifest m;
  // The two pages of a.pdf are deliberately not neighbours, so they must be grouped by source: the
  // file is rewritten once, with both pages taken. Its middle page is not part of the note.
  m.pages = {PageEntry::pdf("source/a.pdf", 0), PageEntry::pdf("source/b.pdf", 0), PageEntry::pdf("source/a.pdf", 2)};
  // The first page already has a stroke, a cut and a picture.
  Stroke old(0xFF000000);
  old.points = {{1, 1}};
  old.widths = {1};
  Stroke cut(0);
  cut.points = {{5, 5}};
  cut.widths = {4};
  const Doc before({old}, {}, {}, {cut}, {Picture("assets/0123456789abcdef0123456789abcdef.png", {0, 0, 9, 9})});
  // Saved before adoption so that the merge has something to preserve: the old stroke must stay
  // first, with the taken one behind it, and the cuts and the picture must come through unchanged.
  NoteFiles(folder(), m.pages[0], false).saveNow(before);

  adoptNoteAnnotationsNow(folder(), m);

  EXPECT_EQ(test::readFile(path("source/a.pdf.adopted")), "1");
  EXPECT_EQ(test::readFile(path("source/b.pdf.adopted")), "1");
  const Doc page0 = load(m.pages[0]);
  ASSERT_EQ(page0.strokes().size(), 2);
  EXPECT_EQ(page0.strokes()[0], old);
  EXPECT_EQ(page0.strokes()[1].color, 0xFF0000FFu);
  EXPECT_EQ(page0.cuts(), before.cuts());
  EXPECT_EQ(page0.pictures(), before.pictures());
  EXPECT_EQ(load(m.pages[1]).strokes().size(), 1);
  EXPECT_EQ(load(m.pages[2]).strokes().size(), 1);
  EXPECT_EQ(load(m.pages[2]).texts().size(), 1);
  EXPECT_EQ(subtypesByPage(test::readFile(path("source/a.pdf"))), (std::vector<std::vector<std::string>>{{}, {}, {}}));
  EXPECT_FALSE(QFileInfo::exists(path("source/a.pdf.tmp")));

  // A marked source is not adopted again, even when it holds foreign ink.
  put("source/b.pdf", second);
  adoptNoteAnnotationsNow(folder(), m);
  EXPECT_EQ(test::readFile(path("source/b.pdf")), second);
  EXPECT_EQ(load(m.pages[1]).strokes().size(), 1);
}

// False is returned here and after a failure alike; the marker tells them apart. With nothing to
// take it is set, so the file need not be examined again, and no ink file is created for the page.
TEST_F(Adoption, NothingTakenLeavesTheSourceAndMarksIt) {
  const QByteArray pdf = test::pagesPdf(1, {{0, {test::squareAnnot("Someone")}}});
  put("source/note.pdf", pdf);
  put("source/note.pdf.adopted", "");
  const PageEntry e = PageEntry::pdf("source/note.pdf", 0);
  EXPECT_FALSE(adoptAnnotationsNow(folder(), "source/note.pdf", {{0, e}}));
  EXPECT_EQ(test::readFile(path("source/note.pdf")), pdf);
  EXPECT_EQ(test::readFile(path("source/note.pdf.adopted")), "1");
  EXPECT_FALSE(QFileInfo::exists(path(*e.ink)));
}

TEST_F(Adoption, AFailureLeavesEverythingAsItWasAndUnmarked) {
  // A damaged source.
  put("source/bad.pdf", "%PDF-1.4 broken");
  EXPECT_FALSE(adoptAnnotationsNow(folder(), "source/bad.pdf", {{0, PageEntry::pdf("source/bad.pdf", 0)}}));
  EXPECT_FALSE(QFileInfo::exists(path("source/bad.pdf.adopted")));

  // The second page's ink file cannot be read: the first page, already
  // written, is put back, and the source keeps its annotations.
  const QByteArray pdf = test::pagesPdf(2, {{0, {inkAt}}, {1, {inkAt}}});
  put("source/note.pdf", pdf);
  const PageEntry p0 = PageEntry::pdf("source/note.pdf", 0);
  const PageEntry p1 = PageEntry::pdf("source/note.pdf", 1);
  Stroke old(0xFF000000);
  old.points = {{1, 1}};
  old.widths = {1};
  NoteFiles(folder(), p0, false).saveNow(Doc({old}, {}));
  const QByteArray oldInk = test::readFile(path(*p0.ink));
  // The pages are handled in map order, so page 0 is already written when page 1 fails on this
  // file. Comparing page 0's bytes with the saved copy then proves that the rollback happened.
  put(*p1.ink, "{ not json");
  const std::map<int, PageEntry> pages{{0, p0}, {1, p1}};
  EXPECT_FALSE(adoptAnnotationsNow(folder(), "source/note.pdf", pages));
  EXPECT_EQ(test::readFile(path(*p0.ink)), oldInk);
  EXPECT_EQ(test::readFile(path("source/note.pdf")), pdf);
  EXPECT_FALSE(QFileInfo::exists(path("source/note.pdf.adopted")));

  // Mended, the retry adds the ink once.
  NoteFiles(folder(), p1, false).saveNow(Doc());
  // Two strokes on page 0 are the old one and one taken. If the failed attempt had left its stroke
  // behind, there would be three.
  EXPECT_TRUE(test::await(adoptAnnotations(folder(), "source/note.pdf", pages)));
  EXPECT_EQ(load(p0).strokes().size(), 2);
  EXPECT_EQ(load(p1).strokes().size(), 1);
  EXPECT_EQ(test::readFile(path("source/note.pdf.adopted")), "1");
}

TEST_F(Adoption, TheMarkerThatCannotBeWrittenReachesTheCaller) {
  put("source/note.pdf", test::pagesPdf(1));
  // A directory with something in it occupies the marker's path, so no file can be written there.
  // This error has to be thrown, although there was nothing to take, whereas a damaged source only
  // returns false.
  QDir().mkpath(path("source/note.pdf.adopted/inside"));
  EXPECT_ANY_THROW(adoptAnnotationsNow(folder(), "source/note.pdf", {{0, PageEntry::pdf("source/note.pdf", 0)}}));
}

TEST_F(Adoption, OverlayBecomesTheLayerPictureAndRecord) {
  const PageEntry e = PageEntry::pdf("source/note.pdf", 0);
  OverlayImage overlay;
  overlay.width = 2;
  overlay.height = 1;
  // Pixels are four bytes in the order blue, green, red, alpha, with colour premultiplied. The
  // length is given because the data starts with zero bytes, at which a plain C string would end.
  overlay.pixels = QByteArray("\x00\x00\x80\x80\x00\x00\x00\x00", 8);  // half-clear red, clear
  overlay.rect = {0, 0, 720, 1018.8};
  saveLayer(folder(), e, overlay);
  const QString base = path(QString(*e.ink).replace(".ink.json", ""));
  EXPECT_EQ(test::readFile(base + ".layer.json"), R"({"rect":[0.0,0.0,720.0,1018.8]})");
  const QImage png(base + ".layer.png");
  ASSERT_EQ(png.size(), QSize(2, 1));
  EXPECT_EQ(png.pixelColor(0, 0).alpha(), 128);
  // PNG stores colour that is not premultiplied, so red 128 at alpha 128 becomes 128 x 255 / 128 =
  // 255.
  EXPECT_EQ(png.pixelColor(0, 0).red(), 255);
  EXPECT_EQ(png.pixelColor(1, 0).alpha(), 0);
  EXPECT_FALSE(QFileInfo::exists(base + ".layer.png.tmp"));

  // Seven bytes are too few for 2 x 1 pixels of four bytes, and the size mismatch must be refused,
  // not read past the end.
  overlay.pixels.chop(1);
  EXPECT_THROW(saveLayer(folder(), e, overlay), std::invalid_argument);
}

}  // namespace
}  // namespace plumwick

namespace plumwick {
namespace {

// A picture of one colour over part of an A4 page, with an optional soft
// mask whose value at (x, y) `alpha` gives.
struct PictureAt {
  int width = 40, height = 40;
  QByteArray cm = "595 0 0 842 0 0";
  std::function<int(int, int)> alpha;  // none: opaque
};

QByteArray picturesPdf(const std::vector<PictureAt>& pictures, const QByteArray& more = {}) {
  // Objects 3 and 4, the page and its content, are left blank at first because they name images
  // whose numbers are only known after the loop.
  std::vector<QByteArray> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", {}, {}};
  QByteArray xobjects, content;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const PictureAt& p = pictures[i];
    const QByteArray size = "/Width " + QByteArray::number(p.width) + " /Height " + QByteArray::number(p.height);
    QByteArray mask;
    if (p.alpha) {
      QByteArray gray;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) gray += char(p.alpha(x, y));
      objects.push_back(test::streamObject(
          "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray /BitsPerComponent 8", gray));
      // After a push the vector's size is the number of the object just added. The mask therefore
      // has to go in before its image: one masked picture gives mask 5 and image 6, the next 7 and
      // 8.
      mask = " /SMask " + QByteArray::number(objects.size()) + " 0 R";
    }
    QByteArray red;
    for (int k = 0; k < p.width * p.height; ++k) red += QByteArray("\xFF\x00\x00", 3);
    objects.push_back(test::streamObject(
        "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8" + mask, red));
    const QByteArray name = "/Im" + QByteArray::number(i);
    xobjects += name + " " + QByteArray::number(objects.size()) + " 0 R ";
    content += "q " + p.cm + " cm " + name + " Do Q\n";
  }
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] " + more +
               " /Contents 4 0 R /Resources << /XObject << " + xobjects + ">> >> >>";
  objects[3] = test::streamObject("", content);
  return test::makePdf(objects);
}

// The number of pictures qpdf finds on the page.
int picturesOn(const QByteArray& pdf) {
  const QString path = test::writeTemp("pictures.pdf", pdf);
  int code = -1;
  test::runTool("qpdf", {"--check", path}, &code);
  EXPECT_EQ(code, 0) << "qpdf --check";
  const nlohmann::json json =
      nlohmann::json::parse(test::runTool("qpdf", {"--json", "--json-key=pages", path}).toStdString());
  return int(json["pages"][0]["images"].size());
}

// A stripe of ink down the left, the rest clear.
int stripe(int x, int) {
  return x < 4 ? 255 : 0;
}

// A picture is taken as ink only if it has some ink, is largely clear, covers nearly the whole
// page and lies on an unturned page. Each rejected row breaks one of these; 506 of 595 points is
// about 85 % of the width.
TEST(TakeOverlay, WhichPicturesQualify) {
  const struct {
    const char* name;
    std::vector<PictureAt> pictures;
    QByteArray more;
    bool taken;
  } cases[] = {
      {"mostly clear", {{40, 40, "595 0 0 842 0 0", stripe}}, {}, true},
      {"opaque scan", {{40, 40, "595 0 0 842 0 0", {}}}, {}, false},
      {"fully clear", {{40, 40, "595 0 0 842 0 0", [](int, int) { return 0; }}}, {}, false},
      {"85 % of the page", {{40, 40, "506 0 0 842 0 0", stripe}}, {}, false},
      {"turned page", {{40, 40, "595 0 0 842 0 0", stripe}}, "/Rotate 90", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray pdf = picturesPdf(c.pictures, c.more);
    const auto taken = importBytes(pdf);
    EXPECT_EQ(bool(taken), c.taken);
    if (taken) {
      EXPECT_EQ(picturesOn(taken->bytes), 0);
    }
  }
}

// Pages whose content has no picture of its own skip the content filter;
// an inline picture is found by its operator.
TEST(TakeOverlay, InlinePicturesAreFoundByTheirOperator) {
  const struct {
    const char* content;
    bool may;
  } cases[] = {
      {"q 10 0 0 10 0 0 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\x02\x03\x04 EI Q", true},
      {"BI\n/W 1 /H 1 ID x EI", true},
      {"q\rBI", true},
      {"BT /F1 12 Tf (BIG) Tj ET", false},
      {"BT /BI 12 Tf ET", false},
      {"0 0 m 10 10 l S", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mayHoldInlinePicture(QByteArrayView(c.content)), c.may) << c.content;
}

TEST(TakeOverlay, PixelsPlaceAndTheLastOfTwo) {
  // Left half alpha 128, right half clear: premultiplied red 128.
  const auto half = [](int x, int) { return x < 20 ? 128 : 0; };
  // Both pictures would qualify alone; the one drawn last is taken.
  const auto taken = importBytes(picturesPdf({{40, 40, "595 0 0 842 0 0", stripe}, {40, 40, "595 0 0 842 0 0", half}}));
  ASSERT_TRUE(taken);
  ASSERT_TRUE(taken->pages.at(0).overlay);
  const OverlayImage& o = *taken->pages.at(0).overlay;
  EXPECT_EQ(o.width, 595);  // 40 pixels over 595 points: one pixel per point
  EXPECT_EQ(o.height, 842);
  EXPECT_NEAR(o.rect.left, 0, 1e-3);
  EXPECT_NEAR(o.rect.top, 0, 1e-3);
  EXPECT_NEAR(o.rect.right, 720, 1e-3);
  EXPECT_NEAR(o.rect.bottom, 842 / a4s, 1e-3);
  // Rows are packed without padding, so pixel (x, y) starts at byte (y * width + x) * 4.
  const auto pixel = [&](int x, int y) {
    return reinterpret_cast<const unsigned char*>(o.pixels.constData()) + (y * o.width + x) * 4;
  };
  // x = 100 falls in column 6 of 40 (100 x 40 / 595 is about 6.7). That is inked in the second
  // picture but clear in the stripe, so alpha 128 also shows which of the two was taken.
  const unsigned char* inked = pixel(100, 400);
  EXPECT_EQ(int(inked[3]), 128);
  EXPECT_NEAR(int(inked[2]), 128, 1);  // red, premultiplied
  EXPECT_EQ(int(inked[1]), 0);
  EXPECT_EQ(int(pixel(500, 400)[3]), 0);
  EXPECT_EQ(picturesOn(taken->bytes), 1);  // the other one stays
}

// The scale is picture pixels per point, held between 1 and 4. 2480 / 595 is about 4.17 and is cut
// to 4; 400 / 595 is about 0.67 and is raised to 1. The height uses the same scale, although the
// picture has only four rows.
TEST(TakeOverlay, ResolutionFollowsThePictureUpToFourPerPoint) {
  const auto wide =
      importBytes(picturesPdf({{2480, 4, "595 0 0 842 0 0", [](int x, int) { return x < 100 ? 255 : 0; }}}));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->pages.at(0).overlay->width, 595 * 4);
  EXPECT_EQ(wide->pages.at(0).overlay->height, 842 * 4);
  const auto narrow = importBytes(picturesPdf({{400, 4, "595 0 0 842 0 0", stripe}}));
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->pages.at(0).overlay->width, 595);
}

// The page as MuPDF's own tool draws it on a clear ground, one pixel per point.
QImage drawnByMutool(const QByteArray& pdf) {
  const QString in = test::writeTemp("drawn.pdf", pdf);
  const QString out = in + ".png";
  int code = -1;
  // At 72 dpi one pixel is one point, and rgba keeps the alpha channel that the comparison needs.
  // mutool counts pages from 1.
  test::runTool("mutool", {"draw", "-q", "-r", "72", "-c", "rgba", "-o", out, in, "1"}, &code);
  EXPECT_EQ(code, 0) << "mutool draw";
  return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

// The largest difference in alpha between the two pictures, which must have one size.
int alphaDifference(const QImage& a, const QImage& b) {
  EXPECT_EQ(a.size(), b.size());
  // Returning early keeps the loop from reading outside the smaller picture. 255 is the largest
  // possible difference, so the caller's limit fails too.
  if (a.size() != b.size()) return 255;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) most = std::max(most, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
  return most;
}

// Ink in the picture's top rows, fading towards the middle: the layer must
// show it where readers draw it, not mirrored.
TEST_F(Adoption, AnOverlayLayerIsDrawnTheWayUpReadersDrawThePage) {
  // Rows 0 to 5 are opaque, rows 6 to 11 fall from 220 to 45 in steps of 35, and the rest is
  // clear. Being different at top and bottom, the pattern reveals a vertical flip that the stripe
  // would hide.
  const auto topRows = [](int, int y) { return y < 6 ? 255 : y < 12 ? 255 - (y - 5) * 35 : 0; };
  const QByteArray pdf = picturesPdf({{40, 40, "595 0 0 842 0 0", topRows}});
  const QImage drawn = drawnByMutool(pdf);
  ASSERT_EQ(drawn.size(), QSize(595, 842));
  // Checks the reference first: ink near the top and none near the bottom. Otherwise a blank
  // drawing could agree with a blank overlay.
  ASSERT_GT(qAlpha(drawn.pixel(300, 20)), 200);
  ASSERT_EQ(qAlpha(drawn.pixel(300, 820)), 0);

  const auto taken = importBytes(pdf);
  ASSERT_TRUE(taken && taken->pages.at(0).overlay);
  const OverlayImage& o = *taken->pages.at(0).overlay;
  // This QImage borrows the overlay's bytes without copying them, so `taken` must outlive it. The
  // limit of 8 allows for small differences in how the picture is scaled.
  const QImage overlay(reinterpret_cast<const uchar*>(o.pixels.constData()), o.width, o.height, o.width * 4,
                       QImage::Format_ARGB32_Premultiplied);
  EXPECT_LE(alphaDifference(overlay.convertToFormat(QImage::Format_ARGB32), drawn), 8);

  put("source/note.pdf", pdf);
  const PageEntry e = PageEntry::pdf("source/note.pdf", 0);
  ASSERT_TRUE(adoptAnnotationsNow(folder(), "source/note.pdf", {{0, e}}));
  // Repeats the comparison on the saved file, since a flip could also come in when the layer is
  // written.
  const QImage layer(path(QString(*e.ink).replace(".ink.json", ".layer.png")));
  EXPECT_LE(alphaDifference(layer.convertToFormat(QImage::Format_ARGB32), drawn), 8);
}

TEST_F(Adoption, AnOverlayBecomesThePagesLayer) {
  put("source/note.pdf", picturesPdf({{40, 40, "595 0 0 842 0 0", stripe}}));
  const PageEntry e = PageEntry::pdf("source/note.pdf", 0);
  EXPECT_TRUE(adoptAnnotationsNow(folder(), "source/note.pdf", {{0, e}}));
  const QString base = path(QString(*e.ink).replace(".ink.json", ""));
  const Json record = Json::parse(test::readFile(base + ".layer.json").toStdString());
  EXPECT_NEAR(record["rect"][2].get<double>(), 720, 1e-3);
  EXPECT_EQ(QImage(base + ".layer.png").size(), QSize(595, 842));
  EXPECT_EQ(picturesOn(test::readFile(path("source/note.pdf"))), 0);
  // The ink file is written even though the page gained no strokes, only a layer.
  EXPECT_TRUE(QFileInfo::exists(path(*e.ink)));
}

}  // namespace
}  // namespace plumwick
