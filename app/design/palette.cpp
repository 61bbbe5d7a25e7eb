/*
 * Holds the fixed colour tables of the pens and the highlighter and looks names up in them. Each
 * table is built on the first call and lives on, so the returned references stay valid.
 */
#include "app/design/palette.h"

namespace plumwick {

const std::vector<Family>& penFamilies() {
  static const std::vector<Family> f = {
      {"Neutral", {{"Black", 0xFF111111}, {"Graphite", 0xFF4B5563}, {"Grey", 0xFF9CA3AF}}},
      {"Blue", {{"Navy", 0xFF1E3A8A}, {"Blue", 0xFF4F7CF7}, {"Sky", 0xFF0EA5E9}, {"Turquoise", 0xFF22B8CF}}},
      {"Green", {{"Forest", 0xFF166534}, {"Green", 0xFF38C793}, {"Lime", 0xFF65A30D}}},
      {"Warm", {{"Brown", 0xFF92400E}, {"Orange", 0xFFFF9F43}, {"Sun", 0xFFFBBF24}}},
      {"Red and pink", {{"Red", 0xFFDC2626}, {"Rose", 0xFFF43F5E}, {"Pink", 0xFFF46AC2}}},
      {"Purple", {{"Plum", 0xFF6D28D9}, {"Violet", 0xFF8B6FF7}, {"Lilac", 0xFFC084FC}}},
  };
  return f;
}

const std::vector<Family>& highlighterFamilies() {
  static const std::vector<Family> f = {
      {"Warm", {{"Yellow", 0xFFFEEAB7}, {"Lemon", 0xFFFFF59D}, {"Peach", 0xFFFFD6A5}, {"Orange", 0xFFFFC078}}},
      {"Cool", {{"Mint", 0xFFB9F0DC}, {"Lime", 0xFFD9F99D}, {"Sky", 0xFFB6E3F7}, {"Blue", 0xFFC3D2FA}}},
      {"Pink and purple", {{"Pink", 0xFFFBC9E8}, {"Rose", 0xFFFFC2CB}, {"Lilac", 0xFFD8CCFA}, {"Grey", 0xFFDDE1E6}}},
  };
  return f;
}

// The caller must pass the table the colour belongs to: 0xFFC3D2FA is "Blue" among the
// highlighters but falls through to "Colour" among the pens. Alpha takes part in the comparison.
QString colourName(std::uint32_t colour, const std::vector<Family>& families) {
  for (const auto& family : families)
    for (const auto& s : family.swatches)
      if (s.colour == colour) return s.name;
  return "Colour";
}

// Widening from unsigned keeps the values positive: 0xFF111111 becomes 4279308561.
std::vector<std::int64_t> colourInts(const std::vector<std::uint32_t>& colours) {
  return std::vector<std::int64_t>(colours.begin(), colours.end());
}

}  // namespace plumwick
