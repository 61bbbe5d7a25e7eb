/*
 * Checks the fonts behind the formula layout: that they load once and are shared, that HarfBuzz
 * and Qt mean the same glyph by the same id, and that measures come out in em. Layout takes its
 * metrics from OtFont, so a disagreement with Qt's raw font would put drawn glyphs in the wrong
 * place. The remaining tests cover font files that are missing or unsuitable, and characters that
 * need a system font.
 */
#include <gtest/gtest.h>
#include <hb-ot.h>

#include <QFileInfo>
#include <QPainterPath>

#include "app/base/app_module.h"
#include "app/formula/math_layout.h"

using namespace plumwick;

TEST(MathFonts, LoadOnceFromTheirFiles) {
  const MathFonts& fonts = MathFonts::shared();
  ASSERT_TRUE(fonts.ok());
  EXPECT_TRUE(fonts.math().hasMath());
  EXPECT_EQ(&MathFonts::shared(), &fonts);
  ASSERT_NE(fonts.text(), nullptr);
  EXPECT_NE(fonts.text()->glyph(U'a'), 0u);
  EXPECT_FALSE(fonts.text()->hasMath());
  // The text font stays out of the folder registered at start, so widgets
  // never pick it up.
  const QString registered = QFileInfo(moduleDataDir() + "/fonts").absoluteFilePath();
  EXPECT_NE(QFileInfo(MathFonts::textFontFile()).absolutePath(), registered);
  EXPECT_TRUE(QFileInfo::exists(MathFonts::textFontFile()));
  // The preload is complete at once.
  EXPECT_TRUE(fonts.load(layoutMath(u"x^{2}", {}, fonts).items).isFinished());
}

TEST(MathFonts, GlyphIdsAgreeBetweenHarfBuzzAndQt) {
  const OtFont& m = MathFonts::shared().math();
  // At a pixel size equal to the units per em, one pixel is one font unit, so dividing Qt's
  // numbers by unitsPerEm gives em.
  const QRawFont raw = m.rawFont(m.unitsPerEm());
  for (const char32_t cp : {char32_t(0x1D44E), char32_t(U'2'), char32_t(0x2211), char32_t(U'('), char32_t(0x2192),
                            char32_t(0x211D), char32_t(0x25A1)}) {
    const quint32 g = m.glyph(cp);
    // Glyph 0 is the font's "missing character" glyph; comparing it would prove nothing about this
    // character.
    ASSERT_NE(g, 0u) << std::hex << unsigned(cp);
    const QList<QPointF> adv = raw.advancesForGlyphIndexes(QList<quint32>{g});
    EXPECT_NEAR(adv.value(0).x() / m.unitsPerEm(), m.advance(g), 1e-6) << std::hex << unsigned(cp);
    // This box encloses the curves' control points, which may lie slightly outside the outline
    // itself. Top is compared with top, so ink() must have y growing downwards as Qt does.
    const QRectF box = raw.pathForGlyph(g).controlPointRect();
    const QRectF ink = m.ink(g);
    EXPECT_NEAR(box.top() / m.unitsPerEm(), ink.top(), 2e-3) << std::hex << unsigned(cp);
    EXPECT_NEAR(box.bottom() / m.unitsPerEm(), ink.bottom(), 2e-3) << std::hex << unsigned(cp);
    EXPECT_NEAR(box.left() / m.unitsPerEm(), ink.left(), 2e-3) << std::hex << unsigned(cp);
  }
}

// Advances are in em, before the script size is applied. The variants meant for small sizes are
// wider in proportion, so each script level must give a larger advance than the one before.
TEST(MathFonts, ScriptSizesTakeTheOpticalGlyphs) {
  const OtFont& m = MathFonts::shared().math();
  const quint32 two = m.glyph(U'2');
  const quint32 script = m.mathGlyph(U'2', 1);
  const quint32 scriptScript = m.mathGlyph(U'2', 2);
  EXPECT_NE(script, two);
  EXPECT_NE(scriptScript, script);
  EXPECT_GT(m.advance(script), m.advance(two));
  EXPECT_GT(m.advance(scriptScript), m.advance(script));
  EXPECT_EQ(m.mathGlyph(U'2', 0), two);
}

TEST(MathFonts, MissingFontsGiveAnEmptyLayout) {
  MathFonts none("/nonexistent/math.otf", "/nonexistent/text.otf");
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.text(), nullptr);
  const MathLayout l = layoutMath(u"x^{2}", {}, none);
  EXPECT_TRUE(l.items.empty());
  EXPECT_EQ(OtFont::fromBytes(QByteArray("not a font")), nullptr);
  // A text font is no maths font.
  MathFonts textOnly(MathFonts::textFontFile(), MathFonts::textFontFile());
  EXPECT_FALSE(textOnly.ok());
}

// Lengths are divided by the units per em, percentages are not: at 1000 units per em a stored 250
// reads as 0.25, while 70 stays 70 and does not shrink to 0.07.
TEST(MathFonts, ConstantsAreInEmAndPercentsAsTheyStand) {
  const OtFont& m = MathFonts::shared().math();
  EXPECT_NEAR(m.constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT), 0.25, 1e-9);
  EXPECT_NEAR(m.constant(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN), 70, 1e-9);
  EXPECT_NEAR(m.constant(HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN), 50, 1e-9);
  EXPECT_NEAR(m.constant(HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT), 60, 1e-9);
}

TEST(MathFonts, CharactersOurFontsLackComeFromASystemFont) {
  const MathFonts& fonts = MathFonts::shared();
  const char32_t zhe = 0x0416;  // Cyrillic: in neither Latin Modern font
  // If either font had this glyph, the fallback would never be asked and the rest would test
  // nothing.
  ASSERT_EQ(fonts.math().glyph(zhe), 0u);
  ASSERT_EQ(fonts.text()->glyph(zhe), 0u);
  const OtFont* fallback = fonts.fontFor(zhe);
  ASSERT_NE(fallback, nullptr) << "no system font draws U+0416";
  EXPECT_EQ(fonts.fallbackFor(zhe), fallback);  // looked up once
  const MathLayout l = layoutMath(u"\\text{a\u0416}", {}, fonts);
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[1].font, fallback);
  // A glyph id is valid only in its own font, so the item has to carry the fallback font along
  // with it.
  EXPECT_NE(l.items[1].gid, 0u);
  EXPECT_GT(l.items[1].bounds.width(), 0.3);
  EXPECT_GT(l.items[1].origin.x(), l.items[0].origin.x());
}
