#pragma once
// One page of a note's manifest: its id, kind and the files it uses.
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace plumwick {

enum class PageKind { flow, pdf, canvas };

// The kind's name as the manifest writes it.
QString pageKindName(PageKind kind);

struct PageEntry {
  QString id;
  PageKind kind = PageKind::flow;
  std::optional<QString> md;   // text file, relative to the note folder
  std::optional<QString> ink;  // ink file, relative to the note folder
  std::optional<QString> src;  // the PDF of a pdf page, under source/
  std::optional<int> index;    // the page within src, from 0
  std::shared_ptr<const PageEntry> side;

  // A new 8-digit page id.
  static QString newId();
  static PageEntry flow();
  // The side page of page `id`; its files are named after `id`, not the side id.
  static PageEntry sideOf(const QString& id);
  static PageEntry canvas();
  // A pdf page entry with a new id.
  static PageEntry pdf(const QString& src, int index);

  nlohmann::ordered_json toJson() const;
  // Strict: throws NoteFormatError for a wrong-typed key, an unsafe id or a
  // path that leaves the note folder.
  static PageEntry fromJson(const nlohmann::ordered_json& map);

  friend bool operator==(const PageEntry& a, const PageEntry& b);
};

}  // namespace plumwick
