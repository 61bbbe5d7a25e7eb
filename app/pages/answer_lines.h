#pragma once
// The blank lines that worksheets print for answers, as runs of underscores,
// dots or dashes, found from a PDF page's characters and their boxes; and the
// text box that a pupil's double click puts on one.
#include <QRectF>
#include <QString>
#include <QVector>
#include <optional>

namespace plumwick {

class InkPageState;

// The rectangle (page units) of the answer line that character i belongs
// to: the boxes of the run's blank-line characters, with its top where the
// marks are printed rather than where their font's box begins. None when i is
// no blank-line character, the run has fewer than three of them, or none of
// them has a box.
std::optional<QRectF> answerLineAround(const QString& text, const QVector<QRectF>& boxes, int i);

// Puts a new empty text box on the answer line `line` of the working page, in
// the look of the last box on a PDF page, as wide as the line; one undo step.
void openBoxOnLine(InkPageState& state, const QRectF& line);

}  // namespace plumwick
