#pragma once
// The numbers of the home's tile grid and content column, as pure functions
// of the width, so the layout and its tests share one rule.
#include <QRectF>
#include <vector>

namespace plumwick {

// The content column's numbers for a width.
struct ContentMetrics {
  double width = 0;  // clamped to the largest content width
  double gap = 16;
  int columns = 1;
  double cardWidth = 0;
};
ContentMetrics contentMetrics(double width);

// The design-C grid for the width the content hands over.
struct GridC {
  int columns = 2;
  double tileWidth = 168;
  double spacing = 0;  // between two tiles of a row
  double rowGap = 32;
};
GridC gridC(double x);

// Heights of the two tiles' pictures and of the name block under them.
inline constexpr double previewRatio = 1.29;
inline constexpr double backRatio = 0.74;
inline constexpr double nameBlockHeight = 12 + 22 + 3 + 16;
double noteTileHeight(double w);
double folderTileHeight(double w);

// The entrance of the grid's items: each waits 30 ms per place before it,
// counting at most 9 places, then fades in and rises over 240 ms.
inline constexpr int staggerStepMs = 30;
inline constexpr int staggerMost = 9;
inline constexpr int staggerMs = 240;
inline int staggerDelayMs(int position) {
  return staggerStepMs * (position < staggerMost ? position : staggerMost);
}

// Places tiles of the given heights row by row; the tiles of a row stand on
// a common bottom edge. Gives one rectangle per tile and the total height.
std::vector<QRectF> placeTiles(const GridC& grid, const std::vector<double>& heights, double* total = nullptr);

}  // namespace plumwick
