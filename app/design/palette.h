#pragma once
// The named colour families of the pens and the highlighter.
#include <QString>
#include <cstdint>
#include <vector>

namespace plumwick {

struct Swatch {
  QString name;
  std::uint32_t colour;
};

struct Family {
  QString name;
  std::vector<Swatch> swatches;
};

const std::vector<Family>& penFamilies();
const std::vector<Family>& highlighterFamilies();

// The first swatch of that exact ARGB value, in table order; "Colour" if none.
QString colourName(std::uint32_t colour, const std::vector<Family>& families);
std::vector<std::int64_t> colourInts(const std::vector<std::uint32_t>& colours);

}  // namespace plumwick
