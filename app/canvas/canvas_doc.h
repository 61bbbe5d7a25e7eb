#pragma once
// The document of a canvas page and its JSON Canvas file form. The reader is
// tolerant: bad nodes and edges are dropped one by one, and members it does
// not use are carried through and written back where they stood.
#include <QByteArray>
#include <QRectF>
#include <QSet>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace plumwick {

using CanvasJson = nlohmann::ordered_json;

// A side of a node; the JSON form is the name.
enum class CSide { top, right, bottom, left };

QString sideName(CSide side);

struct CNode {
  QString id;
  QString type;  // "text", "group" or any type of the file, kept as read
  QRectF rect;   // canvas units, y down; at least 1 by 1 after reading
  std::optional<QString> color;
  QString text;                  // Markdown storage form for a text node, "" otherwise
  std::optional<QString> label;  // a group's title
  CanvasJson extra = CanvasJson::object();

  bool isText() const { return type == QLatin1String("text"); }
  bool isGroup() const { return type == QLatin1String("group"); }

  // None when the value is not an object with a string id and type.
  static std::optional<CNode> fromJson(const CanvasJson& value);
  CanvasJson toJson() const;
};

struct CEdge {
  QString id;  // apart from node ids: an edge may bear a node's id
  QString fromNode;
  QString toNode;
  std::optional<CSide> fromSide;  // none: the side facing the other node
  std::optional<CSide> toSide;
  bool fromArrow = false;
  bool toArrow = true;
  std::optional<QString> color;
  QString label;
  CanvasJson extra = CanvasJson::object();

  // None when the value is not an object with string id, fromNode and toNode.
  static std::optional<CEdge> fromJson(const CanvasJson& value);
  CanvasJson toJson() const;
};

class CanvasDoc {
 public:
  std::vector<CNode> nodes;  // file order, also the drawing order within a layer
  std::vector<CEdge> edges;
  CanvasJson extra = CanvasJson::object();  // top-level members besides "nodes" and "edges"

  // Never fails: text that is not a JSON object gives an empty document.
  // `readable` tells whether it was one, so a caller can keep an unreadable
  // file aside instead of replacing it with an empty board.
  static CanvasDoc parse(const QByteArray& text, bool* readable = nullptr);
  static CanvasDoc fromJson(const CanvasJson& object);
  static CanvasDoc empty() { return CanvasDoc(); }
  // A fresh id: 16 lower-case hex digits from the secure random source.
  static QString newId();

  CanvasJson toJson() const;
  // The file text: TAB-indented JSON, no line break at the end.
  QByteArray encode() const;
  // A deep copy through the file form, so it has the written integers.
  CanvasDoc clone() const;

  CNode* node(const QString& id);
  const CNode* node(const QString& id) const;
  CEdge* edge(const QString& id);
  const CEdge* edge(const QString& id) const;
  // Removes the nodes and edges with these ids, and the edges at removed nodes.
  void remove(const QSet<QString>& ids);
  // Every node's rectangle, a group's with its title band above; none without nodes.
  std::optional<QRectF> bounds() const;
  // The plain-text form that the export takes as the page's text.
  QString outline() const;
};

}  // namespace plumwick
