#pragma once
// Reads the LaTeX of an inline formula into a formula tree. Never fails: what
// the tree does not model is kept verbatim (raw pieces) or read as symbols, and
// nesting deeper than kMaxNesting is kept verbatim too.
#include <QStringView>

#include "app/formula/formula_tree.h"

namespace plumwick {

// The root row of the tree read from the whole text. "#?" reads as an empty
// box (nothing), "#@" as a Take.
RowPtr parseLatex(QStringView text);

}  // namespace plumwick
