#pragma once
// Chemistry (\ce) and units (\pu) as math lists, in the forms the notation
// rules write: element symbols upright, indices and charges as scripts, the
// reaction arrows and signs; numbers and unit factors with their powers.
#include <QRgb>
#include <QStringView>
#include <optional>
#include <vector>

#include "app/formula/math_parser.h"

namespace plumwick {

// Appends the nodes of a \ce argument to `row`; `offset` is where the
// argument starts in the LaTeX, so spans point into it.
void readChemistry(QStringView arg, int offset, std::optional<QRgb> colour, std::vector<MathNode>& row);
// The same for a \pu argument.
void readUnits(QStringView arg, int offset, std::optional<QRgb> colour, std::vector<MathNode>& row);

}  // namespace plumwick
