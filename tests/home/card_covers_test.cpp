// The card pictures: glyphs and patterns chosen from the name alike on every
// computer, the pattern's four kinds painted where their numbers put them,
// ruled paper, and PDF covers rendered once per file version, one at a time.
#include "app/home/card_covers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include "app/design/ds.h"
#include "app/home/launcher_state.h"
#include "tests/home/home_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/worksheet_pdf.h"

namespace plumwick {
namespace {

TEST(SubjectGlyph, TheFirstRuleThatHoldsPicksThePair) {
  struct Case {
    const char* name;
    char32_t top, under;
  };
  const Case cases[] = {
      {"Mathematik", 0xE539, 0xE538}, {"Math 2", 0xE539, 0xE538},  {"Kunst", 0xE6F1, 0xE6F0},
      {"Art", 0xE6F1, 0xE6F0},        {"Party", 0xE24B, 0xE24A},   {"Biochemie", 0xE79F, 0xE79E},
      {"Biologie", 0xE925, 0xE924},   {"PHYSICS", 0xE5E5, 0xE5E4}, {"Englisch", 0xE4A3, 0xE4A2},
      {"", 0xE24B, 0xE24A},
  };
  for (const Case& c : cases) {
    const auto [top, under] = subjectGlyph(c.name);
    EXPECT_EQ(top.code, c.top) << c.name;
    EXPECT_EQ(under.code, c.under) << c.name;
    EXPECT_EQ(top.style, IconStyle::Duotone);
  }
}

TEST(CoverPattern, TheHashAndTheColourAreFixedByTheName) {
  EXPECT_EQ(coverHash(""), 7u);  // tiles, offsets 7 and 0
  EXPECT_EQ(coverHash("") & 3, 3u);
  EXPECT_EQ(coverHash("ab"), ((7u * 31 + 'a') * 31 + 'b') & 0x7FFFFFFF);
  EXPECT_EQ(autoColour(""), 0xFF4F7CF7u);
  EXPECT_EQ(autoColour("Physics"), autoColour("Physics"));
}

// The share of pixels of the image that the pattern touched.
int touched(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != qRgb(255, 255, 255);
  return n;
}

QImage pattern(const QString& seed, QSize size = {168, 114}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  paintCoverPattern(p, QRectF(QPointF(0, 0), size), seed, QColor(0, 0, 255));
  return image;
}

// The first seed found whose pattern is of the kind.
QString seedOfKind(unsigned kind) {
  for (int i = 0;; ++i)
    if ((coverHash(QString::number(i)) & 3) == kind) return QString::number(i);
}

TEST(CoverPattern, EachKindDrawsWhereItsOffsetsPutIt) {
  // Tiles of the empty seed: the first tile's corner at (-7, 0), so (1, 4) is on its border row or inside it.
  const QImage tiles = pattern("");
  EXPECT_NE(tiles.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(tiles.pixel(5, 13), qRgb(255, 255, 255));  // between the rows of tiles
  // Dots: a dot at each grid point (-ox + 14 i, -oy + 14 j), nothing halfway between.
  const QString dots = seedOfKind(0);
  const std::uint32_t h = coverHash(dots);
  const int ox = int(h % 13), oy = int((h / 13) % 13);
  const QImage d = pattern(dots);
  EXPECT_NE(d.pixel(14 - ox, 14 - oy), qRgb(255, 255, 255));
  EXPECT_EQ(d.pixel(14 - ox + 7, 14 - oy + 7), qRgb(255, 255, 255));
  // Every kind leaves most of the area free and touches some of it.
  for (unsigned kind = 0; kind < 4; ++kind) {
    const int n = touched(pattern(seedOfKind(kind)));
    EXPECT_GT(n, 168 * 114 / 50) << kind;
    EXPECT_LT(n, 168 * 114 / 2) << kind;
  }
  // Same name, same picture.
  EXPECT_EQ(pattern("Physik"), pattern("Physik"));
}

TEST(RuledPaper, LinesStandEveryTwentyFromThirtySix) {
  QImage image(100, 104, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  paintRuledPaper(p, QRectF(0, 0, 100, 104), QColor(0, 0, 0));
  p.end();
  for (int y = 0; y < 104; ++y) {
    const bool line = y == 36 || y == 56 || y == 76 || y == 96;
    EXPECT_EQ(image.pixel(50, y) != qRgb(255, 255, 255), line) << y;
  }
}

class PdfCoverRenders : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString pdf = dir.filePath("sheet.pdf");
  void SetUp() override {
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test::worksheetPdf());
  }
};

TEST_F(PdfCoverRenders, APageIsRenderedOnceAndKeptUnderItsFilesVersion) {
  PdfCovers covers;
  QWidget viewer;
  viewer.resize(50, 50);
  viewer.show();
  const QString key = PdfCovers::coverKey(pdf, 0);
  EXPECT_TRUE(key.startsWith(pdf + "#0#"));
  QImage got;
  int calls = 0;
  covers.request(key, pdf, 0, &viewer, [&](QImage i) {
    got = i;
    ++calls;
  });
  covers.request(key, pdf, 0, &viewer, [&](QImage) { ++calls; });
  ASSERT_TRUE(test::waitUntil([&] { return calls == 2; }, 20000));
  EXPECT_EQ(covers.renders(), 1);  // the second came from the finished picture
  EXPECT_EQ(got.width(), PdfCovers::renderWidth);
  EXPECT_FALSE(covers.done(key).isNull());
  // A page beyond the document, or no PDF at all, keeps nothing and calls nothing.
  bool failed = false;
  covers.request(PdfCovers::coverKey(pdf, 40), pdf, 40, &viewer, [&](QImage) { failed = true; });
  covers.request(PdfCovers::coverKey(dir.filePath("none.pdf"), 0), dir.filePath("none.pdf"), 0, &viewer,
                 [&](QImage) { failed = true; });
  ASSERT_TRUE(test::waitUntil([&] { return !covers.busy(); }, 20000));
  EXPECT_FALSE(failed);
  EXPECT_TRUE(covers.done(PdfCovers::coverKey(pdf, 40)).isNull());
  EXPECT_TRUE(PdfCovers::coverKey(dir.filePath("none.pdf"), 0).endsWith("#0"));
}

TEST_F(PdfCoverRenders, TheCoverNearestTheViewIsRenderedFirst) {
  PdfCovers covers;
  QWidget window;
  window.resize(200, 200);
  auto* far = new QWidget(&window);
  far->setGeometry(0, 900, 50, 50);  // outside the window
  auto* near = new QWidget(&window);
  near->setGeometry(0, 0, 50, 50);
  window.show();
  QStringList order;
  // The first request starts at once; of the two waiting, the one in view goes next.
  covers.request(PdfCovers::coverKey(pdf, 0), pdf, 0, near, [&](QImage) { order << "first"; });
  covers.request(PdfCovers::coverKey(pdf, 1), pdf, 1, far, [&](QImage) { order << "far"; });
  covers.request(PdfCovers::coverKey(pdf, 2), pdf, 2, near, [&](QImage) { order << "near"; });
  ASSERT_TRUE(test::waitUntil([&] { return !covers.busy() && order.size() == 3; }, 20000))
      << order.join(",").toStdString();
  EXPECT_EQ(order, QStringList({"first", "near", "far"}));
}

}  // namespace
}  // namespace plumwick
