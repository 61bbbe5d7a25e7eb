#pragma once
// Web and mail addresses written in a page's text, found without the engine.
#include "app/pdf/pdf_types.h"

namespace plumwick {

// Finds addresses in `text` (with `boxes`, one per code unit, as PdfPageText
// gives them): "http://" and "https://" addresses as written, "www." names
// with "http://" put in front, and e-mail addresses with "mailto:" in front.
// An address ends at white space (so also at a line break); closing
// punctuation and unmatched closing brackets at its end are not part of it.
// Each link gets one rectangle per line part of its characters; an address
// none of whose characters has a box is left out.
QVector<PdfLink> findWebLinks(const QString& text, const QVector<QRectF>& boxes);

// The line rectangles of the characters [start, end): boxes of one line are
// merged, a new line or a jump back to the left starts a new rectangle.
QVector<QRectF> lineRects(const QVector<QRectF>& boxes, qsizetype start, qsizetype end);

}  // namespace plumwick
