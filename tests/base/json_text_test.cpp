#include "app/base/json_text.h"

#include <gtest/gtest.h>

using namespace plumwick;
using Json = nlohmann::ordered_json;

TEST(JsonText, RealsAreTheShortestDecimalWithoutAnExponent) {
  struct Case {
    double value;
    const char* written;
  };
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
    EXPECT_EQ(parseJson(bytes)[0].get<double>(), c.value) << c.written;
    EXPECT_TRUE(parseJson(bytes)[0].is_number_float()) << c.written;
  }
  EXPECT_EQ(jsonBytes(Json{{"a", 1}, {"b\n\"", "é"}, {"c", nullptr}, {"d", true}, {"e", Json::array()}}),
            QByteArray(R"({"a":1,"b\n\"":"é","c":null,"d":true,"e":[]})"));
  EXPECT_EQ(jsonBytes(Json::object()), "{}");
}
