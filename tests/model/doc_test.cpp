/*
 * Checks how the note model writes its records to JSON, reads them back and computes the extent of
 * a document. Most tests build a value in memory or parse a literal, then compare the resulting
 * text byte for byte or compare fields exactly, so key order and number format are part of what is
 * pinned down. The readers are tested from two sides: input they must refuse with NoteFormatError,
 * and input they must repair or ignore. Tests that need the size of a text box use a fixture with
 * a fixed measurer, which also counts its calls.
 */
#include "app/model/doc.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "app/base/json_text.h"
#include "app/model/ids.h"
#include "app/model/note_paths.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;

// Goes through jsonBytes, the model's own writer, so expectations cover its number format and not
// the default one of the JSON library.
std::string dump(const Json& j) {
  return jsonBytes(j).toStdString();
}

// A stand-in for the text layout: every box is `size` at its corner.
struct FixedMeasure : BoxMeasure {
  QSizeF size{100, 20};
  // Mutable because measure() is const, yet the caching test has to see how often it ran.
  mutable int calls = 0;
  QRectF measure(const TextBox& b) const override {
    ++calls;
    return QRectF(b.at(), size);
  }
};

// GoogleTest builds a new fixture for each test, so the call count starts at 0 and a changed
// `size` does not leak into the next test.
class MeasuredBoxes : public ::testing::Test {
 protected:
  FixedMeasure boxes;
};

TEST(Ids, ItemIdsAre32HexDigitsAndPageIds8) {
  const QRegularExpression item("^[0-9a-f]{32}$"), page("^[0-9a-f]{8}$");
  std::set<QString> seen;
  for (int i = 0; i < 100; ++i) {
    const QString id = newId();
    EXPECT_TRUE(item.match(id).hasMatch()) << id.toStdString();
    // Page ids are checked for their form only; the set below collects item ids alone.
    EXPECT_TRUE(page.match(newPageId()).hasMatch());
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

// Whole numbers in real fields must keep their ".0", while colours and highlight offsets stay
// integers. The colour is the unsigned value of the 32 bits: 0xFF171A1F is written as 4279704095,
// not as a negative number.
TEST(Records, WriteTheirKeysInOrderWithRealsAndIntegers) {
  Stroke s(0xFF171A1F, QString("s1"));
  s.points = {QPointF(1, 2), QPointF(3.5, -4)};
  s.widths = {2, 2.25};
  EXPECT_EQ(dump(s.toJson()), R"({"id":"s1","c":4279704095,"p":[1.0,2.0,3.5,-4.0],"w":[2.0,2.25]})");

  const TextBox b(QPointF(10, 20), "**hi**", 1.55, 17, QString("b1"), 250.0, true);
  EXPECT_EQ(dump(b.toJson()),
            R"({"id":"b1","x":10.0,"y":20.0,"t":"**hi**","s":17.0,"l":1.55,"c":4279308561,"w":250.0})");
  // Without a width the "w" key is left out altogether, not written as null or 0.
  const TextBox auto_(QPointF(0, 0), "", 1, 8, QString("b2"));
  EXPECT_EQ(dump(auto_.toJson()), R"({"id":"b2","x":0.0,"y":0.0,"t":"","s":8.0,"l":1.0,"c":4279308561})");

  // Rectangles are flattened into one list, four numbers each, so two of them give eight entries
  // in "r".
  const PdfHighlight h(0x66FFEB3B, 4, 9, {{1, 2, 3, 4}, {5, 6, 7, 8}}, QString("h1"));
  EXPECT_EQ(dump(h.toJson()), R"({"id":"h1","c":1728047931,"f":4,"t":9,"r":[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0]})");

  const Picture p("assets/0123456789abcdef0123456789abcdef.png", {0, 0, 320, 240}, QString("p1"));
  EXPECT_EQ(dump(p.toJson()),
            R"({"id":"p1","s":"assets/0123456789abcdef0123456789abcdef.png","r":[0.0,0.0,320.0,240.0]})");
}

TEST(Records, RealsRoundTripExactly) {
  Stroke s(1);
  s.points = {QPointF(0.1, 1.0 / 3.0)};
  // This is the double next to 0.3 and needs 17 significant digits; a writer that rounds to fewer
  // would read back as 0.3 and fail the test.
  s.widths = {0.30000000000000004};
  const Picture p("assets/a.png", {0.1, 0.2, 0.30000000000000004, 1e-300});
  // QPointF compares fuzzily, so compare the exact values read back.
  const Stroke back = Stroke::fromJson(parseJson(jsonBytes(s.toJson())));
  EXPECT_EQ(back.points[0].x(), 0.1);
  EXPECT_EQ(back.points[0].y(), 1.0 / 3.0);
  EXPECT_EQ(back.widths[0], 0.30000000000000004);
  EXPECT_EQ(jsonBytes(back.toJson()), jsonBytes(s.toJson()));
  const Picture pb = Picture::fromJson(parseJson(jsonBytes(p.toJson())));
  EXPECT_EQ(pb.rect.right, 0.30000000000000004);
  EXPECT_EQ(pb.rect.bottom, 1e-300);
}

TEST(Records, StrokeReading) {
  // Two points with a single width are accepted: unlike an odd number of coordinates, a short
  // width list is not a format error.
  const Stroke a = Stroke::fromJson(parseJson(R"({"id":"x","c":4279308561,"p":[1,2,3,4],"w":[2]})"));
  EXPECT_EQ(a.id, "x");
  EXPECT_EQ(a.color, 0xFF111111u);
  // An assertion, not an expectation, so that the test stops before it indexes a list that is too
  // short.
  ASSERT_EQ(a.points.size(), 2);
  EXPECT_EQ(a.points[1], QPointF(3, 4));
  EXPECT_EQ(a.widths, QList<double>{2});
  // Only the low 32 bits carry the colour.
  EXPECT_EQ(Stroke::fromJson(parseJson(R"({"c":-1,"p":[],"w":[]})")).color, 0xFFFFFFFFu);
  // No id: a fresh one, so the stroke is written back with an id.
  const Stroke fresh = Stroke::fromJson(parseJson(R"({"c":1,"p":[],"w":[]})"));
  EXPECT_EQ(fresh.id.size(), 32);
}

TEST(Records, StrictReadersFailOnTheListedCases) {
  struct Case {
    const char* what;
    const char* json;
  };
  // Each row spoils one thing in a record, such as a missing key, a wrong type, a fractional
  // integer or a bad number count, so a failure points at one rule. `what` selects the reader, and
  // whatever is not matched by name goes to Picture.
  const Case bad[] = {
      {"stroke", R"({"p":[1,2],"w":[1]})"},
      {"stroke", R"({"c":1.5,"p":[1,2],"w":[1]})"},
      {"stroke", R"({"c":"1","p":[1,2],"w":[1]})"},
      {"stroke", R"({"c":1,"w":[1]})"},
      {"stroke", R"({"c":1,"p":[1,2,3],"w":[1]})"},
      {"stroke", R"({"c":1,"p":[1,"2"],"w":[1]})"},
      {"stroke", R"({"c":1,"p":[1,2]})"},
      {"stroke", R"({"c":1,"p":[1,2],"w":[null]})"},
      {"stroke", R"({"id":5,"c":1,"p":[],"w":[]})"},
      {"box", R"({"y":0,"t":"","s":17})"},
      {"box", R"({"x":0,"t":"","s":17})"},
      {"box", R"({"x":0,"y":0,"s":17})"},
      {"box", R"({"x":0,"y":0,"t":"","s":"17"})"},
      {"box", R"({"x":0,"y":0,"t":5,"s":17})"},
      {"box", R"({"x":0,"y":0,"t":"","s":17,"l":"x"})"},
      {"box", R"({"x":0,"y":0,"t":"","s":17,"w":true})"},
      {"highlight", R"({"c":1,"f":0,"t":1})"},
      {"highlight", R"({"r":[],"f":0,"t":1})"},
      {"highlight", R"({"r":[],"c":1,"t":1})"},
      {"highlight", R"({"r":[],"c":1,"f":0.5,"t":1})"},
      {"highlight", R"({"r":[],"c":1,"f":0})"},
      {"picture", R"({"s":"assets/a.png"})"},
      {"picture", R"({"s":"assets/a.png","r":[1,2,3]})"},
      {"picture", R"({"r":[1,2,3,4]})"},
      {"picture", R"({"s":7,"r":[1,2,3,4]})"},
      // Asset paths that would leave the note folder.
      {"picture", R"({"s":"../../../.ssh/id_rsa","r":[1,2,3,4]})"},
      {"picture", R"({"s":"/etc/passwd","r":[1,2,3,4]})"},
      {"picture", R"({"s":"assets\\..\\x","r":[1,2,3,4]})"},
      {"picture", R"({"s":"","r":[1,2,3,4]})"},
  };
  for (const Case& c : bad) {
    // Parsed outside EXPECT_THROW, so a syntax error in a row cannot pass for a refusal by the
    // reader.
    const Json j = parseJson(c.json);
    // A std::string makes the == below compare characters; on two char pointers it would compare
    // addresses.
    const std::string what = c.what;
    EXPECT_THROW(
        {
          if (what == "stroke")
            Stroke::fromJson(j);
          else if (what == "box")
            TextBox::fromJson(j, false);
          else if (what == "highlight")
            PdfHighlight::fromJson(j);
          else
            Picture::fromJson(j);
        },
        NoteFormatError)
        << c.json;
  }
}

TEST(Records, TolerantPartsOfTheReaders) {
  // Six numbers hold one whole rectangle; the two left over are dropped. The missing id is
  // replaced by a new one of 32 characters.
  const PdfHighlight h = PdfHighlight::fromJson(parseJson(R"({"c":1,"f":2,"t":5,"r":[1,2,3,4,5,6]})"));
  EXPECT_EQ(h.rects, (QList<PageRect>{{1, 2, 3, 4}}));
  EXPECT_EQ(h.id.size(), 32);

  // The stored colour 255 is ignored and the box is written with 4279308561, which is 0xFF111111.
  // A missing "l" becomes 1.55, and a missing "w" leaves the box without a fixed width. The flag
  // passed to the reader shows up in wide().
  const TextBox b = TextBox::fromJson(parseJson(R"({"id":"b","x":1,"y":2,"t":"x","s":17,"c":255})"), true);
  EXPECT_EQ(b.lineHeight(), 1.55);
  EXPECT_FALSE(b.fixedWidth());
  EXPECT_TRUE(b.wide());
  EXPECT_EQ(dump(b.toJson()), R"({"id":"b","x":1.0,"y":2.0,"t":"x","s":17.0,"l":1.55,"c":4279308561})");

  // A fifth number is ignored here, while three numbers are refused in the strict cases.
  const Picture p = Picture::fromJson(parseJson(R"({"s":"assets/a.png","r":[1,2,3,4,5]})"));
  EXPECT_EQ(p.rect, (PageRect{1, 2, 3, 4}));
}

TEST(Stroke, WidthsAreReadSafelyWhenFewerThanPoints) {
  Stroke s(1);
  s.points = {QPointF(0, 0), QPointF(1, 0), QPointF(2, 0)};
  // With no widths at all nothing is paired, and widthAt and maxWidth return the fallback given by
  // the caller.
  EXPECT_EQ(s.pairedCount(), 0);
  EXPECT_EQ(s.widthAt(1, 3), 3);
  EXPECT_EQ(s.maxWidth(3), 3);
  s.widths = {2, 5};
  EXPECT_EQ(s.pairedCount(), 2);
  EXPECT_EQ(s.widthAt(0), 2);
  // Once there are widths, the index is clamped to them: point 2 has none of its own and takes the
  // last, 5, and index -1 takes the first, 2.
  EXPECT_EQ(s.widthAt(2), 5);
  EXPECT_EQ(s.widthAt(-1), 2);
  EXPECT_EQ(s.maxWidth(), 5);
}

// The bounds start from the origin: an empty document gives 0 on all three sides, and a stroke
// whose smallest x is 10 still gives a left of 0.
TEST_F(MeasuredBoxes, BoundsCountPointsBoxesAndPicturesOnly) {
  EXPECT_EQ(Doc().left(boxes), 0);
  EXPECT_EQ(Doc().right(boxes), 0);
  EXPECT_EQ(Doc().bottom(boxes), 0);

  Stroke s(1);
  s.points = {QPointF(10, 50), QPointF(300, 80)};
  s.widths = {40, 40};  // widths never widen the bounds
  Doc d({s}, {});
  EXPECT_EQ(d.left(boxes), 0);
  EXPECT_EQ(d.right(boxes), 300);
  EXPECT_EQ(d.bottom(boxes), 80);

  Stroke far(1);
  far.points = {QPointF(-20, 5)};
  Stroke cut(1);
  cut.points = {QPointF(-500, 9000)};
  const PdfHighlight h(1, 0, 1, {{-900, 0, 2000, 9000}});
  // The left comes from the picture, as -40 lies beyond the stroke's -20. The right is the box's
  // 650 + 100 = 750, and the bottom is the picture's 820, below the box's 700 + 20 = 720. The
  // highlight and the stroke in the fourth list reach 9000 and must not count.
  d = Doc({s, far}, {TextBox(QPointF(650, 700), "x", 1.55, 17)}, {h}, {cut},
          {Picture("assets/a.png", {-40, 10, 100, 820})});
  EXPECT_EQ(d.left(boxes), -40);
  EXPECT_EQ(d.right(boxes), 750);
  EXPECT_EQ(d.bottom(boxes), 820);
}

TEST_F(MeasuredBoxes, OutlineIsMeasuredOnceAndSharedByCopies) {
  boxes.size = QSizeF(8, 8);
  const TextBox b(QPointF(1, 2), "", 1.55, 17);
  // Copied before anything is measured, so the single call shows that a copy shares the cached
  // outline even when it is filled in later.
  const TextBox copy = b;
  EXPECT_EQ(b.rect(boxes), QRectF(1, 2, 8, 8));
  EXPECT_EQ(copy.rect(boxes), QRectF(1, 2, 8, 8));
  EXPECT_EQ(boxes.calls, 1);
}

TEST(Doc, WithAndPlusShareOrCopyButNeverChangeTheReceiver) {
  Stroke a(1, QString("A")), b(1, QString("B")), c(1, QString("C"));
  const Doc first({a, b}, {}, {}, {}, {Picture("assets/p.png", {})});
  const Doc second({c}, {});
  // The receiver's strokes come first and the argument's follow, which gives A, B, C.
  const Doc both = first.plus(second);
  ASSERT_EQ(both.strokes().size(), 3);
  EXPECT_EQ(both.strokes()[0].id, "A");
  EXPECT_EQ(both.strokes()[2].id, "C");
  EXPECT_EQ(both.pictures().size(), 1);
  EXPECT_EQ(first.strokes().size(), 2);
  EXPECT_EQ(second.strokes().size(), 1);

  const Doc replaced = first.withStrokes({c});
  EXPECT_EQ(replaced.strokes().size(), 1);
  EXPECT_EQ(first.strokes().size(), 2);
  // The lists it does not replace are the same shared data.
  EXPECT_EQ(replaced.pictures().constData(), first.pictures().constData());
  EXPECT_TRUE(first.withBoxes({}).withPictures({}).pictures().isEmpty());
}

TEST(Doc, InkJsonWritesOptionalListsOnlyWhenNotEmpty) {
  // "strokes" and "texts" are written even when empty.
  EXPECT_EQ(dump(Doc().toInkJson()), R"({"v":1,"strokes":[],"texts":[]})");
  const Doc d({}, {}, {PdfHighlight(1, 0, 2, {{1, 2, 3, 4}}, QString("h"))});
  EXPECT_EQ(dump(d.toInkJson()),
            R"({"v":1,"strokes":[],"texts":[],"highlights":[{"id":"h","c":1,"f":0,"t":2,"r":[1.0,2.0,3.0,4.0]}]})");
}

TEST(Doc, InkJsonReading) {
  // An unfamiliar version number does not stop the reader, and a null list counts as an empty one.
  EXPECT_TRUE(Doc::fromInkJson(parseJson(R"({"v":9,"strokes":[],"texts":null})"), false).isEmpty());
  // Only "strokes" is required, but a list that is present must be an array and its entries must
  // be objects.
  const char* bad[] = {
      R"([])",
      R"({"texts":[]})",
      R"({"strokes":{}})",
      R"({"strokes":[5]})",
      R"({"strokes":[],"texts":{}})",
      R"({"strokes":[],"cuts":[[]]})",
      R"({"strokes":[],"pictures":"x"})",
  };
  for (const char* json : bad) EXPECT_THROW(Doc::fromInkJson(parseJson(json), false), NoteFormatError) << json;
}

TEST(Doc, NonFiniteNumbersAreRefusedNotWrittenAsNull) {
  Stroke s(1);
  s.points = {QPointF(0, std::numeric_limits<double>::infinity())};
  s.widths = {1};
  // The JSON library by itself writes infinity and NaN as null, so jsonBytes has to refuse them or
  // the number would be lost without notice.
  EXPECT_THROW(jsonBytes(Doc({s}, {}).toInkJson()), JsonError);
  const Picture p("assets/a.png", {0, 0, std::nan(""), 1});
  EXPECT_THROW(jsonBytes(Doc().withPictures({p}).toInkJson()), JsonError);
}

}  // namespace
}  // namespace plumwick
