#pragma once
// A note folder loaded as the page editor loads it, on the shared PDF
// engine. Kept in a unit of its own: the editor's headers and the
// container's cannot meet in one file.
#include <QString>
#include <vector>

#include "app/model/page_entry.h"

namespace plumwick::test {

struct OpenedNote {
  bool failed = true;
  std::vector<PageKind> kinds;
  std::vector<bool> pdfShown;                  // the engine gave the page
  std::vector<std::vector<qsizetype>> points;  // per page, per stroke
  std::vector<QString> texts;                  // the page texts
};

OpenedNote openInEditor(const QString& folder);

}  // namespace plumwick::test
