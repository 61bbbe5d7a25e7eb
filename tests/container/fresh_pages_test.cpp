/*
 * Checks the export that draws note parts onto new PDF pages, from the bottom up: choosing page
 * breaks, laying out text, painting one band of content, collecting the pages and pictures of a
 * request, and finally the written file. A part is one tall column in editor units; pageBreaks
 * cuts it into bands, and paintBand turns each band into draw commands in PDF points, with y
 * running upwards. The early tests compare those commands directly, while the last ones read or
 * render real files with qpdf, poppler and mutool. The font files must be present in the data
 * folder for these.
 */
#include "app/container/fresh_pages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "app/pdf/pdf_engine.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

using fresh::Band;

const textBox::Look& look() {
  static const textBox::Look plain{MdTheme(0xFF2563EB)};
  return plain;
}

// One call of pageBreaks: the bottoms of the text lines, the height of the content, the greatest
// height of a band, and the expected top of each band.
struct BreakCase {
  const char* name;
  QList<double> bottoms;
  double height;
  double band;
  QList<double> tops;
};

TEST(PageBreaks, CutsAtTheLowestLineBottomInTheLastFortyPercent) {
  // A cut may fall above 60% of the band and up to its end. With bottoms 500, 650, 900 and 1500
  // and a band of 1000, the first window is 600 to 1000 and 900 is its last bottom. The 900 units
  // left of 1800 then fit one band, so 1500 is not used. Where no bottom falls into the window,
  // the cut is made at the full band height.
  const std::vector<BreakCase> cases = {
      {"fits", {100, 200}, 1000, 1000, {0}},
      {"no lines", {}, 2500, 1000, {0, 1000, 2000}},
      {"line in the last 40%", {500, 650, 900, 1500}, 1800, 1000, {0, 900}},
      {"a bottom on the limit counts", {1000}, 1500, 1000, {0, 1000}},
      {"a bottom on 60% does not", {600}, 1500, 1000, {0, 1000}},
      {"just above 60%", {600.5}, 1500, 1000, {0, 600.5}},
      {"each band cut anew", {700, 1500, 2100}, 2400, 1000, {0, 700, 1500}},
      {"one band exactly", {}, 1000, 1000, {0}},
  };
  for (const BreakCase& c : cases) EXPECT_EQ(pageBreaks(c.bottoms, c.height, c.band), c.tops) << c.name;
}

TEST(PageBreaks, ALongPartGivesManyPagesAndABadBandHeightEndsAtOnce) {
  QList<double> bottoms;
  // The lines are 26.35 apart, far closer than 40% of a band, so each window holds a bottom and
  // each cut must land on one.
  for (int i = 1; i <= 400; ++i) bottoms.append(i * 26.35);
  const QList<double> tops = pageBreaks(bottoms, 400 * 26.35 + 80, fresh::bandHeight);
  ASSERT_GT(tops.size(), 10);
  for (qsizetype i = 1; i < tops.size(); ++i) {
    EXPECT_TRUE(bottoms.contains(tops[i])) << i;
    EXPECT_LE(tops[i] - tops[i - 1], fresh::bandHeight);
    EXPECT_GT(tops[i] - tops[i - 1], 0.6 * fresh::bandHeight);
  }
  // A band height of zero or less would not move the cut forward, so the answer is a single page
  // and not an endless loop.
  EXPECT_EQ(pageBreaks({}, 5000, 0), QList<double>{0});
  EXPECT_EQ(pageBreaks({}, 5000, -3), QList<double>{0});
}

ExportLayout pageLayout(const QString& markdown, const Doc& doc = {}) {
  return layoutForPdf(markdown, doc, look());
}

QStringList wordTexts(const ExportLayout& layout) {
  QStringList out;
  for (const ExportWord& w : layout.words) out << w.text;
  return out;
}

TEST(LayoutForPdf, MainTextGivesWordsInOrderLinesAndHeight) {
  const ExportLayout empty = pageLayout("");
  EXPECT_TRUE(empty.words.isEmpty());

  const ExportLayout layout = pageLayout("Hello **bold** *soft* world");
  EXPECT_EQ(wordTexts(layout), (QStringList{"Hello", "bold", "soft", "world"}));
  ASSERT_EQ(layout.lineBottoms.size(), 1);
  EXPECT_GT(layout.height, 17);
  const ExportWord& first = layout.words[0];
  EXPECT_NEAR(first.x, pageTextLeft, 1);
  // A word's y is its baseline, which lies between the top of the text and the bottom of its line.
  EXPECT_GT(first.y, pageTextTop);
  EXPECT_LT(first.y, layout.lineBottoms[0]);
  EXPECT_EQ(first.size, 17);
  EXPECT_EQ(first.color, 0xFF111111u);
  EXPECT_TRUE(layout.words[1].bold);
  EXPECT_TRUE(layout.words[2].italic);
  EXPECT_FALSE(layout.words[3].bold || layout.words[3].italic);
  // All words share one line, so x has to grow from each to the next.
  for (qsizetype i = 1; i < layout.words.size(); ++i) EXPECT_GT(layout.words[i].x, layout.words[i - 1].x);
}

TEST(LayoutForPdf, HeadingsCodeChecksAndLongWords) {
  const ExportLayout heading = pageLayout("# Title\nbody");
  ASSERT_EQ(wordTexts(heading), (QStringList{"Title", "body"}));
  EXPECT_TRUE(heading.words[0].bold);
  EXPECT_GT(heading.words[0].size, heading.words[1].size);
  EXPECT_EQ(heading.lineBottoms.size(), 2);

  const ExportLayout code = pageLayout("run `make all` now");
  ASSERT_EQ(wordTexts(code), (QStringList{"run", "make", "all", "now"}));
  EXPECT_TRUE(code.words[1].mono);
  EXPECT_FALSE(code.words[0].mono);
  // Inline code also brings a filled area to be drawn behind its words.
  EXPECT_FALSE(code.backgrounds.isEmpty());

  const ExportLayout tasks = pageLayout("- [x] done\n- [ ] open");
  ASSERT_EQ(tasks.icons.size(), 2);
  EXPECT_TRUE(tasks.icons[0].checked);
  EXPECT_FALSE(tasks.icons[1].checked);
  // 0.78 of the check glyph's own size, which is at least the text's.
  EXPECT_GE(tasks.icons[0].rect.width(), 0.78 * 17);
  EXPECT_DOUBLE_EQ(tasks.icons[0].rect.width(), tasks.icons[0].rect.height());
  // The check marks are icons of their own and must not turn up among the words.
  EXPECT_EQ(wordTexts(tasks), (QStringList{"done", "open"}));

  // A word with no place to break has to be split inside. Each of its 200 letters then comes out
  // as a word of its own, spread over several lines.
  const QString longWord(200, QChar('m'));
  const ExportLayout broken = pageLayout(longWord);
  EXPECT_EQ(broken.words.size(), 200);
  EXPECT_GT(broken.lineBottoms.size(), 1);
}

TEST(LayoutForPdf, TextBoxesJoinTheLayoutButNotTheLineBottoms) {
  const Doc doc({}, {TextBox(QPointF(100, 500), "boxed words", 1.3, 17)});
  const ExportLayout layout = pageLayout("main", doc);
  EXPECT_EQ(wordTexts(layout), (QStringList{"main", "boxed", "words"}));
  // Only the main text supplies line bottoms, so a text box does not influence where pages are
  // cut.
  EXPECT_EQ(layout.lineBottoms.size(), 1);
  // The box's text starts 4 units inside its corner, at 100 + 4 and below 500 + 4.
  EXPECT_NEAR(layout.words[1].x, 104, 1);
  EXPECT_GT(layout.words[1].y, 504);
}

TEST(FreshPages, FacesFollowMonoBoldAndItalic) {
  const auto face = [](bool mono, bool bold, bool italic) {
    ExportWord w;
    w.mono = mono;
    w.bold = bold;
    w.italic = italic;
    return fresh::faceOf(w);
  };
  // Mono wins over the other two, and italic is ignored with it: mono italic gives plain Courier.
  EXPECT_EQ(face(true, true, true), PdfFace::CourierBold);
  EXPECT_EQ(face(true, true, false), PdfFace::CourierBold);
  EXPECT_EQ(face(true, false, true), PdfFace::Courier);
  EXPECT_EQ(face(false, false, false), PdfFace::Regular);
  EXPECT_EQ(face(false, false, true), PdfFace::Italic);
  EXPECT_EQ(face(false, true, false), PdfFace::Bold);
  EXPECT_EQ(face(false, true, true), PdfFace::BoldItalic);
}

// Picks the commands of one kind and keeps their order. Clips and other kinds are skipped, so
// counts taken from it cover T alone.
template <class T>
std::vector<T> drawsOf(const std::vector<PdfDraw>& draws) {
  std::vector<T> out;
  for (const PdfDraw& d : draws)
    if (const T* t = std::get_if<T>(&d)) out.push_back(*t);
  return out;
}

int noPicture(const QString&) {
  return -1;
}
int noFormula(const ExportFormula&) {
  return -1;
}

TEST(FreshPages, BandsDrawTheirOwnItemsAndMapToPoints) {
  ExportLayout layout;
  ExportWord onEnd;
  onEnd.text = "edge";
  // One word sits exactly on the border at 945 and the other just above it.
  onEnd.y = 945;
  onEnd.x = 100;
  onEnd.size = 17;
  ExportWord inside = onEnd;
  inside.text = "inside";
  inside.y = 944.9;
  layout.words = {onEnd, inside};
  // The end of a band is exclusive, so the word on the border is left to the next page and is not
  // drawn twice.
  const std::vector<PdfWords> first = drawsOf<PdfWords>(fresh::paintBand(layout, {}, {0, 945}, noPicture, noFormula));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].text, "inside");
  EXPECT_NEAR(first[0].baseline.x(), 100 * fresh::scale, 1e-9);
  // PDF y runs upwards. 817.89 is the height of the band's top on the page, and the scaled
  // distance below that top is subtracted.
  EXPECT_NEAR(first[0].baseline.y(), 817.89 - 944.9 * fresh::scale, 1e-9);
  EXPECT_NEAR(first[0].size, 17 * fresh::scale, 1e-9);
  // A band without an end takes everything from its top onwards, as the last page of a part needs.
  const std::vector<PdfWords> second =
      drawsOf<PdfWords>(fresh::paintBand(layout, {}, {945, std::nullopt}, noPicture, noFormula));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "edge");
  EXPECT_NEAR(second[0].baseline.y(), 817.89, 1e-9);
}

TEST(FreshPages, PicturesStraddlingABandAreDrawnOnBothPagesInsideTheClip) {
  // The picture reaches from 800 to 1200, across the border at 945.7.
  const Doc doc({}, {}, {}, {}, {Picture("media/a.png", {100, 800, 300, 1200})});
  const auto index = [](const QString& path) { return path == "media/a.png" ? 0 : -1; };
  for (const Band band : {Band{0, 945.7}, Band{945.7, std::nullopt}}) {
    const std::vector<PdfDraw> draws = fresh::paintBand({}, doc, band, index, noFormula);
    // Clip, image, unclip. Without the closing command the clip would also cut whatever is drawn
    // later.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<PdfClipRect>(draws[0]));
    const PdfImageDraw image = std::get<PdfImageDraw>(draws[1]);
    EXPECT_NEAR(image.rect.x(), 100 * fresh::scale, 1e-9);
    // The rectangle's y is its lower edge in PDF space, so it comes from the picture's bottom at
    // 1200. On the second page that is 1200 - 945.7 = 254.3 units below the band's top.
    EXPECT_NEAR(image.rect.y(), 817.89 - (1200 - band.top) * fresh::scale, 1e-9);
    // The full 400 units are kept on both pages; the clip does the cutting, not a shorter image.
    EXPECT_NEAR(image.rect.height(), 400 * fresh::scale, 1e-9);
    EXPECT_TRUE(std::holds_alternative<PdfUnclip>(draws[2]));
  }
  // The band starts at 1300, below the picture's bottom, so nothing is drawn.
  EXPECT_TRUE(drawsOf<PdfImageDraw>(fresh::paintBand({}, doc, {1300, std::nullopt}, index, noFormula)).empty());
}

TEST(FreshPages, StrokesAreCulledTenUnitsBeyondTheBand) {
  const auto strokeAt = [](double y) {
    Stroke s(0x80FF0000);
    s.points = {{100, y}, {200, y}};
    s.widths = {4, 8};
    return s;
  };
  const auto count = [&](double y, Band band) {
    return drawsOf<PdfPaint>(fresh::paintBand({}, Doc({strokeAt(y)}, {}), band, noPicture, noFormula)).size();
  };
  // The margin keeps the ink of a line that runs just outside the band: -9 and 909 lie within ten
  // units of 0 and 900, but 911 does not.
  EXPECT_EQ(count(-9, {0, 900}), 1u);
  EXPECT_EQ(count(-11, {900, std::nullopt}), 0u);
  EXPECT_EQ(count(909, {0, 900}), 1u);
  EXPECT_EQ(count(911, {0, 900}), 0u);
  Stroke empty(0xFF000000);
  // A stroke without points draws nothing and must not fail.
  EXPECT_TRUE(drawsOf<PdfPaint>(fresh::paintBand({}, Doc({empty}, {}), {0, 900}, noPicture, noFormula)).empty());
  const std::vector<PdfPaint> ink =
      drawsOf<PdfPaint>(fresh::paintBand({}, Doc({strokeAt(100)}, {}), {0, 900}, noPicture, noFormula));
  ASSERT_EQ(ink.size(), 1u);
  EXPECT_FALSE(ink[0].fill);
  // The top byte of the colour becomes the alpha, 0x80 / 255, and the other three become the
  // colour itself.
  EXPECT_NEAR(ink[0].alpha, 128 / 255.0, 1e-9);
  EXPECT_EQ(ink[0].color, (PdfRgb{1, 0, 0}));
}

TEST(FreshPages, TranslucentStrokesKeepOneWidthOpaqueOnesChangeItPerSegment) {
  Stroke opaque(0xFF0000FF);
  opaque.points = {{0, 0}, {10, 0}, {20, 10}};
  opaque.widths = {2, 4, 6};
  const std::vector<PdfPaint> segments = fresh::pdfStroke(opaque, 0);
  ASSERT_EQ(segments.size(), 2u);
  // A segment takes the width stored at the point it heads for, so the 2 of the first point goes
  // unused here.
  EXPECT_NEAR(segments[0].width, 4 * fresh::scale, 1e-9);
  EXPECT_NEAR(segments[1].width, 6 * fresh::scale, 1e-9);
  EXPECT_TRUE(segments[0].roundCaps);
  EXPECT_EQ(segments[0].alpha, 1);
  // The first segment runs from the first point to the midpoint of the next two.
  EXPECT_EQ(segments[0].path.elementAt(0), QPointF(0, fresh::bandTopY));
  // The midpoint of (10, 0) and (20, 10) is (15, 5). The last segment runs on to the final point
  // itself.
  EXPECT_NEAR(segments[0].path.currentPosition().x(), 15 * fresh::scale, 1e-9);
  EXPECT_NEAR(segments[0].path.currentPosition().y(), fresh::bandTopY - 5 * fresh::scale, 1e-9);
  EXPECT_NEAR(segments[1].path.currentPosition().x(), 20 * fresh::scale, 1e-9);

  Stroke translucent = opaque;
  translucent.color = 0x4000FF00;
  const std::vector<PdfPaint> one = fresh::pdfStroke(translucent, 0);
  // Separate translucent segments would overlap at their round ends and look darker there, so the
  // whole stroke is one path with one width, that of its first point.
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].width, 2 * fresh::scale, 1e-9);
  EXPECT_NEAR(one[0].alpha, 0x40 / 255.0, 1e-9);
  EXPECT_TRUE(one[0].roundJoins);

  // A single point has no length to stroke, so it becomes a filled circle whose diameter is the
  // width.
  Stroke dot(0x80FF0000);
  dot.points = {{100, 100}};
  dot.widths = {10};
  const std::vector<PdfPaint> filledDot = fresh::pdfStroke(dot, 50);
  ASSERT_EQ(filledDot.size(), 1u);
  EXPECT_TRUE(filledDot[0].fill);
  // Unlike a longer stroke, the dot is drawn opaque although its colour holds an alpha of 0x80.
  EXPECT_EQ(filledDot[0].alpha, 1);
  EXPECT_NEAR(filledDot[0].path.boundingRect().width(), 10 * fresh::scale, 1e-6);
  // The band starts at 50, so a point at 100 lies 50 units below its top.
  EXPECT_NEAR(filledDot[0].path.boundingRect().center().y(), fresh::bandTopY - 50 * fresh::scale, 1e-6);
  EXPECT_TRUE(fresh::pdfStroke(Stroke(0xFF000000), 0).empty());
}

TEST(FreshPages, CheckBoxesAreFilledOrStrokedSquares) {
  ExportLayout layout;
  layout.icons = {{QRectF(10, 10, 20, 20), true, 0xFF2563EB}, {QRectF(10, 50, 20, 20), false, 0xFF6B7280}};
  const std::vector<PdfPaint> paints =
      drawsOf<PdfPaint>(fresh::paintBand(layout, {}, {0, std::nullopt}, noPicture, noFormula));
  // The ticked box gives two paints, a filled square and a white tick on it. The open box gives
  // only its outline.
  ASSERT_EQ(paints.size(), 3u);
  const double h = 20 * fresh::scale;
  EXPECT_TRUE(paints[0].fill);
  EXPECT_NEAR(paints[0].path.boundingRect().width(), h, 1e-6);
  EXPECT_FALSE(paints[1].fill);
  EXPECT_EQ(paints[1].color, (PdfRgb{1, 1, 1}));
  EXPECT_NEAR(paints[1].width, 0.12 * h, 1e-9);
  EXPECT_TRUE(paints[1].roundCaps && paints[1].roundJoins);
  EXPECT_FALSE(paints[2].fill);
  EXPECT_NEAR(paints[2].width, 0.09 * h, 1e-9);
  // The outline's path is smaller than the box because its line spreads to both sides: 0.9 h plus
  // a width of 0.09 h is 0.99 h, still within h.
  EXPECT_NEAR(paints[2].path.boundingRect().width(), 0.9 * h, 1e-6);
}

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray jpegOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

TEST(FreshPages, PicturesAreReadOnceJpegUnchangedAndUnreadableLeftOut) {
  QImage solid(8, 8, QImage::Format_ARGB32);
  // A translucent colour, so that the test notices when the PNG loses its alpha.
  solid.fill(QColor(0, 0, 255, 100));
  const QByteArray jpeg = jpegOf(solid);
  int reads = 0;
  FreshSources sources;
  sources.fontFolder = QString(PLUMWICK_DATA_DIR) + "/fonts";
  // Counts every call, including those that fail.
  sources.read = [&](const QString& path) -> std::optional<QByteArray> {
    ++reads;
    if (path == "a.jpg") return jpeg;
    if (path == "b.png") return pngOf(solid);
    if (path == "bad.png") return QByteArray("not a picture");
    return std::nullopt;
  };
  const Doc doc({}, {}, {}, {},
                {Picture("a.jpg", {0, 0, 10, 10}), Picture("b.png", {0, 0, 10, 10}), Picture("a.jpg", {0, 20, 10, 30}),
                 Picture("bad.png", {0, 0, 10, 10}), Picture("gone.png", {0, 0, 10, 10})});
  const FreshPdfRequest request = fresh::requestFor({{"", doc}, {"", doc}}, sources, look());
  // Ten picture entries on two pages name four different paths. Each is read once, so the
  // unreadable and the missing one are remembered as well.
  EXPECT_EQ(reads, 4);
  ASSERT_EQ(request.pictures.size(), 2u);
  // The JPEG goes into the request byte for byte and is not encoded again, while other formats are
  // handed over as decoded pixels.
  EXPECT_EQ(request.pictures[0].jpeg, jpeg);
  EXPECT_TRUE(request.pictures[1].jpeg.isEmpty());
  EXPECT_TRUE(request.pictures[1].pixels.hasAlphaChannel());
  EXPECT_EQ(qAlpha(request.pictures[1].pixels.pixel(3, 3)), 100);
  ASSERT_EQ(request.pages.size(), 2u);
  // The JPEG is drawn twice and the PNG once. Repeated use shares an entry in the picture list but
  // still has its own draw command.
  EXPECT_EQ(drawsOf<PdfImageDraw>(request.pages[0].draws).size(), 3u);
}

TEST(FreshPages, PagesPerPartFollowTheContentHeight) {
  FreshSources sources;
  sources.fontFolder = QString(PLUMWICK_DATA_DIR) + "/fonts";
  struct Case {
    const char* name;
    FreshPart part;
    size_t pages;
  };
  // A single dot at 2000, far below the first page and with no text above it.
  Stroke low(0xFF000000);
  low.points = {{100, 2000}};
  low.widths = {3};
  const std::vector<Case> cases = {
      {"empty", {"", {}}, 1},
      {"short text", {"a few words", {}}, 1},
      {"a bottom just inside one band",
       {"", Doc({[] {
                  Stroke s(0xFF000000);
                  s.points = {{10, 905}};
                  s.widths = {1};
                  return s;
                }()},
                {})},
       1},
      // 2040 units without text lines: cut at full bands.
      {"ink far down", {"", Doc({low}, {})}, 3},
  };
  for (const Case& c : cases) {
    const FreshPdfRequest request = fresh::requestFor({c.part}, sources, look());
    EXPECT_EQ(request.pages.size(), c.pages) << c.name;
    for (const PdfFreshPage& page : request.pages) {
      // A4 in points, from 210 and 297 mm at 72 points to 25.4 mm: 210 / 25.4 * 72 = 595.2756.
      EXPECT_DOUBLE_EQ(page.width, 595.275590551181) << c.name;
      EXPECT_DOUBLE_EQ(page.height, 841.8897637795275) << c.name;
    }
  }
  // The dot far down is drawn on the last page only.
  const FreshPdfRequest ink = fresh::requestFor({cases[3].part}, sources, look());
  EXPECT_TRUE(drawsOf<PdfPaint>(ink.pages[0].draws).empty());
  EXPECT_EQ(drawsOf<PdfPaint>(ink.pages[2].draws).size(), 1u);
}

TEST(FreshPages, AMissingFontFailsTheExport) {
  FreshSources sources;
  // Cutting off the last path segment leaves the folder of the file just written, which exists but
  // holds no fonts.
  sources.fontFolder = test::writeTemp("nofonts/x", {}).section('/', 0, -2);
  QFuture<QByteArray> future = exportPdfPages(PdfEngine::shared(), {{"text", {}}}, sources, look());
  try {
    // An exception from the export is stored in the future and thrown again here.
    future.waitForFinished();
    FAIL() << "the export did not fail";
  } catch (const PdfError& e) {
    // The message has to name the font file, so that the user can tell what is absent.
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf("Nunito_400Regular.ttf"), -1) << e.what();
  }
}

}  // namespace
}  // namespace plumwick

namespace plumwick {
namespace {

// Real fonts and a reader that finds nothing, for parts without pictures.
FreshSources dataSources() {
  FreshSources sources;
  sources.fontFolder = QString(PLUMWICK_DATA_DIR) + "/fonts";
  sources.read = [](const QString&) { return std::optional<QByteArray>(); };
  return sources;
}

QByteArray exported(const std::vector<FreshPart>& parts, const FreshSources& sources = dataSources()) {
  // Blocks until the export is done, and throws if it failed.
  return exportPdfPages(PdfEngine::shared(), parts, sources, look()).result();
}

// Returns -1 when pdfinfo gives no page count, so a broken file fails a comparison and does not
// pass for an empty one.
int pageCount(const QString& path) {
  const QString info = QString::fromUtf8(test::runTool("pdfinfo", {path}));
  const QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST(ExportPdfPages, PartsBecomeA4PagesWhoseTextReadsInOrder) {
  QStringList paragraphs;
  // Each paragraph carries its own number, so a lost or moved line can be named.
  for (int i = 0; i < 60; ++i) paragraphs << QString("Paragraph w%1 has some words to fill its line").arg(i);
  const std::vector<FreshPart> parts{{"", {}}, {paragraphs.join("\n"), {}}, {"# Last part\n- [x] ticked", {}}};
  const QByteArray pdf = exported(parts);
  const QString path = test::writeTemp("fresh-export.pdf", pdf);
  int code = -1;
  test::runTool("qpdf", {"--check", path}, &code);
  EXPECT_EQ(code, 0);
  const int pages = pageCount(path);
  EXPECT_GE(pages, 4);  // one blank, at least two of text, one more
  const QString info = QString::fromUtf8(test::runTool("pdfinfo", {path}));
  EXPECT_TRUE(info.contains("595.276 x 841.89")) << info.toStdString();

  EXPECT_TRUE(QString::fromUtf8(test::runTool("pdftotext", {"-f", "1", "-l", "1", path, "-"})).trimmed().isEmpty());
  const QString text = QString::fromUtf8(test::runTool("pdftotext", {path, "-"}));
  qsizetype at = 0;
  for (int i = 0; i < 60; ++i) {
    // The space behind the number keeps "w1" from matching "w10", and starting at the last find
    // enforces the order.
    const qsizetype found = text.indexOf(QString("w%1 ").arg(i), at);
    ASSERT_GE(found, at) << i;
    at = found;
  }
  EXPECT_GT(text.indexOf("Last part", at), at);
  EXPECT_FALSE(text.contains(QChar(0xE000)));  // no check glyph as text

  // No line is cut by a page end: every page but the last shows whole lines.
  const QString page2 = QString::fromUtf8(test::runTool("pdftotext", {"-f", "2", "-l", "2", path, "-"}));
  const QString page3 = QString::fromUtf8(test::runTool("pdftotext", {"-f", "3", "-l", "3", path, "-"}));
  // Every paragraph begins with "Paragraph" and ends with "line", so these two words on either
  // side of the border show that the cut fell between paragraphs.
  EXPECT_TRUE(page2.trimmed().endsWith("line")) << page2.right(60).toStdString();
  EXPECT_TRUE(page3.trimmed().startsWith("Paragraph")) << page3.left(60).toStdString();
}

// Rows of the picture holding dark pixels, as runs (first, last).
QList<QPair<int, int>> darkRows(const QImage& image) {
  QList<QPair<int, int>> runs;
  int start = -1;
  for (int y = 0; y < image.height(); ++y) {
    bool dark = false;
    for (int x = 0; x < image.width() && !dark; ++x) dark = qGray(image.pixel(x, y)) < 128;
    // A run opens at the first dark row and closes at the first light one: dark rows 3 to 5 and 9
    // give (3, 5) and (9, 9).
    if (dark && start < 0) start = y;
    if (!dark && start >= 0) {
      runs.append({start, y - 1});
      start = -1;
    }
  }
  // Closes a run that reaches the last row, which no light row would end.
  if (start >= 0) runs.append({start, image.height() - 1});
  return runs;
}

// The dark rows and columns of each text line match the editor painting the
// same text at the same scale.
void expectLinesAsPainted(const QImage& drawn, const QString& markdown) {
  QImage painted(drawn.size(), QImage::Format_RGB32);
  painted.fill(Qt::white);
  {
    // The inner block ends the painter before the image's pixels are read.
    QPainter painter(&painted);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 72 dpi a pixel is a point, and the content starts 24 points below the page's top. The
    // shift comes before the scale so that it is counted in points and not in editor units.
    painter.translate(0, 24);
    painter.scale(fresh::scale, fresh::scale);
    const TextStyle base = pageTextStyle();
    const auto paragraph =
        Paragraph::layout(paragraphSpec(markdownSpans(markdown, base, look().theme, 16), base), pageTextWidth);
    paragraph->paint(painter, QPointF(pageTextLeft, pageTextTop));
  }
  const QList<QPair<int, int>> want = darkRows(painted);
  const QList<QPair<int, int>> got = darkRows(drawn);
  // The runs are compared by index below, so equal counts are needed first.
  ASSERT_EQ(got.size(), want.size());
  // Two blank images would agree with each other; this makes sure there are text lines to compare.
  ASSERT_GE(got.size(), 3);
  for (qsizetype i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 2) << i;
    EXPECT_NEAR(got[i].second, want[i].second, 2) << i;
  }
  // And each line starts and ends where the editor's does.
  const auto columns = [](const QImage& image, QPair<int, int> rows) {
    // Starts with the edges crossed, so the first dark pixel sets both.
    int left = image.width(), right = -1;
    for (int y = rows.first; y <= rows.second; ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return QPair<int, int>(left, right);
  };
  for (qsizetype i = 0; i < got.size(); ++i) {
    const QPair<int, int> g = columns(drawn, got[i]), w = columns(painted, want[i]);
    // Two pixels are allowed because the renderers smooth edges differently.
    EXPECT_NEAR(g.first, w.first, 2) << i;
    EXPECT_NEAR(g.second, w.second, 2) << i;
  }
}

TEST(ExportPdfPages, TextLinesLieWhereTheEditorPaintsThem) {
  const QString markdown = "First line of the page\nA **second** line, *a bit* longer than the first\n\n## Heading";
  const QByteArray pdf = exported({{markdown, {}}});
  const QString path = test::writeTemp("fresh-lines.pdf", pdf);
  // Two independent renderers have to agree with the editor, so an oddity of one does not decide
  // the result.
  for (const bool poppler : {true, false}) {
    SCOPED_TRACE(poppler ? "pdftoppm" : "mutool");
    // With -singlefile pdftoppm adds ".png" to the name it gets, while mutool takes the full name.
    // That is why the picture is loaded below from two different names.
    const QString out = test::writeTemp(poppler ? "fresh-lines-p" : "fresh-lines-m.png", {});
    int code = -1;
    if (poppler)
      test::runTool("pdftoppm", {"-r", "72", "-png", "-singlefile", path, out}, &code);
    else
      test::runTool("mutool", {"draw", "-q", "-r", "72", "-o", out, path, "1"}, &code);
    ASSERT_EQ(code, 0);
    const QImage drawn = QImage(poppler ? out + ".png" : out).convertToFormat(QImage::Format_RGB32);
    ASSERT_NEAR(drawn.width(), 595, 1);
    expectLinesAsPainted(drawn, markdown);
  }
}

}  // namespace
}  // namespace plumwick
