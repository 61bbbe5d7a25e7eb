#pragma once
// Parses the LaTeX of an inline formula into a math list: nodes with the
// UTF-16 span of the source that produced them, each inside its parent's span.
// Never fails: what it cannot read becomes an error node, and an unfinished end
// (an open group, a missing argument) is read as far as it goes.
#include <QRgb>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "app/formula/latex_writer.h"
#include "app/formula/math_symbols.h"

namespace plumwick {

enum class MathNodeKind {
  Group,      // a row of nodes (a brace group, an argument)
  Symbol,     // one maths glyph
  Function,   // an upright operator name (\sin, \operatorname)
  Text,       // a run of text-font text (\text)
  Space,      // a fixed space
  Fraction,   // kids: numerator, denominator
  Scripts,    // kids: nucleus, subscript, superscript
  Accent,     // kids: body; `cp` the accent, or 0 for an overbar
  Arrow,      // \xrightarrow, \xleftarrow: kids: label
  OverUnder,  // \overset, \underset: kids: base, over, under
  Radical,    // kids: body, degree
  Fence,      // \left ... \right: kids: body; `left`, `right`
  Grid,       // an environment: kids: cells, row by row; `rowSizes`
  Error,      // source it cannot read, drawn as its text in the error colour
};

struct MathNode {
  MathNodeKind kind = MathNodeKind::Group;
  SourceRange range;
  AtomClass cls = AtomClass::Ord;
  std::optional<QRgb> colour;
  char32_t cp = 0;  // Symbol, Accent
  bool largeOp = false;
  bool limits = false;
  // Function, Text, Error: the text drawn. Text also keeps the source span of
  // each UTF-16 unit, since escapes make the two differ.
  QString text;
  std::vector<SourceRange> textRanges;
  double space = 0;           // Space: em at text size
  int forcedStyle = -1;       // Fraction: 0 display, 1 text (\dfrac, \tfrac)
  bool rule = true;           // Fraction: false for \binom
  bool hasSub = false;        // Scripts
  bool hasSup = false;        // Scripts
  bool hasDegree = false;     // Radical
  bool phantom = false;       // takes the height and depth of what it holds, no width, draws nothing
  bool smashTop = false;      // keeps its height out of the layout
  bool middle = false;        // Symbol: a \middle delimiter, named in `left`
  QString left, right;        // Fence and \middle delimiters, Binomial parentheses; Grid: env in `left`
  std::vector<int> rowSizes;  // Grid: cells per row
  std::vector<MathNode> kids;
};

// The root group of the formula.
MathNode parseMath(QStringView latex);

}  // namespace plumwick
