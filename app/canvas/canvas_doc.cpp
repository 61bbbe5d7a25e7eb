/*
 * Reads a canvas document from JSON text, writes it back, and answers questions about its nodes
 * and edges. Text passes through tameHugeNumbers and the JSON reader into CanvasDoc::fromJson,
 * which builds the nodes first and then keeps just the edges whose two ends exist. Members that
 * the types do not use travel in their extra objects and form the base that toJson fills in.
 * Geometry may be fractional in memory but is written as integers, so a pass through encode and
 * parse, as in clone, also normalises it.
 */
#include "app/canvas/canvas_doc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/base/json_text.h"
#include "app/model/ids.h"

namespace plumwick {
namespace {

// Coordinates beyond this are no drawing anyone made; capping them keeps the
// rounding to integers defined and the geometry finite.
constexpr double geometryCap = 1e9;
// The band above a group's frame where its title is drawn.
constexpr double titleBand = 30;
constexpr double defaultWidth = 250;
constexpr double defaultHeight = 60;

QString qstr(const std::string& s) {
  return QString::fromStdString(s);
}
std::string utf8(const QString& s) {
  return s.toStdString();
}

// A member of another type counts as absent, so a node whose id is the number 5 has no id and is
// dropped by its caller.
std::optional<QString> stringAt(const CanvasJson& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return qstr(it->get_ref<const std::string&>());
}

// Clamping does not remove a NaN, so both callers test for finite values before they come here.
double capped(double v) {
  return std::clamp(v, -geometryCap, geometryCap);
}

// Any JSON number; anything else, and a value that is not finite, gives the fallback.
double numberAt(const CanvasJson& object, const char* key, double fallback) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return std::isfinite(v) ? capped(v) : fallback;
}

// Halves away from zero, as the file's other writers round.
CanvasJson integerOf(double v) {
  // Rounding has no defined result for NaN or infinity, so these are written as 0. Otherwise 2.5
  // gives 3 and -2.5 gives -3.
  if (!std::isfinite(v)) v = 0;
  return CanvasJson(static_cast<std::int64_t>(std::llround(capped(v))));
}

// Compares with sideName, so reading and writing share one spelling. Case counts: "Top" gives
// none.
std::optional<CSide> sideOf(const CanvasJson& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const QString name = qstr(it->get_ref<const std::string&>());
  for (const CSide side : {CSide::top, CSide::right, CSide::bottom, CSide::left}) {
    if (sideName(side) == name) return side;
  }
  return std::nullopt;
}

CanvasJson without(const CanvasJson& object, std::initializer_list<const char*> keys) {
  CanvasJson rest = CanvasJson::object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
      rest[it.key()] = it.value();
  }
  return rest;
}

bool isNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// True when the token is a well-formed JSON number whose value a double
// cannot hold (1e400).
bool overflows(QByteArrayView token) {
  // Below 300 digits only an exponent can carry a number out of range.
  if (token.size() < 300 && !token.contains('e') && !token.contains('E')) return false;
  // The parser itself is the judge. For 1e400 it throws out_of_range, and that handler must stand
  // before the general one, its base class. A malformed run such as 1-2 ends in the general
  // handler and stays in the text, so the real parse still sees it.
  try {
    return !CanvasJson::parse(token.begin(), token.end()).is_number();
  } catch (const nlohmann::json::out_of_range&) {
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// The JSON reader refuses the whole text over one number out of range; such
// a number becomes null instead, which reads as its member's default.
QByteArray tameHugeNumbers(const QByteArray& text) {
  QByteArray out;
  qsizetype copied = 0;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const char c = text[i];
    // Strings are skipped whole, so a card that contains the words 1e400 is not altered. A
    // backslash takes the next character with it, so an escaped quote does not end the string. An
    // unterminated string can leave i beyond n, which merely ends the loop.
    if (c == '"') {
      ++i;
      while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      qsizetype j = i;
      while (j < n && isNumberByte(text[j])) ++j;
      // For {"x":1e400} the token starts at 5 and ends at 10: the five characters before it are
      // copied, null is added and copied becomes 10. The closing brace follows after the loop.
      if (overflows(QByteArrayView(text).sliced(i, j - i))) {
        out += text.mid(copied, i - copied);
        out += "null";
        copied = j;
      }
      i = j;
    } else {
      ++i;
    }
  }
  // A replacement moves copied past at least one character, so 0 means that none was made and the
  // text can go back as it came.
  if (copied == 0) return text;
  out += text.mid(copied);
  return out;
}

QString firstLine(const QString& text) {
  return text.section(QLatin1Char('\n'), 0, 0);
}

QString arrowOf(const CEdge& e) {
  if (e.fromArrow && e.toArrow) return QStringLiteral("<->");
  if (e.toArrow) return QStringLiteral("->");
  if (e.fromArrow) return QStringLiteral("<-");
  return QStringLiteral("--");
}

}  // namespace

QString sideName(CSide side) {
  switch (side) {
    case CSide::top:
      return QStringLiteral("top");
    case CSide::right:
      return QStringLiteral("right");
    case CSide::bottom:
      return QStringLiteral("bottom");
    case CSide::left:
      return QStringLiteral("left");
  }
  return {};
}

// Only a missing id or type rejects a node. Any other bad member falls back to a default, so one
// wrong value does not cost the user the card.
std::optional<CNode> CNode::fromJson(const CanvasJson& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = stringAt(value, "id");
  const auto type = stringAt(value, "type");
  if (!id || !type) return std::nullopt;
  CNode node;
  node.id = *id;
  node.type = *type;
  // Both "text" and "label" are taken out here for every type; the next lines put back the one
  // that this type does not use. Otherwise it would be lost on the next save.
  node.extra = without(value, {"id", "type", "x", "y", "width", "height", "color", "text", "label"});
  // A member that this type does not use still belongs to the file.
  if (!node.isGroup() && value.contains("label") && !value["label"].is_null()) node.extra["label"] = value["label"];
  if (!node.isText() && value.contains("text") && !value["text"].is_null()) node.extra["text"] = value["text"];
  const double x = numberAt(value, "x", 0);
  const double y = numberAt(value, "y", 0);
  // A missing width gives 250, while 0 or -40 gives 1, so a node that was read never has an empty
  // or inverted rectangle.
  const double width = std::max(1.0, numberAt(value, "width", defaultWidth));
  const double height = std::max(1.0, numberAt(value, "height", defaultHeight));
  node.rect = QRectF(x, y, width, height);
  node.color = stringAt(value, "color");
  if (node.isText()) node.text = stringAt(value, "text").value_or(QString());
  if (node.isGroup()) node.label = stringAt(value, "label");
  return node;
}

// The extra members go in first and the known ones are set over them, so a field of the node wins
// over an extra member of the same name.
CanvasJson CNode::toJson() const {
  CanvasJson j = extra.is_object() ? extra : CanvasJson::object();
  j["id"] = utf8(id);
  j["type"] = utf8(type);
  j["x"] = integerOf(rect.left());
  j["y"] = integerOf(rect.top());
  j["width"] = integerOf(rect.width());
  j["height"] = integerOf(rect.height());
  if (color) j["color"] = utf8(*color);
  if (isText()) j["text"] = utf8(text);
  // An empty title is not written and so comes back as no label after a round trip.
  if (isGroup() && label && !label->isEmpty()) j["label"] = utf8(*label);
  return j;
}

std::optional<CEdge> CEdge::fromJson(const CanvasJson& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = stringAt(value, "id");
  const auto from = stringAt(value, "fromNode");
  const auto to = stringAt(value, "toNode");
  if (!id || !from || !to) return std::nullopt;
  CEdge edge;
  edge.id = *id;
  edge.fromNode = *from;
  edge.toNode = *to;
  edge.fromSide = sideOf(value, "fromSide");
  edge.toSide = sideOf(value, "toSide");
  // The two ends have opposite defaults: without "fromEnd" there is no arrow, without "toEnd"
  // there is one. toJson writes just the departures from these, so both tests must change together
  // with it.
  edge.fromArrow = stringAt(value, "fromEnd") == QLatin1String("arrow");
  edge.toArrow = stringAt(value, "toEnd") != QLatin1String("none");
  edge.color = stringAt(value, "color");
  edge.label = stringAt(value, "label").value_or(QString());
  edge.extra = without(value, {"id", "fromNode", "toNode", "fromSide", "toSide", "fromEnd", "toEnd", "color", "label"});
  return edge;
}

CanvasJson CEdge::toJson() const {
  CanvasJson j = extra.is_object() ? extra : CanvasJson::object();
  j["id"] = utf8(id);
  j["fromNode"] = utf8(fromNode);
  if (fromSide) j["fromSide"] = utf8(sideName(*fromSide));
  if (fromArrow) j["fromEnd"] = "arrow";
  j["toNode"] = utf8(toNode);
  if (toSide) j["toSide"] = utf8(sideName(*toSide));
  if (!toArrow) j["toEnd"] = "none";
  if (color) j["color"] = utf8(*color);
  if (!label.isEmpty()) j["label"] = utf8(label);
  return j;
}

// The flag is cleared first and set only once the document is built, so each early exit and each
// exception reports unreadable text.
CanvasDoc CanvasDoc::parse(const QByteArray& text, bool* readable) {
  if (readable) *readable = false;
  try {
    const CanvasJson value = parseJsonCapped(tameHugeNumbers(text));
    if (!value.is_object()) return empty();
    CanvasDoc doc = fromJson(value);
    if (readable) *readable = true;
    return doc;
  } catch (const std::exception&) {
    return empty();
  }
}

CanvasDoc CanvasDoc::fromJson(const CanvasJson& object) {
  CanvasDoc doc;
  if (!object.is_object()) return doc;
  QSet<QString> nodeIds;
  const auto nodes = object.find("nodes");
  if (nodes != object.end() && nodes->is_array()) {
    for (const CanvasJson& v : *nodes) {
      auto node = CNode::fromJson(v);
      // The first node with an id wins and later ones are dropped, since lookups and edges go by
      // id alone.
      if (!node || nodeIds.contains(node->id)) continue;
      nodeIds.insert(node->id);
      doc.nodes.push_back(std::move(*node));
    }
  }
  QSet<QString> edgeIds;
  const auto edges = object.find("edges");
  if (edges != object.end() && edges->is_array()) {
    for (const CanvasJson& v : *edges) {
      auto edge = CEdge::fromJson(v);
      // An edge to a node that was dropped above goes too, which is why the nodes must be read
      // first. Edge ids are checked for duplicates in a set of their own.
      if (!edge || !nodeIds.contains(edge->fromNode) || !nodeIds.contains(edge->toNode) || edgeIds.contains(edge->id))
        continue;
      edgeIds.insert(edge->id);
      doc.edges.push_back(std::move(*edge));
    }
  }
  doc.extra = without(object, {"nodes", "edges"});
  return doc;
}

QString CanvasDoc::newId() {
  // Every hex digit of an item id is drawn uniformly on its own, so any 16 of them will do.
  return plumwick::newId().left(16);
}

CanvasJson CanvasDoc::toJson() const {
  CanvasJson j = extra.is_object() ? extra : CanvasJson::object();
  CanvasJson nodeList = CanvasJson::array();
  for (const CNode& n : nodes) nodeList.push_back(n.toJson());
  CanvasJson edgeList = CanvasJson::array();
  for (const CEdge& e : edges) edgeList.push_back(e.toJson());
  // Both lists are written even when empty.
  j["nodes"] = std::move(nodeList);
  j["edges"] = std::move(edgeList);
  return j;
}

// The editor compares these texts to find out whether anything changed, so equal documents must
// give equal bytes.
QByteArray CanvasDoc::encode() const {
  // Strings come from valid UTF-8 or from QString; replacing keeps a stray
  // surrogate from failing a save.
  const std::string s = toJson().dump(1, '\t', false, CanvasJson::error_handler_t::replace);
  return QByteArray(s.data(), qsizetype(s.size()));
}

// The copy also passes the reader's checks: an edge without both its nodes is dropped, and a width
// of 0.4 is written as 0 and read back as 1.
CanvasDoc CanvasDoc::clone() const {
  return parse(encode());
}

// The pointer leads into the vector and is no longer valid once nodes are added or removed; look
// the id up again after that.
CNode* CanvasDoc::node(const QString& id) {
  for (CNode& n : nodes) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

const CNode* CanvasDoc::node(const QString& id) const {
  return const_cast<CanvasDoc*>(this)->node(id);
}

CEdge* CanvasDoc::edge(const QString& id) {
  for (CEdge& e : edges) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

const CEdge* CanvasDoc::edge(const QString& id) const {
  return const_cast<CanvasDoc*>(this)->edge(id);
}

// One set serves nodes and edges alike, so an id that both bear removes both.
void CanvasDoc::remove(const QSet<QString>& ids) {
  std::erase_if(nodes, [&](const CNode& n) { return ids.contains(n.id); });
  std::erase_if(
      edges, [&](const CEdge& e) { return ids.contains(e.id) || ids.contains(e.fromNode) || ids.contains(e.toNode); });
}

std::optional<QRectF> CanvasDoc::bounds() const {
  if (nodes.empty()) return std::nullopt;
  // The infinities give way to the first node's edges, so a board lying wholly at negative
  // coordinates is measured correctly.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const CNode& n : nodes) {
    left = std::min(left, n.rect.left());
    // A group with its top at 100 counts from 70, so its title lies inside the bounds.
    top = std::min(top, n.rect.top() - (n.isGroup() ? titleBand : 0));
    right = std::max(right, n.rect.right());
    bottom = std::max(bottom, n.rect.bottom());
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Cards and titled groups come first in reading order, then one line for each edge, such as "Plan
// -> Done: later". Blank cards and untitled groups get no paragraph, yet their edges are still
// listed.
QString CanvasDoc::outline() const {
  std::vector<const CNode*> shown;
  for (const CNode& n : nodes) {
    if ((n.isText() && !n.text.trimmed().isEmpty()) || (n.isGroup() && n.label && !n.label->isEmpty()))
      shown.push_back(&n);
  }
  // Stable, so nodes at the same place keep the document's order.
  std::stable_sort(shown.begin(), shown.end(), [](const CNode* a, const CNode* b) {
    // Top first, then left: nodes at (200, 0), (0, 60) and (0, 0) come out as (0, 0), (200, 0),
    // (0, 60).
    if (a->rect.top() != b->rect.top()) return a->rect.top() < b->rect.top();
    return a->rect.left() < b->rect.left();
  });
  QString out;
  for (const CNode* n : shown) {
    out += n->isGroup() ? QStringLiteral("## ") + *n->label : n->text.trimmed();
    out += QStringLiteral("\n\n");
  }
  // Names an edge's end by the group's title or by the first line of the card's text; it is empty
  // for a node that has neither.
  const auto words = [this](const QString& id) -> QString {
    const CNode* n = node(id);
    if (!n) return {};
    if (n->isGroup()) return n->label.value_or(QString());
    return firstLine(n->text.trimmed()).trimmed();
  };
  for (const CEdge& e : edges) {
    out += words(e.fromNode) + QLatin1Char(' ') + arrowOf(e) + QLatin1Char(' ') + words(e.toNode);
    if (!e.label.isEmpty()) out += QStringLiteral(": ") + e.label;
    out += QLatin1Char('\n');
  }
  return out.trimmed();
}

}  // namespace plumwick
