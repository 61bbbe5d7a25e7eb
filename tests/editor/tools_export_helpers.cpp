// Packing for the editor tests, in a unit of its own: the PDF layer's ink
// record and the editor's screen record share one name.
#include "tests/editor/tools_export_helpers.h"

#include "app/container/note_pack.h"
#include "app/container/pack_tools.h"
#include "app/design/ds.h"
#include "app/formula/formula_elements.h"

namespace plumwick::test {

void packNoteInto(const QString& folder, const QString& file) {
  static const textBox::Look look(MdTheme(colorArgb(Ds::theme().primary)), false, formulaLook());
  writeNotePdf(folder, file, packToolsFor(look));
}

}  // namespace plumwick::test
