#pragma once
// The Unsorted inbox: folder notes made from PDFs opened from outside. Each
// carries opened.json, its inbox record: the PDF's hash (so opening the same
// bytes again finds the note, wherever it now lies), a fingerprint of what
// the note held when it was made (so an untouched note can go), and the
// folder the pupil chose to file it in. Every operation reads the disk anew
// and blocks on it: run them on the library worker. Records are read
// tolerantly: a damaged one, or a member of the wrong type, counts as
// missing, and one bad note never stops a walk over the others.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/base/swap_file.h"
#include "app/library/note_library.h"

namespace plumwick {

class Inbox {
 public:
  // At most this many UTF-16 code units of the first page's text are kept.
  static constexpr int textLimit = 4000;

  explicit Inbox(NoteLibrary& library, FileOps& ops = realFileOps());

  // The folder "Unsorted" in the library root.
  QString dir() const;
  // The inbox record, or none when there is none or it is not one object.
  std::optional<nlohmann::ordered_json> read(const QString& note) const;
  // True for a note directly in the inbox folder that has a record.
  bool waiting(const QString& note) const;
  // The content fingerprint: title, page list, page texts, ink and raster
  // layer descriptions, as lower-case hex SHA-256.
  QString stamp(const QString& note) const;
  // True when the note's fingerprint differs from the recorded one (also
  // without a record).
  bool written(const QString& note) const;
  // Writes a new record for a note just made from a PDF.
  void mark(const QString& note, const QString& hash, const QString& name, const QString& text);
  // The lower-case hex SHA-256 of the PDF's bytes.
  static QString hashOf(const QString& pdf);
  // The note folder, anywhere in the library outside the trash, whose record
  // has the hash; the first one the walk meets.
  std::optional<QString> find(const QString& hash) const;
  // The notes waiting to be filed, newest first: written in, or with a
  // folder to be filed in; none the pupil dismissed.
  std::vector<QString> unfiled() const;
  // Records the folder to file the note in when it is settled. Fails with a
  // FileSystemError "The destination is no longer available" when the note
  // or the folder cannot take part.
  void fileTo(const QString& note, const QString& chosen);
  // Moves a note to be filed into its folder, deletes a note nobody wrote
  // in, leaves any other. The folder where the note now lies, or none when
  // it was deleted. File-system errors are tried again `retries` times,
  // `everyMs` apart; then the note stays where it is.
  std::optional<QString> settle(const QString& note, int everyMs = 0, int retries = 0);
  // Settles every note of the inbox but the one to leave alone.
  void settleAll(const std::optional<QString>& leaveAlone);

 private:
  // The comparison form of a folder: "\" as "/", no trailing "/".
  static QString norm(const QString& path);
  static bool same(const QString& a, const QString& b);
  void write(const QString& note, const nlohmann::ordered_json& record);
  // One attempt of settle.
  std::optional<QString> settleOnce(const QString& note);
  // The folder a "fileTo" names, when it is a folder inside the library.
  std::optional<QString> target(const nlohmann::ordered_json& fileTo) const;

  NoteLibrary& library;
  FileOps& ops;
};

}  // namespace plumwick
