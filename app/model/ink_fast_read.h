#pragma once
// A quick reader for the common ink file: strokes only, written as this
// program writes them. A page of ink is hundreds of kilobytes of numbers, and
// the general JSON reader takes most of a pack's time on them. Anything it
// does not know gives nothing, and the caller reads the file the strict way,
// which also finds and words every fault.
#include <QByteArray>
#include <optional>

#include "app/model/doc.h"

namespace plumwick {

// The snapshot, equal to what the strict reader gives for the same bytes,
// when the file is an object of "v", "strokes", "pictures" and empty
// "texts", "highlights" and "cuts" lists, each stroke having "c", "p", "w"
// and an "id", each picture an "id", "s" (a path inside the note folder)
// and "r", texts without escapes or non-ASCII characters; nothing otherwise.
std::optional<Doc> fastInkDoc(const QByteArray& bytes);

}  // namespace plumwick
