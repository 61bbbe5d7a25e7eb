#pragma once
// What the end-to-end tests know of the page editor's screen: where its tool
// row paints, and how "Hand and mouse draw too" looks when it is on.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <optional>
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

namespace plumwick::test {

// The design bar of a wide window: a 40 px tab strip over the 72 px tool
// row, whose centre group (the case of four 40 px tools from 6 px in, 8 px,
// Picture, a 17 px rule, "Hand and mouse draw too") sits in the middle of
// the window, the side groups sharing what it leaves.
enum class DesignControl { pen, highlighter, eraser, lasso, picture, hand };
// The top of the design bar in the shot (its tab strip's colour at the
// window's right end), or none while it is not painted.
std::optional<int> designBarTop(const QImage& shot, const QRect& window);
// The middle of a control of the design bar whose top is `top`.
QPoint designControl(const QRect& window, int top, DesignControl control);
// Whether a control shows its "on" look: a raised case tool's knot or band
// stands high in its box; a selected button has its quiet grey fill.
bool designOn(const QImage& shot, const QRect& window, int top, DesignControl control);

}  // namespace plumwick::test
