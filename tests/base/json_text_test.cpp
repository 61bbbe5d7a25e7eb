#include "app/base/json_text.h"

#include <gtest/gtest.h>

namespace plumwick {
namespace {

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
  EXPECT_THROW(parseJsonCapped(nested(512, '[', ']', "{}")), JsonError);
  EXPECT_NO_THROW(parseJsonCapped("[[1]]", 2));
  EXPECT_THROW(parseJsonCapped("[[1]]", 1), JsonError);
}

TEST(JsonText, CappedParseRefusesDeepAndBadTextAlike) {
  // Far deeper than any stack would survive if it were walked recursively.
  EXPECT_THROW(parseJsonCapped(nested(200000, '[', ']')), JsonError);
  EXPECT_THROW(parseJsonCapped("{\"a\":"), JsonError);
  EXPECT_THROW(parseJsonCapped("\"\xff\""), JsonError);
  EXPECT_EQ(parseJsonCapped(R"({"b":1,"a":[2.5]})").dump(), R"({"b":1,"a":[2.5]})");
}

}  // namespace
}  // namespace plumwick
