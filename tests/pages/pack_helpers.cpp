/*
 * Packs a note folder into a PDF, with tools built afresh from the look at each call.
 */
#include "tests/pages/pack_helpers.h"

#include "app/container/note_pack.h"
#include "app/container/pack_tools.h"

namespace plumwick::test {

void packNoteInto(const QString& folder, const QString& out, const textBox::Look& look) {
  writeNotePdf(folder, out, packToolsFor(look));
}

}  // namespace plumwick::test
