#pragma once
// Where the editor's text controllers live: one per page record (made on
// first use, with the page's focus and the blank above headings) and one for
// the text box editor.
#include "app/pages/page_text.h"
#include "app/pages/text_focus.h"

namespace plumwick {

class Pg;
class InkPageState;

// The page's controller; makes it and its focus when missing.
PageText& textOf(Pg& page);
// The text box editor's controller; makes it and its focus when missing.
PageText& boxTextOf(InkPageState& state);

}  // namespace plumwick
