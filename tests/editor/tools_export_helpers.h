#pragma once
#include <QString>

namespace plumwick::test {

// Packs the note in `folder` into the packed note PDF `file`, as the program does.
void packNoteInto(const QString& folder, const QString& file);

}  // namespace plumwick::test
