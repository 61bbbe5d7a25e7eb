#pragma once
// The packer for the pages' tests. Its headers and the editor's cannot meet
// in one file: both name a type InkPage.
#include <QString>

#include "app/model/text_box_geometry.h"

namespace plumwick::test {

// Packs the note folder into the PDF `out` with the program's own tools.
void packNoteInto(const QString& folder, const QString& out, const textBox::Look& look);

}  // namespace plumwick::test
