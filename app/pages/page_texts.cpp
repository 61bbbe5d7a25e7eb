/*
 * Makes a text controller and its focus node on first use and returns the same pair afterwards;
 * the focus comes first because the new controller is handed a bare pointer to it.
 */
#include "app/pages/page_texts.h"

#include "app/editor/ink_page_state.h"
#include "app/editor/page_record.h"

namespace plumwick {

PageText& textOf(Pg& page) {
  if (!page.focus) page.focus = std::make_shared<TextFocus>();
  if (!page.text) {
    page.text = std::make_shared<PageText>(Pg::blockAir);
    page.text->setFocusNode(page.focus.get());
  }
  return *page.text;
}

PageText& boxTextOf(InkPageState& state) {
  if (!state.boxFocus) state.boxFocus = std::make_shared<TextFocus>();
  if (!state.ctl) {
    state.ctl = std::make_shared<PageText>(0);
    state.ctl->setFocusNode(state.boxFocus.get());
  }
  return *state.ctl;
}

}  // namespace plumwick
