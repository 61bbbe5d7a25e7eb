/*
 * Drives the PDF engine through its asynchronous calls and holds the answers against numbers
 * worked out by hand and against what pdfinfo, pdftotext and qpdf say of the same bytes. A typical
 * test opens a document to get a handle, waits on the futures of its requests and closes the
 * handle at the end, because the engine behind engine() is shared between tests. Page indices
 * count from 0 in the engine, but from 1 in the command-line tools and in the engine's error
 * messages. The PdfEngineWorker tests at the end look at the queue behind the calls: how errors
 * travel through it and what becomes of queued work when an engine is destroyed.
 */
#include "app/pdf/pdf_document.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/pdf/mupdf_guard.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_engine.h"
#include "app/pdf/render_buffers.h"
#include "tests/pdf/pdf_fixture_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

PdfEngine& engine() {
  return PdfEngine::shared();
}

// The caller owns the handle and has to close it.
PdfHandle openText() {
  return test::await(engine().openMemory(test::textPdf()));
}

// pdftotext's word boxes of a page (points, y down), keyed by word.
std::map<QString, QRectF> popplerWords(const QByteArray& pdf, int page) {
  const QString path = test::writeTemp("words.pdf", pdf);
  // The first and last page are the same number, so only that page's words come back. It counts
  // from 1: the engine's page 0 is asked for here as 1. The closing "-" sends the result to
  // standard output.
  const QString out = QString::fromUtf8(
      test::runTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), path, "-"}));
  std::map<QString, QRectF> words;
  static const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = word.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    // Group 5 is the word and groups 1 to 4 are its box. A word that occurs twice on the page
    // keeps the last box, so look up only words that occur once.
    words[m.captured(5)] = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
  }
  return words;
}

// Takes a function rather than a future so that the request itself starts inside the try block: an
// error thrown at once and one delivered through the future are both caught. An exception of
// another type than PdfError escapes and fails the calling test.
void expectOpenFails(const std::function<QFuture<PdfHandle>()>& open, const char* label) {
  try {
    test::await(open());
    ADD_FAILURE() << label << ": opened";
  } catch (const PdfError& e) {
    EXPECT_TRUE(e.message().startsWith("Could not open the PDF")) << label << ": " << e.what();
  }
}

TEST(PdfDocument, OpensFromFileAndFromMemory) {
  const QString path = test::writeTemp("text.pdf", test::textPdf());
  const QString info = QString::fromUtf8(test::runTool("pdfinfo", {path}));
  // Checks the fixture itself with an outside tool first, so that a wrong count below points to
  // the engine and not to the test file.
  ASSERT_TRUE(info.contains(QRegularExpression("Pages:\\s+3"))) << info.toStdString();
  // The list is built before the loop starts, so both documents are open together while the first
  // is being counted and closed.
  for (const PdfHandle h : {test::await(engine().openFile(path)), openText()}) {
    EXPECT_EQ(test::await(engine().pageCount(h)), 3);
    test::await(engine().close(h));
  }
}

// A document of ordinary size is read whole when opened: its pages still
// draw and measure after the file was overwritten meanwhile.
TEST(PdfDocument, OpenedFileIsReadWhole) {
  const QString path = test::writeTemp("read-whole.pdf", test::textPdf());
  const PdfHandle h = test::await(engine().openFile(path));
  // The filler has the same length as the PDF, so a late read at any old offset would still find
  // bytes, but they would be "x" and no longer PDF objects.
  test::writeTemp("read-whole.pdf", QByteArray(test::textPdf().size(), 'x'));
  EXPECT_EQ(test::await(engine().pageCount(h)), 3);
  const QVector<std::optional<PdfPageInfo>> infos = test::await(engine().pageInfos(h, {0, 1, 2}));
  ASSERT_EQ(infos.size(), 3);
  for (const std::optional<PdfPageInfo>& info : infos) EXPECT_TRUE(info && info->width > 0);
  const QImage drawn = test::await(engine().renderImage(h, 2, 400));
  EXPECT_FALSE(drawn.isNull());
  test::await(engine().close(h));
}

TEST(PdfDocument, RefusesWhatIsNotAPdf) {
  const QByteArray pdf = test::textPdf();
  // The suffix gives a path in an existing folder at which no file was written.
  const QString missing = test::writeTemp("gone.pdf", "x") + ".missing";
  const QString notPdf = test::writeTemp("notes.pdf", "This is a plain text file, not a PDF.\n");
  expectOpenFails([&] { return engine().openFile(missing); }, "missing file");
  expectOpenFails([&] { return engine().openFile(notPdf); }, "text file");
  expectOpenFails([&] { return engine().openMemory({}); }, "no bytes");
  expectOpenFails([&] { return engine().openMemory(pdf.left(600)); }, "truncated bytes");
}

// The engine repairs what it can of a cut file; whatever it gives must be
// answered or refused with an error, never crash.
TEST(PdfDocument, TruncatedFileGivesWhatCanBeRepaired) {
  const QByteArray pdf = test::textPdf();
  for (const qsizetype cut : {pdf.size() / 2, pdf.size() * 3 / 4, pdf.size() - 30}) {
    const QString path = test::writeTemp("cut.pdf", pdf.left(cut));
    // Declared outside the try block because the handle is used after it. When opening is refused
    // there is no document to close, and the loop goes on to the next cut.
    PdfHandle h = 0;
    try {
      h = test::await(engine().openFile(path));
    } catch (const PdfError&) {
      continue;
    }
    const int count = test::await(engine().pageCount(h));
    EXPECT_LE(count, 3);
    for (int page = 0; page < count; ++page) {
      // Each page has its own try block, so one refused page does not keep the later ones from
      // being tried. If drawing fails, the links of that page are not asked for.
      try {
        test::await(engine().renderImage(h, page, 300));
        test::await(engine().pageLinks(h, page));
      } catch (const PdfError&) {
      }
    }
    test::await(engine().close(h));
  }
}

TEST(PdfDocument, ClosedOrUnknownHandlesFailCleanly) {
  const PdfHandle h = openText();
  test::await(engine().close(h));
  test::await(engine().close(h));  // a second close does nothing
  try {
    test::await(engine().pageCount(h));
    FAIL() << "closed document answered";
  } catch (const PdfError& e) {
    EXPECT_STREQ(e.what(), "The PDF document is not open");
  }
  // An offset this large gives a handle that was not handed out, which is a different case from
  // the closed one above.
  EXPECT_THROW(test::await(engine().renderImage(h + 1000, 0, 100)), PdfError);
}

TEST(PdfDocument, PageSizesAndBoxesMatchTheFile) {
  // width and height are the size as shown, after cropping and turning. media and crop hold what
  // the page's own dictionary says and are empty when it says nothing, while effectiveMedia
  // includes a box inherited from the page tree, and bounding is the part that is shown. Page
  // index 1 has a crop box 350 wide and 550 high; turned by 90 degrees it measures 550 x 350.
  struct Case {
    int page;
    double width, height;
    int rotation;
    std::optional<PdfBox> media, crop;
    PdfBox effectiveMedia, bounding;
  };
  const Case cases[] = {
      {0, 595, 842, 0, PdfBox{0, 0, 595, 842}, std::nullopt, {0, 0, 595, 842}, {0, 0, 595, 842}},
      {1, 550, 350, 90, PdfBox{0, 0, 612, 792}, PdfBox{50, 50, 400, 600}, {0, 0, 612, 792}, {50, 50, 400, 600}},
      {2, 400, 300, 0, std::nullopt, std::nullopt, {0, 0, 400, 300}, {0, 0, 400, 300}},
  };
  const PdfHandle h = openText();
  const QString info = QString::fromUtf8(
      test::runTool("pdfinfo", {"-f", "1", "-l", "3", test::writeTemp("sizes.pdf", test::textPdf())}));
  for (const Case& c : cases) {
    const PdfPageInfo p = test::await(engine().pageInfo(h, c.page));
    EXPECT_DOUBLE_EQ(p.width, c.width) << c.page;
    EXPECT_DOUBLE_EQ(p.height, c.height) << c.page;
    EXPECT_EQ(p.rotation, c.rotation) << c.page;
    EXPECT_EQ(p.mediaBox, c.media) << c.page;
    EXPECT_EQ(p.cropBox, c.crop) << c.page;
    EXPECT_EQ(p.effectiveMediaBox, c.effectiveMedia) << c.page;
    EXPECT_EQ(p.boundingBox, c.bounding) << c.page;
    // pdfinfo gives the size before rotation.
    const bool turned = c.rotation % 180 != 0;
    const QString size = QString("Page    %1 size:  %2 x %3 pts")
                             .arg(c.page + 1)
                             .arg(turned ? c.height : c.width)
                             .arg(turned ? c.width : c.height);
    EXPECT_TRUE(info.contains(size)) << size.toStdString();
    EXPECT_TRUE(info.contains(QString("Page    %1 rot:   %2").arg(c.page + 1).arg(c.rotation)));
  }
  try {
    test::await(engine().pageInfo(h, 3));
    FAIL() << "page 4 answered";
  } catch (const PdfError& e) {
    // The message counts pages as a reader does, so index 3 is reported as page 4.
    EXPECT_STREQ(e.what(), "The PDF has no page 4");
  }
  EXPECT_THROW(test::await(engine().pageText(h, -1)), PdfError);
  test::await(engine().close(h));
}

// Counts the pixels in the area whose grey value is below 128. QRect's bottom() and right() belong
// to the rectangle, hence the <= in both loops. The area must lie inside the image.
int darkPixels(const QImage& image, QRect area) {
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

TEST(PdfDocument, RendersThePageWithAnnotationsOnWhite) {
  const PdfHandle h = openText();
  const QImage image = test::await(engine().renderImage(h, 0, 1440));
  ASSERT_EQ(image.size(), QSize(1440, 2038));       // 1440 * 842 / 595 = 2037.8
  EXPECT_EQ(image.format(), QImage::Format_RGB32);  // opaque: nothing needs alpha
  // Pixels per point. PDF y runs upwards and image y downwards, so a point's row is (842 - y) * k:
  // the middle of the square, (425, 425), lands on pixel (1028, 1009).
  const double k = 1440 / 595.0;
  // The square annotation's own appearance: red over PDF (400..450, 400..450).
  EXPECT_EQ(image.pixel(int(425 * k), int((842 - 425) * k)), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
  // "Hello" (pdftotext's box) is drawn dark.
  const QRectF hello = popplerWords(test::textPdf(), 1).at("Hello");
  EXPECT_GT(darkPixels(image, QRect(QPoint(int(hello.left() * k), int(hello.top() * k)),
                                    QPoint(int(hello.right() * k), int(hello.bottom() * k)))),
            500);
  const PdfPixels pixels = test::await(engine().renderPixels(h, 0, 1440));
  ASSERT_EQ(pixels.width, 1440);
  ASSERT_EQ(pixels.height, 2038);
  // Compares the whole buffers, so renderPixels must deliver rows without padding, in the byte
  // order of a QImage and with the alpha byte set to 255, as RGB32 pixels have it here. That is
  // 1440 * 2038 * 4 = 11,738,880 bytes.
  EXPECT_EQ(pixels.bgra, QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
  test::await(engine().close(h));
}

// A page is drawn again from what was read of it the first time, until a
// batch may have changed the document.
TEST(PdfDocument, PagesAreDrawnAnewAfterABatch) {
  const PdfHandle h = openText();
  const double k = 700 / 595.0;
  const QPoint square(int(425 * k), int((842 - 425) * k));
  EXPECT_EQ(test::await(engine().renderImage(h, 0, 700)).pixel(square), qRgb(255, 0, 0));
  // Twice the width doubles the scale, so the same spot of the page lies at twice the coordinates.
  EXPECT_EQ(test::await(engine().renderImage(h, 0, 1400)).pixel(square * 2), qRgb(255, 0, 0));
  // The square is the third annotation of the page; taking it off is a change.
  StripRequest strip{h, {}, {}, {{0, {{2, true}}}}, {}};
  test::await(onPdfEngine("stripOurs", stripOurs, strip));
  EXPECT_EQ(test::await(engine().renderImage(h, 0, 700)).pixel(square), qRgb(255, 255, 255));
  // Both ways of drawing are asked after the change, since either could still hold the old page.
  const PdfPixels pixels = test::await(engine().renderPixels(h, 0, 700));
  // This QImage borrows the bytes without copying them, which works because pixels lives until the
  // end of the test.
  EXPECT_EQ(QImage(reinterpret_cast<const uchar*>(pixels.bgra.constData()), pixels.width, pixels.height,
                   QImage::Format_ARGB32_Premultiplied)
                .pixel(square),
            qRgb(255, 255, 255));
  test::await(engine().close(h));
}

TEST(PdfDocument, AreaIsCutFromTheFullRendering) {
  const PdfHandle h = openText();
  const QImage full = test::await(engine().renderImage(h, 0, 1440));
  // Given in pixels of the full 1440-wide picture, not in points, so the very same rectangle can
  // be copied out of the full rendering below.
  const QRect area(150, 140, 400, 160);  // over "Hello World"
  const QImage part = test::await(engine().renderImage(h, 0, 1440, area));
  ASSERT_EQ(part.size(), area.size());
  const QImage expected = full.copy(area);
  int worst = 0;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      worst = std::max(worst, std::abs(qGray(part.pixel(x, y)) - qGray(expected.pixel(x, y))));
  // A few grey levels are allowed because the edges of glyphs may be smoothed slightly differently
  // when only a part is drawn. The next check makes sure that the two parts do not agree merely by
  // being blank.
  EXPECT_LE(worst, 8);
  EXPECT_GT(darkPixels(part, part.rect()), 100);
  test::await(engine().close(h));
}

// Pages sized from their dictionaries measure as they are drawn, turned,
// cut and scaled; asked for together, pages not in the document give none.
TEST(PdfDocument, PageInfoMeasuresThePageAsItIsDrawn) {
  const PdfHandle h = test::await(engine().openMemory(test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 /MediaBox [0 0 400 300] /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 610 820] /CropBox [50 50 400 600] /Rotate 270 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 180 /UserUnit 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 0 /CropBox [-50 -50 700 900] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 500] /Rotate 45 >>",
  })));
  // The pages cover in turn: everything inherited, a crop box with a turn of 270 degrees, a user
  // unit with a half turn, a crop box larger than the media box, and a rotation that is no
  // multiple of 90.
  QVector<int> pages{0, 1, 2, 3, 4};
  for (const int page : pages) {
    const PdfPageInfo info = test::await(engine().pageInfo(h, page));
    const QImage drawn = test::await(engine().renderImage(h, page, 300));
    // The height follows from the measured proportions. The first page inherits 400 x 300 and a
    // quarter turn, so it measures 300 x 400 and a picture 300 wide is 400 high.
    EXPECT_EQ(drawn.height(), std::lround(300 * info.height / info.width)) << page;
  }
  // The answer keeps the order and length of the request. Indices 9 and -1 leave empty entries
  // instead of failing the whole call, and page 3, asked for twice, is answered twice.
  const QVector<std::optional<PdfPageInfo>> infos = test::await(engine().pageInfos(h, {3, 9, -1, 0, 3}));
  ASSERT_EQ(infos.size(), 5);
  EXPECT_FALSE(infos[1]);
  EXPECT_FALSE(infos[2]);
  for (const int at : {0, 3, 4}) {
    ASSERT_TRUE(infos[at]) << at;
    // Maps the place in the answer back to the page: place 3 holds page 0, places 0 and 4 hold
    // page 3.
    const PdfPageInfo one = test::await(engine().pageInfo(h, at == 3 ? 0 : 3));
    EXPECT_EQ(infos[at]->width, one.width) << at;
    EXPECT_EQ(infos[at]->height, one.height) << at;
    EXPECT_EQ(infos[at]->rotation, one.rotation) << at;
    EXPECT_EQ(infos[at]->boundingBox, one.boundingBox) << at;
  }
  test::await(engine().close(h));
}

TEST(PdfDocument, RotatedPagesAndEmptyRequests) {
  const PdfHandle h = openText();
  EXPECT_EQ(test::await(engine().renderImage(h, 1, 550)).size(), QSize(550, 350));
  // A width of zero or an area without width gives a null result and is not treated as an error.
  EXPECT_TRUE(test::await(engine().renderImage(h, 1, 0)).isNull());
  EXPECT_TRUE(test::await(engine().renderPixels(h, 0, 100, QRect(0, 0, 0, 10))).isNull());
  test::await(engine().close(h));
}

TEST(PdfDocument, RenderOfAHugePageIsRefusedBeforeAllocating) {
  // One unit wide and 100,000 tall: 48 pixels wide would be 4.8 million rows.
  const QByteArray pdf =
      test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 100000] >>"});
  const PdfHandle h = test::await(engine().openMemory(pdf));
  try {
    // At 4 bytes a pixel the picture would take 48 * 4,800,000 * 4 = 921,600,000 bytes. The band
    // drawn further down takes 192,000.
    test::await(engine().renderPixels(h, 0, 48));
    ADD_FAILURE() << "rendered";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.message(), "The page picture would be too large to draw");
  }
  // A band of the same page within the limit still draws.
  EXPECT_EQ(test::await(engine().renderImage(h, 0, 48, QRect(0, 0, 48, 1000))).size(), QSize(48, 1000));
  test::await(engine().close(h));
}

// Opaque pixels are widened from 3 bytes to 4 whatever the count and
// wherever the output starts.
TEST(PdfDocument, WidenedPixelsKeepTheirColours) {
  std::vector<unsigned char> rgb(3 * 64);
  // 37 is odd, so the 192 bytes all differ and a swapped channel or shifted pixel shows up. The
  // first pixel is (11, 48, 85), which must become 0xff0b3055.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 37 + 11);
  // The longest run, 64 pixels from start 3, ends at 67, so at least 13 untouched entries remain
  // behind it to reveal a write past the end.
  std::vector<std::uint32_t> out(80);
  for (std::size_t count = 0; count <= 64; ++count) {
    // Starts 0 to 3 move the output through every 4-byte step within 16 bytes, where code that
    // handles several pixels at once would behave differently.
    for (std::size_t start = 0; start < 4; ++start) {
      std::fill(out.begin(), out.end(), 0x12345678u);
      rgbToRgb32(rgb.data(), out.data() + start, count);
      for (std::size_t i = 0; i < out.size(); ++i) {
        const bool inside = i >= start && i < start + count;
        // Wraps around for entries before start, but p is read only when inside is true.
        const std::size_t p = i - start;
        const std::uint32_t want = inside ? qRgb(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]) : 0x12345678u;
        ASSERT_EQ(out[i], want) << count << " from " << start << " at " << i;
      }
    }
  }
}

TEST(PdfDocument, PictureMemoryIsReusedAndRedrawnWhole) {
  const PdfHandle h = openText();
  // The deep copy gives the reference its own memory, so later drawing into reused buffers cannot
  // change it.
  const QImage reference = test::await(engine().renderImage(h, 0, 700)).copy();
  {
    // The block ends the image's life and hands its blackened memory back. If the next rendering
    // did not paint every pixel of a reused buffer, black would be left where the page is white.
    QImage dirty = test::await(engine().renderImage(h, 0, 700));
    dirty.fill(Qt::black);  // scribbles over the pooled memory
  }
  EXPECT_GE(renderBufferStats().buffers, 1);
  const QImage again = test::await(engine().renderImage(h, 0, 700));
  EXPECT_EQ(again, reference);
  // A copy that outlives the next rendering keeps its own pixels.
  const QImage kept = again;
  // kept and again still hold their picture here, so this rendering of another page must take
  // different memory.
  const QImage other = test::await(engine().renderImage(h, 2, 700));
  EXPECT_EQ(kept, reference);
  test::await(engine().close(h));
}

TEST(PdfDocument, PageTextFollowsTheIndexScheme) {
  const PdfHandle h = openText();
  const PdfPageText t = test::await(engine().pageText(h, 0));
  ASSERT_EQ(t.text, "Hello World\r\nVisit www.example.com or mail info@example.org");
  // There is one box for each UTF-16 unit, line breaks included, so an index into the text is also
  // an index into the boxes.
  ASSERT_EQ(t.boxes.size(), t.text.size());
  const qsizetype br = t.text.indexOf("\r\n");
  EXPECT_TRUE(t.boxes[br].isEmpty() && t.boxes[br + 1].isEmpty());
  const auto words = popplerWords(test::textPdf(), 1);
  // The line break sits at 11 and takes two units, so the second line starts at 13; "mail" is 25
  // units into it, at 38.
  for (const auto& [word, at] : {std::pair<QString, qsizetype>{"Hello", 0}, {"World", 6}, {"mail", br + 2 + 25}}) {
    ASSERT_EQ(t.text.mid(at, word.size()), word);
    // Joins the boxes of the first and last letter, which spans the word on an unturned line.
    const QRectF ours = t.boxes[at].united(t.boxes[at + word.size() - 1]);
    const QRectF theirs = words.at(word);
    EXPECT_NEAR(ours.left(), theirs.left(), 0.5) << word.toStdString();
    EXPECT_NEAR(ours.right(), theirs.right(), 0.5) << word.toStdString();
    // Only the sides are compared closely. For the height it is enough that our box holds the
    // middle of pdftotext's box, as programs differ in how tall they take a line to be.
    EXPECT_TRUE(ours.contains(theirs.center())) << word.toStdString();
  }
  test::await(engine().close(h));
}

TEST(PdfDocument, PageTextOfARotatedPageIsInTheShownPage) {
  const PdfHandle h = openText();
  const PdfPageText t = test::await(engine().pageText(h, 1));
  ASSERT_EQ(t.text, "Turned");
  // The text runs from PDF x = 100 rightwards; turned by 90 degrees it runs
  // downwards from 100 - crop left (50), as far as pdftotext measures it.
  const QRectF theirs = popplerWords(test::textPdf(), 2).at("Turned");
  const QRectF ours = t.boxes.first().united(t.boxes.last());
  EXPECT_NEAR(ours.top(), theirs.top() - 50, 0.5);
  EXPECT_NEAR(ours.height(), theirs.height(), 0.5);
  EXPECT_LE(ours.right(), 550);
  // The baseline is 500 - 50 = 450 from the left edge of a shown page 550 wide.
  EXPECT_GT(ours.left(), 400);  // PDF y = 500 lies near the right edge once turned
  test::await(engine().close(h));
}

TEST(PdfDocument, CharacterBeyondTheBmpTakesTwoUnitsWithOneBox) {
  const QByteArray cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Probe def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfchar <41> <D83DDE00> <42> <0042> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  const QByteArray pdf = test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
      test::streamObject("", "BT /F1 20 Tf 10 40 Td (AB) Tj ET"),
      test::streamObject("", cmap),
  });
  const PdfHandle h = test::await(engine().openMemory(pdf));
  const PdfPageText t = test::await(engine().pageText(h, 0));
  // The font maps code 41 to the surrogate pair D83D DE00 and 42 to "B", so two drawn glyphs give
  // three UTF-16 units. Both halves of the pair carry the box of the one glyph, and the box of "B"
  // is found at index 2.
  ASSERT_EQ(t.text, QString::fromUcs4(U"\U0001F600B"));
  ASSERT_EQ(t.boxes.size(), 3);
  EXPECT_EQ(t.boxes[0], t.boxes[1]);
  EXPECT_FALSE(t.boxes[0].isEmpty());
  EXPECT_GT(t.boxes[2].left(), t.boxes[0].left());
  test::await(engine().close(h));
}

TEST(PdfDocument, LinksGiveAddressesPagesAndWebLinks) {
  const PdfHandle h = openText();
  const QVector<PdfLink> links = test::await(engine().pageLinks(h, 0));
  const auto words = popplerWords(test::textPdf(), 1);
  // Two links come from annotations and two are recognised in the page's text. The annotations
  // come first, in the order of the page's list.
  ASSERT_EQ(links.size(), 4);
  // The rectangle is turned to y down: PDF y 740..780 on a page 842 high becomes 62..102. The
  // second link's target, object 4, is the second page, hence index 1.
  EXPECT_EQ(links[0], (PdfLink{{QRectF(QPointF(72, 62), QPointF(200, 102))}, "https://plumwick.example/docs", {}}));
  EXPECT_EQ(links[1], (PdfLink{{QRectF(QPointF(300, 692), QPointF(400, 742))}, {}, 1}));
  EXPECT_EQ(links[2].url, "http://www.example.com");
  EXPECT_EQ(links[3].url, "mailto:info@example.org");
  for (const auto& [link, word] : {std::pair{links[2], "www.example.com"}, {links[3], "info@example.org"}}) {
    ASSERT_EQ(link.rects.size(), 1);
    EXPECT_NEAR(link.rects[0].left(), words.at(word).left(), 0.5);
    EXPECT_NEAR(link.rects[0].right(), words.at(word).right(), 0.5);
    EXPECT_FALSE(link.pageIndex);
  }
  EXPECT_TRUE(test::await(engine().pageLinks(h, 2)).isEmpty());
  test::await(engine().close(h));
}

TEST(PdfDocument, SavedBytesPassOutsideChecks) {
  const PdfHandle h = openText();
  const QByteArray saved = test::await(engine().saveToBytes(h));
  // The document is closed before the bytes are looked at, so they must stand on their own.
  test::await(engine().close(h));
  int code = -1;
  const QByteArray report = test::runTool("qpdf", {"--check", test::writeTemp("saved.pdf", saved)}, &code);
  EXPECT_EQ(code, 0) << report.toStdString();
  const PdfHandle again = test::await(engine().openMemory(saved));
  EXPECT_EQ(test::await(engine().pageCount(again)), 3);
  EXPECT_EQ(test::await(engine().pageText(again, 0)).text.left(11), "Hello World");
  test::await(engine().close(again));
}

// Every failure must leave MuPDF's stack of try frames as it was; leaked
// frames would make later work silently do nothing after a few hundred.
TEST(PdfEngineWorker, FailuresNeverPileUp) {
  QFuture<PdfHandle> last;
  // Only the last future is kept. The earlier failures are dropped unread and still have to leave
  // the worker in order.
  for (int i = 0; i < 400; ++i) last = engine().openMemory("%PDF-1.4 broken");
  EXPECT_THROW(test::await(last), PdfError);
  const PdfHandle h = openText();
  for (int i = 0; i < 300; ++i) EXPECT_THROW(test::await(engine().pageInfo(h, 99)), PdfError);
  // A real picture is asked for at the end, because work that was silently skipped would not show
  // up as an error: 200 * 842 / 595 = 283.
  EXPECT_EQ(test::await(engine().renderImage(h, 0, 200)).size(), QSize(200, 283));
  test::await(engine().close(h));
}

TEST(PdfEngineWorker, CppErrorInsideAnEngineBodyPassesThrough) {
  const PdfHandle h = openText();
  QFuture<int> failing = engine().compute<int>([h]() -> int {
    mupdf::guarded("probe", [&] {
      pdf_count_pages(mupdf::context(), mupdf::document(h));
      // Thrown after a MuPDF call has run inside the guard. It must reach the waiting caller with
      // its own type and text, not turned into a PdfError.
      throw std::logic_error("from the body");
    });
    return 0;
  });
  try {
    test::await(failing);
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "from the body");
  }
  // The same handle still answers, so the exception has harmed neither the worker nor the
  // document.
  EXPECT_EQ(test::await(engine().compute<int>([h] { return pdfwork::pageCount(h); })), 3);
  test::await(engine().close(h));
}

TEST(PdfEngineWorker, WorkerCallsOffTheWorkerFail) {
  // Calls the function directly on the test's thread, whereas the test above reaches it through
  // compute().
  EXPECT_THROW(pdfwork::pageCount(1), PdfError);
}

TEST(PdfEngineWorker, OwnEngineClosesItsDocumentsWhenDestroyed) {
  auto own = std::make_unique<PdfEngine>();
  const PdfHandle h = test::await(own->openMemory(test::textPdf()));
  // Not awaited before the engine goes away, so the answer may have to be produced during
  // destruction. The future outlives the engine and still gives the result.
  QFuture<int> queued = own->pageCount(h);
  own.reset();  // runs what was queued, then closes
  EXPECT_EQ(queued.result(), 3);
}

}  // namespace
}  // namespace plumwick
