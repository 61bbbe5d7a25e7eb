/*
 * Holds one focus flag and signals only real changes; giving the focus up is refused while the
 * busy callback answers true.
 */
#include "app/pages/text_focus.h"

namespace plumwick {

TextFocus::TextFocus(std::function<bool()> busy, QObject* parent) : QObject(parent), isBusy(std::move(busy)) {}

void TextFocus::requestFocus() {
  emit focusRequested();
  take(true);
}

void TextFocus::unfocus() {
  if (isBusy && isBusy()) return;
  take(false);
}

void TextFocus::take(bool focus) {
  if (focus == focused) return;
  focused = focus;
  emit changed();
}

}  // namespace plumwick
