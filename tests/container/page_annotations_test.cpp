/*
 * Tests how strokes, highlights and text boxes turn into PDF annotations, in two stages. The first
 * tests call the pure functions with a mapping made from a bare box and compare exact operators,
 * rectangles and strings. The WrittenPdf tests write the same kinds of content into small real
 * PDFs through the shared engine, save them, and let qpdf, Poppler and MuPDF judge the bytes, so a
 * mistake shared by writer and engine still shows. Input is in page units, where the page as shown
 * is 720 wide with y downward; PDF points have y upward.
 */
#include "app/container/page_annotations.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "app/container/export_layout.h"
#include "app/model/text_box_geometry.h"
#include "app/pdf/pdf_engine.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// Boxes lay out as in the editor (the accent plays no part in their size).
const textBox::Look& look() {
  static const textBox::Look l{MdTheme(0xFF4F7CF7)};
  return l;
}

using annots::n;
using Json = nlohmann::json;

// Width and height keep their defaults here, so a mapping has to come from the boxes and the
// rotation alone.
PdfPageInfo pageOf(PdfBox box, int rotation = 0) {
  PdfPageInfo info;
  info.rotation = rotation;
  info.boundingBox = box;
  info.effectiveMediaBox = box;
  info.effectiveCropBox = box;
  return info;
}

const PdfBox a4{0, 0, 595, 842};

// The optional is dereferenced unchecked, so the box needs a finite width and height above zero;
// for others PageMapping::of gives nothing.
PageMapping mappingOf(PdfBox box, int rotation = 0) {
  return *PageMapping::of(pageOf(box, rotation));
}

Stroke strokeOf(std::uint32_t color, QList<QPointF> points, QList<double> widths) {
  Stroke s(color);
  s.points = std::move(points);
  s.widths = std::move(widths);
  return s;
}

// QByteArray::count also counts overlapping matches, so the parts searched for carry their spaces
// to match whole operators only.
int count(const QByteArray& text, const QByteArray& part) {
  return int(text.count(part));
}

TEST(PdfText, NumbersDatesAndWinAnsi) {
  EXPECT_EQ(n(2), "2.00");
  EXPECT_EQ(n(1.5), "1.50");
  EXPECT_EQ(n(12.345678), "12.35");
  // A value that rounds to zero must lose its sign too; plain printf rounding would give "-0.00".
  EXPECT_EQ(n(-0.001), "0.00");
  EXPECT_EQ(n(-3.256), "-3.26");
  EXPECT_EQ(annots::two(7), "07");
  EXPECT_EQ(annots::two(12), "12");
  EXPECT_EQ(annots::pdfDate(QDateTime(QDate(2026, 3, 7), QTime(7, 5, 9), Qt::UTC)), "D:20260307070509+00'00'");
  // The year is padded to four digits, as the date fields are read by position.
  EXPECT_EQ(annots::pdfDate(QDateTime(QDate(999, 12, 31), QTime(23, 59, 0), Qt::UTC)), "D:09991231235900+00'00'");

  const struct {
    QString text;
    QByteArray written;
  } cases[] = {
      {"(x)", "\\(x\\)"},
      {"a\\b", "a\\\\b"},
      {QString::fromUtf8("é"), "\xE9"},
      {QString::fromUtf8("€ ‘’ “” – — … • ™ Ÿ"), "\x80 \x91\x92 \x93\x94 \x96 \x97 \x85 \x95 \x99 \x9F"},
      {QString(QChar(0x81)) + QChar(0x9D), "??"},  // C1 controls are no cp1252 characters
      {"tab\there\n", "tab?here?"},
      {QString::fromUtf8("Ω 😀"), "? ?"},  // one "?" for a character beyond U+FFFF
      {QString(QChar(0x7F)), "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(annots::winAnsi(c.text), c.written) << c.text.toStdString();
}

// The scale is the shown width over 720. On A4 the point (360, 100) has scale 595 / 720, so it
// lands at x 297.5 and about 82.6 points below the top edge at 842. On the cropped page turned by
// 90 the shown width is the 550 of its height: the shown top-left is the PDF corner (50, 50),
// going right on screen raises y to 600, and going down raises x to 400.
TEST(PageMappingTest, MapsThroughBoundingBoxAndRotation) {
  const PdfBox cropped{50, 50, 400, 600};  // 350 wide, 550 high
  const struct {
    PdfBox box;
    int rotation;
    QPointF units;
    QPointF pdf;
  } cases[] = {
      {a4, 0, {0, 0}, {0, 842}},
      {a4, 0, {720, 0}, {595, 842}},
      {a4, 0, {360, 100}, {297.5, 842 - 100 * 595.0 / 720}},
      {cropped, 0, {0, 0}, {50, 600}},
      {cropped, 0, {720, 720}, {400, 250}},
      // Turned pages: the top-left corner as shown, then a point along the top edge.
      {cropped, 90, {0, 0}, {50, 50}},
      {cropped, 90, {720, 0}, {50, 600}},
      {cropped, 90, {0, 720 * 350.0 / 550}, {400, 50}},
      {cropped, 180, {0, 0}, {400, 50}},
      {cropped, 180, {720, 0}, {50, 50}},
      {cropped, 270, {0, 0}, {400, 600}},
      {cropped, 270, {720, 0}, {400, 50}},
  };
  for (const auto& c : cases) {
    const QPointF got = mappingOf(c.box, c.rotation).toPdf(c.units);
    EXPECT_NEAR(got.x(), c.pdf.x(), 1e-9) << c.rotation << " " << c.units.x() << "," << c.units.y();
    EXPECT_NEAR(got.y(), c.pdf.y(), 1e-9) << c.rotation << " " << c.units.x() << "," << c.units.y();
  }
  EXPECT_DOUBLE_EQ(mappingOf(cropped, 90).scale(), 550.0 / 720);
  // The matrix turns text against the page's rotation so that it reads upright on screen. At 90
  // the baseline runs up the PDF y axis, which the viewer's clockwise turn lays flat.
  EXPECT_EQ(mappingOf(cropped, 0).textMatrix(), "1 0 0 1");
  EXPECT_EQ(mappingOf(cropped, 90).textMatrix(), "0 1 -1 0");
  EXPECT_EQ(mappingOf(cropped, 180).textMatrix(), "-1 0 0 -1");
  EXPECT_EQ(mappingOf(cropped, 270).textMatrix(), "0 -1 1 0");
  // A box with no width, or with a NaN edge, has no usable scale and gives no mapping instead of
  // infinite or NaN coordinates.
  EXPECT_FALSE(PageMapping::of(pageOf({0, 0, 0, 842})));
  EXPECT_FALSE(PageMapping::of(pageOf({0, 0, NAN, 842})));
}

// The single point is doubled so that the path has a segment to stroke; with round caps (1 J) a
// line of no length paints as a dot. The y of 20 becomes 720 - 20 = 700, and the rectangle reaches
// out by the whole width of 3 on each side, not by half of it.
TEST(InkAnnot, OnePointIsARoundDot) {
  const PageMapping m = mappingOf({0, 0, 720, 720});  // one point per unit
  const auto ink = inkAnnot(strokeOf(0xFFFF0000, {{10, 20}}, {3}), m);
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->points, (QVector<QPointF>{{10, 700}, {10, 700}}));
  EXPECT_EQ(ink->ops, "q 1.00 0.00 0.00 RG 1 J 1 j 3.00 w 10.00 700.00 m 10.00 700.00 l S Q");
  EXPECT_EQ(ink->rect, (PdfBox{7, 697, 13, 703}));
  EXPECT_DOUBLE_EQ(ink->borderWidth, 3);
  EXPECT_EQ(ink->color, (AnnotColor{1, 0, 0, 1}));
  // A stroke without points gives no annotation.
  EXPECT_FALSE(inkAnnot(strokeOf(0xFFFF0000, {}, {}), m));
}

// At two points per unit the thin stroke runs from x 20 to 40 at y 1420, and the pad of one unit
// adds 2 points around it. Its border width of 0.6 is the mean of 0.2 and 0.4 times two.
TEST(InkAnnot, WidthsPadsAndSteps) {
  const PageMapping m = mappingOf({0, 0, 1440, 1440});  // two points per unit
  // Widths below 1 still pad by one unit.
  const auto thin = inkAnnot(strokeOf(0xFF000000, {{10, 10}, {20, 10}}, {0.2, 0.4}), m);
  ASSERT_TRUE(thin);
  EXPECT_EQ(thin->rect, (PdfBox{18, 1418, 42, 1422}));
  EXPECT_NEAR(thin->borderWidth, 0.6, 1e-12);

  // Width texts 2.00, 2.00, 2.01 -> 2.01, 3.00: a new path wherever the text changes.
  const auto varying =
      inkAnnot(strokeOf(0xFF0000FF, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, {1, 1, 1.001, 1.005, 1.5}), m);
  ASSERT_TRUE(varying);
  // Five points give four curves, each ending at the midpoint of the next two points except the
  // last, which ends at the last point. PDF has only cubic curves, so a quadratic is raised: from
  // 0 with control 20 to 30, the cubic controls are 0 + 2/3 * 20 = 13.33 and 30 - 2/3 * 10 =
  // 23.33. Neighbouring curves share one path while their width texts are equal.
  const QByteArray& ops = varying->ops;
  EXPECT_TRUE(ops.startsWith("q 0.00 0.00 1.00 RG 1 J 1 j 2.00 w 0.00 1440.00 m "));
  EXPECT_EQ(count(ops, " w "), 3);
  // Two strokes end where the width changes, and the third is the S before the closing Q.
  EXPECT_EQ(count(ops, "S "), 3);
  EXPECT_EQ(count(ops, " c "), 4);
  EXPECT_TRUE(ops.contains("S 2.01 w 50.00 1440.00 m "));  // the third piece starts at the midpoint
  EXPECT_TRUE(ops.endsWith(" c S Q"));
  // The first piece from p0 with control p1 to the midpoint of p1 and p2.
  EXPECT_TRUE(ops.contains("m 13.33 1440.00 23.33 1440.00 30.00 1440.00 c "));
}

// Separate translucent paths would overlap at their round caps and show darker spots there, so the
// marker stays one path and gives up its varying width: 8 holds for all of it, and 12 and 16 are
// ignored. The alpha byte 0x66 is 102, thus 0.4.
TEST(InkAnnot, TranslucentMarkerIsOnePathOfTheFirstWidth) {
  const PageMapping m = mappingOf({0, 0, 720, 720});
  const auto ink = inkAnnot(strokeOf(0x660000FF, {{0, 0}, {10, 0}, {20, 0}}, {8, 12, 16}), m);
  ASSERT_TRUE(ink);
  EXPECT_DOUBLE_EQ(ink->color.alpha, 102.0 / 255);
  EXPECT_EQ(count(ink->ops, " w "), 1);
  EXPECT_TRUE(ink->ops.contains("8.00 w "));
  EXPECT_EQ(count(ink->ops, "S "), 1);
}

// The rectangles are given by their edges: left, top, right, bottom. A quad lists top-left,
// top-right, bottom-left, bottom-right, so its order is a Z and not a walk around the outline. The
// annotation rectangle is the union of both, with y from 720 - 32 = 688 to 720 - 10 = 710. The
// 0x80 alpha of the input is dropped for 1.
TEST(HighlightAnnot, SeveralRectanglesWithFullAlpha) {
  const PageMapping m = mappingOf({0, 0, 720, 720});
  const PdfHighlight h(0x80FFFF00, 0, 5, {{10, 10, 50, 20}, {5, 22, 30, 32}});
  const auto annot = highlightAnnot(h, m);
  ASSERT_TRUE(annot);
  EXPECT_EQ(annot->color, (AnnotColor{1, 1, 0, 1}));
  ASSERT_EQ(annot->quads.size(), 2);
  EXPECT_EQ(annot->quads[0],
            (std::array<QPointF, 4>{QPointF(10, 710), QPointF(50, 710), QPointF(10, 700), QPointF(50, 700)}));
  EXPECT_EQ(annot->rect, (PdfBox{5, 688, 50, 710}));
  EXPECT_EQ(count(annot->ops, " h f "), 2);
  // Without rectangles there is nothing to draw, so there is no annotation.
  EXPECT_FALSE(highlightAnnot(PdfHighlight(0xFFFFFF00, 0, 0, {}), m));
}

// Content past an edge gets 28 spare units, and the sum is rounded up to a multiple of 40.
// Reaching 12 out needs 12 + 28 = 40 and gets 40, while 13 needs 41 and gets 80; 760 is 40 out on
// the right, needs 68 and gets 80. Content that only touches the edge gets no margin at all. Only
// the points count: with half the pen width added, -12 would already need 80.
TEST(Margins, WholeStepsOfFortyBeyondTheContent) {
  const struct {
    double left, right;
    double wantLeft, wantRight;
  } cases[] = {
      {-10, 700, 40, 0}, {-13, 700, 80, 0}, {0, 720, 0, 0}, {5, 731, 0, 40}, {-12, 760, 40, 80},
  };
  for (const auto& c : cases) {
    const Doc doc({strokeOf(0xFF000000, {{c.left, 10}, {c.right, 10}}, {2, 2})}, {});
    const Margins m = marginsFor(doc, look());
    EXPECT_EQ(m.left, c.wantLeft) << c.left;
    EXPECT_EQ(m.right, c.wantRight) << c.right;
  }
}

class FreeTextAnnotTest : public ::testing::Test {};

// The mapping doubles all sizes, so a font of 14 is written as 28.00. Contents carries the text
// without its marks, while PlumwickText keeps the source text in full. The comparison of the keys
// also fixes their order.
TEST_F(FreeTextAnnotTest, StringsFontsAndEscapes) {
  const TextBox box({100, 100}, "**Hi** (x) *it* ***both*** **`code`** caf\u00e9 \u20ac \u4e2d", 1.55, 14, "box-1");
  const PageMapping m = mappingOf({0, 0, 1440, 1440});
  const FreeTextAnnot annot = freeTextAnnot(box, m, look(), QDateTime(QDate(2026, 3, 7), QTime(7, 5, 9), Qt::UTC));
  std::vector<QByteArray> keys;
  for (const auto& [key, value] : annot.strings) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<QByteArray>{"Contents", "PlumwickText", "DA", "Subj", "DS", "T", "NM", "CreationDate", "M"}));
  // A missing key gives an empty string, which fails against the non-empty values expected below.
  const auto value = [&](const QByteArray& key) {
    for (const auto& [k, v] : annot.strings)
      if (k == key) return v;
    return QString();
  };
  EXPECT_EQ(value("Contents"), "Hi (x) it both code caf\u00e9 \u20ac \u4e2d");
  EXPECT_EQ(value("PlumwickText"), box.text());
  EXPECT_EQ(value("DA"), "0 0 0 rg /Helv 28.00 Tf");
  EXPECT_EQ(value("DS"), "font-family:Helvetica;font-size:28.00pt;color:#000000;");
  EXPECT_EQ(value("T"), "Plumwick");
  EXPECT_EQ(value("NM"), "box-1");
  EXPECT_EQ(value("CreationDate"), "D:20260307070509+00'00'");
  EXPECT_EQ(value("M"), value("CreationDate"));
  const QByteArray& ops = annot.ops;
  EXPECT_TRUE(ops.startsWith("q ") && ops.endsWith("Q"));
  EXPECT_TRUE(ops.contains("BT /F2 28.00 Tf 0.07 0.07 0.07 rg 1 0 0 1 ")) << ops.toStdString();
  EXPECT_TRUE(ops.contains(" Tm (\\(x\\)) Tj ET "));
  EXPECT_TRUE(ops.contains("BT /F3 "));
  EXPECT_TRUE(ops.contains("BT /F4 "));
  EXPECT_TRUE(ops.contains("BT /F5 "));
  EXPECT_TRUE(ops.contains(" Tm (caf\xE9) Tj ET "));
  EXPECT_TRUE(ops.contains(" Tm (\x80) Tj ET "));
  // The Chinese character has no place in cp1252, so the drawn text shows a question mark although
  // the Contents string keeps the character.
  EXPECT_TRUE(ops.contains(" Tm (?) Tj ET "));
  EXPECT_TRUE(ops.contains(" re f ")) << "the code span's background";
  // The text area is the outline less the padding.
  const QRectF outline = box.rect(look());
  EXPECT_NEAR(annot.rect.x0, (outline.left() + 4) * 2, 1e-9);
  EXPECT_NEAR(annot.rect.y1, 1440 - (outline.top() + 4) * 2, 1e-9);
  EXPECT_NEAR(annot.rect.y0, 1440 - (outline.bottom() - 4) * 2, 1e-9);
}

// On a turned page the mapped corners change places, so the rectangle has to be sorted again to
// keep x0 below x1 and y0 below y1.
TEST_F(FreeTextAnnotTest, TurnedPageGetsUprightText) {
  const TextBox box({100, 100}, "Hi", 1.55, 14, "b");
  const FreeTextAnnot annot =
      freeTextAnnot(box, mappingOf({0, 0, 720, 1000}, 90), look(), QDateTime::currentDateTimeUtc());
  EXPECT_TRUE(annot.ops.contains(" rg 0 1 -1 0 ")) << annot.ops.toStdString();
  EXPECT_LT(annot.rect.x0, annot.rect.x1);
  EXPECT_LT(annot.rect.y0, annot.rect.y1);
}

// The first word starts at the box's 10 plus the padding of 4. In this layout y grows downward, so
// the strike line, being smaller in y than its word, lies above the word's y.
TEST_F(FreeTextAnnotTest, WordsFollowTheParagraphLayout) {
  const TextBox box({10, 20}, "one two ~~three~~", 1.55, 17, "b", 400.0);
  const ExportLayout layout = layoutTextBox(box, look());
  ASSERT_EQ(layout.words.size(), 3);
  EXPECT_EQ(layout.words[0].text, "one");
  EXPECT_NEAR(layout.words[0].x, 14, 0.5);
  EXPECT_EQ(layout.words[0].y, layout.words[1].y);
  EXPECT_GT(layout.words[1].x, layout.words[0].x);
  ASSERT_EQ(layout.lines.size(), 1);  // the strike line
  EXPECT_LT(layout.lines[0].start.y(), layout.words[2].y);
  // A word longer than the box is broken into characters.
  const TextBox narrow({0, 0}, "abcdefghijklmnopqrstuvwxyz", 1.55, 17, "n", 40.0);
  EXPECT_EQ(layoutTextBox(narrow, look()).words.size(), 26);
}

// ---- written into real PDFs and checked with the outside tools ----

// Page 1 A4; 2-4 A4 turned by 90, 180 and 270; 5 cropped; 6 with its media
// box inherited from the page tree; 7 cropped by an inherited crop box.
QByteArray geometryPdf() {
  // Objects are numbered from 1 by their place in this list, and the references depend on it.
  // Object 9 is reached by no reference; it keeps 10 and 11 at their numbers. Page object 10
  // stands in the root's Kids but names 11 as its Parent, and inheritance follows Parent, so it
  // gets the 500 by 500 media box and the crop box from there. Object 8 gets 400 by 300 from the
  // root.
  return test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 10 0 R] /Count 7 /MediaBox [0 0 400 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 180 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 270 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [50 60 562 742] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>",
      "<< /Type /Page /Parent 11 0 R >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R] /Count 1 /MediaBox [0 0 500 500] /CropBox [10 10 490 490] >>",
  });
}

// The same note content on every page, in page units.
Doc sampleContent() {
  // All of it stays within 720 units across and above y 420, so it fits the lowest page tested,
  // the turned A4 of about 509 units, and asks for no margins.
  return Doc({strokeOf(0xFFFF0000, {{100, 100}, {200, 104}, {300, 100}}, {16, 16, 16}),
              strokeOf(0x660000FF, {{100, 200}, {300, 200}}, {20, 20})},
             {TextBox({400, 60}, "MMMM", 1.55, 40, "t1", 280.0)},
             {PdfHighlight(0x80FFFF00, 0, 3, {{100, 280, 300, 320}})});
}

class WrittenPdf : public ::testing::Test {
 protected:
  PdfHandle open(const QByteArray& pdf) { return test::await(PdfEngine::shared().openMemory(pdf)); }
  // The handle is spent after this call; writing to it again throws PdfError.
  QByteArray saveAndClose(PdfHandle h) {
    const QByteArray out = test::await(PdfEngine::shared().saveToBytes(h));
    test::await(PdfEngine::shared().close(h));
    return out;
  }
};

// The colour at page units of a rendering 720 pixels wide.
QColor at(const QImage& image, QPointF units) {
  return image.pixelColor(int(units.x()), int(units.y()));
}

void expectNear(const QColor& got, const QColor& want, int tolerance, const std::string& where) {
  EXPECT_NEAR(got.red(), want.red(), tolerance) << where;
  EXPECT_NEAR(got.green(), want.green(), tolerance) << where;
  EXPECT_NEAR(got.blue(), want.blue(), tolerance) << where;
}

// Renders page `page` (from 0) 720 pixels wide, as the page shows, with
// Poppler or with MuPDF's own tool.
QImage render(const QString& pdf, int page, bool poppler, const PdfPageInfo& info) {
  static QTemporaryDir dir;
  const QString out = dir.filePath(QString("r%1%2").arg(page).arg(poppler ? "p" : "m"));
  const QString number = QString::number(page + 1);
  int code = -1;
  if (poppler) {
    // pdftoppm takes the sizes before it turns the page.
    QString x = "720", y = QString::number(std::lround(720 * info.height / info.width));
    // The height and width in info are those of the page as shown. A4 turned by 90 shows as 720 by
    // 509, so pdftoppm is asked for x 509 and y 720 and turns the result.
    if (info.rotation % 180) std::swap(x, y);
    test::runTool(
        "pdftoppm",
        {"-cropbox", "-f", number, "-l", number, "-scale-to-x", x, "-scale-to-y", y, "-png", "-singlefile", pdf, out},
        &code);
  } else {
    test::runTool("mutool", {"draw", "-q", "-w", "720", "-o", out + ".png", pdf, number}, &code);
  }
  EXPECT_EQ(code, 0);
  // If the tool wrote nothing the image is null with width 0, which the callers' width check
  // catches. RGB32 gives both tools' images one pixel format.
  return QImage(out + ".png").convertToFormat(QImage::Format_RGB32);
}

// The pixels darker than grey inside a page rectangle, by their bounds.
QRect darkBounds(const QImage& image, QRect area) {
  QRect bounds;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 100)
        bounds = bounds.united(QRect(x, y, 1, 1));
  return bounds;
}

std::vector<PageContent> everyPage(int pages, const Doc& doc) {
  std::vector<PageContent> out;
  for (int i = 0; i < pages; ++i) out.push_back({i, doc});
  return out;
}

TEST_F(WrittenPdf, ReadersShowInkHighlightsAndTextWhereTheEditorHadThem) {
  const PdfHandle h = open(geometryPdf());
  const std::vector<PageContent> pages = everyPage(6, sampleContent());
  writeInkAndHighlights(h, pages);
  EXPECT_TRUE(writeBoxesAndMargins(h, pages, look()).empty());
  std::vector<PdfPageInfo> infos;
  // The page infos have to be read before saveAndClose, which ends the handle.
  for (int page = 0; page < 6; ++page) infos.push_back(test::await(PdfEngine::shared().pageInfo(h, page)));
  const QByteArray saved = saveAndClose(h);
  const QString path = test::writeTemp("shown.pdf", saved);
  int code = -1;
  const QByteArray check = test::runTool("qpdf", {"--check", path}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();

  // The ink is 16 units thick, so both samples lie well inside it; (250, 102) is the midpoint
  // where the curve's first piece ends. The marker leaves 0.6 of the white, 255 * 0.6 = 153 in red
  // and green; painted twice it would fall to about 92, far outside the tolerance of 14.
  for (const bool poppler : {true, false})
    for (int page = 0; page < 6; ++page) {
      const QImage image = render(path, page, poppler, infos[std::size_t(page)]);
      const std::string where = (poppler ? "poppler page " : "mupdf page ") + std::to_string(page + 1);
      ASSERT_EQ(image.width(), 720) << where;
      expectNear(at(image, {150, 101}), Qt::red, 30, where + " ink");
      expectNear(at(image, {250, 102}), Qt::red, 30, where + " ink");
      // Marker alpha 0.4 over white, kept once (not twice, not opaque).
      expectNear(at(image, {200, 200}), QColor(153, 153, 255), 14, where + " marker");
      expectNear(at(image, {200, 300}), QColor(255, 255, 0), 20, where + " highlight");
      expectNear(at(image, {200, 400}), Qt::white, 3, where + " blank");
      // The ink ends near y 112 and the marker starts at 190, so 150 must be bare paper.
      expectNear(at(image, {200, 150}), Qt::white, 3, where + " between the strokes");
      // The text sits in its box, upright: wider than high.
      const QRect text = darkBounds(image, QRect(380, 40, 340, 120));
      EXPECT_FALSE(text.isEmpty()) << where;
      EXPECT_GT(text.width(), text.height()) << where;
      EXPECT_GE(text.left(), 400) << where;
      EXPECT_GE(text.top(), 60) << where;
      EXPECT_TRUE(darkBounds(image, QRect(0, 420, 720, 300)).isEmpty()) << where;
    }
}

// Every annotation dictionary of every page, from qpdf's JSON.
std::vector<std::vector<Json>> annotationsByPage(const QString& path) {
  int code = -1;
  const QByteArray out = test::runTool("qpdf", {"--json", "--json-key=qpdf", path}, &code);
  EXPECT_EQ(code, 0);
  const Json json = Json::parse(out.toStdString());
  const Json& objects = json["qpdf"][1];
  // In qpdf's JSON a reference is a string such as "12 0 R" and the object sits under "obj:12 0
  // R", with a stream's dictionary one level deeper. Text strings start with "u:" and so do not
  // pass for references unless they end the same way. Only the value itself is followed;
  // references nested inside it stay strings.
  const auto resolve = [&](const Json& v) -> Json {
    if (v.is_string()) {
      const std::string ref = v.get<std::string>();
      if (ref.size() > 4 && ref.substr(ref.size() - 4) == " 0 R") {
        const Json& o = objects["obj:" + ref];
        return o.contains("value") ? o["value"] : o["stream"]["dict"];
      }
    }
    return v;
  };
  std::vector<std::vector<Json>> out2;
  const Json root = resolve(objects["trailer"]["value"]["/Root"]);
  // A std::function, because the lambda has to call itself for nested page nodes.
  std::function<void(const Json&)> walk = [&](const Json& node) {
    const Json n = resolve(node);
    if (n.value("/Type", "") == "/Pages") {
      for (const Json& kid : n["/Kids"]) walk(kid);
      return;
    }
    std::vector<Json> annots;
    if (n.contains("/Annots"))
      for (const Json& a : resolve(n["/Annots"])) annots.push_back(resolve(a));
    out2.push_back(annots);
  };
  walk(root["/Pages"]);
  return out2;
}

TEST_F(WrittenPdf, QpdfListsTheKeysAndTheTag) {
  const PdfHandle h = open(geometryPdf());
  const std::vector<PageContent> pages{{0, sampleContent()}};
  writeInkAndHighlights(h, pages);
  // A fixed time makes the CreationDate checked below predictable.
  writeBoxesAndMargins(h, pages, look(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
  const QString path = test::writeTemp("keys.pdf", saveAndClose(h));
  const auto byPage = annotationsByPage(path);
  ASSERT_EQ(byPage.size(), 7u);
  const std::vector<Json>& annots = byPage[0];
  ASSERT_EQ(annots.size(), 4u);
  std::vector<std::string> subtypes;
  for (const Json& a : annots) {
    subtypes.push_back(a["/Subtype"]);
    // The "u:" is qpdf's mark for a text string, and a flag value of 4 is the PDF Print flag.
    EXPECT_EQ(a["/T"], "u:Plumwick");
    EXPECT_EQ(a["/F"], 4);
    EXPECT_TRUE(a.contains("/Rect"));
    EXPECT_TRUE(a["/AP"].contains("/N")) << a["/Subtype"];
  }
  // The order follows the calls: ink and highlights were written first, the text box after them.
  EXPECT_EQ(subtypes, (std::vector<std::string>{"/Ink", "/Ink", "/Highlight", "/FreeText"}));
  // Three points are six numbers in one flat list, and one highlight rectangle is eight. The
  // border is the 16 units scaled to points, about 13.22.
  EXPECT_EQ(annots[0]["/InkList"][0].size(), 6u);
  EXPECT_NEAR(annots[0]["/Border"][2].get<double>(), 16 * 595.0 / 720, 0.001);
  EXPECT_NEAR(annots[1]["/CA"].get<double>(), 0.4, 0.002);
  EXPECT_EQ(annots[2]["/QuadPoints"].size(), 8u);
  const Json& box = annots[3];
  EXPECT_EQ(box["/PlumwickText"], "u:MMMM");
  EXPECT_EQ(box["/Contents"], "u:MMMM");
  EXPECT_EQ(box["/Subj"], "u:Typewriter");
  EXPECT_EQ(box["/NM"], "u:t1");
  EXPECT_EQ(box["/CreationDate"], "u:D:20260102030405+00'00'");
  EXPECT_EQ(box["/IT"], "/FreeTextTypewriter");
  EXPECT_EQ(box["/BS"]["/W"], 0);
  // Just the first 16 characters, since the font size after them depends on the page's scale.
  EXPECT_EQ(box["/DA"].get<std::string>().substr(0, 16), "u:0 0 0 rg /Helv");
}

TEST_F(WrittenPdf, FreeTextFontsAndFormDefaults) {
  const PdfHandle h = open(geometryPdf());
  writeBoxesAndMargins(h, {{0, sampleContent()}}, look());
  const QByteArray saved = saveAndClose(h);
  const QString path = test::writeTemp("fonts.pdf", saved);
  int code = -1;
  const QByteArray fonts = test::runTool("qpdf", {"--json", "--json-key=qpdf", path}, &code);
  const Json objects = Json::parse(fonts.toStdString())["qpdf"][1];
  // A set, so it tells which fonts exist but not how often. All five are expected although the box
  // holds only plain text.
  std::set<std::string> bases;
  bool helv = false;
  for (const auto& [key, o] : objects.items()) {
    const Json v = o.contains("value") ? o["value"] : Json();
    if (v.is_object() && v.value("/Type", "") == "/Font") bases.insert(v["/BaseFont"].get<std::string>());
    if (v.is_object() && v.contains("/AcroForm")) {
      const Json& form = v["/AcroForm"];
      // The form and its font resources must be written directly into the catalog; a reference
      // would be a string here and leave helv false.
      helv = form.is_object() && form["/DR"]["/Font"].contains("/Helv") && form["/DA"] == "u:/Helv 0 Tf 0 g ";
    }
  }
  EXPECT_EQ(bases, (std::set<std::string>{"/Helvetica", "/Helvetica-Bold", "/Helvetica-Oblique",
                                          "/Helvetica-BoldOblique", "/Courier"}));
  EXPECT_TRUE(helv);
  // pdffonts finds the Helvetica the appearance uses.
  const QByteArray listed = test::runTool("pdffonts", {path});
  EXPECT_TRUE(listed.contains("Helvetica")) << listed.toStdString();
}

// An existing form is extended in place: its own font entry stays, Helv joins it, and no default
// appearance is added, unlike in a document that had no form. Counting the objects with Fields
// shows that no second form was created.
TEST_F(WrittenPdf, AFormWithFontsGetsHelvOnce) {
  const QByteArray pdf = test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
      "<< /Fields [] /DR << /Font << /ZaDb 5 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
  });
  const PdfHandle h = open(pdf);
  writeBoxesAndMargins(h, {{0, sampleContent()}}, look());
  const QString path = test::writeTemp("form.pdf", saveAndClose(h));
  const Json objects = Json::parse(test::runTool("qpdf", {"--json", "--json-key=qpdf", path}).toStdString())["qpdf"][1];
  int forms = 0;
  for (const auto& [key, o] : objects.items()) {
    const Json v = o.contains("value") ? o["value"] : Json();
    if (v.is_object() && v.contains("/Fields")) {
      ++forms;
      EXPECT_TRUE(v["/DR"]["/Font"].contains("/ZaDb"));
      EXPECT_TRUE(v["/DR"]["/Font"].contains("/Helv"));
      EXPECT_FALSE(v.contains("/DA"));
    }
  }
  EXPECT_EQ(forms, 1);
}

TEST_F(WrittenPdf, WideningAndTheBoxesHandedBack) {
  const PdfHandle h = open(geometryPdf());
  // Ink 10 units left of the page and a text box wider than the page.
  const Doc outside({strokeOf(0xFF000000, {{-10, 100}, {50, 100}}, {4, 4})},
                    {TextBox({500, 300}, "Wide text wide text wide text wide text wide text", 1.55, 17, "w", 400.0)});
  const Doc inside({strokeOf(0xFF000000, {{0, 100}, {720, 100}}, {4, 4})}, {});
  std::vector<PageContent> pages;
  pages.push_back({0, outside});
  pages.push_back({1, outside});  // turned: never widened
  pages.push_back({4, outside});  // cropped
  pages.push_back({5, outside});  // inherited media box
  pages.push_back({6, outside});  // inherited crop box
  pages.push_back({2, inside});   // needs nothing
  writeInkAndHighlights(h, pages);
  const std::map<int, PageBoxes> before = writeBoxesAndMargins(h, pages, look());
  const double a4s = 595.0 / 720;
  // The box ends at 500 + 400 plus its padding of 4 on both sides, 188 past the page. With the 28
  // spare units that is 216, rounded up to 240. On the left 10 + 28 = 38 gives 40, so the page
  // becomes 1000 units wide.
  const double right = std::ceil((500 + 400 + 8 - 720 + 28) / 40.0) * 40;
  {
    // The text beyond the old right edge shows on the widened page, which
    // is drawn at one pixel per unit of the old page.
    const QString widened = test::writeTemp("widened.pdf", test::await(PdfEngine::shared().saveToBytes(h)));
    const PdfPageInfo info = test::await(PdfEngine::shared().pageInfo(h, 0));
    ASSERT_NEAR(info.width, (720 + 40 + right) * a4s, 0.01);
    int code = -1;
    test::runTool("pdftoppm",
                  {"-cropbox", "-f", "1", "-l", "1", "-scale-to-x", QString::number(720 + 40 + right), "-scale-to-y",
                   "-1", "-png", "-singlefile", widened, widened + "-page"},
                  &code);
    ASSERT_EQ(code, 0);
    const QImage image = QImage(widened + "-page.png").convertToFormat(QImage::Format_RGB32);
    // Old x positions move right by the new left margin of 40.
    const QRect beyond = darkBounds(image, QRect(40 + 730, 290, 400, 60));
    EXPECT_FALSE(beyond.isEmpty());
    // The text box ends at 908, which is pixel 948, so nothing may be drawn from 960 to the new
    // edge at 1000. The rectangle reaches past the image and is clipped.
    EXPECT_TRUE(darkBounds(image, QRect(40 + 720 + 200, 0, 80, image.height())).isEmpty());
    expectNear(image.pixelColor(40 + 0, 100), Qt::black, 60, "ink at the old left edge");
    // The turned page keeps its size but gets its text box.
    const auto byPage = annotationsByPage(widened);
    ASSERT_EQ(byPage.size(), 7u);
    ASSERT_EQ(byPage[1].size(), 2u);
    EXPECT_EQ(byPage[1][1]["/Subtype"], "/FreeText");
  }
  // Only widened pages are handed back, with the media box they had, inherited or not, and the
  // crop box if one applied. Page 1 is absent because it is turned, page 2 because its ink just
  // touches both edges.
  const std::map<int, PageBoxes> want{
      {0, {{0, 0, 595, 842}, std::nullopt}},
      {4, {{0, 0, 612, 792}, PdfBox{50, 60, 562, 742}}},
      {5, {{0, 0, 400, 300}, std::nullopt}},
      {6, {{0, 0, 500, 500}, PdfBox{10, 10, 490, 490}}},
  };
  EXPECT_EQ(before, want);
  // Margins are scaled by each page's own width, so the cropped page grows by 512 / 720 points per
  // unit. Just the x edges move; y stays.
  const QVector<std::pair<int, PdfBox>> newBoxes{
      {0, {-40 * a4s, 0, 595 + right * a4s, 842}},
      {1, {0, 0, 595, 842}},
      {4, {50 - 40 * 512.0 / 720, 60, 562 + right * 512.0 / 720, 742}},
      {5, {-40 * 400.0 / 720, 0, 400 + right * 400.0 / 720, 300}},
      {2, {0, 0, 595, 842}},
  };
  for (const auto& [page, box] : newBoxes) {
    const PdfPageInfo info = test::await(PdfEngine::shared().pageInfo(h, page));
    EXPECT_NEAR(info.boundingBox.x0, box.x0, 0.01) << page;
    EXPECT_NEAR(info.boundingBox.x1, box.x1, 0.01) << page;
    EXPECT_NEAR(info.boundingBox.y0, box.y0, 0.01) << page;
    EXPECT_NEAR(info.boundingBox.y1, box.y1, 0.01) << page;
  }
  // The unpacker puts every page back as it was.
  StripRequest strip{h, before, {}, {}, {}};
  EXPECT_FALSE(test::await(onPdfEngine("stripOurs", stripOurs, strip)));
  // The comparison runs on the saved and reopened file, so it covers what was written and not
  // merely the engine's state in memory.
  const QString path = test::writeTemp("restored.pdf", saveAndClose(h));
  const PdfHandle restored = test::await(PdfEngine::shared().openFile(path));
  const PdfHandle original = open(geometryPdf());
  for (int page = 0; page < 7; ++page) {
    const PdfPageInfo a = test::await(PdfEngine::shared().pageInfo(restored, page));
    const PdfPageInfo b = test::await(PdfEngine::shared().pageInfo(original, page));
    EXPECT_EQ(a.boundingBox, b.boundingBox) << page;
    EXPECT_EQ(a.effectiveMediaBox, b.effectiveMediaBox) << page;
  }
  // Pages that were not widened must lose their annotations as well, though they have no entry in
  // the map.
  for (const auto& annots : annotationsByPage(path)) EXPECT_TRUE(annots.empty());
  test::await(PdfEngine::shared().close(restored));
  test::await(PdfEngine::shared().close(original));
}

// The document has seven pages, so 40 and -1 do not exist. Such entries are passed over without an
// exception, and the document can still be saved.
TEST_F(WrittenPdf, PagesThatDoNotLoadAreSkipped) {
  const PdfHandle h = open(geometryPdf());
  writeInkAndHighlights(h, {{40, sampleContent()}, {-1, sampleContent()}});
  EXPECT_TRUE(writeBoxesAndMargins(h, {{40, sampleContent()}}, look()).empty());
  const QString path = test::writeTemp("skipped.pdf", saveAndClose(h));
  for (const auto& annots : annotationsByPage(path)) EXPECT_TRUE(annots.empty());
}

// A closed handle is different from a missing page: both writers pass the failure on to the caller
// as PdfError.
TEST_F(WrittenPdf, AClosedDocumentFails) {
  const PdfHandle h = open(geometryPdf());
  test::await(PdfEngine::shared().close(h));
  EXPECT_THROW(writeInkAndHighlights(h, {{0, sampleContent()}}), PdfError);
  EXPECT_THROW(writeBoxesAndMargins(h, {{0, sampleContent()}}, look()), PdfError);
}

}  // namespace
}  // namespace plumwick
