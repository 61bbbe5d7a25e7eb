#include "app/formula/math_layout.h"

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <QFile>
#include <cmath>
#include <functional>

#include "app/formula/latex_reader.h"
#include "app/formula/latex_writer.h"
#include "tests/formula/math_helpers.h"

using namespace plumwick;

namespace {

const MathFonts& fonts() {
  return MathFonts::shared();
}

MathLayout lay(const QString& latex, MathStyle style = {}) {
  LayoutSettings s;
  s.style = style;
  return layoutMath(latex, s, fonts());
}

// The maths font read on its own through HarfBuzz, so the constants the
// layout uses are checked against the font rather than against themselves.
class OwnFont {
 public:
  OwnFont() {
    QFile f(MathFonts::mathFontFile());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    bytes_ = f.readAll();
    blob_ = hb_blob_create(bytes_.constData(), unsigned(bytes_.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face_ = hb_face_create(blob_, 0);
    font_ = hb_font_create(face_);
    upem_ = hb_face_get_upem(face_);
  }
  ~OwnFont() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
  }
  double em(hb_ot_math_constant_t c) const { return double(hb_ot_math_get_constant(font_, c)) / upem_; }
  double percent(hb_ot_math_constant_t c) const { return hb_ot_math_get_constant(font_, c) / 100.0; }
  quint32 glyph(char32_t cp) const {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font_, cp, &g);
    return g;
  }
  double advance(char32_t cp) const { return double(hb_font_get_glyph_h_advance(font_, glyph(cp))) / upem_; }
  double italic(char32_t cp) const { return double(hb_ot_math_get_glyph_italics_correction(font_, glyph(cp))) / upem_; }
  double topAccent(quint32 gid) const { return double(hb_ot_math_get_glyph_top_accent_attachment(font_, gid)) / upem_; }

 private:
  QByteArray bytes_;
  hb_blob_t* blob_;
  hb_face_t* face_;
  hb_font_t* font_;
  unsigned upem_;
};

// The item whose source span begins at `start` (the first of them).
const DisplayItem* itemAt(const MathLayout& l, int start, DisplayItem::Kind kind = DisplayItem::Kind::Glyph) {
  for (const DisplayItem& it : l.items)
    if (it.kind == kind && it.range && it.range->start == start) return &it;
  return nullptr;
}

constexpr double kEps = 1e-9;

}  // namespace

TEST(MathLayout, TableFormulasLayOutWithoutErrors) {
  int laidOut = 0;
  for (const QString& f : test::katexTableFormulas()) {
    const MathNode root = parseMath(f);
    const MathLayout l = layoutMath(root, {}, fonts());
    EXPECT_EQ(test::errorItems(l), 0) << f.toStdString();
    EXPECT_GT(l.width, 0) << f.toStdString();
    ++laidOut;
  }
  EXPECT_EQ(laidOut, test::katexTableFormulas().size());
  RecordProperty("laidOut", laidOut);
}

TEST(MathLayout, ItemSpansNestInTheWritersAtomSpans) {
  // The writer's spans of every atom, and the items of the same LaTeX: an item
  // lies inside an atom's span, around it, or apart from it, never across.
  for (const QString& f : test::katexTableFormulas()) {
    const RowPtr tree = parseLatex(f);
    const Emitted e = emitLatex(*tree, true);
    const MathLayout l = layoutMath(e.latex, {}, fonts());
    for (const DisplayItem& it : l.items) {
      if (!it.range) continue;
      const SourceRange r = *it.range;
      EXPECT_TRUE(r.start >= 0 && r.end <= e.latex.size() && r.start <= r.end) << e.latex.toStdString();
      std::vector<SourceRange> spans;
      for (const auto& [atom, a] : e.atomRanges) spans.push_back(a);
      for (const auto& [row, a] : e.rowRanges) spans.push_back(a);
      for (const auto& [piece, a] : e.pieceRanges) spans.push_back(a);
      for (const SourceRange& a : spans) {
        const bool inside = a.start <= r.start && r.end <= a.end;
        const bool around = r.start <= a.start && a.end <= r.end;
        const bool apart = r.end <= a.start || a.end <= r.start;
        EXPECT_TRUE(inside || around || apart)
            << e.latex.toStdString() << ": item " << r.start << ".." << r.end << " span " << a.start << ".." << a.end;
      }
    }
    // Every symbol the writer wrote gets an item of its own.
    for (const auto& [atom, a] : e.atomRanges) {
      const Sym* sym = atom->as<Sym>();
      if (!sym || a.start == a.end || commandSpace(sym->symbol)) continue;
      bool found = false;
      for (const DisplayItem& it : l.items)
        found = found || (it.range && a.start <= it.range->start && it.range->end <= a.end);
      EXPECT_TRUE(found) << e.latex.toStdString() << " atom " << a.start << ".." << a.end;
    }
  }
}

TEST(MathLayout, ItemsLieInsideTheFormulasBox) {
  for (const QString& f : test::katexTableFormulas()) {
    const MathLayout l = lay(f);
    // Accents may overhang their body, as in TeX.
    std::vector<SourceRange> accents;
    std::function<void(const MathNode&)> collect = [&](const MathNode& n) {
      if (n.kind == MathNodeKind::Accent && n.cp != 0) accents.push_back(n.range);
      for (const MathNode& k : n.kids) collect(k);
    };
    collect(parseMath(f));
    for (const DisplayItem& it : l.items) {
      if (it.range && std::find(accents.begin(), accents.end(), *it.range) != accents.end()) continue;
      EXPECT_GE(it.bounds.left(), -0.05) << f.toStdString();
      EXPECT_LE(it.bounds.right(), l.width + 0.05) << f.toStdString();
      EXPECT_GE(it.bounds.top(), -l.height - 0.01) << f.toStdString();
      EXPECT_LE(it.bounds.bottom(), l.depth + 0.01) << f.toStdString();
    }
  }
}

TEST(MathLayout, ScriptShiftsAreTheFontsConstants) {
  const OwnFont own;
  const double script = own.percent(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN);
  // x^{2}: "2" starts at offset 3.
  const MathLayout sup = lay("x^{2}");
  const DisplayItem* two = itemAt(sup, 3);
  ASSERT_NE(two, nullptr);
  EXPECT_NEAR(two->origin.y(), -own.em(HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP), kEps);
  EXPECT_NEAR(two->size, script, kEps);
  // Cramped (in a denominator, at script size): the cramped shift.
  const MathLayout cramped = lay("x^{2}", {1, true});
  EXPECT_NEAR(itemAt(cramped, 3)->origin.y(), -own.em(HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED), kEps);
  const MathLayout sub = lay("x_{2}");
  EXPECT_NEAR(itemAt(sub, 3)->origin.y(), own.em(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN), kEps);
  // Both: the gap between them is at least the minimum.
  const MathLayout both = lay("x_{1}^{2}");
  const DisplayItem* one = itemAt(both, 3);
  const DisplayItem* up = itemAt(both, 7);
  ASSERT_TRUE(one && up);
  EXPECT_GE(one->bounds.top() - up->bounds.bottom(),
            own.em(HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN) * script - 1e-6);
  // Script-script level scales by the second percentage.
  const MathLayout twice = lay("x^{y^{z}}");
  EXPECT_NEAR(itemAt(twice, 6)->size, own.percent(HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN), kEps);
}

TEST(MathLayout, FractionGapsAndRuleAreTheFontsConstants) {
  const OwnFont own;
  const double axis = own.em(HB_OT_MATH_CONSTANT_AXIS_HEIGHT);
  const double theta = own.em(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS);
  struct Case {
    const char* latex;
    hb_ot_math_constant_t numShift, denShift, numGap, denGap;
  };
  const Case cases[] = {
      {"\\frac{a}{b}", HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP,
       HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN, HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN,
       HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN},
      {"\\dfrac{a}{b}", HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP,
       HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN,
       HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN,
       HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN},
  };
  for (const Case& c : cases) {
    const QString latex = c.latex;
    const MathLayout l = lay(latex);
    const DisplayItem* rule = nullptr;
    for (const DisplayItem& it : l.items)
      if (it.kind == DisplayItem::Kind::Rule) rule = &it;
    ASSERT_NE(rule, nullptr) << c.latex;
    EXPECT_NEAR(rule->bounds.height(), theta, kEps) << c.latex;
    EXPECT_NEAR(rule->bounds.center().y(), -axis, kEps) << c.latex;
    const DisplayItem* num = itemAt(l, int(latex.indexOf("{a")) + 1);
    const DisplayItem* den = itemAt(l, int(latex.indexOf("{b")) + 1);
    ASSERT_TRUE(num && den) << c.latex;
    // Short letters: the shifts are the constants, the gaps at least theirs.
    EXPECT_NEAR(num->origin.y(), -own.em(c.numShift), kEps) << c.latex;
    EXPECT_NEAR(den->origin.y(), own.em(c.denShift), kEps) << c.latex;
    EXPECT_GE(rule->bounds.top() - num->bounds.bottom(), own.em(c.numGap) - 1e-6) << c.latex;
    EXPECT_GE(den->bounds.top() - rule->bounds.bottom(), own.em(c.denGap) - 1e-6) << c.latex;
    // The null delimiters: 0.12 em each side of the rule.
    EXPECT_NEAR(rule->bounds.left(), 0.12, kEps) << c.latex;
    EXPECT_NEAR(l.width - rule->bounds.right(), 0.12, kEps) << c.latex;
  }
  // Tall parts push the shifts past the constants and keep the gaps.
  const MathLayout tall = lay("\\frac{x^{2}}{y_{1}}");
  double ruleTop = 0, ruleBottom = 0, numBottom = -1e9, denTop = 1e9;
  for (const DisplayItem& it : tall.items) {
    if (it.kind == DisplayItem::Kind::Rule) {
      ruleTop = it.bounds.top();
      ruleBottom = it.bounds.bottom();
    } else if (it.range->start < 10) {
      numBottom = std::max(numBottom, it.bounds.bottom());
    } else {
      denTop = std::min(denTop, it.bounds.top());
    }
  }
  EXPECT_GE(ruleTop - numBottom, own.em(HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN) - 1e-6);
  EXPECT_GE(denTop - ruleBottom, own.em(HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN) - 1e-6);
}

TEST(MathLayout, SpacingFollowsTheClassTableAndDropsInScriptStyles) {
  const OwnFont own;
  const double script = own.percent(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN);
  struct Case {
    const char* latex;
    int left, right;  // source offsets of the two items
    double textMu, scriptMu;
  };
  const Case cases[] = {
      {"a+b", 0, 1, 4, 0},      // ord bin: medium, not in script styles
      {"a=b", 0, 1, 5, 0},      // ord rel: thick
      {"a,b", 0, 1, 0, 0},      // ord punct: none
      {"a,b", 1, 2, 3, 0},      // punct ord: thin
      {"-a", 0, 1, 0, 0},       // a binary sign at the start is ordinary
      {"a=-b", 1, 2, 5, 0},     // after a relation too
      {"\\sum x", 0, 5, 3, 3},  // op ord: thin, in script styles as well
      {"a\\sum", 0, 1, 3, 3},   // ord op: thin everywhere
      {"(a)", 0, 1, 0, 0},      // open ord
  };
  for (const Case& c : cases) {
    for (const bool inScript : {false, true}) {
      const MathLayout l = lay(c.latex, {inScript ? 2 : 1, false});
      const DisplayItem* a = itemAt(l, c.left);
      const DisplayItem* b = itemAt(l, c.right);
      ASSERT_TRUE(a && b) << c.latex;
      const double size = inScript ? script : 1.0;
      // The left item's advance, and its italic correction when it is a letter.
      const double end = a->origin.x() + (a->font->advance(a->gid) + a->font->italic(a->gid)) * size;
      const double mu = (inScript ? c.scriptMu : c.textMu) / 18 * size;
      EXPECT_NEAR(b->origin.x() - end, mu, 1e-9) << c.latex << (inScript ? " in script style" : "");
    }
  }
}

TEST(MathLayout, SuperscriptMovesByTheItalicCorrection) {
  const OwnFont own;
  const double fItalic = own.italic(0x1D453);  // math italic f
  ASSERT_GT(fItalic, 0.05);
  const double fAdvance = own.advance(0x1D453);
  const MathLayout sup = lay("f^{2}");
  EXPECT_NEAR(itemAt(sup, 3)->origin.x(), fAdvance + fItalic, kEps);
  // A subscript stays under the letter; with both, only the superscript moves.
  EXPECT_NEAR(itemAt(lay("f_{2}"), 3)->origin.x(), fAdvance, kEps);
  const MathLayout both = lay("f_{1}^{2}");
  EXPECT_NEAR(itemAt(both, 3)->origin.x(), fAdvance, kEps);
  EXPECT_NEAR(itemAt(both, 7)->origin.x(), fAdvance + fItalic, kEps);
  // Without scripts the correction still follows the letter: f then x.
  const MathLayout fx = lay("fx");
  EXPECT_NEAR(itemAt(fx, 1)->origin.x(), fAdvance + fItalic, kEps);
}

TEST(MathLayout, TextIsSetInTheRomanFontOneItemPerCluster) {
  ASSERT_NE(fonts().text(), nullptr);
  const QString latex = "\\text{a\\_b}";
  const MathLayout l = lay(latex);
  ASSERT_EQ(l.items.size(), 3u);
  for (const DisplayItem& it : l.items) {
    EXPECT_EQ(it.kind, DisplayItem::Kind::TextGlyph);
    EXPECT_EQ(it.font, fonts().text());
  }
  EXPECT_EQ(l.items[1].range, (SourceRange{7, 9}));  // the escaped underscore
  EXPECT_LT(l.items[0].origin.x(), l.items[1].origin.x());
  // In a subscript the text is at script size.
  const MathLayout small = lay("x_{\\text{ab}}");
  EXPECT_NEAR(itemAt(small, 9, DisplayItem::Kind::TextGlyph)->size,
              fonts().math().constant(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN) / 100, kEps);
}

TEST(MathLayout, ColoursAndErrorsReachTheirItems) {
  const QString latex = "{\\color{#C3CBD7}\\square}x\\foo y";
  const MathLayout l = lay(latex);
  const DisplayItem* square = itemAt(l, int(latex.indexOf("\\square")));
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->colour, qRgb(0xC3, 0xCB, 0xD7));
  EXPECT_FALSE(itemAt(l, int(latex.indexOf('x')))->colour.has_value());
  int errors = 0;
  for (const DisplayItem& it : l.items) {
    if (it.colour != 0xFFCC0000u) continue;
    ++errors;
    EXPECT_EQ(it.range, (SourceRange{int(latex.indexOf("\\foo")), int(latex.indexOf("\\foo")) + 4}));
  }
  EXPECT_EQ(errors, 4);  // "\foo" drawn as its four characters
  // The error colour comes from the settings.
  LayoutSettings s;
  s.errorColour = 0xFF00FF00;
  EXPECT_EQ(test::errorItems(layoutMath(u"\\foo", s, fonts()), 0xFF00FF00), 4);
}

TEST(MathLayout, ChemistryIsUprightWithIndicesAtTheSubscriptShift) {
  const OwnFont own;
  const QString latex = "\\ce{H2O}";
  const MathLayout l = lay(latex);
  ASSERT_EQ(l.items.size(), 3u);
  EXPECT_EQ(l.items[0].gid, own.glyph(U'H'));  // upright, not math italic
  const DisplayItem* two = itemAt(l, 5);
  ASSERT_NE(two, nullptr);
  EXPECT_NEAR(two->origin.y(), own.em(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN), kEps);
  // Charges line up whatever letter they follow.
  const MathLayout fe = lay("\\ce{Fe^{3+}}");
  const MathLayout o = lay("\\ce{O^{2-}}");
  EXPECT_NEAR(itemAt(fe, 8)->origin.y(), itemAt(o, 7)->origin.y(), kEps);
  // A unit's power is a superscript.
  const MathLayout unit = lay("\\pu{m/s^-1}");
  const DisplayItem* one = itemAt(unit, 9);
  ASSERT_NE(one, nullptr);
  EXPECT_LT(one->origin.y(), 0);
}

TEST(MathLayout, WidthsFollowTexRules) {
  const OwnFont own;
  const double mu = 1.0 / 18;
  auto w = [&](char32_t cp) { return own.advance(cp) + own.italic(cp); };
  // a + b: two medium spaces around the binary sign.
  EXPECT_NEAR(lay("a+b").width, w(0x1D44E) + 4 * mu + own.advance(U'+') + 4 * mu + w(0x1D44F), kEps);
  // a = b: two thick spaces around the relation.
  EXPECT_NEAR(lay("a=b").width, w(0x1D44E) + 10 * mu + own.advance(U'=') + w(0x1D44F), kEps);
  // \, \: \; \quad are 3, 4 and 5 mu and one em.
  EXPECT_NEAR(lay("\\,").width, 3 * mu, kEps);
  EXPECT_NEAR(lay("\\:").width, 4 * mu, kEps);
  EXPECT_NEAR(lay("\\;").width, 5 * mu, kEps);
  EXPECT_NEAR(lay("\\quad").width, 1.0, kEps);
  // A superscript is followed by the space after scripts.
  const double script = own.percent(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN);
  const MathLayout x2 = lay("x^{2}");
  const DisplayItem* two = itemAt(x2, 3);
  EXPECT_NEAR(x2.width,
              two->origin.x() + two->font->advance(two->gid) * script + own.em(HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT),
              kEps);
}

TEST(MathLayout, UnfinishedAndHostileInputLaysOut) {
  for (const char* f : {"", "\\frac", "x^", "{", "}", "\\", "\\left", "\\begin", "\\sqrt[", "^_^_", "\\ce{", "\\pu{^}",
                        "\\ce{^{}}", "\\text{\\", "\\xrightarrow", "\\overset{a}", "\\color", "\\textcolor{red}"}) {
    const MathLayout l = lay(QString(f));
    EXPECT_TRUE(std::isfinite(l.width) && std::isfinite(l.height) && std::isfinite(l.depth)) << f;
  }
  EXPECT_EQ(lay("").items.size(), 0u);
  const QString deep = QString("x^{").repeated(2000) + QString("}").repeated(2000);
  EXPECT_TRUE(std::isfinite(lay(deep).height));
}

TEST(MathLayout, StretchedGlyphsReachTheirLength) {
  const OtFont& m = fonts().math();
  // The arrow: a longer size first, then the assembly of its parts.
  for (const double length : {0.5, 1.2, 1.9, 3.0, 10.0}) {
    const StretchedGlyph s = stretchGlyph(m, m.glyph(0x2192), length, false, 1.0);
    ASSERT_FALSE(s.parts.empty());
    EXPECT_GE(s.length, length - 1e-9) << length;
    if (length >= 3) {
      EXPECT_GT(s.parts.size(), 2u) << length;
    }
  }
  // The parenthesis upwards, as delimiters will use it.
  const StretchedGlyph tall = stretchGlyph(m, m.glyph(U'('), 5.0, true, 1.0);
  EXPECT_GE(tall.length, 5.0 - 1e-9);
  EXPECT_GT(tall.parts.size(), 2u);
  for (size_t i = 1; i < tall.parts.size(); ++i) EXPECT_GT(tall.parts[i].offset, tall.parts[i - 1].offset);
  // A labelled arrow is as wide as its label plus the padding.
  const MathLayout label = lay("\\xrightarrow{\\text{a long label}}");
  const MathLayout text = lay("\\text{a long label}", {2, false});
  EXPECT_GE(label.width, text.width + 14.0 / 18 - 1e-9);
}

TEST(MathLayout, AccentsSitOnTheirBody) {
  const OwnFont own;
  // \vec{i} draws the dotless i under the arrow.
  const MathLayout i = lay("\\vec{i}");
  const DisplayItem* letter = itemAt(i, 5);
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(letter->gid, own.glyph(0x1D6A4));
  // On a short letter the accent stays where the font puts it; on a tall one
  // it rises by the height above the accent base height.
  const MathLayout low = lay("\\hat{a}");
  const MathLayout high = lay("\\hat{A}");
  const DisplayItem* lowHat = itemAt(low, 0);
  const DisplayItem* highHat = itemAt(high, 0);
  ASSERT_TRUE(lowHat && highHat);
  EXPECT_NEAR(lowHat->origin.y(), 0, kEps);
  const double capHeight = -itemAt(high, 5)->font->ink(itemAt(high, 5)->gid).top();
  EXPECT_NEAR(highHat->origin.y(), -(capHeight - own.em(HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT)), kEps);
  // The overbar: gap, thickness and extra ascender from the font.
  const MathLayout bar = lay("\\overline{x}");
  const DisplayItem* rule = nullptr;
  for (const DisplayItem& it : bar.items)
    if (it.kind == DisplayItem::Kind::Rule) rule = &it;
  ASSERT_NE(rule, nullptr);
  const double xTop = -itemAt(bar, 10)->font->ink(itemAt(bar, 10)->gid).top();
  EXPECT_NEAR(rule->bounds.height(), own.em(HB_OT_MATH_CONSTANT_OVERBAR_RULE_THICKNESS), kEps);
  EXPECT_NEAR(-rule->bounds.bottom() - xTop, own.em(HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP), kEps);
  EXPECT_NEAR(bar.height, -rule->bounds.top() + own.em(HB_OT_MATH_CONSTANT_OVERBAR_EXTRA_ASCENDER), kEps);
}

// The accent's attachment point meets the letter's, also for the zero-width
// combining accents, whose attachment lies left of their origin; and their
// ink is centred there, not a quarter em beside it.
TEST(MathLayout, AccentsMeetTheLettersAttachmentPoint) {
  const OwnFont own;
  const char16_t* const accents[] = {u"\\hat", u"\\vec", u"\\bar", u"\\dot", u"\\tilde", u"\\ddot", u"\\check"};
  const char16_t* const letters[] = {u"x", u"v", u"a", u"n", u"c", u"A", u"X", u"M"};
  for (const char16_t* accent : accents) {
    for (const char16_t* letter : letters) {
      const QString cmd = QString::fromUtf16(accent);
      const QString latex = cmd + u'{' + QString::fromUtf16(letter) + u'}';
      const MathLayout l = lay(latex);
      const DisplayItem* mark = itemAt(l, 0);
      const DisplayItem* base = itemAt(l, int(cmd.size()) + 1);
      ASSERT_TRUE(mark && base) << latex.toStdString();
      const double baseAttach = base->origin.x() + own.topAccent(base->gid);
      const double markAttach = mark->origin.x() + own.topAccent(mark->gid);
      EXPECT_NEAR(markAttach, baseAttach, kEps) << latex.toStdString();
      const QRectF ink = mark->font->ink(mark->gid);
      const double inkMiddle = mark->origin.x() + (ink.left() + ink.right()) / 2;
      EXPECT_NEAR(inkMiddle, baseAttach, 0.06) << latex.toStdString();
    }
  }
}

TEST(MathLayout, LargeOperatorsTakeLimitsInDisplayStyleOnly) {
  const OwnFont own;
  const QString latex = "\\sum_{i}^{n}";
  const MathLayout display = lay(latex, {0, false});
  const MathLayout text = lay(latex);
  const DisplayItem* sum = itemAt(display, 0);
  const DisplayItem* i = itemAt(display, 6);
  const DisplayItem* n = itemAt(display, 10);
  ASSERT_TRUE(sum && i && n);
  // Display: the larger size, centred on the axis, limits above and below.
  EXPECT_GT(sum->bounds.height(), itemAt(text, 0)->bounds.height());
  EXPECT_NEAR(-(sum->bounds.top() + sum->bounds.bottom()) / 2, own.em(HB_OT_MATH_CONSTANT_AXIS_HEIGHT), 0.02);
  EXPECT_GT(i->bounds.top(), sum->bounds.bottom());
  EXPECT_LT(n->bounds.bottom(), sum->bounds.top());
  EXPECT_GE(i->bounds.top() - sum->bounds.bottom(), own.em(HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN) - 1e-6);
  EXPECT_GE(sum->bounds.top() - n->bounds.bottom(), own.em(HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN) - 1e-6);
  // Text: beside the operator.
  EXPECT_GT(itemAt(text, 6)->origin.x(), itemAt(text, 0)->origin.x() + 0.5);
  EXPECT_GT(itemAt(text, 10)->origin.x(), itemAt(text, 0)->origin.x() + 0.5);
}
