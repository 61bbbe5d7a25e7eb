/*
 * Lays out styled text with Paragraph::layout and checks the result in three ways: the line
 * metrics, the mapping between offsets and points, and the pixels that paint leaves in an image.
 * Small builders make the ParagraphSpec inputs, whose runs and placeholders are ranges and offsets
 * in UTF-16 code units. Painting is compared with Qt's own text drawing, with a second painting of
 * the same layout, or with ink counted by colour. The later tests cover state that outlives one
 * layout, namely the glyph images in a GlyphCache and the blocks shared between layouts, which
 * must never change an answer or a pixel.
 */
#include "app/model/paragraph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <thread>

#include "tests/model/styled_printing.h"

namespace plumwick {
namespace {

// The defaults give the line height that recurs as a literal in these tests: 17 * 1.55 = 26.35.
// Changing either default means changing those numbers too.
TextStyle body(double size = 17, double height = 1.55) {
  TextStyle s;
  s.families = {"Inter"};
  s.size = size;
  s.height = height;
  s.color = 0xFF111111;
  return s;
}

ParagraphSpec plain(const QString& text, TextStyle base = body()) {
  ParagraphSpec paraSpec;
  paraSpec.text = text;
  paraSpec.base = base;
  return paraSpec;
}

// The words with i = 3, 10, 17 and so on become "wordlonger", the others "word", so line ends fall
// unevenly. A smaller count gives the exact beginning of a larger one, and words(30) is 173
// characters long.
QString words(int count) {
  QString out;
  for (int i = 0; i < count; ++i) out += (i ? " " : "") + QString("word%1").arg(i % 7 == 3 ? "longer" : "");
  return out;
}

// Text with formulas followed by punctuation, where no break is allowed.
ParagraphSpec withFormulas(int repeats) {
  ParagraphSpec paraSpec = plain("");
  for (int i = 0; i < repeats; ++i) {
    paraSpec.text += "see ";
    // The offset is taken before the object character is appended, so it points at that character.
    // The size is width, height and the part above the baseline. Widths cycle through 30, 37, 44,
    // 51 and 58, and the id is the repeat number.
    paraSpec.placeholders.append({int(paraSpec.text.size()), {30.0 + i % 5 * 7, 20, 14}, i});
    paraSpec.text += QChar(0xFFFC);
    paraSpec.text += QString(i % 3 == 0 ? ", " : i % 3 == 1 ? ") " : ". ");
  }
  return paraSpec;
}

// Line starts alone identify the breaks, so two layouts of one text can be compared by this list.
QList<int> lineStarts(const Paragraph& p) {
  QList<int> starts;
  for (const LineMetrics& m : p.lines()) starts.append(m.start);
  return starts;
}

TEST(Paragraph, LineHeightsFollowTheLineRule) {
  TextStyle code = body();
  code.families = {"Noto Sans Mono"};
  TextStyle heading1 = body(17 * 1.7);
  heading1.weight = 800;
  TextStyle air = body();
  // The height is a factor of the font size, so 16 extra pixels are written as 16 / 17: the line
  // becomes 17 * 1.55 + 16 = 42.35.
  air.height = 1.55 + 16.0 / 17;
  struct Case {
    const char* name;
    ParagraphSpec paraSpec;
    double height;
  };
  ParagraphSpec inlineCode = plain("a code b");
  inlineCode.runs.append({2, 6, code});
  ParagraphSpec heading = plain("Title");
  heading.runs.append({0, 5, heading1});
  ParagraphSpec withAir = plain("Title");
  withAir.runs.append({0, 1, air});
  ParagraphSpec tall = plain("x \uFFFC y");
  // This object reaches 30 above and 14 below the baseline, more than the text's share on both
  // sides, so it alone sets the line height of 44. The next one, with 9 above and 3 below, lies
  // within the text's share and leaves 26.35 unchanged.
  tall.placeholders.append({2, {20, 44, 30}, 1});
  ParagraphSpec fits = plain("x \uFFFC y");
  fits.placeholders.append({2, {20, 12, 9}, 1});
  ParagraphSpec onlyFormula = plain("\uFFFC");
  onlyFormula.placeholders.append({0, {20, 44, 30}, 1});
  const Case cases[] = {
      {"body", plain("Hello world"), 26.35}, {"empty", plain(""), 26.35}, {"heading 1", heading, 17 * 1.7 * 1.55},
      {"air above", withAir, 42.35},         {"tall formula", tall, 44},  {"formula that fits", fits, 26.35},
      {"formula alone", onlyFormula, 44},
  };
  for (const Case& c : cases) {
    const auto p = Paragraph::layout(c.paraSpec, 672);
    ASSERT_EQ(p->lines().size(), 1) << c.name;
    EXPECT_NEAR(p->height(), c.height, 1e-9) << c.name;
    EXPECT_NEAR(p->lines()[0].height, c.height, 1e-9) << c.name;
  }
  // A run in a font of another ascent:descent ratio makes the line taller
  // than either font alone.
  const auto mixed = Paragraph::layout(inlineCode, 672);
  // The mixed line takes the larger ascent share of one font and the larger descent share of the
  // other. The lower bound shows that this happens, the upper one that the growth stays slight.
  EXPECT_GT(mixed->height(), 26.35 + 0.05);
  EXPECT_LT(mixed->height(), 27.5);
}

TEST(Paragraph, PitchOfWrappedBodyTextIsExact) {
  const auto p = Paragraph::layout(plain(words(600)), 672);
  ASSERT_GT(p->lines().size(), 10);
  for (int i = 0; i < p->lines().size(); ++i) {
    // The expected top is multiplied out from the line number, so a rounding error added on every
    // line would show up far down the text.
    EXPECT_NEAR(p->lines()[i].top, 26.35 * i, 1e-9);
    EXPECT_NEAR(p->lines()[i].height, 26.35, 1e-9);
  }
  EXPECT_NEAR(p->height(), 26.35 * p->lines().size(), 1e-9);
  for (int i = 0; i < p->lines().size(); ++i) EXPECT_LE(p->lines()[i].width, 672 + 1e-9);
}

TEST(Paragraph, ExtraLeadingIsSharedByAscentAndDescent) {
  // The first baseline sits at the line's share of the font's ascent; with no
  // line height the line is the font's own ascent plus descent.
  const auto spread = Paragraph::layout(plain("Hg"), 600);
  // Resetting the height gives the font's natural line, whose ascent and descent supply the ratio
  // expected of the spread line.
  const auto natural = Paragraph::layout(plain("Hg",
                                               [] {
                                                 TextStyle s = body();
                                                 s.height.reset();
                                                 return s;
                                               }()),
                                         600);
  const LineMetrics& n = natural->lines()[0];
  const LineMetrics& l = spread->lines()[0];
  // Both lines must put their baseline at the same fraction of their height. If the extra space
  // went wholly above or below the text, the fractions would differ.
  EXPECT_NEAR(l.baseline / l.height, n.ascent / n.height, 1e-9);
  EXPECT_NEAR(l.baseline, 26.35 * n.ascent / (n.ascent + n.descent), 1e-9);
  EXPECT_GT(n.height, 17);
  EXPECT_LT(n.height, 26.35);
}

TEST(Paragraph, EmptyLinesTakeTheStyleOfTheirLineFeed) {
  // The line feeds are at offsets 1, 2 and 4. That gives lines starting at 0, 2, 3 and 5, the
  // second and the last of them empty.
  ParagraphSpec paraSpec = plain("a\n\nb\n");
  paraSpec.runs.append({2, 3, body(30)});  // the second line feed
  const auto p = Paragraph::layout(paraSpec, 600);
  ASSERT_EQ(p->lines().size(), 4);
  EXPECT_TRUE(p->lines()[0].hardBreak);
  EXPECT_EQ(p->lines()[1].start, 2);
  EXPECT_EQ(p->lines()[1].end, 2);
  // The empty second line has no character of its own, so the run on the line feed at offset 2
  // decides its height: 30 * 1.55 = 46.5.
  EXPECT_NEAR(p->lines()[1].height, 30 * 1.55, 1e-9);
  EXPECT_NEAR(p->lines()[3].height, 26.35, 1e-9);  // the last line has no line feed: base style
  EXPECT_FALSE(p->lines()[3].hardBreak);
}

TEST(Paragraph, BreaksDoNotDependOnThePainter) {
  const ParagraphSpec paraSpec = withFormulas(40);
  const auto p = Paragraph::layout(paraSpec, 300);
  const QList<int> before = lineStarts(*p);
  ASSERT_GT(before.size(), 5);
  // The second image is three times larger for the painting at scale 3. Text laid out again for
  // that device could break at other places, while painting the finished layout cannot.
  QImage images[2] = {QImage(320, int(p->height()) + 2, QImage::Format_ARGB32_Premultiplied),
                      QImage(960, int(p->height() * 3) + 6, QImage::Format_ARGB32_Premultiplied)};
  QRect inked[2];
  for (int i = 0; i < 2; ++i) {
    images[i].fill(Qt::white);
    QPainter painter(&images[i]);
    painter.scale(i ? 3 : 1, i ? 3 : 1);
    p->paint(painter, {0, 0});
    painter.end();
    // These start values are reversed, so the first dark pixel sets both of them. Together they
    // become the first and last inked rows.
    int top = images[i].height(), bottom = -1;
    for (int y = 0; y < images[i].height(); ++y)
      for (int x = 0; x < images[i].width(); ++x)
        if (qRed(images[i].pixel(x, y)) < 128) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    inked[i] = QRect(0, top, 1, bottom - top + 1);
  }
  EXPECT_EQ(lineStarts(*p), before);
  // The ink of the scaled painting is the same text three times larger.
  EXPECT_NEAR(inked[1].top(), inked[0].top() * 3, 7);
  // Seven device pixels at scale 3 are a little over two layout units, which leaves room for
  // antialiased edges but not for a line that has moved.
  EXPECT_NEAR(inked[1].bottom(), inked[0].bottom() * 3, 7);
  // A fresh layout of the same paraSpec breaks identically.
  EXPECT_EQ(lineStarts(*Paragraph::layout(paraSpec, 300)), before);
}

TEST(Paragraph, NoLineStartsWithPunctuationAfterAFormula) {
  const ParagraphSpec paraSpec = withFormulas(30);
  int broken = 0;
  // The small step tries 281 widths, so that breaks fall close to many of the formulas. Even the
  // narrowest width, 80, has room for the widest formula, 58.
  for (double width = 80; width <= 500; width += 1.5) {
    const auto p = Paragraph::layout(paraSpec, width);
    for (const LineMetrics& m : p->lines()) {
      // The first line starts at the beginning of the text and not at a chosen break.
      if (m.start == 0) continue;
      const QChar c = paraSpec.text[m.start];
      if (c == u',' || c == u')' || c == u'.') ++broken;
    }
    // Every formula stays wholly on one line.
    for (const Placeholder& ph : paraSpec.placeholders) ASSERT_TRUE(p->placeholderRect(ph.id));
  }
  EXPECT_EQ(broken, 0);
}

TEST(Paragraph, CaretAndHitTestRoundTrip) {
  ParagraphSpec paraSpec = withFormulas(10);
  // The family emoji is three emoji joined by two zero-width joiners: eight code units but one
  // grapheme, so the caret must step over it whole. The two line feeds add an empty line to the
  // round trip.
  paraSpec.text += "Bold \U0001F468\u200D\U0001F469\u200D\U0001F467 end\n\nnext line " + words(40);
  TextStyle strong = body();
  strong.weight = 800;
  paraSpec.runs.append({5, 30, strong});
  paraSpec.runs.append({40, 60, body(22)});
  const auto p = Paragraph::layout(paraSpec, 260);
  ASSERT_GT(p->lines().size(), 4);
  int checked = 0;
  // Only grapheme boundaries are tried, since a hit test cannot return an offset inside a
  // grapheme.
  for (int o = 0; o <= paraSpec.text.size(); o = p->nextGrapheme(o)) {
    for (const Affinity a : {Affinity::downstream, Affinity::upstream}) {
      const QRectF caret = p->caretRect({o, a});
      // The centre of the caret lies well inside its line vertically, so the hit test cannot slip
      // to a neighbouring line that shares the edge.
      const TextPosition back = p->positionAt(caret.center());
      EXPECT_EQ(back.offset, o) << "affinity " << int(a);
      const int k = p->lineAt({o, a});
      const LineMetrics& m = p->lines()[k];
      // Only the end of a softly wrapped line is ambiguous, because the same offset also starts
      // the next line. There the hit must answer upstream to stay on the line that was hit; before
      // a line feed or at the end of the text it answers downstream.
      const bool soft = o == m.end && !m.hardBreak && k + 1 < p->lines().size();
      EXPECT_EQ(back.affinity, soft ? Affinity::upstream : Affinity::downstream) << o;
      ++checked;
    }
    // nextGrapheme returns the text length when it is given the text length, so without this exit
    // the loop would never end.
    if (o == paraSpec.text.size()) break;
  }
  EXPECT_GT(checked, 200);
}

TEST(Paragraph, SoftBreakOffsetBelongsToBothLines) {
  const auto p = Paragraph::layout(plain(words(40)), 200);
  ASSERT_GT(p->lines().size(), 2);
  const LineMetrics& first = p->lines()[0];
  // The end of a wrapped line counts its trailing blank and equals the start of the next line. The
  // affinity alone tells which of the two lines is meant.
  const int o = first.end;
  EXPECT_EQ(p->lineAt({o, Affinity::upstream}), 0);
  EXPECT_EQ(p->lineAt({o, Affinity::downstream}), 1);
  EXPECT_DOUBLE_EQ(p->caretRect({o, Affinity::downstream}).left(), 0);
  EXPECT_GT(p->caretRect({o, Affinity::upstream}).left(), 100);
  // Far right of a wrapped line: after its trailing blank, on that line.
  EXPECT_EQ(p->positionAt({199, 5}), (TextPosition{o, Affinity::upstream}));
  // Beside and beyond the text.
  EXPECT_EQ(p->offsetAt({-50, -50}), 0);
  EXPECT_EQ(p->offsetAt({1000, p->height() + 100}), int(p->paraSpec().text.size()));
}

TEST(Paragraph, FormulaHalvesGiveTheOffsetBeforeAndAfter) {
  ParagraphSpec paraSpec = plain("ab\uFFFCcd");
  // The object is 40 wide and 30 high with 22 above the baseline, so its top is expected at the
  // baseline minus 22. Its id, 7, is unrelated to its offset, 2.
  paraSpec.placeholders.append({2, {40, 30, 22}, 7});
  const auto p = Paragraph::layout(paraSpec, 600);
  const QRectF box = *p->placeholderRect(7);
  EXPECT_DOUBLE_EQ(box.width(), 40);
  EXPECT_NEAR(box.top(), p->lines()[0].baseline - 22, 1e-9);
  EXPECT_NEAR(p->caretRect({2}).left(), box.left(), 1e-6);
  EXPECT_NEAR(p->caretRect({3}).left(), box.right(), 0.02);
  // A hit in the left half gives the offset before the object and one in the right half the offset
  // after it, as for a letter.
  EXPECT_EQ(p->offsetAt({box.left() + 5, box.center().y()}), 2);
  EXPECT_EQ(p->offsetAt({box.right() - 5, box.center().y()}), 3);
  // Objects are looked up by id, and an unknown id gives an empty optional rather than an empty
  // rectangle.
  EXPECT_FALSE(p->placeholderRect(8));
  EXPECT_EQ(p->wordAt(2), (std::pair{2, 3}));
}

TEST(Paragraph, BoxesOfARange) {
  ParagraphSpec paraSpec = plain("one two three\nfour");
  // The run covers "two" (4 to 7) in a larger font. The first line therefore has three stretches
  // of differing height, and the line feed sits at offset 13.
  paraSpec.runs.append({4, 7, body(30)});
  const auto p = Paragraph::layout(paraSpec, 600);
  const LineMetrics& l0 = p->lines()[0];
  // Line mode: one box per line, neighbouring runs merged.
  const QList<QRectF> line = p->boxes(0, 18, BoxHeight::line);
  ASSERT_EQ(line.size(), 2);
  EXPECT_NEAR(line[0].top(), 0, 1e-9);
  EXPECT_NEAR(line[0].bottom(), l0.height, 1e-9);
  EXPECT_NEAR(line[1].top(), l0.height, 1e-9);
  // Run mode: each run's share of its line around the common baseline.
  const QList<QRectF> run = p->boxes(2, 9, BoxHeight::run);
  // The range 2 to 9 is cut at the run's edges into "e ", "two" and " t". Each box keeps the
  // height of its own style, 46.5 for the middle one and 26.35 for the first.
  ASSERT_EQ(run.size(), 3);
  EXPECT_NEAR(run[1].height(), 30 * 1.55, 1e-9);
  EXPECT_NEAR(run[0].height(), 26.35, 1e-9);
  EXPECT_NEAR(run[0].right(), run[1].left(), 1e-9);
  // Font mode: the font's own height, smaller than the line share here.
  const QList<QRectF> font = p->boxes(0, 3, BoxHeight::font);
  ASSERT_EQ(font.size(), 1);
  EXPECT_LT(font[0].height(), 26.35);
  EXPECT_GT(font[0].height(), 15);
  EXPECT_TRUE(p->boxes(3, 3).isEmpty());
  EXPECT_TRUE(p->boxes(13, 14).isEmpty());  // the line feed has no box
}

TEST(Paragraph, WordsAndGraphemes) {
  // The offsets are "e" at 0, "-" at 1, "mail" from 2 to 6, the flag from 7 to 11 and "ok" from 12
  // to 14. The hyphen separates words, so offset 3 gives only "mail".
  const QString text = "e-mail \U0001F1E8\U0001F1ED ok";
  const auto p = Paragraph::layout(plain(text), 600);
  EXPECT_EQ(p->wordAt(3), (std::pair{2, 6}));
  EXPECT_EQ(p->wordAt(0), (std::pair{0, 1}));
  EXPECT_EQ(p->nextGrapheme(7), 11);  // a flag is one grapheme of four code units
  EXPECT_EQ(p->previousGrapheme(11), 7);
  EXPECT_EQ(p->nextGrapheme(int(text.size())), int(text.size()));
  EXPECT_EQ(p->previousGrapheme(0), 0);
  // At the end of the text there is no character to the right, and the answer is the word that
  // ends there.
  EXPECT_EQ(p->wordAt(int(text.size())), (std::pair{12, 14}));
}

TEST(Paragraph, LongestLineAndUnlimitedWidth) {
  const auto wrapped = Paragraph::layout(plain(words(60)), 300);
  EXPECT_LE(wrapped->longestLine(), 300);
  EXPECT_GT(wrapped->longestLine(), 200);
  // An infinite width means no wrapping, so the same text that wraps at 300 must stay on one line.
  const auto one = Paragraph::layout(plain(words(60)), std::numeric_limits<double>::infinity());
  EXPECT_EQ(one->lines().size(), 1);
  EXPECT_GT(one->longestLine(), 1000);
  EXPECT_DOUBLE_EQ(Paragraph::layout(plain(""), 300)->longestLine(), 0);
}

TEST(Paragraph, PaintsBackgroundsOverlaysAndPlaceholders) {
  ParagraphSpec paraSpec = plain("mark \uFFFC sel");
  TextStyle marked = body();
  marked.background = 0xFFFF0000;
  paraSpec.runs.append({0, 4, marked});
  paraSpec.placeholders.append({5, {20, 20, 15}, 3});
  const auto p = Paragraph::layout(paraSpec, 600);
  QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  QList<QRectF> painted;
  // The overlay covers "sel", offsets 7 to 10. The callback receives the object's rectangle
  // already moved by the painting origin, which is why 10 is added to the expected left edge
  // below.
  p->paint(painter, {10, 5}, {{7, 10, 0xFF00FF00, std::nullopt}},
           [&](QPainter&, const QRectF& r, const Placeholder& ph) {
             EXPECT_EQ(ph.id, 3);
             painted.append(r);
           });
  painter.end();
  ASSERT_EQ(painted.size(), 1);
  EXPECT_NEAR(painted[0].left(), 10 + p->placeholderRect(3)->left(), 1e-9);
  const QRectF red = p->boxes(0, 4)[0].translated(10, 5);
  const QRectF green = p->boxes(7, 10)[0].translated(10, 5);
  // One pixel in from the corner lies past the blended edge of the box and still beside the
  // glyphs, so the pure background colour is expected there.
  EXPECT_EQ(QColor(image.pixel(int(red.left()) + 1, int(red.top()) + 1)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(int(green.left()) + 1, int(green.top()) + 1)), QColor(Qt::green));
  // A clip above every line paints nothing.
  QImage blank(300, 40, QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::white);
  QPainter clipped(&blank);
  // The clip ends at y = -50 while the text starts at y = 5, so even the red background must be
  // missing.
  p->paint(clipped, {10, 5}, {}, {}, QRectF(0, -100, 300, 50));
  clipped.end();
  EXPECT_EQ(QColor(blank.pixel(int(red.left()) + 1, int(red.top()) + 1)), QColor(Qt::white));
}

// The line as Qt draws it itself: the engine's font at its internal scale on
// the 72-dpi device, placed on the engine's baseline.
void paintWithQt(QPainter& painter, const QString& text, const TextStyle& style, QPointF at) {
  QFont font;
  font.setFamilies(style.families);
  // On a 72-dpi device one point is one pixel, so this lays the text out at eight times its size.
  // The painter is scaled by 1/8 below to bring it back.
  font.setPointSizeF(*style.size * 8);
  font.setHintingPreference(QFont::PreferNoHinting);
  QTextLayout layout(text, font, unitDevice());
  QTextOption option;
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // The line is far wider than the text, so the text cannot wrap and one createLine call holds all
  // of it.
  line.setLineWidth(1e6);
  layout.endLayout();
  QTextCharFormat format;
  painter.save();
  painter.translate(at);
  painter.scale(1.0 / 8, 1.0 / 8);
  painter.setPen(QColor::fromRgba(*style.color));
  // Qt places a line by its top edge. Moving it up by the ascent puts the baseline on the given
  // point, so callers pass a baseline position.
  line.draw(&painter, QPointF(0, -line.ascent()));
  painter.restore();
}

QImage canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// Ink per column and row, to compare where two pictures put their glyphs.
struct Ink {
  double x = 0, y = 0, total = 0;
};
// Each pixel weighs 255 minus its grey value: black counts 255 and white nothing. x and y become
// the centre of that weight. The picture must hold some ink, since the sums are divided by the
// total.
Ink inkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const double v = 255 - qGray(image.pixel(x, y));
      ink.x += v * x;
      ink.y += v * y;
      ink.total += v;
    }
  ink.x /= ink.total;
  ink.y /= ink.total;
  return ink;
}

TEST(Paragraph, GlyphImagesDrawWhatQtDraws) {
  const QString text = "The quick brown fox, jumps over 1,234 lazy dogs!";
  for (const double scale : {1.0, 3.0}) {
    const TextStyle style = body();
    const auto p = Paragraph::layout(plain(text, style), 1000);
    ASSERT_EQ(p->lines().size(), 1);
    // The extra 20 leaves a margin of 10 on both sides, matching the painting origin, so no glyph
    // is cut off in either picture.
    const int w = int(std::ceil((p->longestLine() + 20) * scale)), h = int(std::ceil((p->height() + 10) * scale));
    QImage ours = canvas(w, h), theirs = canvas(w, h);
    {
      QPainter painter(&ours);
      painter.scale(scale, scale);
      GlyphCache glyphs;
      p->paint(painter, {10, 5}, {}, {}, std::nullopt, glyphs);
      EXPECT_GT(glyphs.glyphCount(), 10);
    }
    {
      QPainter painter(&theirs);
      painter.scale(scale, scale);
      // Our text is placed by its top at y = 5 and Qt's by its baseline, so the line's baseline is
      // added to the same origin.
      paintWithQt(painter, text, style, QPointF(10, 5 + p->lines()[0].baseline));
    }
    const Ink a = inkOf(ours), b = inkOf(theirs);
    // At body size the two rasterisers differ a little in weight, never by
    // more than a fraction of a pixel in place.
    const bool small = scale < 2;
    EXPECT_NEAR(a.x, b.x, small ? 0.5 : 0.1 * scale) << scale;
    EXPECT_NEAR(a.y, b.y, small ? 0.2 : 0.1 * scale) << scale;
    EXPECT_NEAR(a.total / b.total, 1, small ? 0.15 : 0.03) << scale;
    // Pixel by pixel: glyph edges may differ, never a glyph's place.
    double diff = 0;
    int far = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int d = std::abs(qGray(ours.pixel(x, y)) - qGray(theirs.pixel(x, y)));
        diff += d;
        if (d > 128) ++far;
      }
    EXPECT_LT(diff / b.total, small ? 0.35 : 0.15) << scale;
    // The allowance is one strongly differing pixel per character at scale 1 and grows with the
    // area: 48 characters allow fewer than 432 such pixels at scale 3.
    EXPECT_LT(far, int(text.size()) * scale * scale) << scale;
  }
}

TEST(Paragraph, GlyphImagesKeepRunColoursAndDecorations) {
  ParagraphSpec paraSpec = plain("black red under struck");
  TextStyle red = body();
  red.color = 0xFFFF0000;
  TextStyle under = body();
  under.underline = true;
  under.decorationColor = 0xFF0000FF;
  TextStyle struck = body();
  struck.strike = true;
  // The runs cover "red", "under" and "struck". "black" has no run and keeps the base colour,
  // whose channels are 17 and so pass the dark test below.
  paraSpec.runs = {{6, 9, red}, {10, 15, under}, {16, 22, struck}};
  const auto p = Paragraph::layout(paraSpec, 600);
  constexpr double scale = 5;  // beyond the size Qt keeps glyph images for
  QImage image = canvas(int(250 * scale), int((p->height() + 10) * scale));
  QPainter painter(&image);
  painter.scale(scale, scale);
  p->paint(painter, {10, 5}, {{0, 5, 0xFF00FF00, std::nullopt}});
  painter.end();
  // Counts matching pixels in a box given in layout units. The box is scaled to device pixels,
  // rounded outwards and cut to the image, since reading a pixel beyond the image is invalid.
  auto count = [&](const QRectF& box, auto&& test) {
    int n = 0;
    const QRect r = QRectF(box.topLeft() * scale, box.bottomRight() * scale).toAlignedRect();
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
      for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
        if (test(QColor(image.pixel(x, y)))) ++n;
    return n;
  };
  auto dark = [](const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
  auto pureRed = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
  auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
  auto green = [](const QColor& c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
  const QRectF first = p->boxes(0, 5)[0].translated(10, 5), second = p->boxes(6, 9)[0].translated(10, 5);
  EXPECT_GT(count(first, dark), 50);
  EXPECT_GT(count(first, green), 50);  // the overlay under the glyphs
  EXPECT_EQ(count(first, pureRed), 0);
  EXPECT_GT(count(second, pureRed), 50);
  EXPECT_EQ(count(second, dark), 0);
  // Decorations are rows covering the whole range: the underline below the
  // baseline in its own colour, the strike line above it in the text colour.
  auto widestRow = [&](const QRectF& box, double top, double bottom, auto&& test) {
    int best = 0;
    for (int y = int(top * scale); y <= int(bottom * scale); ++y)
      best = std::max(best, count(QRectF(box.left(), y / scale, box.width(), 0.5 / scale), test));
    return best;
  };
  const double baseline = 5 + p->lines()[0].baseline;
  const QRectF third = p->boxes(10, 15)[0].translated(10, 5), fourth = p->boxes(16, 22)[0].translated(10, 5);
  EXPECT_GT(widestRow(third, baseline, third.bottom(), blue), third.width() * scale * 0.9);
  EXPECT_GT(widestRow(fourth, baseline - 8, baseline - 2, dark), fourth.width() * scale * 0.9);
  // The underlined word must not be struck through as well: in that band only its letters are
  // dark, and they leave gaps in every row.
  EXPECT_LT(widestRow(third, baseline - 8, baseline - 2, dark), third.width() * scale * 0.7);
}

TEST(Paragraph, GlyphCacheRendersOnceAndStaysInItsBudget) {
  const auto p = Paragraph::layout(plain(words(120)), 400);
  auto paintAt = [&](double scale, GlyphCache& glyphs) {
    QImage image = canvas(int(420 * scale), int((p->height() + 10) * scale));
    QPainter painter(&image);
    painter.scale(scale, scale);
    p->paint(painter, {10, 5}, {}, {}, std::nullopt, glyphs);
    return image;
  };
  GlyphCache roomy;
  const QImage first = paintAt(4, roomy);
  const int made = roomy.glyphCount();
  EXPECT_GT(made, 0);
  // The whole picture is compared, so glyphs taken from the cache must give the same pixels as
  // those just rendered.
  EXPECT_EQ(paintAt(4, roomy), first);
  EXPECT_EQ(roomy.glyphCount(), made);  // every glyph was kept, none made again
  // Glyphs of one size are shared by every paragraph painted with the cache.
  const auto other = Paragraph::layout(plain(words(30)), 400);
  QImage image = canvas(1700, 600);
  QPainter painter(&image);
  painter.scale(4, 4);
  other->paint(painter, {10, 5}, {}, {}, std::nullopt, roomy);
  painter.end();
  EXPECT_EQ(roomy.glyphCount(), made);

  // Drawn through the painter (not a premultiplied image) it looks the same.
  QImage straight(first.size(), QImage::Format_ARGB32);
  straight.fill(Qt::white);
  {
    QPainter painter(&straight);
    painter.scale(4, 4);
    p->paint(painter, {10, 5}, {}, {}, std::nullopt, roomy);
  }
  straight = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int worst = 0;
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x)
      worst = std::max(worst, std::abs(qGray(first.pixel(x, y)) - qGray(straight.pixel(x, y))));
  // Storing straight alpha and converting back may round a channel, so a difference of 2 in 255 is
  // accepted instead of exact equality.
  EXPECT_LE(worst, 2);

  // The budget is 200 * 1024 = 204800 bytes for glyphs of four sizes. The cache must stay within
  // it without ending up empty.
  GlyphCache small(200 << 10);
  for (const double scale : {4.0, 5.0, 6.0, 7.0}) paintAt(scale, small);
  EXPECT_LE(small.bytes(), small.budget());
  EXPECT_GT(small.glyphCount(), 0);
  // What is drawn does not depend on what the cache still holds.
  EXPECT_EQ(paintAt(4, small), first);
  small.clear();
  EXPECT_EQ(small.bytes(), 0);
  EXPECT_EQ(small.glyphCount(), 0);
}

// A device that paints into part of a larger picture, as a widget paints
// into its window's back buffer.
class BufferPart : public QPaintDevice {
 public:
  // Keeps a reference to the buffer, which must outlive this device. It has no pixels of its own
  // and lends out the buffer's paint engine.
  BufferPart(QImage& buffer, QRect part) : buffer(buffer), part(part) {}
  QPaintEngine* paintEngine() const override { return buffer.paintEngine(); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return part.width();
      case PdmHeight:
        return part.height();
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
      case PdmWidthMM:
        // Millimetres follow from 96 dots per inch, as 25.4 / 96 equals 254 / 960. A width of 460
        // pixels gives 121 after integer division.
        return part.width() * 254 / 960;
      case PdmHeightMM:
        return part.height() * 254 / 960;
      default:
        return 96;  // dots per inch
    }
  }
  // Tells QPainter to draw into the buffer instead. The offset is subtracted from device
  // positions, so the negative corner moves (0, 0) of the part to (30, 40) in the buffer.
  QPaintDevice* redirected(QPoint* offset) const override {
    *offset = -part.topLeft();
    return &buffer;
  }

 private:
  QImage& buffer;
  QRect part;
};

// Glyphs are blended into the picture behind the painter, only where the
// painter, its clip and the engine's clip (a widget's repainted region)
// allow, and look as they do in a picture of their own.
TEST(Paragraph, GlyphImagesGoWhereThePainterMayPaint) {
  ParagraphSpec paraSpec = plain(words(60));
  TextStyle red = body();
  red.color = 0xFFCC2200;
  red.underline = true;
  paraSpec.runs = {{20, 60, red}};
  const auto p = Paragraph::layout(paraSpec, 280);
  constexpr double scale = 1.5;
  // The part leaves a border on every side of the 520 by 380 buffer, so ink that strays beyond any
  // of its edges lands on pixels that are checked.
  const QRect part(30, 40, 460, 300);
  const QRgb ground = 0xFFF0EEE8;
  // The selection colour is translucent, so its result depends on the ground beneath it. Blending
  // it twice or over other pixels would change the colour.
  const QList<Overlay> selection{{70, 140, 0x6633AAFF, std::nullopt}};
  QImage alone(part.size(), QImage::Format_RGB32);
  alone.fill(ground);
  {
    QPainter painter(&alone);
    painter.scale(scale, scale);
    p->paint(painter, {10, 5}, selection);
  }
  struct Case {
    const char* name;
    QRegion engineClip;   // in the buffer
    QRegion painterClip;  // in the part
  };
  const Case cases[] = {
      {"whole part", {}, {}},
      {"repainted region", QRegion(60, 50, 200, 90) + QRegion(300, 200, 120, 100), {}},
      {"painter clip of two pieces", {}, QRegion(0, 0, 150, 300) + QRegion(200, 100, 260, 50)},
      {"both", QRegion(30, 40, 300, 150), QRegion(100, 0, 360, 300)},
  };
  for (const Case& c : cases) {
    QImage buffer(520, 380, QImage::Format_RGB32);
    buffer.fill(ground);
    // Collects in buffer coordinates the pixels that may change, starting from the part itself.
    // For "both" the painter clip moves to x = 130, and what remains is x from 130 to 330 and y
    // from 40 to 190.
    QRegion shows = QRegion(part);
    if (!c.engineClip.isEmpty()) {
      buffer.paintEngine()->setSystemClip(c.engineClip);
      shows &= c.engineClip;
    }
    if (!c.painterClip.isEmpty()) shows &= c.painterClip.translated(part.topLeft());
    {
      BufferPart device(buffer, part);
      QPainter painter(&device);
      // The clip is set before the scale, so its rectangles are in device pixels of the part, as
      // the expected region assumes.
      if (!c.painterClip.isEmpty()) painter.setClipRegion(c.painterClip);
      painter.scale(scale, scale);
      p->paint(painter, {10, 5}, selection);
    }
    buffer.paintEngine()->setSystemClip(QRegion());
    int wrong = 0, outside = 0, inked = 0;
    for (int y = 0; y < buffer.height(); ++y)
      for (int x = 0; x < buffer.width(); ++x) {
        const QRgb got = buffer.pixel(x, y);
        if (!shows.contains(QPoint(x, y))) {
          outside += got != ground;
          continue;
        }
        // The separate picture starts at the part's corner, so the corner is subtracted to find
        // the matching pixel.
        const QRgb want = alone.pixel(x - part.x(), y - part.y());
        wrong += got != want;
        inked += want != ground;
      }
    EXPECT_EQ(outside, 0) << c.name;
    EXPECT_EQ(wrong, 0) << c.name;
    // Without this check a painting that drew nothing inside a small clip could still pass.
    EXPECT_GT(inked, 500) << c.name;
  }
}

// Everything a layout answers about its text, in one comparable list.
QStringList answers(const Paragraph& p) {
  // Seventeen significant digits tell any two different doubles apart, so equal strings mean equal
  // positions and not merely close ones. The caret height is written with the default, shorter
  // precision.
  QStringList out;
  for (const LineMetrics& m : p.lines())
    out << QString("line %1-%2 %3 top %4 height %5 baseline %6 width %7")
               .arg(m.start)
               .arg(m.end)
               .arg(m.hardBreak)
               .arg(m.top, 0, 'g', 17)
               .arg(m.height, 0, 'g', 17)
               .arg(m.baseline, 0, 'g', 17)
               .arg(m.width, 0, 'g', 17);
  for (int o = 0; o <= p.paraSpec().text.size(); ++o)
    for (const Affinity a : {Affinity::downstream, Affinity::upstream}) {
      const QRectF r = p.caretRect({o, a});
      out << QString("caret %1 %2 %3 %4").arg(o).arg(r.x(), 0, 'g', 17).arg(r.y(), 0, 'g', 17).arg(r.height());
    }
  for (const Placeholder& ph : p.paraSpec().placeholders) {
    const std::optional<QRectF> r = p.placeholderRect(ph.id);
    out << (r ? QString("object %1 %2 %3").arg(ph.id).arg(r->x(), 0, 'g', 17).arg(r->y(), 0, 'g', 17) : "no object");
  }
  return out;
}

// Blocks between line feeds are laid out once and shared by later layouts
// made from the same block: a layout made after others (an edit, another
// width, equal blocks) answers exactly as one made from nothing.
TEST(Paragraph, LayoutsSharingBlocksAnswerAsFreshOnes) {
  TextStyle bold = body();
  bold.weight = 700;
  TextStyle red = body();
  red.color = 0xFFCC0000;
  auto withObject = [](ParagraphSpec input, int offset, int id) {
    input.placeholders.append({offset, {24, 20, 14}, id});
    return input;
  };
  // Three equal blocks of 173 characters with line feeds at 173 and 347. The run from 100 to 501
  // in the first case therefore starts in one block, covers the next and ends in the third.
  const QString twice = words(30) + "\n" + words(30) + "\n" + words(30);
  struct Case {
    const char* name;
    ParagraphSpec paraSpec;
  };
  std::vector<Case> cases;
  {
    ParagraphSpec input = plain(twice);
    input.runs = {{100, int(twice.size()) - 20, bold}};  // across both line feeds
    cases.push_back({"run across line feeds", input});
  }
  {
    ParagraphSpec input = plain(twice);
    // The run covers exactly the middle block, 174 to 347. Its text equals that of its neighbours,
    // so sharing by text alone would give it the wrong colour.
    input.runs = {{int(twice.indexOf('\n')) + 1, int(twice.lastIndexOf('\n')), red}};  // one block in another colour
    cases.push_back({"equal text, other colour", input});
  }
  cases.push_back({"equal blocks", plain(twice)});
  cases.push_back({"empty blocks", plain("one\n\n\ntwo three\n")});
  {
    // The second object is at offset 13, two before the end. The comma opens a new line here
    // because a line feed comes between it and the object.
    const QString text = "see " + QString(QChar(0xFFFC)) + "\n, then " + QChar(0xFFFC) + "\n";
    cases.push_back({"objects before line feeds", withObject(withObject(plain(text), 4, 1), int(text.size()) - 2, 2)});
  }
  {
    // The object is at offset 308 in the text but at 72 in its own block, which begins at 236.
    // Answers must use the first number even when the block is shared.
    const QString text = words(40) + "\n" + words(12) + " " + QChar(0xFFFC) + ". and";
    cases.push_back({"object in a later block", withObject(plain(text), int(text.indexOf(QChar(0xFFFC))), 7)});
  }
  auto picture = [](const Paragraph& p) {
    QImage image = canvas(300, int(p.height()) + 10);
    QPainter painter(&image);
    p.paint(painter, {10, 5});
    return image;
  };
  for (const Case& c : cases) {
    QStringList fresh;
    QImage freshPicture;
    // Another thread starts with no blocks of its own.
    std::thread([&] {
      const auto p = Paragraph::layout(c.paraSpec, 260);
      fresh = answers(*p);
      freshPicture = picture(*p);
    }).join();
    // Layouts sharing some blocks: an edit in the first block, the same text
    // in the base style only, another width; each painted.
    ParagraphSpec edited = c.paraSpec;
    // The inserted letter comes before all runs and objects of these cases, so each of their
    // offsets moves by one. An object must keep pointing at its object character.
    edited.text.insert(2, "x");
    for (Placeholder& ph : edited.placeholders) ++ph.offset;
    for (StyledRun& r : edited.runs) ++r.start, ++r.end;
    ParagraphSpec unstyled = c.paraSpec;
    unstyled.runs.clear();
    for (const auto& [input, width] : {std::pair{edited, 260.0}, {unstyled, 260.0}, {c.paraSpec, 300.0}})
      picture(*Paragraph::layout(input, width));
    // The first round may meet blocks left by the layouts above, the second also those of the
    // first round. Both must match the layout from the new thread.
    for (int round = 0; round < 2; ++round) {
      const auto p = Paragraph::layout(c.paraSpec, 260);
      EXPECT_EQ(answers(*p), fresh) << c.name;
      EXPECT_TRUE(picture(*p) == freshPicture) << c.name;
    }
    // With the shared blocks dropped, this thread has to build them again and must reach the same
    // answers.
    Paragraph::forgetSharedBlocks();
    EXPECT_EQ(answers(*Paragraph::layout(c.paraSpec, 260)), fresh) << c.name;
  }
}

TEST(Paragraph, ManyObjectsOnManyLinesKeepTheirPlaces) {
  ParagraphSpec paraSpec = plain("");
  for (int i = 0; i < 300; ++i) {
    paraSpec.text += "a ";
    // Ids run down from 1000 to 701 while offsets rise, so a lookup that expects both in the same
    // order would find the wrong object.
    paraSpec.placeholders.append({int(paraSpec.text.size()), {10.0 + i % 4, 12, 9}, 1000 - i});
    paraSpec.text += QChar(0xFFFC);
    // Every third object is followed by a blank instead of a line feed, so some lines hold two
    // objects and others one.
    paraSpec.text += i % 3 ? " b\n" : " ";
  }
  const auto p = Paragraph::layout(paraSpec, 300);
  for (int i = 0; i < 300; ++i) {
    const Placeholder& ph = paraSpec.placeholders[i];
    const std::optional<QRectF> r = p->placeholderRect(ph.id);
    ASSERT_TRUE(r) << i;
    EXPECT_DOUBLE_EQ(r->width(), 10.0 + i % 4);
    EXPECT_NEAR(r->left(), p->caretRect({ph.offset}).left(), 1e-9);
    // The offset two before an object is its "a". These lines are far narrower than 300, so the
    // two must not be separated.
    EXPECT_EQ(p->lineAt({ph.offset}), p->lineAt({ph.offset - 2}));
  }
}

}  // namespace
}  // namespace plumwick
