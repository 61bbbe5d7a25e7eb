#pragma once
// The kit's look for one-line text fields: a white box with a thin border
// that turns into the accent with the focus, and the accent caret.
#include <QColor>

#include "app/design/ds.h"

class QLineEdit;

namespace plumwick {

struct DsFieldLook {
  int padX = 16;  // from the field's edge to its text
  int padY = 14;
  DsTextStyle text = Ds::body();
  QColor border = argbColor(DsColors::hairline);
};

// The dense look of in-place editors (8 across, 12 above and below).
DsFieldLook denseFieldLook(const DsTextStyle& text);

// Gives the field the look; called again it replaces the look.
void applyFieldLook(QLineEdit* field, const DsFieldLook& look);
// True when the field carries the kit's look.
bool hasFieldLook(const QLineEdit* field);
// Only the accent caret, for fields that draw their own box; part of the look.
void giveAccentCaret(QLineEdit* field);

}  // namespace plumwick
