/*
 * Makes entries for new pages and converts entries to and from JSON. Reading checks the id and the
 * paths before an entry is returned, and follows side pages by recursion, as writing and comparing
 * do.
 */
#include "app/model/page_entry.h"

#include "app/model/ids.h"
#include "app/model/note_paths.h"
#include "app/model/strict_json.h"

namespace plumwick {
namespace {

// Side pages are only ever one level deep; a hostile manifest must not
// recurse without bound.
constexpr int maxSideDepth = 16;

// `depth` is 0 for the page itself. Sixteen nested side pages are accepted; a seventeenth throws.
PageEntry read(const nlohmann::ordered_json& map, int depth) {
  using namespace strict;
  PageEntry e;
  // A kind that is absent, unknown or not a string is no error: the entry keeps its default kind.
  // "map" is written back as "canvas".
  if (const auto it = map.find("kind"); it != map.end() && it->is_string()) {
    const QString kind = text(*it);
    if (kind == u"pdf")
      e.kind = PageKind::pdf;
    else if (kind == u"canvas" || kind == u"map")
      e.kind = PageKind::canvas;  // "map" is the older name
  }
  e.id = string(map, "id");
  checkPageId(e.id);
  e.md = optionalString(map, "md");
  e.ink = optionalString(map, "ink");
  e.src = optionalString(map, "src");
  e.index = optionalInteger(map, "index");
  // Checks the path text only; links on disk are looked for when resolveNotePath runs.
  for (const auto* path : {&e.md, &e.ink, &e.src})
    if (*path) checkNotePath(**path);
  // A "side" that is not an object is skipped, leaving the page without one.
  if (const auto it = map.find("side"); it != map.end() && it->is_object()) {
    if (depth >= maxSideDepth) throw NoteFormatError("The note file is damaged: side pages nest too deeply");
    e.side = std::make_shared<const PageEntry>(read(*it, depth + 1));
  }
  return e;
}

}  // namespace

QString pageKindName(PageKind kind) {
  switch (kind) {
    case PageKind::pdf:
      return QStringLiteral("pdf");
    case PageKind::canvas:
      return QStringLiteral("canvas");
    case PageKind::flow:
      break;
  }
  return QStringLiteral("flow");
}

QString PageEntry::newId() {
  return newPageId();
}

PageEntry PageEntry::flow() {
  PageEntry e;
  e.id = newId();
  e.md = "pages/" + e.id + ".md";
  e.ink = "pages/" + e.id + ".ink.json";
  return e;
}

// Derives everything from the given id instead of drawing a new one: "p1" gives the id "p1s" and
// the text file "pages/p1.side.md", the same on every call.
PageEntry PageEntry::sideOf(const QString& id) {
  PageEntry e;
  e.id = id + "s";
  e.md = "pages/" + id + ".side.md";
  e.ink = "pages/" + id + ".side.ink.json";
  return e;
}

// Sets no `md`, so NoteFiles loads "" as its text and saves none.
PageEntry PageEntry::canvas() {
  PageEntry e;
  e.id = newId();
  e.kind = PageKind::canvas;
  e.ink = "pages/" + e.id + ".ink.json";
  return e;
}

PageEntry PageEntry::pdf(const QString& src, int index) {
  PageEntry e;
  e.id = newId();
  e.kind = PageKind::pdf;
  e.ink = "pages/" + e.id + ".ink.json";
  e.src = src;
  e.index = index;
  return e;
}

nlohmann::ordered_json PageEntry::toJson() const {
  using strict::utf8;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = utf8(id);
  j["kind"] = utf8(pageKindName(kind));
  // Absent fields are left out rather than written as null; keys keep the order in which they are
  // added here.
  if (md) j["md"] = utf8(*md);
  if (ink) j["ink"] = utf8(*ink);
  if (src) j["src"] = utf8(*src);
  if (index) j["index"] = *index;
  if (side) j["side"] = side->toJson();
  return j;
}

PageEntry PageEntry::fromJson(const nlohmann::ordered_json& map) {
  return read(strict::object(map, "page"), 0);
}

bool operator==(const PageEntry& a, const PageEntry& b) {
  if (a.id != b.id || a.kind != b.kind || a.md != b.md || a.ink != b.ink || a.src != b.src || a.index != b.index)
    return false;
  // Side pages are equal by content, not by pointer; two absent ones are equal, one absent and one
  // present are not.
  if (!a.side || !b.side) return !a.side && !b.side;
  return *a.side == *b.side;
}

}  // namespace plumwick
