#pragma once
// A worksheet PDF written by the tests: printed text in the engine's standard
// Helvetica, answer lines, link annotations and the pages a worksheet may
// bring along that offer no usable text.
#include <QByteArray>
#include <QPointF>

namespace plumwick::test {

// A4 pages (595 x 842 points), PDF coordinates (y up) of what they print:
//  1 the title "Photosynthesis" (24 pt), a line with "www.plumwick.example" and
//    "teacher@school.example", the answer lines "Name: ____________",
//    "1. ........................", "Date: _ _ _ _ _ _", a line of words with
//    a hyphen and lone em dashes, and four link annotations: http, file,
//    mailto and one to page 3;
//  2 a page turned by /Rotate 90 with "Turned text";
//  3 "Answers", the target of the page link;
//  4 text whose every character maps into the private use area, and a link;
//  5 a picture and no text, with a link to page 1.
QByteArray worksheetPdf();
// One page whose content stream is damaged (its compressed data is not
// compressed), with one link annotation.
QByteArray damagedPdf();

namespace worksheet {
inline constexpr double width = 595, height = 842;
// Where each printed line starts (left edge, baseline) and its font size.
inline constexpr QPointF title{72, 760};
inline constexpr double titleSize = 24;
inline constexpr QPointF webLine{72, 720};
inline constexpr QPointF nameLine{72, 680};
inline constexpr QPointF dotsLine{72, 650};
inline constexpr QPointF dateLine{72, 620};
inline constexpr QPointF wordsLine{72, 590};
inline constexpr double textSize = 12;
// The link annotations of page 1, as [x0 y0 x1 y1].
inline constexpr double httpRect[4] = {72, 450, 150, 480};
inline constexpr double fileRect[4] = {170, 450, 250, 480};
inline constexpr double mailRect[4] = {270, 450, 350, 480};
inline constexpr double pageRect[4] = {370, 450, 470, 480};
}  // namespace worksheet

}  // namespace plumwick::test
