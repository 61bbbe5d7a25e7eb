#pragma once
// Markdown habits turned into styles as they are typed ("**word**", "# ",
// "[label](target)") and typed formulas ("$$", "$x", "$x^2$"). Both run after
// a single typed character, with the caret right after it.
#include <QString>
#include <optional>

#include "app/model/formatting.h"
#include "app/model/styled.h"

namespace plumwick {

struct AutoformatResult {
  int caret = 0;
  StyleSet pending;
  Styled styled;
};

// Applies the shortcut that the character just before the caret completed,
// or none. Never inside a code fence or an inline code span.
std::optional<AutoformatResult> autoformat(const Styled& styled, int caret);

struct TypedFormulaResult {
  int at = 0;    // the formula placeholder's position; the caret goes after it
  QString keys;  // to type into the formula editor when it opens
  bool open = false;
  Styled styled;
};

// Turns a typed formula into a formula placeholder: "$$" opens an empty one,
// "$" and a first character opens the editor with it, a closed "$…$" becomes
// a finished formula. Money ("$5", "$4.50") stays text. None when nothing
// applies or the closed formula gives no LaTeX.
std::optional<TypedFormulaResult> typedFormula(const Styled& styled, int caret);

}  // namespace plumwick
