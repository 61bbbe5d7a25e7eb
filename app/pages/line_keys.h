#pragma once
// The key handler that sees every key of a page text or text box field before
// the field: the arrow keys step into an inline formula, and while one is
// open every key but a typed character goes to the formula's own keys.
#include "app/formula/formula_keys.h"
#include "app/pages/page_text.h"

namespace plumwick {

// Handled when the key was used; typed characters of an open formula are left
// to the field, whose edit the controller feeds to the formula.
KeyResult lineKeys(PageText& text, const FormulaKeyEvent& event, FormulaClipboard* clipboard = nullptr);

}  // namespace plumwick
