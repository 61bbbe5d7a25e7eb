#pragma once
// The manifest plumwick.json of a note's working folder: the pages in order,
// the title, and whether the title follows the first line.
#include <QFuture>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/model/page_entry.h"

namespace plumwick {

class FileOps;

struct Manifest {
  static constexpr const char* fileName = "plumwick.json";

  std::vector<PageEntry> pages;
  // When true the title follows the first line of the first page ("auto" in
  // the file; the name is a C++ keyword).
  bool autoTitle = false;
  std::optional<QString> title;

  // One flow page "p1" with note.md and note.ink.json, not auto, no title.
  static Manifest defaults();

  nlohmann::ordered_json toJson() const;
  // Strict; see read. An empty page list gives the defaults.
  static Manifest fromJson(const nlohmann::ordered_json& json);

  // The manifest of the note folder on the thread pool; a missing file gives
  // the defaults, a damaged one fails with NoteFormatError.
  static QFuture<Manifest> read(const QString& folder);
  static Manifest readNow(const QString& folder);

  // Writes plumwick.json.tmp and swaps it over plumwick.json. The folder must
  // exist already. Refuses numbers that are not finite.
  QFuture<void> write(const QString& folder) const;
  void writeNow(const QString& folder) const;
  void writeNow(const QString& folder, FileOps& ops) const;

  friend bool operator==(const Manifest&, const Manifest&) = default;
};

}  // namespace plumwick
