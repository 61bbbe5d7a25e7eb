#pragma once
// Putting the pages of an export together in one document: pages of the
// base document are kept, dropped or moved, pages of other documents (and
// second showings of a base page) are copied in.
#include <utility>
#include <vector>

#include "app/pdf/pdf_types.h"

namespace plumwick {

struct AssembleRequest {
  PdfHandle base = 0;
  // The output pages in order: a document and its page index from 0.
  std::vector<std::pair<PdfHandle, int>> pages;
};

// Leaves the base document holding exactly `pages`, in order. Fails with
// PdfError "PDFium could not copy page <n> into the export" (n from 1) or
// "PDFium could not put the pages in order". Runs on the engine's worker.
void assembleOn(const AssembleRequest& request);

}  // namespace plumwick
