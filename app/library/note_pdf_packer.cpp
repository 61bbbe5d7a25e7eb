/*
 * Forwards to the free writeNotePdf with the stored tools; the namespace qualifier keeps the call
 * from finding the member.
 */
#include "app/library/note_pdf_packer.h"

#include "app/container/pack_tools.h"

namespace plumwick {

NotePdfPacker::NotePdfPacker(const textBox::Look& look) : tools(packToolsFor(look)) {}

void NotePdfPacker::writeNotePdf(const QString& folder, const QString& file) {
  plumwick::writeNotePdf(folder, file, tools);
}

}  // namespace plumwick
