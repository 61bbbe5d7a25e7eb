#pragma once
// The library's packer: folder notes become packed note PDFs with the
// program's own export, fresh pages drawn and formulas rendered.
#include "app/container/note_pack.h"
#include "app/library/note_library.h"

namespace plumwick {

class NotePdfPacker final : public NotePacker {
 public:
  // `look` lays text boxes out as the editor does; it must outlive the packer.
  explicit NotePdfPacker(const textBox::Look& look);
  // Blocks on the PDF engine and the pool: not for the UI thread.
  void writeNotePdf(const QString& folder, const QString& file) override;

 private:
  PackTools tools;
};

}  // namespace plumwick
