/*
 * Checks the conversion between canvas colour texts and colours in both directions. canvasColour()
 * accepts a preset digit or six hex digits and gives nothing for other text, and canvasHex()
 * writes a colour back as text.
 */
#include "app/canvas/canvas_colour.h"

#include <gtest/gtest.h>

namespace plumwick {
namespace {

TEST(CanvasColour, ReadsPresetsAndSixHexDigits) {
  struct Case {
    std::optional<QString> text;
    std::optional<QRgb> want;
  };
  // Presets run from 1 to 6, and a hex colour needs exactly six digits after at most one "#". The
  // texts with a sign or a leading space have six characters and would pass a lenient number
  // parser, so the digits must be checked one by one.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"1", 0xFFFF6B6B},
      {"2", 0xFFFF9F43},
      {"3", 0xFFF4C95D},
      {"4", 0xFF38C793},
      {"5", 0xFF22B8CF},
      {"6", 0xFF8B6FF7},
      {"7", std::nullopt},
      {"9", std::nullopt},
      {"a", std::nullopt},
      {"16", std::nullopt},
      {"#1", std::nullopt},
      {"#abcdef", 0xFFABCDEF},
      {"abcdef", 0xFFABCDEF},
      {"#ABCDEF", 0xFFABCDEF},
      {"AbCdEf", 0xFFABCDEF},
      {"000000", 0xFF000000},
      {"#abc", std::nullopt},
      {"#", std::nullopt},
      {"##abcdef", std::nullopt},
      {"#abcdefa", std::nullopt},
      {"abcdeg", std::nullopt},
      {"+12345", std::nullopt},
      {"-12345", std::nullopt},
      {" 12345", std::nullopt},
      {"#12345\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = canvasColour(c.text);
    const std::string what = c.text ? c.text->toStdString() : "none";
    ASSERT_EQ(got.has_value(), c.want.has_value()) << what;
    if (got) {
      EXPECT_EQ(got->rgba(), *c.want) << what;
    }
  }
}

TEST(CanvasColour, HexDropsAlphaAndPadsWithZeros) {
  // 0x0A and 0x01 keep their leading zeros, and the alpha 0x33 is lost.
  EXPECT_EQ(canvasHex(QColor(0x0A, 0xBC, 0x01, 0x33)), "#0ABC01");
  EXPECT_EQ(canvasHex(QColor(0, 0, 0)), "#000000");
  EXPECT_EQ(canvasHex(QColor::fromRgba(0x00FFFFFF)), "#FFFFFF");
  // The round trip holds for opaque colours, as reading gives full alpha.
  for (const QRgb rgb : {0xFF8B6FF7u, 0xFF000001u, 0xFFFEDCBAu}) {
    EXPECT_EQ(canvasColour(canvasHex(QColor::fromRgba(rgb)))->rgba(), rgb);
  }
}

}  // namespace
}  // namespace plumwick
