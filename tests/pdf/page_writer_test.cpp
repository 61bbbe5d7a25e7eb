/*
 * Builds fresh PDFs from hand-made requests and judges the bytes from outside, by their structure,
 * text, fonts and rendered pixels. A test fills a FreshPdfRequest with fonts, pictures and pages
 * of draws, and write() runs it through the shared engine and returns the bytes or throws.
 * Coordinates count in points from the bottom left corner of the page. Draws take effect in the
 * order of the list, so a clip holds from its place until the unclip.
 */
#include "app/pdf/page_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "app/pdf/pdf_engine.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

QByteArray font(const char* name) {
  return test::readFile(QString(PLUMWICK_DATA_DIR) + "/fonts/" + name);
}

// The files go in by position as regular, italic, bold and bold italic, so a changed order would
// set words in the wrong face without any error here.
PdfFontFiles nunito() {
  return {font("Nunito_400Regular.ttf"), font("Nunito_400Regular_Italic.ttf"), font("Nunito_800ExtraBold.ttf"),
          font("Nunito_800ExtraBold_Italic.ttf")};
}

// The lambda takes its own copy of the request, so the job does not depend on the caller's object.
// Taking the result waits for the job and lets a PdfError through to EXPECT_THROW.
QByteArray write(const FreshPdfRequest& request) {
  return PdfEngine::shared().compute<QByteArray>([request] { return writeFreshPdf(request); }).result();
}

PdfWords words(const QString& text, PdfFace face, double x, double y) {
  return PdfWords{text, face, 14, QPointF(x, y), {0, 0, 0}};
}

// The page number counts from 1. At 72 dpi one point becomes one pixel, so a page of 200 x 200
// points gives an image of 200 x 200.
QImage render(const QByteArray& pdf, int page = 1) {
  const QString path = test::writeTemp("fresh-render.pdf", pdf);
  const QString out = test::writeTemp("fresh-render.png", {});
  int code = -1;
  test::runTool("mutool", {"draw", "-q", "-r", "72", "-o", out, path, QString::number(page)}, &code);
  EXPECT_EQ(code, 0);
  return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

TEST(FreshPdf, TextStaysTextInEmbeddedFontsAndPassesTheChecks) {
  FreshPdfRequest request;
  request.fonts = nunito();
  // An empty font makes write() throw, as the next test shows, so unread font data is reported
  // here first.
  ASSERT_FALSE(request.fonts.regular.isEmpty());
  PdfFreshPage page{595.28, 841.89, {}};
  // The words stand in reading order, rows from the top down (y 800, 780, 760) and x rising within
  // a row, because the search below expects the extracted text in this order.
  page.draws = {words("Plain", PdfFace::Regular, 40, 800),
                words("slanted", PdfFace::Italic, 100, 800),
                words("Strong", PdfFace::Bold, 40, 780),
                words("both", PdfFace::BoldItalic, 120, 780),
                words("code", PdfFace::Courier, 40, 760),
                words("bold_code", PdfFace::CourierBold, 100, 760),
                words(QString::fromUtf8("π≈3"), PdfFace::Courier, 200, 760)};
  request.pages = {page, PdfFreshPage{595.28, 841.89, {words("second", PdfFace::Regular, 40, 800)}}};
  const QByteArray pdf = write(request);
  const QString path = test::writeTemp("fresh-text.pdf", pdf);

  int code = -1;
  test::runTool("qpdf", {"--check", path}, &code);
  EXPECT_EQ(code, 0);
  const QString text = QString::fromUtf8(test::runTool("pdftotext", {"-layout", path, "-"}));
  const QStringList order{"Plain", "slanted", "Strong", "both", "code", "bold_code", QString::fromUtf8("π≈3"),
                          "second"};
  qsizetype at = 0;
  for (const QString& w : order) {
    // Each search starts where the last word was found, which checks the order too. A word not
    // found gives -1, which is below any start, and leaves the start as it was for the words that
    // follow.
    const qsizetype found = text.indexOf(w, at);
    EXPECT_GE(found, at) << w.toStdString() << " in " << text.toStdString();
    if (found >= 0) at = found;
  }
  const QString fonts = QString::fromUtf8(test::runTool("pdffonts", {path}));
  // pdffonts prints two heading lines before the fonts.
  for (const QString& line : fonts.split('\n').mid(2, -1)) {
    if (line.trimmed().isEmpty()) continue;
    EXPECT_TRUE(line.contains(" yes ")) << line.toStdString();  // embedded
  }
  EXPECT_TRUE(fonts.contains("Nunito-Regular"));
  EXPECT_TRUE(fonts.contains("Nunito-ExtraBoldItalic"));
  // Each face once, though two pages use the regular one.
  EXPECT_EQ(fonts.count("Nunito-Regular"), 1);
}

TEST(FreshPdf, AMissingFontFailsTheDrawing) {
  FreshPdfRequest request;
  request.fonts = nunito();
  request.fonts.italic.clear();
  // The page draws nothing, so the error comes from the fonts themselves and not from text that
  // needs them.
  request.pages = {PdfFreshPage{100, 100, {}}};
  EXPECT_THROW(write(request), PdfError);
  // A full set again, so that the bold font is the one fault in the second case.
  request.fonts = nunito();
  request.fonts.bold = "not a font";
  EXPECT_THROW(write(request), PdfError);
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 90);
  return bytes;
}

TEST(FreshPdf, PicturesKeepJpegBytesAndAlphaAndPathsKeepOpacity) {
  QImage photo(40, 30, QImage::Format_RGB32);
  photo.fill(QColor(200, 30, 30));
  const QByteArray jpeg = encoded(photo, "JPEG");
  QImage half(20, 20, QImage::Format_ARGB32);
  half.fill(QColor(0, 0, 255, 128));

  FreshPdfRequest request;
  request.fonts = nunito();
  // The draws name these by index: 0 is ready JPEG bytes, 1 an image with alpha, 2 bytes that are
  // no JPEG and must not spoil the rest.
  request.pictures = {PdfPicture{jpeg, {}}, PdfPicture{{}, half}, PdfPicture{"broken", {}}};
  PdfFreshPage page{200, 200, {}};
  page.draws.push_back(PdfImageDraw{0, QRectF(10, 150, 40, 30)});
  page.draws.push_back(PdfImageDraw{0, QRectF(60, 150, 40, 30)});  // shared, embedded once
  page.draws.push_back(PdfImageDraw{1, QRectF(10, 100, 20, 20)});
  page.draws.push_back(PdfImageDraw{2, QRectF(100, 100, 20, 20)});  // left out
  QPainterPath square;
  square.addRect(QRectF(10, 10, 40, 40));
  page.draws.push_back(PdfPaint{square, {0, 0.5, 0}, 0.5});
  // A clip cuts what is drawn inside it.
  page.draws.push_back(PdfClipRect{QRectF(100, 10, 20, 20)});
  QPainterPath big;
  big.addRect(QRectF(90, 0, 60, 60));
  page.draws.push_back(PdfPaint{big, {0, 0, 0}, 1});
  // The line at x = 150 lies outside the clip and would vanish if the clip still held.
  page.draws.push_back(PdfUnclip{});
  QPainterPath line;
  line.moveTo(150, 10);
  line.lineTo(150, 60);
  // Stroked 4 points wide, the line covers x 148 to 152, so the pixel at 150 is dark and the one
  // at 155 stays white.
  page.draws.push_back(PdfPaint{line, {0, 0, 0}, 1, false, 4, true, true});
  request.pages = {page};
  const QByteArray pdf = write(request);

  // Finding the JPEG verbatim shows that it was neither decoded nor compressed again.
  EXPECT_TRUE(pdf.contains(jpeg));
  EXPECT_EQ(pdf.count(jpeg), 1);
  int code = -1;
  test::runTool("qpdf", {"--check", test::writeTemp("fresh-pictures.pdf", pdf)}, &code);
  EXPECT_EQ(code, 0);

  const QImage img = render(pdf);
  ASSERT_EQ(img.size(), QSize(200, 200));
  // Image rows count from the top and page coordinates from the bottom, so yUp 0 is row 199.
  const auto at = [&](int x, int yUp) { return QColor(img.pixel(x, 199 - yUp)); };
  EXPECT_GT(at(30, 165).red(), 150);        // the photo
  EXPECT_GT(at(80, 165).red(), 150);        // again
  EXPECT_NEAR(at(20, 110).blue(), 255, 3);  // half blue over white
  EXPECT_NEAR(at(20, 110).red(), 127, 12);
  // Green 0.5 at opacity 0.5 over white gives 0.5 x 127.5 + 0.5 x 255, about 191, while red keeps
  // half of the white, about 127.
  EXPECT_NEAR(at(30, 30).green(), 191, 12);  // half green over white
  EXPECT_NEAR(at(30, 30).red(), 127, 12);
  EXPECT_LT(at(110, 20).red(), 40);  // inside the clip
  EXPECT_GT(at(95, 5).red(), 240);   // outside it
  EXPECT_GT(at(135, 5).red(), 240);
  EXPECT_LT(at(150, 30).red(), 40);  // the stroked line
  EXPECT_GT(at(155, 30).red(), 240);
}

}  // namespace
}  // namespace plumwick
