#pragma once
// The blank lines that worksheets print for answers, as runs of underscores,
// dots or dashes, found from a PDF page's characters and their boxes (the
// text box tool opens a box on one).
#include <QRectF>
#include <QString>
#include <QVector>
#include <optional>

namespace plumwick {

// The rectangle (page units) of the answer line that character i belongs
// to: the boxes of the run's blank-line characters, with its top where the
// marks are printed rather than where their font's box begins. None when i is
// no blank-line character, the run has fewer than three of them, or none of
// them has a box.
std::optional<QRectF> answerLineAround(const QString& text, const QVector<QRectF>& boxes, int i);

}  // namespace plumwick
