#pragma once
// What the end-to-end tests know of the page editor's screen: where its tool
// row paints, and how "Hand and mouse draw too" looks when it is on.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <vector>

namespace plumwick::test {

// The editor's top bar from the window's top: the 3 px accent line, the note
// row of 50 px and its 1 px rule, then the tool row of 50 px.
constexpr int toolRowMiddle = 3 + 50 + 1 + 25;
// The tool row reads Pen, Eraser, Text highlighter, Lasso, "Hand and mouse
// draw too".
constexpr int lassoIcon = 3;
constexpr int handToggleIcon = 4;

// The columns where the tool row's icons paint, one centre per icon.
std::vector<int> toolIconCentres(const QImage& shot, const QRect& window);
// Pixels of a toggle's "on" disc, a light tint of the accent, in the box of
// the button centred at `centre`.
int onDiscPixels(const QImage& shot, QPoint centre);

}  // namespace plumwick::test
