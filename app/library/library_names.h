#pragma once
// The text rules for every name the library gives a file or folder and every
// title the pupil types. Library operations need no library object, so they
// live in the namespace Library, which other library units extend.
#include <QDateTime>
#include <QString>
#include <optional>

namespace plumwick::Library {

// A name the file system accepts: forbidden characters (\ / : * ? " < > |
// and controls) become blanks, blanks are folded and trimmed, outer dots
// dropped, at most 60 characters; `fallback` when nothing is left.
QString cleanName(const QString& text, const QString& fallback = QStringLiteral("Untitled"));
// Control characters become blanks, blanks are folded and trimmed, at most
// 120 characters. May be empty.
QString cleanTitle(const QString& text);
// The first non-empty line of Markdown text with its marks removed, cut to
// at most 40 characters (at a word when one ends past index 20); none when
// every line is empty.
std::optional<QString> nameFromText(const QString& markdown);
// A note name from a PDF's file name: no ".pdf", "_" as blanks, cleaned.
QString prettyName(const QString& fileName);
// The day without leading zero and the English month: "5 March". Local time.
QString dateName(const QDateTime& when);
// The name, or the name with " 2", " 3"… when a file or folder of it exists
// in the folder. File-system errors throw FileSystemError.
QString uniqueName(const QString& folder, const QString& name);
// The first "<name>.pdf", "<name> 2.pdf"… for which neither that file nor a
// folder of the bare name exists.
QString uniquePdfName(const QString& folder, const QString& name);

}  // namespace plumwick::Library
