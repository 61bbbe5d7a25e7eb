#pragma once
// Paths read from a note's own files. Notes arrive inside PDFs that other
// people made, so every path taken from them, and every file name built from
// a page id, must stay inside the note folder.
#include <QString>
#include <stdexcept>

namespace plumwick {

// A note file that cannot be used as it stands: malformed, of the wrong
// shape, or naming a path outside its folder. Loading fails, nothing is
// repaired.
class NoteFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for a relative path of one or more safe segments joined by "/": not
// empty, no leading "/", no "\", ":" or NUL, and no empty, "." or ".."
// segment.
bool isSafeNotePath(const QString& relative);
// True for a page id that is one safe path segment.
bool isSafePageId(const QString& id);

// Throws NoteFormatError when the path or id is not safe.
void checkNotePath(const QString& relative);
void checkPageId(const QString& id);

// The absolute file of a relative path inside the note folder; throws
// NoteFormatError for a path that is not safe.
QString resolveNotePath(const QString& folder, const QString& relative);

}  // namespace plumwick
