#pragma once
// List typing in page text and text box fields: Enter continues or ends a
// list, a typed "- " becomes a bullet and "- [ ] " an open task, pasted file
// form bullets take their editor form; and ticking a task box.
#include <QString>
#include <cstdint>
#include <optional>

#include "app/model/formatting.h"

namespace plumwick {

// The value of a text field: its text and selection (offsets may be negative
// when the field has no selection).
struct EditValue {
  QString text;
  Selection selection;
  bool operator==(const EditValue& other) const = default;
};

// The input formatter every page text and text box field applies to each
// edit before taking it over. It holds no state.
class MarkdownInput {
 public:
  EditValue formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const;
};

// The value with the task box at the offset (on the glyph or right after it)
// ticked or unticked, or none when there is no task box there.
std::optional<EditValue> toggleTaskAt(const EditValue& value, int offset);

namespace detail {

// The marker of the numbered item after current ("9" → "10", "b" → "c",
// "iv" → "v", "z" → "aa"); previous is the marker of the item before current,
// which tells "i" after "h" from a Roman one.
QString nextMarker(const QString& current, const std::optional<QString>& previous);
// Lower-case Roman numeral of n (empty for n ≤ 0).
QString toRoman(std::int64_t n);
// The value of a Roman numeral in either case, or none when it is not one in
// canonical form ("iiii" and "vx" are not).
std::optional<std::int64_t> fromRoman(const QString& text);
// Whether the line starting at lineStart lies inside a code fence.
bool inFence(const QString& text, int lineStart);

}  // namespace detail

}  // namespace plumwick
