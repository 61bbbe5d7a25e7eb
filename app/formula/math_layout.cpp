/*
 * Lays out a tree of math nodes as positioned glyphs and rules, following TeX's rules with the
 * numbers of the font's MATH table. The layouter walks the tree recursively: node() picks the
 * method for a kind, which lays out its children as boxes, measures them and then moves their
 * items into a box of its own. The style travels down as an argument, while the atom class comes
 * back through a reference so that row() can space neighbours. Delimiters, radicals and arrows get
 * their long forms from stretchGlyph. Lengths are in em of the base size, with y growing downward.
 */
#include "app/formula/math_layout.h"

#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace plumwick {

namespace {

using K = MathNodeKind;
using A = AtomClass;

// A laid-out piece with its origin at the left end of the baseline. h measures up and d measures
// down, while the items' positions are y down. d can be negative for a glyph that hangs wholly
// above the baseline, such as a minus sign.
struct Box {
  double w = 0, h = 0, d = 0;
  double italic = 0;  // included in w; scripts take it back for subscripts
  // Where a top accent attaches, when the box has such a point; the font's
  // values may be negative (zero-width combining accents ink left of 0).
  std::optional<double> topAccent;
  // Set for a single glyph. Scripts on one use the font's fixed shifts alone, while on a larger
  // box they also follow its top and bottom edges.
  bool isChar = false;
  std::vector<DisplayItem> items;

  // Moves the items over but leaves this box's w, h and d alone; callers set those themselves or
  // through grow(). Just the items are moved from, so the sizes of b can still be read afterwards.
  void place(Box&& b, double x, double y) {
    for (DisplayItem& it : b.items) {
      it.origin += QPointF(x, y);
      it.bounds.translate(x, y);
      items.push_back(std::move(it));
    }
  }
  // y is the downward shift of b's baseline: a box with h 0.7 and d 0.2 placed at y = -0.4 needs
  // an h of 1.1 and adds no depth. The extents never shrink.
  void grow(const Box& b, double x, double y) {
    h = std::max(h, b.h - y);
    d = std::max(d, b.d + y);
    w = std::max(w, x + b.w);
  }
};

// The boxes one after another on one baseline, each moved out of its place.
Box inRow(std::initializer_list<Box*> boxes) {
  Box out;
  double x = 0;
  for (Box* b : boxes) {
    out.grow(*b, x, 0);
    const double w = b->w;
    out.place(std::move(*b), x, 0);
    x += w;
  }
  out.w = x;
  return out;
}

// Levels run from 0 for display through 1 for text and 2 for script to 3 for script-script.
// Display and text both lead to script, and level 3 stays at 3.
MathStyle supStyle(MathStyle s) {
  return {s.level <= 1 ? 2 : 3, s.cramped};
}
MathStyle subStyle(MathStyle s) {
  return {s.level <= 1 ? 2 : 3, true};
}
// A numerator goes down one step at a time, so a display fraction has text-style parts, where a
// superscript would already be in script style.
MathStyle numStyle(MathStyle s) {
  return {s.level == 0 ? 1 : s.level == 1 ? 2 : 3, s.cramped};
}
MathStyle denStyle(MathStyle s) {
  return {numStyle(s).level, true};
}
MathStyle cramp(MathStyle s) {
  return {s.level, true};
}

// TeX's spacing between atom classes in thin (1), medium (2) and thick (3)
// spaces; a negative entry is left out in script styles.
constexpr int kSpacing[8][8] = {
    // Ord Op Bin Rel Open Close Punct Inner
    {0, 1, -2, -3, 0, 0, 0, -1},      // Ord
    {1, 1, 0, -3, 0, 0, 0, -1},       // Op
    {-2, -2, 0, 0, -2, 0, 0, -2},     // Bin
    {-3, -3, 0, 0, -3, 0, 0, -3},     // Rel
    {0, 0, 0, 0, 0, 0, 0, 0},         // Open
    {0, 1, -2, -3, 0, 0, 0, -1},      // Close
    {-1, -1, 0, -1, -1, -1, -1, -1},  // Punct
    {-1, 1, -2, -3, -1, 0, -1, -1},   // Inner
};

class Layouter {
 public:
  // fonts.math() dereferences the maths font, so ok() must hold before a Layouter is made;
  // layoutMath checks it.
  Layouter(const LayoutSettings& settings, const MathFonts& fonts)
      : settings(settings), fonts(fonts), m(fonts.math()) {}

  Box row(const std::vector<MathNode>& nodes, MathStyle st);
  Box node(const MathNode& n, MathStyle st, AtomClass& cls);

 private:
  double c(hb_ot_math_constant_t which) const { return m.constant(which); }
  double scale(MathStyle st) const {
    if (st.level <= 1) return 1;
    // The constants are percentages, so 70 gives a factor of 0.7. Constants in em are multiplied
    // by this factor wherever they are used.
    return c(st.level == 2 ? HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN
                           : HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN) /
           100.0;
  }
  // Display and text styles use the plain glyph (0), script 1 and script-script 2, as mathGlyph
  // expects.
  static int scriptLevel(MathStyle st) { return std::max(0, st.level - 1); }

  Box glyphBox(const OtFont& font, quint32 gid, double size, DisplayItem::Kind kind, const MathNode& n) const;
  Box symbol(char32_t cp, MathStyle st, const MathNode& n) const;
  Box symbolNode(const MathNode& n, MathStyle st) const;
  Box letters(const QString& text, MathStyle st, const MathNode& n, std::optional<QRgb> colour) const;
  Box text(const MathNode& n, MathStyle st) const;
  Box scripts(const MathNode& n, MathStyle st, AtomClass& cls);
  Box limits(Box base, Box* over, Box* under, MathStyle st) const;
  Box fraction(const MathNode& n, MathStyle st);
  Box accent(const MathNode& n, MathStyle st);
  Box arrow(const MathNode& n, MathStyle st);
  Box overUnder(const MathNode& n, MathStyle st, AtomClass& cls);
  Box delimiter(const QString& name, double size, MathStyle st, SourceRange range) const;
  Box fencing(const QString& name, double h, double d, MathStyle st, SourceRange range) const;
  Box fence(const MathNode& n, MathStyle st);
  Box radical(const MathNode& n, MathStyle st);
  Box grid(const MathNode& n, MathStyle st);
  Box binomial(const MathNode& n, MathStyle st);
  Box error(const QString& text, const MathNode& n, MathStyle st) const;
  Box rule(double x, double y, double w, double h, const MathNode& n) const;

  const LayoutSettings& settings;
  const MathFonts& fonts;
  const OtFont& m;
  // The body's height and depth a \middle stretches to, once it is known.
  std::optional<std::pair<double, double>> middleTarget;
};

Box Layouter::glyphBox(const OtFont& font, quint32 gid, double size, DisplayItem::Kind kind, const MathNode& n) const {
  Box b;
  const QRectF ink = font.ink(gid);
  const double adv = font.advance(gid);
  b.w = adv * size;
  // A glyph without ink, such as a space, keeps a height and depth of 0 but still has its advance.
  if (!ink.isEmpty()) {
    b.h = -ink.top() * size;
    b.d = ink.bottom() * size;
  }
  // Italic correction and accent point are read from the maths font alone. A glyph of another font
  // has a correction of 0 and no point, so an accent goes over its middle.
  b.italic = &font == &m ? font.italic(gid) * size : 0;
  if (&font == &m) b.topAccent = font.topAccent(gid) * size;
  b.isChar = true;
  DisplayItem it;
  it.kind = kind;
  it.font = &font;
  it.gid = gid;
  it.size = size;
  // Zero-width glyphs (combining accents) keep their ink; others span their
  // advance and their ink down to the baseline, so boxes touch the baseline.
  if (adv > 0) {
    // A minus sign with ink from -0.3 to -0.2 gets bounds from -0.3 to 0.
    const double top = std::min(ink.isEmpty() ? 0.0 : ink.top(), 0.0);
    const double bottom = std::max(ink.isEmpty() ? 0.0 : ink.bottom(), 0.0);
    it.bounds = QRectF(0, top * size, adv * size, (bottom - top) * size);
  } else {
    it.bounds = QRectF(ink.left() * size, ink.top() * size, ink.width() * size, ink.height() * size);
  }
  it.range = n.range;
  b.items.push_back(std::move(it));
  return b;
}

Box Layouter::symbol(char32_t cp, MathStyle st, const MathNode& n) const {
  const double size = scale(st);
  // The maths font comes first, with its optical size for the level; then the roman or a system
  // font, scaled but without that choice. If none has the character, glyph 0 of the maths font
  // stands in, so there is still an item carrying the node's range.
  if (const quint32 g = m.mathGlyph(cp, scriptLevel(st))) return glyphBox(m, g, size, DisplayItem::Kind::Glyph, n);
  if (const OtFont* t = fonts.fontFor(cp); t && t != &m)
    return glyphBox(*t, t->glyph(cp), size, DisplayItem::Kind::TextGlyph, n);
  return glyphBox(m, 0, size, DisplayItem::Kind::Glyph, n);
}

Box Layouter::symbolNode(const MathNode& n, MathStyle st) const {
  if (!n.largeOp) return symbol(n.cp, st, n);
  // Large operators: the display size in display style, centred on the axis.
  const double size = scale(st);
  quint32 g = m.mathGlyph(n.cp, scriptLevel(st));
  if (st.level == 0) {
    const double minHeight = c(HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT);
    // Stops at the first variant that is tall enough. If none is, the loop ends with the last one
    // in g.
    for (const GlyphVariant& v : m.variants(g, true)) {
      g = v.gid;
      if (v.advance >= minHeight) break;
    }
  }
  Box b = glyphBox(m, g, size, DisplayItem::Kind::Glyph, n);
  // With h 1.0, d 0.2 and the axis at 0.25, the centre is at 0.4, so the glyph moves down by 0.15.
  // That leaves h 0.85 and d 0.35, centred on 0.25.
  const double shift = (b.h - b.d) / 2 - c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT) * size;
  Box out;
  // The width takes in the italic correction here, which is why node() adds it for other symbols
  // but not for large operators.
  out.w = b.w + b.italic;
  out.h = b.h - shift;
  out.d = b.d + shift;
  out.italic = b.italic;
  out.place(std::move(b), 0, shift);
  return out;
}

// Upright letters from the maths font, one item each (operator names, errors).
Box Layouter::letters(const QString& text, MathStyle st, const MathNode& n, std::optional<QRgb> colour) const {
  Box out;
  // Going through code points keeps a surrogate pair together as one glyph.
  const QList<uint> cps = text.toUcs4();
  for (const uint cp : cps) {
    Box g = symbol(cp, st, n);
    const double x = out.w;
    out.grow(g, x, 0);
    out.w = x + g.w;
    // Set here, before node() hands out the node's colour, which fills just the items that have
    // none; error text thus keeps its own colour.
    if (colour)
      for (DisplayItem& it : g.items) it.colour = colour;
    out.place(std::move(g), x, 0);
  }
  return out;
}

Box Layouter::error(const QString& text, const MathNode& n, MathStyle st) const {
  return letters(text, st, n, settings.errorColour);
}

// A \text run in the text font, one item per cluster with that cluster's span.
Box Layouter::text(const MathNode& n, MathStyle st) const {
  const OtFont* font = fonts.text() ? fonts.text() : &m;
  const double size = scale(st);
  Box out;
  const std::vector<ShapedGlyph> glyphs = font->shape(n.text, 0, int(n.text.size()));
  // Left to right, so a cluster ends where the next larger one starts.
  std::vector<int> ends(glyphs.size(), int(n.text.size()));
  // Glyphs of one cluster share its end. For a text of length 4 with clusters 0, 1, 1, 3 the ends
  // are 1, 3, 3, 4, filled in from the back.
  for (size_t i = glyphs.size(); i-- > 1;)
    ends[i - 1] = glyphs[i].cluster > glyphs[i - 1].cluster ? glyphs[i].cluster : ends[i];
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const ShapedGlyph& sg = glyphs[i];
    const int clusterEnd = ends[i];
    MathNode part;
    const auto& tr = n.textRanges;
    // textRanges is indexed by UTF-16 unit, as clusters are, so the span runs from the cluster's
    // first unit to the end of its last.
    if (sg.cluster < int(tr.size()))
      part.range = {tr[size_t(sg.cluster)].start, tr[size_t(std::max(sg.cluster, clusterEnd - 1))].end};
    Box g;
    if (sg.gid == 0 && sg.cluster < int(n.text.size())) {
      // Missing from the text font: the maths font may have it.
      const char32_t cp = QStringView(n.text).mid(sg.cluster).toUcs4().value(0);
      g = symbol(cp, st, part);
    } else {
      g = glyphBox(*font, sg.gid, size, DisplayItem::Kind::TextGlyph, part);
      // The shaped advance replaces the glyph's own because kerning is part of it.
      g.w = sg.advance * size;
    }
    const double x = out.w + sg.xOffset * size;
    out.grow(g, x, sg.yOffset * size);
    out.place(std::move(g), x, sg.yOffset * size);
    out.w = x - sg.xOffset * size + (sg.gid == 0 ? 0 : sg.advance * size);
  }
  return out;
}

Box Layouter::rule(double x, double y, double w, double h, const MathNode& n) const {
  // The box keeps zero extents, so a caller must count the rule in its own height and width. The
  // item's origin is the rule's lower left corner and its size the thickness.
  Box b;
  DisplayItem it;
  it.kind = DisplayItem::Kind::Rule;
  it.origin = QPointF(x, y + h);
  it.size = h;
  it.bounds = QRectF(x, y, w, h);
  it.range = n.range;
  b.items.push_back(std::move(it));
  return b;
}

Box Layouter::limits(Box base, Box* over, Box* under, MathStyle st) const {
  const double size = scale(st);
  // A slanted operator leans right at the top, so half its italic correction moves the upper limit
  // right and the lower one left.
  const double delta = base.italic;
  double w = base.w;
  if (over) w = std::max(w, over->w);
  if (under) w = std::max(w, under->w);
  Box out;
  out.w = w;
  out.h = base.h;
  out.d = base.d;
  if (over) {
    // The distance from the base's top to the limit's baseline: enough to keep the minimum gap
    // below the limit's depth, and no less than the font's minimum rise.
    const double rise = std::max(c(HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN) * size + over->d,
                                 c(HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN) * size);
    const double y = -(base.h + rise);
    out.h = std::max(out.h, base.h + rise + over->h);
    // The limit's width can still be read in this call, since place() takes a reference and moves
    // out just the items.
    out.place(std::move(*over), (w - over->w) / 2 + delta / 2, y);
  }
  if (under) {
    const double drop = std::max(c(HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN) * size + under->h,
                                 c(HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN) * size);
    // Measured from the base's lower edge, so a deep operator pushes the limit further down.
    const double y = base.d + drop;
    out.d = std::max(out.d, y + under->d);
    out.place(std::move(*under), (w - under->w) / 2 - delta / 2, y);
  }
  out.place(std::move(base), (w - base.w) / 2, 0);
  return out;
}

Box Layouter::scripts(const MathNode& n, MathStyle st, AtomClass& cls) {
  const MathNode& nucleus = n.kids[0];
  // The nucleus's class becomes the class of the whole, so an operator with scripts is still
  // spaced as an operator. Overwriting it here lets a nucleus that has scripts of its own report
  // its class.
  AtomClass baseCls = nucleus.cls;
  Box base = node(nucleus, st, baseCls);
  cls = baseCls;
  AtomClass ignored = A::Ord;
  std::optional<Box> sub, sup;
  if (n.hasSub) sub = node(n.kids[1], subStyle(st), ignored);
  if (n.hasSup) sup = node(n.kids[2], supStyle(st), ignored);
  const bool opNucleus =
      (nucleus.kind == K::Symbol && nucleus.largeOp) || (nucleus.kind == K::Function && nucleus.cls == A::Op);
  // Limits go above and below in display style alone; in the other styles the same operator gets
  // its scripts at the side.
  if (opNucleus && nucleus.limits && st.level == 0)
    return limits(std::move(base), sup ? &*sup : nullptr, sub ? &*sub : nullptr, st);

  const double size = scale(st);
  double u = 0, v = 0;
  // u is how far the superscript's baseline goes up and v how far the subscript's goes down. For a
  // single character both start at 0 and the fixed shifts decide; a larger box pulls them along
  // with its edges.
  if (!base.isChar) {
    u = base.h - c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX) * size;
    v = base.d + c(HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN) * size;
  }
  if (sub && !sup) {
    // The last term keeps the top of the subscript from rising above the font's limit, so a tall
    // subscript sits lower.
    v = std::max({v, c(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN) * size,
                  sub->h - c(HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX) * size});
  }
  if (sup) {
    const double shiftUp =
        c(st.cramped ? HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED : HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP) *
        size;
    // The last term keeps the bottom of the superscript above the font's minimum height, so a deep
    // superscript sits higher.
    u = std::max({u, shiftUp, sup->d + c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN) * size});
  }
  if (sub && sup) {
    v = std::max(v, c(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN) * size);
    // With u 0.4, sup d 0.1, sub h 0.5 and v 0.2, both edges meet at 0.3 and the gap is 0. A
    // minimum of 0.16 then moves the subscript down to v = 0.36.
    const double gap = (u - sup->d) - (sub->h - v);
    const double minGap = c(HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN) * size;
    if (gap < minGap) v += minGap - gap;
    // If the superscript's bottom is still lower than the font wants beside a subscript, both
    // scripts move up by the same amount, so the gap just made is kept.
    const double psi = c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT) * size - (u - sup->d);
    if (psi > 0) {
      u += psi;
      v -= psi;
    }
  }
  Box out;
  out.h = base.h;
  out.d = base.d;
  // The base's width includes its italic correction: with w 0.6 and a correction of 0.1, the
  // superscript starts at 0.6 and the subscript at 0.5, tucked under the slant.
  const double supX = base.w;
  const double subX = base.w - base.italic;
  double end = base.w;
  if (sup) {
    out.h = std::max(out.h, u + sup->h);
    end = std::max(end, supX + sup->w);
    out.place(std::move(*sup), supX, -u);
  }
  if (sub) {
    out.d = std::max(out.d, v + sub->d);
    end = std::max(end, subX + sub->w);
    out.place(std::move(*sub), subX, v);
  }
  out.place(std::move(base), 0, 0);
  out.w = end + c(HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT) * size;
  return out;
}

Box Layouter::fraction(const MathNode& n, MathStyle st) {
  // A negative forcedStyle means the surrounding style; otherwise the level is replaced and
  // crampedness stays. This comes first because the styles of both parts depend on it.
  if (n.forcedStyle >= 0) st = {n.forcedStyle, st.cramped};
  AtomClass ignored = A::Ord;
  Box num = node(n.kids[0], numStyle(st), ignored);
  Box den = node(n.kids[1], denStyle(st), ignored);
  const double size = scale(st);
  const bool display = st.level == 0;
  const double axis = c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT) * size;
  const double theta = c(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS) * size;
  // The null delimiters TeX puts on each side of a fraction.
  const double pad = 0.12 * size;
  const double w = std::max(num.w, den.w);
  double u = 0, v = 0;
  if (n.rule) {
    u = c(display ? HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP
                  : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP) *
        size;
    v = c(display ? HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN
                  : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN) *
        size;
    const double gapNum = c(display ? HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN
                                    : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN) *
                          size;
    const double gapDen = c(display ? HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN
                                    : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN) *
                          size;
    // The numerator's bottom must clear the rule's upper edge: axis 0.25, half of a 0.04 rule, gap
    // 0.12 and depth 0.2 give at least 0.59.
    u = std::max(u, axis + theta / 2 + gapNum + num.d);
    // The same below the rule: a denominator of height 0.7 with gap 0.12 and the rule's lower edge
    // at 0.23 needs a drop of at least 0.59.
    v = std::max(v, den.h + gapDen - (axis - theta / 2));
  } else {
    u = c(display ? HB_OT_MATH_CONSTANT_STACK_TOP_DISPLAY_STYLE_SHIFT_UP : HB_OT_MATH_CONSTANT_STACK_TOP_SHIFT_UP) *
        size;
    v = c(display ? HB_OT_MATH_CONSTANT_STACK_BOTTOM_DISPLAY_STYLE_SHIFT_DOWN
                  : HB_OT_MATH_CONSTANT_STACK_BOTTOM_SHIFT_DOWN) *
        size;
    const double minGap =
        c(display ? HB_OT_MATH_CONSTANT_STACK_DISPLAY_STYLE_GAP_MIN : HB_OT_MATH_CONSTANT_STACK_GAP_MIN) * size;
    // Without a rule just the space between the parts counts, and what it lacks is split evenly
    // between moving up and moving down.
    const double gap = (u - num.d) - (den.h - v);
    if (gap < minGap) {
      u += (minGap - gap) / 2;
      v += (minGap - gap) / 2;
    }
  }
  Box out;
  out.w = w + 2 * pad;
  out.h = u + num.h;
  out.d = v + den.d;
  // The rule's top lies half its thickness above the axis, so the rule is centred on it.
  if (n.rule) out.place(rule(pad, -axis - theta / 2, w, theta, n), 0, 0);
  out.place(std::move(num), pad + (w - num.w) / 2, -u);
  out.place(std::move(den), pad + (w - den.w) / 2, v);
  return out;
}

Box Layouter::accent(const MathNode& n, MathStyle st) {
  AtomClass ignored = A::Ord;
  // An accent replaces the dot of i and j.
  const MathNode* letter = &n.kids[0];
  // A single letter in braces is looked at through its group, so a braced i is recognised too.
  if (letter->kind == K::Group && letter->kids.size() == 1) letter = &letter->kids[0];
  Box body;
  if (letter->kind == K::Symbol && (letter->cp == 0x1D456 || letter->cp == 0x1D457)) {
    // The change is made on a copy, because the tree is const and keeps the letter as written.
    MathNode dotless = *letter;
    dotless.cp = letter->cp == 0x1D456 ? 0x1D6A4 : 0x1D6A5;
    body = node(dotless, cramp(st), ignored);
  } else {
    body = node(n.kids[0], cramp(st), ignored);
  }
  const double size = scale(st);
  Box out;
  out.w = body.w;
  out.h = body.h;
  out.d = body.d;
  if (n.cp == 0) {  // an overbar
    const double gap = c(HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP) * size;
    const double theta = c(HB_OT_MATH_CONSTANT_OVERBAR_RULE_THICKNESS) * size;
    const double extra = c(HB_OT_MATH_CONSTANT_OVERBAR_EXTRA_ASCENDER) * size;
    out.place(rule(0, -(body.h + gap + theta), body.w, theta, n), 0, 0);
    // The extra ascender is blank space above the bar. It is part of the height but draws nothing.
    out.h = body.h + gap + theta + extra;
    out.place(std::move(body), 0, 0);
    return out;
  }
  // The widest size of the accent that still fits over its body.
  const double bodyInk = body.w - body.italic;
  quint32 g = m.mathGlyph(n.cp, scriptLevel(st));
  // Variants are expected from narrow to wide. If even the first is too wide, the plain accent
  // stays.
  for (const GlyphVariant& v : m.variants(g, false)) {
    if (v.advance * size > bodyInk) break;
    g = v.gid;
  }
  MathNode mark;
  mark.range = n.range;
  Box acc = glyphBox(m, g, size, DisplayItem::Kind::Glyph, mark);
  // The accent is moved so that its own attachment point lies over the body's: points at 0.3 and
  // -0.2 put it at x = 0.5. A body that is not a single character uses the middle of its width
  // without the italic correction.
  const double baseAttach = body.isChar && body.topAccent ? *body.topAccent : bodyInk / 2;
  const double accAttach = acc.topAccent ? *acc.topAccent : acc.w / 2;
  // Accents are drawn to fit over a body of the font's accent base height. A taller body lifts the
  // accent by the excess, and a shorter one does not lower it.
  const double lift = std::max(0.0, body.h - c(HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT) * size);
  out.h = std::max(body.h, acc.h + lift);
  out.place(std::move(acc), baseAttach - accAttach, -lift);
  out.place(std::move(body), 0, 0);
  return out;
}

Box Layouter::arrow(const MathNode& n, MathStyle st) {
  AtomClass ignored = A::Ord;
  Box label = node(n.kids[0], supStyle(st), ignored);
  const double size = scale(st);
  const double mu = size / 18;
  // The arrow reaches 7 mu past the label on each side: a label 1 em wide at full size asks for
  // about 1.78 em.
  const double target = std::max(label.w + 14 * mu, 0.0);
  const quint32 g = m.mathGlyph(n.cp, scriptLevel(st));
  const StretchedGlyph s = stretchGlyph(m, g, target, false, size);
  Box arrow;
  MathNode mark;
  mark.range = n.range;
  for (const StretchedGlyph::Part& p : s.parts) {
    Box part = glyphBox(m, p.gid, size, DisplayItem::Kind::Glyph, mark);
    arrow.grow(part, p.offset, 0);
    arrow.place(std::move(part), p.offset, 0);
  }
  // A stretched assembly can be longer than its glyph boxes tell, so the larger value counts.
  arrow.w = std::max(arrow.w, s.length);
  // The label sits by the stretch-stack constants, centred over the arrow.
  const double rise = std::max(c(HB_OT_MATH_CONSTANT_STRETCH_STACK_TOP_SHIFT_UP) * size,
                               arrow.h + c(HB_OT_MATH_CONSTANT_STRETCH_STACK_GAP_ABOVE_MIN) * size + label.d);
  Box out;
  out.w = std::max(arrow.w, label.w);
  out.h = std::max(arrow.h, rise + label.h);
  out.d = arrow.d;
  out.place(std::move(label), (out.w - label.w) / 2, -rise);
  out.place(std::move(arrow), (out.w - arrow.w) / 2, 0);
  return out;
}

Box Layouter::overUnder(const MathNode& n, MathStyle st, AtomClass& cls) {
  Box base = node(n.kids[0], st, cls);
  AtomClass ignored = A::Ord;
  std::optional<Box> over, under;
  // An empty group stands for an absent part and takes no room; a child of another kind counts as
  // present.
  if (!n.kids[1].kids.empty() || n.kids[1].kind != K::Group) over = node(n.kids[1], supStyle(st), ignored);
  if (!n.kids[2].kids.empty() || n.kids[2].kind != K::Group) under = node(n.kids[2], subStyle(st), ignored);
  // Clearing the correction stops limits() from moving the two parts sideways, so they are centred
  // over the base.
  base.italic = 0;
  return limits(std::move(base), over ? &*over : nullptr, under ? &*under : nullptr, st);
}

// The code point a delimiter name draws; 0 for the null delimiter ".".
char32_t delimiterCp(const QString& name) {
  if (name.isEmpty() || name == u".") return 0;
  if (name == u"\\{" || name == u"\\lbrace") return U'{';
  if (name == u"\\}" || name == u"\\rbrace") return U'}';
  if (name == u"\\|" || name == u"\\Vert" || name == u"\\lVert" || name == u"\\rVert") return 0x2016;
  if (name.startsWith(u'\\')) {
    const std::optional<MathSymbol> sym = commandSymbol(name);
    // An unknown command gives 0 as well, and so ends up as the blank width of a null delimiter.
    return sym ? sym->cp : 0;
  }
  return name.toUcs4().value(0);
}

// A delimiter of at least `size` em overall, centred on the axis.
Box Layouter::delimiter(const QString& name, double size, MathStyle st, SourceRange range) const {
  const double scaleNow = scale(st);
  const char32_t cp = delimiterCp(name);
  MathNode mark;
  mark.range = range;
  Box out;
  if (cp == 0) {
    out.w = 0.12 * scaleNow;  // TeX's null delimiter space
    return out;
  }
  const quint32 base = m.glyph(cp);
  // A character the maths font lacks is shown by its name in the error colour.
  if (!base) return error(name, mark, st);
  const double axis = c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT) * scaleNow;
  const StretchedGlyph s = stretchGlyph(m, base, size, true, scaleNow);
  if (s.parts.size() == 1) {
    Box g = glyphBox(m, s.parts[0].gid, scaleNow, DisplayItem::Kind::Glyph, mark);
    // Same centring as for large operators: the glyph moves so that the middle of its ink lies on
    // the axis.
    const double shift = (g.h - g.d) / 2 - axis;
    out.w = g.w;
    out.h = g.h - shift;
    out.d = g.d + shift;
    out.place(std::move(g), 0, shift);
    return out;
  }
  // An assembly: each part's ink rises from its origin, so the origins stack.
  const double bottom = -axis + s.length / 2;
  // Offsets grow upward from the lowest part, so they are subtracted. With length 3 and the axis
  // at 0.25 the assembly starts at y = 1.25 and ends at -1.75, which gives h 1.75 and d 1.25.
  for (const StretchedGlyph::Part& part : s.parts) {
    Box g = glyphBox(m, part.gid, scaleNow, DisplayItem::Kind::Glyph, mark);
    out.w = std::max(out.w, g.w);
    out.place(std::move(g), 0, bottom - part.offset);
  }
  out.h = s.length / 2 + axis;
  out.d = s.length / 2 - axis;
  return out;
}

// A delimiter around a body of height h and depth d, by TeX's rule for
// \left and \right: it covers 90.1% of twice the larger extent from the axis,
// or all of it but half an em.
Box Layouter::fencing(const QString& name, double h, double d, MathStyle st, SourceRange range) const {
  const double scaleNow = scale(st);
  const double axis = c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT) * scaleNow;
  // Delimiters are centred on the axis, so the larger reach from it decides for both directions.
  // With delta 1 the 90.1% rule wins (1.802 against 1.5); with delta 4 the half-em shortfall does
  // (7.5 against 7.208).
  const double delta = std::max(h - axis, d + axis);
  const double size = std::max(2 * delta * 0.901, 2 * delta - 0.5 * scaleNow);
  return delimiter(name, size, st, range);
}

Box Layouter::fence(const MathNode& n, MathStyle st) {
  AtomClass ignored = A::Ord;
  const MathNode& inner = n.kids[0];
  Box body = node(inner, st, ignored);
  bool hasMiddle = false;
  for (const MathNode& k : inner.kids) hasMiddle = hasMiddle || k.middle;
  // A \middle needs the height of the body it stands in, known only once the body has been laid
  // out, so such a body is laid out a second time with the target set.
  if (hasMiddle) {
    // The old target is put back afterwards, so a fence inside another does not change the size
    // the outer one's \middle gets.
    const auto saved = middleTarget;
    middleTarget = std::make_pair(body.h, body.d);
    body = node(inner, st, ignored);
    middleTarget = saved;
  }
  // The left delimiter answers for the source from the fence's start to the body, and the right
  // one for what follows the body.
  Box left = fencing(n.left, body.h, body.d, st, {n.range.start, inner.range.start});
  Box right = fencing(n.right, body.h, body.d, st, {inner.range.end, n.range.end});
  return inRow({&left, &body, &right});
}

Box Layouter::radical(const MathNode& n, MathStyle st) {
  AtomClass ignored = A::Ord;
  Box body = node(n.kids[0], cramp(st), ignored);
  const double size = scale(st);
  // An empty radicand keeps the sign as tall as over an x.
  if (body.items.empty() && body.h <= 0) body.h = c(HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT) * size;
  const double theta = c(HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS) * size;
  double gap = c(st.level == 0 ? HB_OT_MATH_CONSTANT_RADICAL_DISPLAY_STYLE_VERTICAL_GAP
                               : HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP) *
               size;
  const double extra = c(HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER) * size;
  MathNode mark;
  mark.range = {n.range.start, n.kids[0].range.start};
  const quint32 base = m.glyph(0x221A);
  // The sign has to span the body, the gap and the rule; the glyph found may be taller than asked.
  const StretchedGlyph s = stretchGlyph(m, base, body.h + body.d + gap + theta, true, size);
  // The sign: its top where the rule starts, the excess height split.
  Box sign;
  double signHeight = 0;
  if (s.parts.size() == 1) {
    Box g = glyphBox(m, s.parts[0].gid, size, DisplayItem::Kind::Glyph, mark);
    signHeight = g.h + g.d;
    sign.w = g.w;
    sign.h = g.h;
    sign.d = g.d;
    sign.place(std::move(g), 0, 0);
  } else {
    // The parts stack upward from the baseline, so the assembled sign is all height and no depth,
    // unlike a single glyph, which keeps its own.
    for (const StretchedGlyph::Part& part : s.parts) {
      Box g = glyphBox(m, part.gid, size, DisplayItem::Kind::Glyph, mark);
      sign.w = std::max(sign.w, g.w);
      sign.place(std::move(g), 0, -part.offset);
    }
    signHeight = s.length;
    sign.h = s.length;
    sign.d = 0;
  }
  // Half the excess widens the gap above the body and the rest hangs below. With body h 0.7, d
  // 0.2, gap 0.1 and rule 0.05, 1.05 is needed; a sign of 1.25 raises the gap to 0.2 and reaches
  // 0.1 below the body.
  gap += std::max(0.0, signHeight - (body.h + body.d + gap + theta)) / 2;
  const double top = body.h + gap + theta;  // above the baseline
  const double signShift = -top + sign.h;   // moves the sign's top to `top`

  Box out;
  double x = 0;
  if (n.hasDegree && !n.kids[1].kids.empty()) {
    // The degree is set in script-script style whatever the style around it.
    Box degree = node(n.kids[1], {3, false}, ignored);
    const double raise = c(HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT) / 100.0 * signHeight;
    // The first two terms give the sign's lower edge. The degree's bottom then sits the font's
    // percentage of the sign's height above that edge.
    const double degreeY = signShift + sign.d - raise - degree.d;
    x = c(HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE) * size;
    out.grow(degree, x, degreeY);
    const double w = degree.w;
    out.place(std::move(degree), x, degreeY);
    // The kern after the degree can be negative and tuck it into the sign; the limit of 0 keeps
    // the sign from starting left of the origin.
    x = std::max(0.0, x + w + c(HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE) * size);
  }
  const double signW = sign.w;
  out.grow(sign, x, signShift);
  out.place(std::move(sign), x, signShift);
  x += signW;
  // The rule starts where the sign ends and takes the command's span, like the sign, so the
  // radicand's own range stays with its glyphs.
  out.place(rule(x, -top, body.w, theta, mark), 0, 0);
  out.grow(body, x, 0);
  const double bodyW = body.w;
  out.place(std::move(body), x, 0);
  out.h = std::max(out.h, top + extra);
  out.w = x + bodyW;
  return out;
}

// Rows and columns of cells in text style: a 1.2 em baseline skip with struts,
// 1 em between columns, centred on the axis; matrices sit in their
// delimiters, cases behind a brace.
Box Layouter::grid(const MathNode& n, MathStyle st) {
  AtomClass ignored = A::Ord;
  // Cells are never in display style, but a grid inside a script keeps the smaller level.
  const MathStyle cellStyle{std::max(st.level, 1), false};
  const double size = scale(cellStyle);
  const QString& env = n.left;
  const bool cases = env == u"cases";
  const double stretch = cases ? 1.2 : 1.0;  // cases spreads its rows by a fifth
  struct Row {
    std::vector<Box> cells;
    double h = 0, d = 0;
  };
  std::vector<Row> rows;
  std::vector<double> widths;
  size_t at = 0;
  for (const int count : n.rowSizes) {
    Row r;
    // These struts give each row at least 1.2 em, or 1.44 em for cases, even when its cells are
    // low or empty. Taller cells push the row apart.
    r.h = 0.84 * stretch * size;
    r.d = 0.36 * stretch * size;
    // The second test stops at the last cell if the row sizes ask for more than there are.
    for (int i = 0; i < count && at < n.kids.size(); ++i, ++at) {
      Box b = node(n.kids[at], cellStyle, ignored);
      r.h = std::max(r.h, b.h);
      r.d = std::max(r.d, b.d);
      // i grows by one at a time, so one new column is enough. Rows may have different lengths; a
      // short one leaves its last columns blank.
      if (widths.size() <= size_t(i)) widths.push_back(0);
      widths[size_t(i)] = std::max(widths[size_t(i)], b.w);
      r.cells.push_back(std::move(b));
    }
    rows.push_back(std::move(r));
  }
  double total = 0;
  for (const Row& r : rows) total += r.h + r.d;
  const double axis = c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT) * scale(st);
  const double gapX = 1.0 * size;
  Box body;
  // With two plain rows (total 2.4) and the axis at 0.25, the top is at -1.45, the baselines are
  // at -0.61 and 0.59, and the bottom is at 0.95.
  double y = -(total / 2 + axis);  // the top edge
  for (Row& r : rows) {
    y += r.h;
    double x = 0;
    for (size_t i = 0; i < r.cells.size(); ++i) {
      Box& b = r.cells[i];
      // Cells of cases start at the left edge of their column; those of other grids are centred in
      // it.
      const double cx = x + (cases ? 0 : (widths[i] - b.w) / 2);
      body.place(std::move(b), cx, y);
      x += widths[i] + gapX;
    }
    y += r.d;
  }
  for (size_t i = 0; i < widths.size(); ++i) body.w += widths[i] + (i ? gapX : 0);
  body.h = total / 2 + axis;
  body.d = total / 2 - axis;

  QString left, right;
  if (env == u"pmatrix") left = "(", right = ")";
  if (env == u"bmatrix") left = "[", right = "]";
  if (env == u"Bmatrix") left = "\\{", right = "\\}";
  if (env == u"vmatrix") left = "|", right = "|";
  if (env == u"Vmatrix") left = "\\|", right = "\\|";
  if (cases) left = "\\{";
  // An environment not named above has no delimiters, and its body is returned as it is.
  if (left.isEmpty() && right.isEmpty()) return body;
  // Without cells both positions are the grid's end, so the left delimiter takes the whole span
  // and the right one an empty one.
  const int firstCell = n.kids.empty() ? n.range.end : n.kids.front().range.start;
  const int lastCell = n.kids.empty() ? n.range.end : n.kids.back().range.end;
  Box l = left.isEmpty() ? Box{} : fencing(left, body.h, body.d, st, {n.range.start, firstCell});
  Box r = right.isEmpty() ? Box{} : fencing(right, body.h, body.d, st, {lastCell, n.range.end});
  return inRow({&l, &body, &r});
}

// A stack without a rule between parentheses at least TeX's delimiter size
// for its style (1.01 em in text style, 2.39 em in display style).
Box Layouter::binomial(const MathNode& n, MathStyle st) {
  // The same choice fraction() makes for itself, so the parentheses and the padding taken off
  // below use the stack's size.
  MathStyle own = n.forcedStyle >= 0 ? MathStyle{n.forcedStyle, st.cramped} : st;
  Box stack = fraction(n, st);
  const double size = scale(own);
  const double axis = c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT) * size;
  const double least = (own.level == 0 ? 2.39 : 1.01) * size;
  const double delta = std::max(stack.h - axis, stack.d + axis);
  const double target = std::max({least, 2 * delta * 0.901, 2 * delta - 0.5 * size});
  // Both parentheses come from the command word.
  const SourceRange command{n.range.start, n.kids[0].range.start};
  Box l = delimiter(n.left, target, own, command);
  Box r = delimiter(n.right, target, own, command);
  // The parentheses take the place of the stack's null delimiters.
  const double pad = 0.12 * size;
  // This must equal the padding fraction() adds on each side. The items are already in place, so
  // they are shifted left one by one as well.
  stack.w -= 2 * pad;
  for (DisplayItem& it : stack.items) {
    it.origin.rx() -= pad;
    it.bounds.translate(-pad, 0);
  }
  return inRow({&l, &stack, &r});
}

// cls comes in holding the caller's default, and just scripts and over-under nodes replace it,
// with the class of their nucleus or base. Phantom, smash and colour are applied after the kind's
// own layout, so they work for every kind.
Box Layouter::node(const MathNode& n, MathStyle st, AtomClass& cls) {
  Box b;
  switch (n.kind) {
    case K::Group:
      b = row(n.kids, st);
      break;
    case K::Symbol:
      if (n.middle) {
        // Without a target, as outside a fence, a \middle makes an empty box.
        if (middleTarget) b = fencing(n.left, middleTarget->first, middleTarget->second, st, n.range);
        break;
      }
      b = symbolNode(n, st);
      if (!n.largeOp) b.w += b.italic;
      break;
    case K::Function:
      b = letters(n.text, st, n, std::nullopt);
      // An empty name still gets a blank glyph, so there is an item carrying the node's range.
      if (b.items.empty()) b = letters(QStringLiteral(" "), st, n, std::nullopt);
      break;
    case K::Text:
      b = text(n, st);
      break;
    case K::Space:
      b.w = n.space * scale(st);
      break;
    case K::Fraction:
      // A fraction node without a rule is laid out as a binomial, with its delimiters.
      b = n.rule ? fraction(n, st) : binomial(n, st);
      break;
    case K::Scripts:
      b = scripts(n, st, cls);
      break;
    case K::Accent:
      b = accent(n, st);
      break;
    case K::Arrow:
      b = arrow(n, st);
      break;
    case K::OverUnder:
      b = overUnder(n, st, cls);
      break;
    case K::Radical:
      b = radical(n, st);
      break;
    case K::Fence:
      b = fence(n, st);
      break;
    case K::Grid:
      b = grid(n, st);
      break;
    case K::Error:
      b = error(n.text, n, st);
      break;
  }
  // Height and depth stay, so scripts on a phantom are placed as on a visible box. Clearing isChar
  // makes them measure from its edges.
  if (n.phantom) {
    b.w = 0;
    b.items.clear();
    b.isChar = false;
  }
  if (n.smashTop) b.h = 0;
  if (n.colour) {
    // Items coloured further down keep their colour, so the innermost one wins.
    for (DisplayItem& it : b.items)
      if (!it.colour) it.colour = n.colour;
  }
  return b;
}

// Works in two passes: all atoms are laid out and their classes settled first, and then they are
// placed with the space between each pair. A class can still change because of the atom after it,
// so no space can be added earlier.
Box Layouter::row(const std::vector<MathNode>& nodes, MathStyle st) {
  struct Atom {
    AtomClass cls;
    Box box;
    bool space;
  };
  std::vector<Atom> atoms;
  atoms.reserve(nodes.size());
  for (const MathNode& n : nodes) {
    // A group counts as ordinary whatever its cls says. node() may still replace the value for
    // nodes with scripts or limits.
    AtomClass cls = n.kind == K::Group ? A::Ord : n.cls;
    Box b = node(n, st, cls);
    atoms.push_back({cls, std::move(b), n.kind == K::Space});
  }
  // A binary operator without an operand on either side is ordinary.
  int prev = -1;
  for (int i = 0; i < int(atoms.size()); ++i) {
    // Explicit spaces are passed over, so the atoms on both sides of one still count as
    // neighbours.
    if (atoms[size_t(i)].space) continue;
    AtomClass& cls = atoms[size_t(i)].cls;
    if (cls == A::Bin) {
      // The start of the row acts like an opening delimiter. In "a = -b" the minus follows a
      // relation and turns ordinary, so it sits close to b, while in "a - b" it stays binary.
      const AtomClass p = prev < 0 ? A::Open : atoms[size_t(prev)].cls;
      if (p == A::Bin || p == A::Op || p == A::Rel || p == A::Open || p == A::Punct) cls = A::Ord;
    }
    // A binary sign already passed turns ordinary when no operand follows it, as the plus in
    // "(a+)".
    if ((cls == A::Rel || cls == A::Close || cls == A::Punct) && prev >= 0 && atoms[size_t(prev)].cls == A::Bin)
      atoms[size_t(prev)].cls = A::Ord;
    prev = i;
  }
  if (prev >= 0 && atoms[size_t(prev)].cls == A::Bin) atoms[size_t(prev)].cls = A::Ord;

  Box out;
  const double mu = scale(st) / 18;
  double x = 0;
  prev = -1;
  int count = 0;
  for (int i = 0; i < int(atoms.size()); ++i) {
    Atom& a = atoms[size_t(i)];
    if (!a.space && prev >= 0) {
      const int k = kSpacing[int(atoms[size_t(prev)].cls)][int(a.cls)];
      // mu shrinks with the style. Negative entries count in display and text styles alone, so
      // "a=b" has 5/18 em on each side of the sign there and none in a script.
      if (k > 0 || (k < 0 && st.level <= 1)) x += (std::abs(k) + 2) * mu;
    }
    out.h = std::max(out.h, a.box.h);
    out.d = std::max(out.d, a.box.d);
    const double w = a.box.w;
    out.place(std::move(a.box), x, 0);
    x += w;
    if (!a.space) {
      prev = i;
      ++count;
    }
  }
  out.w = x;
  if (atoms.size() == 1) {
    // One atom keeps what scripts and accents ask of a character.
    out.isChar = atoms[0].box.isChar;
    out.italic = atoms[0].box.italic;
    out.topAccent = atoms[0].box.topAccent;
  }
  return out;
}

}  // namespace

// Tries the glyph itself, then the first variant that is long enough, then an assembly, and takes
// the longest variant if there is no assembly that can grow. Length and offsets are scaled, and
// the length returned is the one reached, which can differ from the one asked for.
StretchedGlyph stretchGlyph(const OtFont& font, quint32 gid, double length, bool vertical, double scale) {
  StretchedGlyph out;
  // Vertical length is the ink's height, horizontal length the advance.
  const double natural = vertical ? font.ink(gid).height() : font.advance(gid);
  if (natural * scale >= length) {
    out.parts.push_back({gid, 0});
    out.length = natural * scale;
    return out;
  }
  const std::vector<GlyphVariant> variants = font.variants(gid, vertical);
  for (const GlyphVariant& v : variants) {
    if (v.advance * scale >= length) {
      out.parts.push_back({v.gid, 0});
      out.length = v.advance * scale;
      return out;
    }
  }
  const std::vector<AssemblyPart> parts = font.assembly(gid, vertical);
  const double overlap = font.minOverlap(vertical) * scale;
  bool hasExtender = false;
  for (const AssemblyPart& p : parts) hasExtender = hasExtender || p.extender;
  // Without an extender the parts have a fixed total and cannot be made to fit.
  if (parts.empty() || !hasExtender) {
    const quint32 biggest = variants.empty() ? gid : variants.back().gid;
    out.parts.push_back({biggest, 0});
    out.length = (variants.empty() ? natural : variants.back().advance) * scale;
    return out;
  }
  // Repeat the extenders until the parts, at their least overlap, reach the
  // length; then spread the overlap evenly so the assembly ends at it.
  std::vector<AssemblyPart> seq;
  for (int repeat = 1; repeat < 1000; ++repeat) {
    seq.clear();
    for (const AssemblyPart& p : parts)
      for (int k = 0; k < (p.extender ? repeat : 1); ++k) seq.push_back(p);
    double total = 0;
    for (const AssemblyPart& p : seq) total += p.fullAdvance * scale;
    // For parts of 1, 0.5 (extender) and 1 with overlap 0.1 and a target of 3, one, two and three
    // repeats reach 2.3, 2.7 and 3.1, so it stops at three.
    total -= overlap * double(seq.size() - 1);
    if (total >= length) break;
  }
  double sum = 0;
  double maxOverlap = 1e9;
  for (size_t i = 0; i < seq.size(); ++i) {
    sum += seq[i].fullAdvance * scale;
    if (i + 1 < seq.size())
      maxOverlap = std::min(maxOverlap, std::min(seq[i].endConnector, seq[i + 1].startConnector) * scale);
  }
  // In that case the sum is 3.5 over 4 joints, so each overlaps by 0.125 and the assembly ends at
  // 3 if the connectors allow it.
  double o = seq.size() > 1 ? (sum - length) / double(seq.size() - 1) : 0;
  // Parts never overlap less than the font's minimum, nor more than the shortest connector at a
  // joint. The inner max keeps the upper bound from falling below the lower one, which clamp
  // requires.
  o = std::clamp(o, overlap, std::max(overlap, maxOverlap));
  double at = 0;
  for (size_t i = 0; i < seq.size(); ++i) {
    // Offsets run from the first part, at the bottom or the left, and nothing is taken off after
    // the last one.
    out.parts.push_back({seq[i].gid, at});
    at += seq[i].fullAdvance * scale - (i + 1 < seq.size() ? o : 0);
  }
  out.length = at;
  return out;
}

MathLayout layoutMath(const MathNode& root, const LayoutSettings& settings, const MathFonts& fonts) {
  MathLayout out;
  // Must come before the Layouter, whose constructor dereferences the maths font. The result is
  // then an empty layout with zero sizes.
  if (!fonts.ok()) return out;
  Layouter l(settings, fonts);
  AtomClass cls = AtomClass::Ord;
  Box b = l.node(root, settings.style, cls);
  out.width = b.w;
  out.height = b.h;
  out.depth = b.d;
  // The items point to fonts owned by `fonts`, so it has to outlive the layout.
  out.items = std::move(b.items);
  return out;
}

MathLayout layoutMath(QStringView latex, const LayoutSettings& settings, const MathFonts& fonts) {
  // The parsed tree is a temporary that lives until the layout has been made.
  return layoutMath(parseMath(latex), settings, fonts);
}

}  // namespace plumwick
