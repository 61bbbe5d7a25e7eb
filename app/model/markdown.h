#pragma once
// The storage form of styled text: a fixed Markdown subset with a few HTML
// tags, and the line conversions between the file form of bullets and task
// boxes ("- ", "- [ ] ", "- [x] ") and their editor form ("• ", U+E45E, U+E186).
#include <QList>
#include <QString>
#include <cstdint>

#include "app/model/styled.h"

namespace plumwick {

// Reads stored text. Never fails: whatever matches no construct is plain text.
Styled parseMarkdown(const QString& stored);

// Writes styled text in the first writer mode whose output reads back to the
// same text and marks; the tag mode when none does. Never fails.
QString toMarkdown(const Styled& styled);

// File form to editor form, line by line outside code fences.
QString bulletsForEditor(const QString& text);
// Editor form to file form, line by line outside code fences.
QString bulletsForFile(const QString& text);

namespace detail {

// Writer modes: plain delimiters without escapes, delimiters with escapes,
// and bold/italic/strike/code as tags with escapes.
enum class WriteMode { plain = 0, escaped = 1, tags = 2 };

// One writer mode's output and the marks it actually wrote (clipped to lines
// and content, trimmed of white space, without marks in fences or code; code
// cut where another mark starts or ends inside it; overlapping highlights or
// colours as the colour that shows over each piece).
struct Written {
  QString markdown;
  QList<Mark> marks;
};
Written write(const Styled& styled, WriteMode mode);

// What toMarkdown chose: the text, its mode, and whether it read back.
struct Chosen {
  QString markdown;
  WriteMode mode = WriteMode::tags;
  bool readsBack = false;
};
Chosen chooseMarkdown(const Styled& styled);

// Backslash escapes of ASCII punctuation hidden as U+E000 + code, and back.
QString hideEscapes(const QString& text);
QString showEscapes(const QString& text);
// Back to backslash and character, as formulas keep them.
QString keepEscapes(const QString& text);

// The inline constructs of one paragraph whose escapes are hidden, as the
// reader takes them: the text with escapes shown, and canonical marks.
Styled readInline(const QString& hidden);

// "#" and six upper-case hex digits of red, green and blue; alpha dropped.
QString hexColour(std::uint32_t argb);

}  // namespace detail

}  // namespace plumwick
