/*
 * Checks the quick ink reader against the strict JSON reader, which serves as the reference.
 * fastInkDoc returns an optional: a value has to equal what strict parsing of the same bytes
 * yields, and an empty result hands the file over to the strict reader. One test feeds it
 * documents serialised by the program itself, the other hand-written texts on both sides of the
 * line between reading and declining.
 */
#include "app/model/ink_fast_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/base/json_text.h"
#include "app/model/strict_json.h"

namespace plumwick {
namespace {

// The reference result: the same bytes go through the strict parser and then through
// Doc::fromInkJson, so a comparison covers the whole path from text to document.
Doc strictly(const QByteArray& bytes) {
  return Doc::fromInkJson(strict::parse(bytes, "ink"), false);
}

// The quick reader gives what the strict one gives, for files as the
// program writes them: random strokes, extreme numbers included.
TEST(InkFastRead, MatchesTheStrictReaderOnWrittenFiles) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> any(-5000, 5000);
  // Edge values of a double: both zeros, the smallest subnormal, the largest finite value, and an
  // integer with more digits than a double can hold exactly.
  const double odd[] = {0, -0.0, 1e-300, 4.9e-324, 1.7976931348623157e308, 123456789012345678.0, 0.1, -2.5e-7};
  for (int round = 0; round < 20; ++round) {
    QList<Stroke> strokes;
    for (int k = 0; k < 1 + round; ++k) {
      Stroke s(std::uint32_t(random()), k % 3 == 0 ? std::optional<QString>("id-" + QString::number(k)) : std::nullopt);
      // The count is (k * 7) % 23, so stroke 0 has no points and is written with empty arrays,
      // stroke 1 has 7 and stroke 2 has 14. A stroke needs at least 8 points to carry the whole
      // odd list in its x values, which first happens in round 2.
      for (int i = 0; i < k * 7 % 23; ++i) {
        s.points.append(QPointF(any(random), i < 8 ? odd[i] : any(random)));
        s.widths.append(std::fabs(any(random)) / 1000);
      }
      strokes.append(s);
    }
    QList<Picture> pictures;
    // There are zero to two pictures, so k stays within the odd list and the last rectangle number
    // is 0 or -0.0.
    for (int k = 0; k < round % 3; ++k)
      pictures.append(Picture("assets/0123456789abcdef0123456789abcde" + QString::number(k) + ".png",
                              {any(random), any(random), any(random), odd[k]}));
    const QByteArray bytes = jsonBytes(Doc(strokes, {}, {}, {}, pictures).toInkJson());
    const std::optional<Doc> quick = fastInkDoc(bytes);
    // An empty result fails here, although a caller could fall back: files the program writes must
    // take the quick path.
    ASSERT_TRUE(quick) << bytes.left(200).toStdString();
    EXPECT_EQ(*quick, strictly(bytes));
  }
}

// Hand-written files: those it reads come out as the strict reader has
// them; anything else is left to the strict reader.
TEST(InkFastRead, LeavesTheUnknownToTheStrictReader) {
  const QByteArray read[] = {
      R"({"v":1,"strokes":[]})",
      " {\n\t\"strokes\" : [ {\"w\":[],\"p\":[ 1 , -0, 2e3,-4.5E-1],\"c\":-1,\"id\":\"a\"} ] ,\"texts\":[]}\r\n",
      R"({"strokes":[{"id":"b","c":18446744073709551615,"p":[18446744073709551616,1],"w":[0.5]}]})",
      R"({"strokes":[{"id":"c","c":4294967296,"p":[],"w":[]}],"cuts":[],"pictures":[],"highlights":[]})",
      R"({"strokes":[],"pictures":[{"id":"p","s":"assets/a.png","r":[0,1,2.5,3,99]},{"r":[4,3,2,1],"s":"b","id":"q"}]})",
  };
  for (const QByteArray& bytes : read) {
    SCOPED_TRACE(bytes.toStdString());
    const std::optional<Doc> quick = fastInkDoc(bytes);
    ASSERT_TRUE(quick);
    EXPECT_EQ(*quick, strictly(bytes));
  }
  // Only the refusal is checked for these. Some are broken JSON, others are well-formed but hold a
  // key, type or value that the quick reader does not take.
  const QByteArray left[] = {
      "",
      "{}",
      "[]",
      "{ not json",
      R"({"strokes":[]} x)",
      R"({"strokes":[],"strokes":[]})",
      R"({"strokes":[{"id":"a","c":1,"p":[1],"w":[]}]})",                 // odd coordinates
      R"({"strokes":[{"id":"a","c":1.0,"p":[],"w":[]}]})",                // colour not an integer
      R"({"strokes":[{"id":"a","c":1,"p":[]}]})",                         // no widths
      R"({"strokes":[{"id":"a\u0041","c":1,"p":[],"w":[]}]})",            // an escape
      "{\"strokes\":[{\"id\":\"\xC3\xA9\",\"c\":1,\"p\":[],\"w\":[]}]}",  // non-ASCII
      R"({"strokes":[{"id":null,"c":1,"p":[],"w":[]}]})",
      R"({"strokes":[{"c":1,"p":[01],"w":[]}]})",
      R"({"strokes":[{"c":1,"p":[1.],"w":[]}]})",
      R"({"strokes":[{"c":1,"p":[+1,2],"w":[]}]})",
      R"({"strokes":[{"c":1,"p":[1e999,2],"w":[]}]})",
      R"({"strokes":[{"c":1,"p":[1,2,],"w":[]}]})",
      R"({"strokes":[{"c":1,"p":[],"w":[],"x":2}]})",
      R"({"strokes":[],"texts":[{"x":1}]})",
      R"({"strokes":[],"other":[]})",
      R"({"strokes":[],"pictures":[{"s":"a.png","r":[0,0,1,1]}]})",              // no id: the strict reader makes one
      R"({"strokes":[],"pictures":[{"id":"p","s":"../a.png","r":[0,0,1,1]}]})",  // outside the note
      R"({"strokes":[],"pictures":[{"id":"p","s":"/a.png","r":[0,0,1,1]}]})",
      R"({"strokes":[],"pictures":[{"id":"p","s":"a.png","r":[0,0,1]}]})",  // three numbers
      R"({"strokes":[],"pictures":[{"id":"p","s":"a.png","r":[0,0,1,1],"x":1}]})",
      R"({"strokes":[],"pictures":{}})",
  };
  for (const QByteArray& bytes : left) {
    SCOPED_TRACE(bytes.toStdString());
    EXPECT_FALSE(fastInkDoc(bytes));
  }
}

}  // namespace
}  // namespace plumwick
