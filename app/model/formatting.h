#pragma once
// The inline formatting commands of page text and text boxes: pure functions
// over a styled text and a selection. Also the shared result type of every
// formatting command (inline, line styles, lists).
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/model/styled.h"

namespace plumwick {

// A text selection by base (where it began) and extent (where it ends now).
// Edit values may carry negative offsets for "no selection".
struct Selection {
  int base = 0;
  int extent = 0;

  static Selection caret(int offset) { return {offset, offset}; }
  int start() const { return std::min(base, extent); }
  int end() const { return std::max(base, extent); }
  bool isCollapsed() const { return base == extent; }
  bool operator==(const Selection& other) const = default;
};

// The styles the next typed characters take on instead of those around the
// caret; none when typing continues the styles around it.
using PendingStyles = std::optional<StyleSet>;

// What a formatting command gives; the page text applies it as one step of
// its history.
struct FormatResult {
  Styled styled;
  Selection selection;
  PendingStyles pending;
};

// A range of positions, end excluded.
struct TextRange {
  int start = 0;
  int end = 0;
  bool operator==(const TextRange& other) const = default;
};

// The selection's range, or for a caret the word around it (letters, numbers
// and "_", one code unit at a time); an empty range at a caret between two
// non-word characters.
TextRange wordOr(const QString& text, Selection selection);

// The inline styles that text typed over the range would continue: those of
// the range's first character, or of the character before a caret. Typing
// right after a link does not continue it.
StyleSet stylesAt(const Styled& styled, int start, int end);

// Whether every non-blank character of the range carries the kind (with an
// equal value when one is given). An empty range has no style; a range of
// only blanks has every style.
bool hasStyle(const Styled& styled, Kind kind, int start, int end, const MarkValue& value = {});

// Removes the kind from the range and, when on and the range is not empty,
// marks the whole range with the kind and value.
Styled setStyle(const Styled& styled, Kind kind, int start, int end, bool on = true, const MarkValue& value = {});

// The format bar's command for an inline kind: styles the selection or the
// word at the caret, or, at a caret outside any word, toggles the kind in the
// pending styles.
FormatResult toggleStyle(const Styled& styled, Selection selection, Kind kind, const PendingStyles& pending,
                         const MarkValue& value = {});

// Sets the link to the trimmed url, or clears it when that is empty.
Styled setLink(const Styled& styled, int start, int end, const QString& url);

// The link target under a position (a link mark, else a bare web address on
// its line), ready to open: "https://" is put before targets without scheme.
std::optional<QString> linkAt(const Styled& styled, int offset);

// The names of what the format bar shows as active: kind names, and "bullet",
// "number" or "task" for a list line. No name twice.
QStringList activeStyles(const Styled& styled, Selection selection, const PendingStyles& pending);

// A part of a styled text with its formulas, and its plain form in which each
// formula is written "$" LaTeX "$".
struct CopiedPart {
  Styled part;
  QString plain;
};
CopiedPart copyPart(const Styled& styled, int start, int end);

// The pastel tint of an ARGB colour: a third of the way from white to it.
std::uint32_t pastelOf(std::uint32_t argb);

namespace detail {

// The marks with the given kinds removed from the range; a mark reaching out
// of the range keeps its parts outside it. Order is kept.
QList<Mark> cut(const QList<Mark>& marks, const QList<Kind>& kinds, int start, int end);

}  // namespace detail

}  // namespace plumwick
