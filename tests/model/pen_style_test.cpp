/*
 * Pins down how a pen style is read from JSON, written back and copied with changes. Reading is
 * lenient per key: a value of the wrong type or out of range falls back to that key's default and
 * leaves the other keys alone. Input that is absent or not an object gives the default style.
 */
#include "app/model/pen_style.h"

#include <gtest/gtest.h>

#include "app/base/json_text.h"

namespace plumwick {
namespace {

TEST(PenStyle, ReadsEachKeyOnItsOwn) {
  struct Case {
    const char* json;
    PenStyle want;
  };
  // The range ends count as valid: size 0.5 and 20 are kept, while 0.4 and 20.01 give the default
  // 3.0 instead of being clamped.
  const Case cases[] = {
      {"{}", {3.0, true, true, 16.0}},
      {R"({"size":0.4})", {3.0, true, true, 16.0}},
      {R"({"size":0.5})", {0.5, true, true, 16.0}},
      {R"({"size":20})", {20.0, true, true, 16.0}},
      {R"({"size":20.01})", {3.0, true, true, 16.0}},
      {R"({"size":"5"})", {3.0, true, true, 16.0}},
      {R"({"marker":41})", {3.0, true, true, 16.0}},
      {R"({"marker":4})", {3.0, true, true, 4.0}},
      {R"({"marker":40})", {3.0, true, true, 40.0}},
      {R"({"pressure":"false"})", {3.0, true, true, 16.0}},
      {R"({"pressure":false,"snap":0})", {3.0, false, true, 16.0}},
      {R"({"size":7,"pressure":false,"snap":false,"marker":8,"extra":1})", {7.0, false, false, 8.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(PenStyle::fromJson(parseJson(c.json)), c.want) << c.json;
  EXPECT_EQ(PenStyle::fromJson(std::nullopt), PenStyle());
  EXPECT_EQ(PenStyle::fromJson(parseJson("[1,2]")), PenStyle());
  EXPECT_EQ(PenStyle::fromJson(parseJson("null")), PenStyle());
}

TEST(PenStyle, WritesRealsInOrder) {
  // Compared as bytes, so key order and the ".0" are part of the format.
  EXPECT_EQ(jsonBytes(PenStyle().toJson()), R"({"size":3.0,"pressure":true,"snap":true,"marker":16.0})");
  const PenStyle s{7, false, true, 8};
  EXPECT_EQ(PenStyle::fromJson(s.toJson()), s);
}

TEST(PenStyle, CopyWithKeepsWhatIsNotGiven) {
  const PenStyle s{4.5, true, false, 8};
  EXPECT_EQ(s.copyWith({.pressure = false}), (PenStyle{4.5, false, false, 8}));
  EXPECT_EQ(s.copyWith({.size = 1.5, .marker = 16}), (PenStyle{1.5, true, false, 16}));
  EXPECT_EQ(s.copyWith({}), s);
}

}  // namespace
}  // namespace plumwick
