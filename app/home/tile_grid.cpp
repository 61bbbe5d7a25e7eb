/*
 * Turns a width into column counts, tile sizes and gaps, then turns tile heights into rectangles.
 * gridC feeds placeTiles, which walks the list row by row and keeps no state between calls.
 */
#include "app/home/tile_grid.h"

#include <algorithm>
#include <cmath>

namespace plumwick {

ContentMetrics contentMetrics(double width) {
  ContentMetrics m;
  m.width = std::min(width, 1120.0);
  m.gap = m.width >= 600 ? 16 : 12;
  // A card never gets narrower than 232 here: a width of 1120 gives floor(1136 / 248) = 4 columns
  // of 268.
  if (m.width >= 600)
    m.columns = std::max(1, int(std::floor((m.width + 16) / 248)));
  else
    m.columns = m.width >= 300 ? 2 : 1;
  m.cardWidth = (m.width - (m.columns - 1) * m.gap) / m.columns;
  return m;
}

GridC gridC(double x) {
  GridC g;
  if (x < 384) {
    g.columns = 2;
    g.tileWidth = (x - 16) / 2;
    g.rowGap = 24;
  } else {
    g.columns = std::max(2, int(std::floor((x + 24) / 192)));
    g.tileWidth = 168;
    g.rowGap = 32;
  }
  // At least two columns keep the divisor above zero. A width of 800 gives 4 columns and (800 -
  // 672) / 3 = 42.67.
  g.spacing = (x - g.columns * g.tileWidth) / (g.columns - 1);
  return g;
}

double noteTileHeight(double w) {
  return w * previewRatio + nameBlockHeight;
}

double folderTileHeight(double w) {
  return w * backRatio + 10 + nameBlockHeight;
}

std::vector<QRectF> placeTiles(const GridC& grid, const std::vector<double>& heights, double* total) {
  std::vector<QRectF> out(heights.size());
  double top = 0;
  for (std::size_t start = 0; start < heights.size(); start += std::size_t(grid.columns)) {
    const std::size_t end = std::min(heights.size(), start + std::size_t(grid.columns));
    double rowHeight = 0;
    for (std::size_t i = start; i < end; ++i) rowHeight = std::max(rowHeight, heights[i]);
    for (std::size_t i = start; i < end; ++i) {
      const double x = double(i - start) * (grid.tileWidth + grid.spacing);
      out[i] = QRectF(x, top + rowHeight - heights[i], grid.tileWidth, heights[i]);
    }
    // The last row adds no gap, so the total ends at its tiles.
    top += rowHeight + (end < heights.size() ? grid.rowGap : 0);
  }
  if (total) *total = top;
  return out;
}

}  // namespace plumwick
