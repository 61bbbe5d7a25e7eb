/*
 * Checks the nesting limit of the capped JSON parser and the exact bytes the writer produces. The
 * limit is tested on both sides for arrays and objects, and reals are written, compared as text
 * and then parsed back to show that neither value nor type is lost.
 */
#include "app/base/json_text.h"

#include <gtest/gtest.h>

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;

// Wraps inner in depth containers: a depth of 2 gives [[1]] for brackets and {"k":{"k":1}} for
// braces.
QByteArray nested(int depth, char open, char close, const QByteArray& inner = "1") {
  QByteArray text;
  for (int i = 0; i < depth; ++i) text += open == '{' ? QByteArray("{\"k\":") : QByteArray(1, open);
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonText, CappedParseTakesNestingUpToTheCap) {
  EXPECT_EQ(jsonNestingCap, 512);
  for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
    const auto value = parseJsonCapped(nested(512, open, close));
    EXPECT_TRUE(value.is_structured()) << open;
    EXPECT_THROW(parseJsonCapped(nested(513, open, close)), JsonError) << open;
  }
  // An empty container at the last level counts as one too.
  EXPECT_NO_THROW(parseJsonCapped(nested(511, '[', ']', "[]")));
  // 511 brackets around an empty pair make 512 levels and pass; 512 around an empty pair make 513
  // and fail.
  EXPECT_THROW(parseJsonCapped(nested(512, '[', ']', "{}")), JsonError);
  EXPECT_NO_THROW(parseJsonCapped("[[1]]", 2));
  EXPECT_THROW(parseJsonCapped("[[1]]", 1), JsonError);
}

TEST(JsonText, CappedParseRefusesDeepAndBadTextAlike) {
  // Far deeper than any stack would survive if it were walked recursively.
  EXPECT_THROW(parseJsonCapped(nested(200000, '[', ']')), JsonError);
  EXPECT_THROW(parseJsonCapped("{\"a\":"), JsonError);
  // A lone 0xff byte is not valid UTF-8, and it raises the same error type as excess depth or
  // cut-off text.
  EXPECT_THROW(parseJsonCapped("\"\xff\""), JsonError);
  // The key order b, a survives parsing and writing.
  EXPECT_EQ(parseJsonCapped(R"({"b":1,"a":[2.5]})").dump(), R"({"b":1,"a":[2.5]})");
}

TEST(JsonText, RealsAreTheShortestDecimalWithoutAnExponent) {
  struct Case {
    double value;
    const char* written;
  };
  // Whole reals end in ".0" so that they read back as reals and not as integers. Very large and
  // very small values are spelled out in digits: 1.5e16 has no exponent in the text.
  const Case cases[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e15, "1000000000000000.0"},
      {1.5e16, "15000000000000000.0"},
      {1e-5, "0.00001"},
      {0.000123, "0.000123"},
      {1.0 / 3, "0.3333333333333333"},
      {123456789.125, "123456789.125"},
  };
  for (const Case& c : cases) {
    const QByteArray bytes = jsonBytes(Json::array({c.value}));
    EXPECT_EQ(bytes, QByteArray("[") + c.written + "]") << c.value;
    // 0.0 and -0.0 compare equal here, so only the text comparison above checks the sign of zero.
    EXPECT_EQ(parseJson(bytes)[0].get<double>(), c.value) << c.written;
    EXPECT_TRUE(parseJson(bytes)[0].is_number_float()) << c.written;
  }
  // Quotes and line breaks in keys are escaped, while letters outside ASCII are written as they
  // are.
  EXPECT_EQ(jsonBytes(Json{{"a", 1}, {"b\n\"", "é"}, {"c", nullptr}, {"d", true}, {"e", Json::array()}}),
            QByteArray(R"({"a":1,"b\n\"":"é","c":null,"d":true,"e":[]})"));
  EXPECT_EQ(jsonBytes(Json::object()), "{}");
}

}  // namespace
}  // namespace plumwick
