#pragma once
// What a text field edits, and a text history's entry of it: plain values,
// kept apart from the controller so that page records can hold them.
#include <QList>
#include <QString>

#include "app/model/formatting.h"
#include "app/model/styled.h"

namespace plumwick {

// What a text field edits: its text, its selection (negative offsets: none)
// and the range an input method is composing (none when empty or negative).
struct TextValue {
  QString text;
  Selection selection{-1, -1};
  TextRange composing{-1, -1};

  bool hasSelection() const { return selection.base >= 0 && selection.extent >= 0 && selection.end() <= text.size(); }
  bool isComposing() const { return composing.start >= 0 && composing.end >= 0 && composing.start != composing.end; }
  bool operator==(const TextValue& other) const = default;
};

// One entry of a text history: the marks and the value they belong to.
struct TextSnap {
  QList<Mark> marks;
  TextValue value;
  bool operator==(const TextSnap& other) const = default;
};

}  // namespace plumwick
