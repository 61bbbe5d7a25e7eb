#pragma once
// Line styles (title, heading, subheading, quote) and list items of page text
// and text boxes: the paragraph style menu, its chip and the list buttons.
#include <QString>
#include <QStringView>
#include <optional>

#include "app/model/formatting.h"
#include "app/model/styled.h"

namespace plumwick {

enum class ListStyle { bullet, number, task };

// The line that holds a position; a line feed at the position belongs to the
// line it ends.
TextRange lineAt(const QString& text, int position);

// Heading and quote buttons: heading steps a line through levels 1, 2, 3 and
// back to normal text; quote toggles. On an empty line only the pending
// styles change.
FormatResult toggleLineStyle(const Styled& styled, Selection selection, Kind kind, const PendingStyles& pending);

// The style menu: gives the lines the line style (kind none: normal text).
FormatResult setLineStyle(const Styled& styled, Selection selection, std::optional<Kind> kind, const MarkValue& value,
                          const PendingStyles& pending);

// "Normal text", "Title", "Heading", "Subheading" or "Quote".
QString lineStyleName(const Styled& styled, Selection selection, const PendingStyles& pending);

// The list buttons: every selected line gets the style's prefix, or, when all
// already have it, loses its prefix. Numbers count from 1 over the selection.
FormatResult toggleList(const Styled& styled, Selection selection, ListStyle style);

// The list kind of a line by its prefix, or none.
std::optional<ListStyle> kindOf(QStringView lineText);

namespace detail {

// From the start of the line of the selection's start to the end of the line
// of its end; a selection ending right after a line feed stops before it.
TextRange selLines(const QString& text, Selection selection);

}  // namespace detail

}  // namespace plumwick
