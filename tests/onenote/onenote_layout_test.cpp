// Laying a OneNote page (or a part of one) onto a note page: the scale that
// fits it, and text blocks, pictures and ink mapped through the offset and
// scale into text boxes, picture records with their files, and strokes.
#include "app/onenote/onenote_layout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/support/test_support.h"

using namespace plumwick;
using detail::fit;
using detail::layOut;

namespace {

// The scale at which a page 595.28 points wide, the width of A4, fills the 720 units of a note
// page: about 1.2095 units per point.
constexpr double a4 = 720 / 595.28;

// A text block with harmless defaults, so that a case names only the rectangle, size or text it is
// about.
OneNoteText block(QRectF rect, double fontPt = 11, Styled text = Styled(u"words"_qs, {})) {
  return OneNoteText{fontPt, rect, std::move(text)};
}

// One stroke with coordinates and width in HIMETRIC, 2540 to the inch. Leaving out `pressures` is
// not the same as giving zeros: the width tests below tell the two apart.
IsfStroke ink(std::vector<double> xs, std::vector<double> ys, double width = 53,
              std::optional<std::vector<double>> pressures = std::nullopt, bool highlighter = false,
              std::uint32_t color = 0x123456) {
  IsfStroke s;
  s.xs = std::move(xs);
  s.ys = std::move(ys);
  s.width = width;
  s.pressures = std::move(pressures);
  s.highlighter = highlighter;
  s.color = color;
  return s;
}

// Ids are 32 lower-case hex digits. They differ from run to run, so the tests check their form,
// not their value.
bool isId(const QString& id) {
  static const QRegularExpression hex(u"^[0-9a-f]{32}$"_qs);
  return hex.match(id).hasMatch();
}

}  // namespace

TEST(OneNoteFit, FillsTheWidthButNeverBeyondAnA4Page) {
  struct Case {
    const char* name;
    OneNotePage part;
    QPointF offset;
    double scale;
  };
  OneNotePage empty(u"e"_qs);
  OneNotePage narrow(u"n"_qs);
  // The right edge is picked to land exactly on the limit: 559.28 plus a margin of 36 points is
  // 595.28, the width of A4.
  narrow.texts.append(block(QRectF(QPointF(20, 10), QPointF(559.28, 40))));
  OneNotePage wide(u"w"_qs);
  wide.texts.append(block(QRectF(QPointF(20, 10), QPointF(1000, 40))));
  OneNotePage inked(u"i"_qs);
  inked.strokes.push_back(ink({0, 25400}, {0, 0}));  // 25400 HIMETRIC: 720 points
  OneNotePage pictured(u"p"_qs);
  pictured.pictures.append({"x", "png", false, QRectF(QPointF(700, 0), QPointF(800, 10))});
  // The scale is 720 divided by the right edge, less the offset's x, plus 36, and that width
  // counts as at least 595.28. With the edge at 1000 and an offset of 200 this gives 1000 - 200 +
  // 36 = 836.
  const Case cases[] = {
      {"no content", empty, {0, 0}, a4},
      {"narrower than A4", narrow, {0, 0}, a4},
      {"reaching 1000 points", wide, {0, 0}, 720 / 1036.0},
      {"the offset moves the right edge in", wide, {200, 50}, 720 / 836.0},
      {"an offset left of the content widens it", narrow, {-100, 0}, 720 / 695.28},
      {"ink", inked, {0, 0}, 720 / 756.0},
      {"a picture", pictured, {0, 0}, 720 / 836.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(fit(c.part, c.offset), c.scale) << c.name;
}

TEST(OneNoteLayOut, TextBlocksBecomeTextBoxesWhereOneNoteShowedThem) {
  QTemporaryDir folder;
  struct Case {
    const char* name;
    OneNoteText block;
    QPointF offset;
    double scale;
    QPointF at;
    double size;
    double fixedWidth;
  };
  // The box starts 4 units left of and above the mapped corner: (136 - 36) * 1 - 4 = 96. The font
  // size is points times scale times 0.92, rounded to a tenth: 20 * 1 * 0.92 = 18.4. The width is
  // scaled too, but 30 points, about 36.3 units, comes out as 48.
  const Case cases[] = {
      {"at A4 scale", block(QRectF(100, 50, 30, 20), 11), {0, 0}, a4, {116.952, 56.476}, 12.2, 48},
      {"a wide block keeps its width",
       block(QRectF(100, 50, 300, 20), 14),
       {0, 0},
       a4,
       {116.952, 56.476},
       15.6,
       300 * a4},
      {"offset and scale 1", block(QRectF(136, 86, 60, 20), 20), {36, 36}, 1, {96, 46}, 18.4, 60},
      {"a tiny font still rounds to one place", block(QRectF(0, 0, 40, 10), 1), {0, 0}, 2, {-4, -4}, 1.8, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneNotePage part(u"t"_qs);
    part.texts.append(c.block);
    const Doc doc = layOut(folder.path(), part, c.offset, c.scale);
    ASSERT_EQ(doc.texts().size(), 1);
    const TextBox& box = doc.texts()[0];
    EXPECT_NEAR(box.at().x(), c.at.x(), 0.001);
    EXPECT_NEAR(box.at().y(), c.at.y(), 0.001);
    EXPECT_DOUBLE_EQ(box.size(), c.size);
    EXPECT_DOUBLE_EQ(box.lineHeight(), 1.25);
    // The width is optional and is dereferenced next, so the test has to stop here if it is
    // missing.
    ASSERT_TRUE(box.fixedWidth());
    EXPECT_NEAR(*box.fixedWidth(), c.fixedWidth, 1e-9);
    EXPECT_FALSE(box.wide());
    EXPECT_TRUE(isId(box.id()));
    EXPECT_TRUE(doc.strokes().isEmpty());
    EXPECT_TRUE(doc.pictures().isEmpty());
  }
  EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "no picture, no assets folder";
}

TEST(OneNoteLayOut, TextKeepsItsMarksInTheStoredForm) {
  QTemporaryDir folder;
  OneNotePage part(u"t"_qs);
  // A mark's end is exclusive: 9 to 13 covers the four letters of "link". The box stores the marks
  // as Markdown within its text.
  part.texts.append(
      block(QRectF(0, 0, 100, 20), 11,
            Styled(u"bold and link"_qs, {Mark(Kind::bold, 0, 4), Mark(Kind::link, 9, 13, u"https://x.org"_qs)})));
  const Doc doc = layOut(folder.path(), part, {0, 0}, 1);
  EXPECT_EQ(doc.texts()[0].text(), "**bold** and [link](https://x.org)");
}

TEST(OneNoteLayOut, PicturesGetTheirFilesInsideTheNoteFolder) {
  // The extension comes from the page XML: only a short plain word of
  // letters and digits reaches the file name.
  struct Case {
    QString ext;
    QString stored;
  };
  // One to eight lower-case ASCII letters or digits are kept: "abcdefgh" stays, while "abcdefghi"
  // with nine becomes png. Separators, dots, blanks, an embedded null and an accented letter lead
  // to png too.
  const Case cases[] = {
      {u"png"_qs, u"png"_qs},    {u"jpg"_qs, u"jpg"_qs},        {u"abcdefgh"_qs, u"abcdefgh"_qs},
      {u"x2"_qs, u"x2"_qs},      {u"../../evil"_qs, u"png"_qs}, {u"/etc/x"_qs, u"png"_qs},
      {u"a\\b"_qs, u"png"_qs},   {u"PNG"_qs, u"png"_qs},        {u"abcdefghi"_qs, u"png"_qs},
      {QString(), u"png"_qs},    {u"p g"_qs, u"png"_qs},        {u"png\u0000x"_qs, u"png"_qs},
      {u"\u00e9"_qs, u"png"_qs}, {u".."_qs, u"png"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext.toStdString());
    QTemporaryDir folder;
    OneNotePage part(u"p"_qs);
    // The bytes are no real picture, and still they must be stored unchanged: the layout writes
    // what it is given without decoding it.
    part.pictures.append({"picture bytes", c.ext, false, QRectF(10, 20, 30, 40)});
    const Doc doc = layOut(folder.path(), part, {0, 0}, 2);
    ASSERT_EQ(doc.pictures().size(), 1);
    const Picture& p = doc.pictures()[0];
    const QRegularExpression name(u"^assets/([0-9a-f]{32})\\."_qs + QRegularExpression::escape(c.stored) + "$");
    const auto m = name.match(p.path);
    ASSERT_TRUE(m.hasMatch()) << p.path.toStdString();
    EXPECT_TRUE(isId(p.id));
    EXPECT_NE(p.id, m.captured(1)) << "the record's id is not the file's";
    // The source rectangle has a position and a size, PageRect has four edges. The right edge is
    // (10 + 30) * 2 = 80 and the bottom (20 + 40) * 2 = 120.
    EXPECT_EQ(p.rect, (PageRect{20, 40, 80, 120}));
    EXPECT_EQ(test::readFile(folder.filePath(p.path)), "picture bytes");
    // Nothing else anywhere: one file in assets.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"assets"});
    EXPECT_EQ(QDir(folder.filePath("assets")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              1);
  }
}

TEST(OneNoteLayOut, PictureRectanglesAreMappedAndNormalised) {
  QTemporaryDir folder;
  OneNotePage part(u"p"_qs);
  // The corners are given in reverse, so width and height are negative. The mapped edges must come
  // out in order: left (50 - 36) * 0.5 = 7, right (100 - 36) * 0.5 = 32.
  part.pictures.append({"a", "png", true, QRectF(QPointF(100, 200), QPointF(50, 120))});
  part.pictures.append({"b", "gif", false, QRectF(136, 36, 100, 50)});
  const Doc doc = layOut(folder.path(), part, {36, 36}, 0.5);
  ASSERT_EQ(doc.pictures().size(), 2);
  EXPECT_EQ(doc.pictures()[0].rect, (PageRect{7, 42, 32, 82}));
  EXPECT_EQ(doc.pictures()[1].rect, (PageRect{50, 0, 100, 25}));
  EXPECT_NE(doc.pictures()[0].path, doc.pictures()[1].path);
}

TEST(OneNoteLayOut, InkBecomesStrokesWithPressureWidths) {
  QTemporaryDir folder;
  // 53 HIMETRIC at scale 2: a base width of 3.0047 units.
  const double base = 53 * 72.0 / 2540 * 2;
  struct Case {
    const char* name;
    IsfStroke stroke;
    std::uint32_t color;
    std::vector<double> widths;
  };
  // The width at a point is the base times 0.6 + 0.8 * pressure, so 0.5 gives the base itself. Ink
  // without pressure values and markers keep the base. At width 1 even full pressure gives about
  // 0.08, which is raised to 0.3. The top byte of the colour is set anew: FF for a pen, 80 for a
  // marker.
  const Case cases[] = {
      {"no pressure", ink({0, 2540}, {0, 0}), 0xFF123456, {base, base}},
      {"pressure 0 everywhere",
       ink({0, 2540}, {0, 0}, 53, std::vector<double>{0, 0}),
       0xFF123456,
       {0.6 * base, 0.6 * base}},
      {"pressure from none to full",
       ink({0, 1, 2}, {0, 0, 0}, 53, std::vector<double>{0, 0.5, 1}),
       0xFF123456,
       {0.6 * base, base, 1.4 * base}},
      {"a marker keeps its base width whatever its pressure",
       ink({0, 2540}, {0, 0}, 53, std::vector<double>{0, 1}, true, 0xFFFF00),
       0x80FFFF00,
       {base, base}},
      {"no width below 0.3", ink({0, 1}, {0, 0}, 1, std::vector<double>{0, 1}), 0xFF123456, {0.3, 0.3}},
      {"colour bits beyond red, green and blue are dropped",
       ink({0}, {0}, 53, std::nullopt, false, 0xAB00FF00),
       0xFF00FF00,
       {base}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneNotePage part(u"i"_qs);
    part.strokes.push_back(c.stroke);
    const Doc doc = layOut(folder.path(), part, {0, 0}, 2);
    ASSERT_EQ(doc.strokes().size(), 1);
    const Stroke& s = doc.strokes()[0];
    EXPECT_EQ(s.color, c.color);
    EXPECT_TRUE(isId(s.id));
    // The loop below indexes both lists by the expected count, so a wrong number of widths must
    // end the test here.
    ASSERT_EQ(s.widths.size(), qsizetype(c.widths.size()));
    for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_NEAR(s.widths[qsizetype(i)], c.widths[i], 1e-9) << i;
    EXPECT_EQ(s.points.size(), qsizetype(c.stroke.xs.size()));
  }
}

TEST(OneNoteLayOut, InkPointsGoThroughPointsAndTheOffset) {
  QTemporaryDir folder;
  OneNotePage part(u"i"_qs);
  // 2540 HIMETRIC is 72 points.
  part.strokes.push_back(ink({2540, 5080, 0}, {2540, 0, 1270}));
  // A stroke of a single point, such as a dot, must stay a stroke and not be dropped. 254 HIMETRIC
  // are 7.2 points and 508 are 14.4.
  part.strokes.push_back(ink({254}, {508}));
  const Doc doc = layOut(folder.path(), part, {72, 36}, 1.5);
  ASSERT_EQ(doc.strokes().size(), 2);
  // The offset is taken off in points, before scaling: 5080 HIMETRIC are 144 points, and (144 -
  // 72) * 1.5 = 108. Points left of or above the offset become negative and are kept, not clipped.
  const QList<QPointF> expected{{0, 54}, {108, -54}, {-108, 0}};
  ASSERT_EQ(doc.strokes()[0].points.size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(doc.strokes()[0].points[i].x(), expected[i].x(), 1e-9) << i;
    EXPECT_NEAR(doc.strokes()[0].points[i].y(), expected[i].y(), 1e-9) << i;
  }
  ASSERT_EQ(doc.strokes()[1].points.size(), 1);
  EXPECT_NEAR(doc.strokes()[1].points[0].x(), (7.2 - 72) * 1.5, 1e-9);
  EXPECT_NEAR(doc.strokes()[1].points[0].y(), (14.4 - 36) * 1.5, 1e-9);
  EXPECT_NE(doc.strokes()[0].id, doc.strokes()[1].id);
  EXPECT_TRUE(doc.highlights().isEmpty());
  EXPECT_TRUE(doc.cuts().isEmpty());
}
