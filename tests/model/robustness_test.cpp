// Seeded random mutations of valid note files: the strict readers either
// fail with NoteFormatError or give records that save and read back the same.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/base/json_text.h"
#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/note_paths.h"
#include "app/model/pen_style.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;

// Holds one page of each of two kinds plus a nested side page, so that damage can land at the top
// level, in a page or one level deeper.
const QByteArray validManifest =
    R"({"v":2,"title":"Maths","auto":true,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"},)"
    R"({"id":"ab12cd34","kind":"pdf","ink":"pages/ab12cd34.ink.json","src":"source/a.pdf","index":3,)"
    R"("side":{"id":"ab12cd34s","kind":"flow","md":"pages/ab12cd34.side.md","ink":"pages/ab12cd34.side.ink.json"}}]})";

const QByteArray validInk =
    R"({"v":1,"strokes":[{"id":"00000000000000000000000000000001","c":4278190080,"p":[1.0,2.0,3.5,4.0],"w":[2.0,3.0]}],)"
    R"("texts":[{"id":"00000000000000000000000000000002","x":10.0,"y":20.0,"t":"**hi**","s":17.0,"l":1.55,)"
    R"("c":4279308561,"w":200.0}],"highlights":[{"id":"00000000000000000000000000000003","c":4294961847,"f":2,"t":9,)"
    R"("r":[1.0,2.0,3.0,4.0]}],"cuts":[{"c":0,"p":[],"w":[]}],)"
    R"("pictures":[{"id":"00000000000000000000000000000004","s":"assets/0123.png","r":[0.0,0.0,10.0,10.0]}]})";

const QByteArray validPen = R"({"size":4.5,"pressure":false,"snap":true,"marker":20.0})";

// Byte-level and token-level damage of a JSON text.
QByteArray mutate(QByteArray bytes, std::mt19937& rng) {
  // Several of these sit on a limit: 1e308 still fits a double while 1e400 does not, 4294967296 is
  // one past 32 bits, -9223372036854775809 is one below the smallest 64-bit integer and
  // 18446744073709551615 is the largest unsigned one. The escaped strings carry a lone surrogate
  // and an embedded NUL.
  static const char* const tokens[] = {"null",
                                       "true",
                                       "\"\"",
                                       "\"..\"",
                                       "\"/etc\"",
                                       "[]",
                                       "{}",
                                       "-1",
                                       "1e308",
                                       "1e400",
                                       "-0",
                                       "4294967296",
                                       "-9223372036854775809",
                                       "18446744073709551615",
                                       "\"\\ud800\"",
                                       "\"a\\u0000b\"",
                                       "0.5",
                                       "{\"id\":\"x\"}"};
  std::uniform_int_distribution<int> times(1, 4);
  // Removals can empty the text. The loop must stop then, because the index range below would run
  // from 0 to -1.
  for (int n = times(rng); n > 0 && !bytes.isEmpty(); --n) {
    std::uniform_int_distribution<qsizetype> at(0, bytes.size() - 1);
    const qsizetype i = at(rng);
    switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
      case 0:
        bytes[i] = char(std::uniform_int_distribution<int>(0, 255)(rng));
        break;
      case 1:
        bytes.remove(i, std::uniform_int_distribution<int>(1, 8)(rng));
        break;
      case 2:
        bytes.insert(i, tokens[std::uniform_int_distribution<size_t>(0, std::size(tokens) - 1)(rng)]);
        break;
      case 3: {
        // Replace a value after a colon by a token.
        const qsizetype colon = bytes.indexOf(':', i);
        // This break leaves the switch, not the loop: with no colon from i onwards the round
        // changes nothing.
        if (colon < 0) break;
        // The scan knows nothing of nesting or strings. In "p":[1.0,2.0] it stops at the first
        // comma, so just [1.0 is replaced and the rest of the array stays behind.
        qsizetype end = colon + 1;
        while (end < bytes.size() && bytes[end] != ',' && bytes[end] != '}' && bytes[end] != ']') ++end;
        bytes.replace(colon + 1, end - colon - 1,
                      tokens[std::uniform_int_distribution<size_t>(0, std::size(tokens) - 1)(rng)]);
        break;
      }
      default:
        // Doubles up to 40 bytes in place, which can repeat whole keys or array items; mid stops
        // at the end of the text.
        bytes.insert(i, bytes.mid(i, std::uniform_int_distribution<int>(1, 40)(rng)));
        break;
    }
  }
  return bytes;
}

// Separates text that is not JSON, which the tests skip, from JSON that a reader refuses.
// Exceptions of other types pass through and fail the test.
std::optional<Json> parsed(const QByteArray& bytes) {
  try {
    return parseJson(bytes);
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

TEST(ModelRobustness, MutatedManifestsFailCleanlyOrRoundTrip) {
  // The fixed seed repeats the same run with the same standard library, so an input printed by a
  // failure can be met again.
  std::mt19937 rng(101);
  int read = 0;
  for (int i = 0; i < 3000; ++i) {
    const QByteArray bytes = mutate(validManifest, rng);
    const auto json = parsed(bytes);
    if (!json) continue;
    Manifest m;
    try {
      m = Manifest::fromJson(*json);
    } catch (const NoteFormatError&) {
      continue;
    }
    ++read;
    const auto again = parsed(jsonBytes(m.toJson()));
    ASSERT_TRUE(again) << bytes.toStdString();
    EXPECT_EQ(Manifest::fromJson(*again), m) << bytes.toStdString();
  }
  // Guards against a test that passes because nearly all inputs were skipped: more than 100 of the
  // 3000 must get as far as the round trip.
  EXPECT_GT(read, 100);
}

TEST(ModelRobustness, MutatedInkFilesFailCleanlyOrRoundTrip) {
  std::mt19937 rng(202);
  int read = 0;
  for (int i = 0; i < 3000; ++i) {
    const QByteArray bytes = mutate(validInk, rng);
    const auto json = parsed(bytes);
    if (!json) continue;
    Doc d;
    try {
      d = Doc::fromInkJson(*json, false);
    } catch (const NoteFormatError&) {
      continue;
    }
    ++read;
    QByteArray saved;
    try {
      // Saving has a try of its own: a page that loads but cannot be written is a failure, unlike
      // one refused while loading, and the loop goes on to the next input.
      saved = jsonBytes(d.toInkJson());
    } catch (const JsonError&) {
      ADD_FAILURE() << "a loaded page cannot be saved again: " << bytes.toStdString();
      continue;
    }
    const auto again = parsed(saved);
    ASSERT_TRUE(again) << bytes.toStdString();
    EXPECT_EQ(Doc::fromInkJson(*again, false), d) << bytes.toStdString();
  }
  EXPECT_GT(read, 100);
}

TEST(ModelRobustness, MutatedPenStylesStayInRange) {
  std::mt19937 rng(303);
  for (int i = 0; i < 3000; ++i) {
    const auto json = parsed(mutate(validPen, rng));
    // No input is skipped here. Text that does not parse arrives as nullopt and must still give a
    // style within the ranges.
    const PenStyle p = PenStyle::fromJson(json);
    // Written as positive comparisons, so a NaN would fail them too.
    EXPECT_TRUE(p.size >= 0.5 && p.size <= 20);
    EXPECT_TRUE(p.marker >= 4 && p.marker <= 40);
    EXPECT_EQ(PenStyle::fromJson(p.toJson()), p);
  }
}

}  // namespace
}  // namespace plumwick
