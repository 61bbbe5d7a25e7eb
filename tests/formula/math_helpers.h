#pragma once
// Shared pieces of the maths engine tests.
#include <QString>
#include <QStringList>

#include "app/formula/math_layout.h"

namespace plumwick::test {

// The formulas of the outside LaTeX check: typed keys, stored forms and the
// editing forms with placeholder boxes, as the writer produces them.
QStringList katexTableFormulas();
// Where scripts/fetch_katex.sh puts the package.
QString katexFolder();
// In CI an outside check that cannot run fails instead of skipping.
bool outsideChecksMustRun();
// A node script for the fetched katex package: `katex` loaded (with mhchem)
// from the folder given as the first argument, then `body`.
QString katexScript(const char* body);

// The number of items drawn in the error colour.
int errorItems(const MathLayout& layout, QRgb errorColour = 0xFFCC0000);

}  // namespace plumwick::test
