/*
 * Checks the raster layers that are stamped onto PDF pages, first as data and then in a finished
 * file. Pictures, formulas and layer images each become an ExportLayer with pixels and a rectangle
 * in page units, and fake readers, renderers and bakers record what was asked of them. The last
 * test passes hand-made layers to insertLayers, then uses qpdf for the stamp rectangles and mutool
 * for the rendered look. Those tools have to be installed for it to pass.
 */
#include "app/container/export_layers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include "app/pdf/pdf_engine.h"
#include "tests/container/container_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

const textBox::Look& look() {
  static const textBox::Look plain{MdTheme(0xFF2563EB)};
  return plain;
}

// The buffer writes straight into the returned array, so the bytes have the given file format, not
// raw pixels.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

TEST(ImageLayer, NoLayerIsWiderThanTwoThousandPixels) {
  struct Case {
    QSize in, out;
  };
  // Only the width is limited, and the height shrinks in proportion: 4000 x 3000 halves to 2000 x
  // 1500, while 1 x 5000 stays. For 3000 x 1 the scaled height would be 0.67, yet one row must
  // remain.
  for (const Case& c : {Case{{4000, 3000}, {2000, 1500}}, Case{{1, 5000}, {1, 5000}}, Case{{3000, 1}, {2000, 1}},
                        Case{{30, 20}, {30, 20}}}) {
    QImage image(c.in, QImage::Format_RGB32);
    image.fill(Qt::white);
    const std::optional<ExportLayer> layer = imageLayer(encoded(image, "PNG"), QRectF(1, 2, 3, 4));
    ASSERT_TRUE(layer) << c.in.width();
    EXPECT_EQ(QSize(layer->width, layer->height), c.out);
    // Four bytes a pixel and no padding at the end of a row.
    EXPECT_EQ(layer->pixels.size(), qsizetype(c.out.width()) * c.out.height() * 4);
    EXPECT_EQ(layer->rect, QRectF(1, 2, 3, 4));
    EXPECT_FALSE(layer->formula);
  }
  // Bytes that do not decode, and no bytes at all, give no layer instead of an error.
  EXPECT_FALSE(imageLayer("not a picture", {}));
  EXPECT_FALSE(imageLayer({}, {}));
}

// With premultiplied alpha the red value 200 at alpha 128 would be stored as about 100, so finding
// 200 shows the colours are straight.
TEST(ImageLayer, PixelsAreBlueGreenRedAlphaWithStraightAlpha) {
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(200, 100, 50, 128));
  image.setPixel(1, 0, qRgba(0, 0, 0, 0));
  const std::optional<ExportLayer> layer = imageLayer(encoded(image, "PNG"), {});
  ASSERT_TRUE(layer);
  const auto* p = reinterpret_cast<const uchar*>(layer->pixels.constData());
  EXPECT_EQ(p[0], 50);
  EXPECT_EQ(p[1], 100);
  EXPECT_EQ(p[2], 200);
  EXPECT_EQ(p[3], 128);
  // Byte 7 is the alpha of the second pixel, 4 + 3.
  EXPECT_EQ(p[7], 0);
}

TEST(PictureLayer, ReadsThePictureFileOverItsRectangle) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QByteArray jpeg = encoded(image, "JPEG");
  // Knows a single path; any other reads as a missing file.
  const NoteFileReader read = [&](const QString& path) -> std::optional<QByteArray> {
    if (path == "media/a.jpg") return jpeg;
    return std::nullopt;
  };
  const std::optional<ExportLayer> layer = pictureLayer(read, Picture("media/a.jpg", {10, 20, 110, 220}));
  ASSERT_TRUE(layer);
  // The picture's four numbers are left, top, right and bottom, not a width and a height.
  EXPECT_EQ(layer->rect, QRectF(QPointF(10, 20), QPointF(110, 220)));
  EXPECT_FALSE(pictureLayer(read, Picture("media/gone.jpg", {0, 0, 1, 1})));
}

TEST(FormulaLayers, OneLayerPerRenderedFormulaInTextOrder) {
  QStringList asked;
  QImage png(40, 20, QImage::Format_ARGB32);
  png.fill(QColor(0, 0, 0, 200));
  // Notes each formula it is asked for and fails on "bad", so the test sees both the calls and how
  // a failure is handled.
  const FormulaPng render = [&](const QString& latex, double size, std::uint32_t) -> std::optional<QByteArray> {
    asked << latex;
    EXPECT_GT(size, 0);
    if (latex == "bad") return std::nullopt;
    return encoded(png, "PNG");
  };
  EXPECT_TRUE(formulaLayers(TextBox({10, 10}, "no formula", 1.3, 17), look(), render).isEmpty());
  EXPECT_TRUE(asked.isEmpty());
  // A lone dollar sign opens no formula.
  EXPECT_TRUE(formulaLayers(TextBox({10, 10}, "costs $5", 1.3, 17), look(), render).isEmpty());

  const TextBox box({100, 200}, "a $x^2$ b $bad$ c $y$", 1.3, 17);
  const QList<ExportLayer> layers = formulaLayers(box, look(), render);
  // A formula that fails to render does not stop the ones behind it.
  EXPECT_EQ(asked, (QStringList{"x^2", "bad", "y"}));
  ASSERT_EQ(layers.size(), 2);
  const ExportLayout layout = layoutTextBox(box, look());
  ASSERT_EQ(layout.formulas.size(), 3);
  EXPECT_EQ(layers[0].rect, layout.formulas[0].rect);
  // The second layer belongs to the third formula. Pairing layers and formulas by plain index
  // would put "y" where "bad" stands.
  EXPECT_EQ(layers[1].rect, layout.formulas[2].rect);
  // The formula follows "a ", so it begins to the right of the box's left edge at 100.
  EXPECT_GT(layers[0].rect.left(), 104);
  EXPECT_TRUE(layers[0].formula && layers[1].formula);
}

TEST(LayerForExport, CutsAreBakedOnlyWhenThereAreAny) {
  QImage picture(10, 10, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  int bakes = 0;
  const LayerLoader load = [&](const QString&, const PageEntry&) -> std::optional<LayerPicture> {
    return LayerPicture{picture, QRectF(0, 0, 720, 100)};
  };
  // Returns a fully transparent picture, so a zero alpha in the result proves the baked image was
  // used and not the loaded one.
  const LayerBaker bake = [&](const QImage& in, const QRectF& rect, const QList<Stroke>& cuts) {
    ++bakes;
    EXPECT_EQ(rect, QRectF(0, 0, 720, 100));
    EXPECT_EQ(cuts.size(), 1);
    QImage out = in;
    out.fill(Qt::transparent);
    return out;
  };
  const PageEntry entry{};
  const std::optional<ExportLayer> plain = layerForExport("/n", entry, {}, load, bake);
  ASSERT_TRUE(plain);
  // Without cuts the loaded picture goes through untouched and the baker is not called.
  EXPECT_EQ(bakes, 0);
  EXPECT_EQ(uchar(plain->pixels[0]), 255);  // blue first
  Stroke cut(0xFF000000);
  cut.points = {{1, 1}};
  cut.widths = {4};
  const std::optional<ExportLayer> baked = layerForExport("/n", entry, Doc({}, {}, {}, {cut}), load, bake);
  ASSERT_TRUE(baked);
  EXPECT_EQ(bakes, 1);
  EXPECT_EQ(uchar(baked->pixels[3]), 0);
  EXPECT_EQ(baked->rect, QRectF(0, 0, 720, 100));
  const LayerLoader none = [](const QString&, const PageEntry&) { return std::optional<LayerPicture>(); };
  // When nothing can be loaded there is no layer, even though a baker is at hand.
  EXPECT_FALSE(layerForExport("/n", entry, {}, none, bake));
}

// The numbers of every "/Rect [...]" of a Stamp, and the file's text.
QList<QList<double>> stampRects(const QByteArray& pdf, QString* text) {
  // The qdf form is uncompressed and without object streams, so the dictionaries can be searched
  // as text.
  const QString in = test::writeTemp("layers-in.pdf", pdf);
  const QString out = test::writeTemp("layers-out.pdf", {});
  int code = -1;
  test::runTool("qpdf", {"--qdf", "--object-streams=disable", in, out}, &code);
  EXPECT_EQ(code, 0);
  *text = QString::fromLatin1(test::readFile(out));
  QList<QList<double>> rects;
  // Relies on /Rect standing ahead of /Subtype. Excluding ">" between them keeps the match within
  // one dictionary.
  static const QRegularExpression stamp(
      R"(/Rect \[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\][^>]*/Subtype /Stamp)");
  for (auto m = stamp.globalMatch(*text); m.hasNext();) {
    const auto match = m.next();
    rects.append({match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble(),
                  match.captured(4).toDouble()});
  }
  return rects;
}

// Red over the upper half, blue over the lower half.
ExportLayer twoColours(QRectF rect) {
  // The halves differ so that a stamp drawn upside down or turned shows up in the rendering.
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  return *layerOfImage(image, rect);
}

QImage renderPage(const QString& path, int page) {
  const QString png = test::writeTemp(QString("layers-render-%1.png").arg(page), {});
  int code = -1;
  // Rendered 720 pixels wide, so one pixel is one editor unit. mutool counts pages from 1.
  test::runTool("mutool", {"draw", "-q", "-w", "720", "-o", png, path, QString::number(page + 1)}, &code);
  EXPECT_EQ(code, 0);
  return QImage(png);
}

TEST(InsertLayers, StampsLieUprightWhereTheEditorShowsThem) {
  PdfEngine& engine = PdfEngine::shared();
  // Page 0 has a media box that does not start at the origin, page 1 is turned, and page 2 is
  // plain.
  const QByteArray source =
      test::pagesPdf(3, {}, {{0, "/MediaBox [10 20 610 820]"}, {1, "/MediaBox [0 0 600 800] /Rotate 90"}});
  const PdfHandle h = test::await(engine.openMemory(source));
  const QRectF band(QPointF(0, 0), QPointF(720, 100));
  ExportLayer formula = twoColours(band);
  formula.formula = true;
  ExportLayer broken = formula;
  // One pixel short, so the buffer no longer fits the layer's width and height.
  broken.pixels.chop(4);
  // Page 7 does not exist in a document of three pages. That layer and the broken one must be left
  // out without harming the other two.
  insertLayers(h, {{0, twoColours(band)}, {1, formula}, {7, formula}, {2, broken}});
  const QByteArray saved = test::await(engine.saveToBytes(h));
  test::await(engine.close(h));
  const QString path = test::writeTemp("layers.pdf", saved);
  int code = -1;
  test::runTool("qpdf", {"--check", path}, &code);
  EXPECT_EQ(code, 0);

  QString text;
  const QList<QList<double>> rects = stampRects(saved, &text);
  ASSERT_EQ(rects.size(), 2);
  // s = 600 / 720 on the first page.
  const QList<double> want0{10, 736.6667, 610, 820};
  // The turned page shows 800 wide: the band lies along its left edge in PDF space.
  const QList<double> want1{0, 0, 100 * 800.0 / 720, 800};
  // On page 0 the 100 units become 100 * 600 / 720 = 83.3333 points, and 820 - 83.3333 = 736.6667;
  // the left edge is the box's own 10. On page 1 they become 111.1111 points, measured along x
  // because of the turn.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(rects[0][i], want0[i], 0.01) << i;
    EXPECT_NEAR(rects[1][i], want1[i], 0.01) << i;
  }
  // Only the layer marked as a formula carries the subject.
  EXPECT_EQ(text.count("/Subj (Plumwick formula)"), 1);
  EXPECT_EQ(text.count("/Subtype /Stamp"), 2);

  // Both pages, rendered as shown: red above blue across the top band.
  for (const int page : {0, 1}) {
    SCOPED_TRACE(page);
    const QImage image = renderPage(path, page);
    ASSERT_EQ(image.width(), 720);
    // Row 20 lies in the red half of the 100-unit band, row 80 in the blue half and row 150 on the
    // bare page.
    EXPECT_GT(QColor(image.pixel(360, 20)).red(), 240);
    EXPECT_LT(QColor(image.pixel(360, 20)).blue(), 20);
    EXPECT_GT(QColor(image.pixel(360, 80)).blue(), 240);
    EXPECT_LT(QColor(image.pixel(360, 80)).red(), 20);
    EXPECT_GT(QColor(image.pixel(360, 150)).green(), 240);  // page below the band
  }
}

}  // namespace
}  // namespace plumwick
