#pragma once
// A small, lenient XML reader for the hierarchy and page documents OneNote
// hands out and for the HTML-like runs inside its text elements. It builds a
// tree and validates nothing it does not need; the input comes from outside,
// so nesting is capped and every step of the reader consumes input.
#include <QList>
#include <QString>
#include <QStringView>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace plumwick {

// The reader cannot build a tree from the text; the message says why.
class XmlFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Input that is read as far as its form goes but holds an impossible value
// (a character reference that is no code point, a value cut off at the end).
class XmlInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Deeper documents fail with "nested too deeply": the tree is freed and
// walked recursively, and no OneNote page comes near this.
inline constexpr int xmlMaxDepth = 1000;

class XmlNode;

// One item of an element's content: a child element (by index into children)
// or a run of text.
struct XmlItem {
  qsizetype child = -1;
  QString text;
  bool isNode() const { return child >= 0; }
};

using XmlAttributes = QList<std::pair<QString, QString>>;

class XmlNode {
 public:
  XmlNode(QString name, XmlAttributes attributes) : name(std::move(name)), attributes(std::move(attributes)) {}

  QString name;              // as written, prefix included
  XmlAttributes attributes;  // insertion order, values decoded
  std::vector<XmlNode> children;
  QString text;                  // own text runs joined
  std::vector<XmlItem> content;  // children and text runs interleaved

  // The attribute's value, or none.
  std::optional<QString> operator[](QStringView attribute) const;
  // The attribute's value, or fallback.
  QString attr(QStringView attribute, const QString& fallback = {}) const;
  // The name behind the first ':'.
  QStringView local() const;

  const XmlNode& childOf(const XmlItem& item) const { return children[static_cast<size_t>(item.child)]; }

  class Children;
  class Descendants;
  // Child elements with that local name, produced while iterated.
  Children all(QStringView localName) const;
  const XmlNode* first(QStringView localName) const;
  // Elements below this one with that local name, depth first in document
  // order, produced while iterated.
  Descendants descendants(QStringView localName) const;

 private:
  friend class XmlParser;
  void addText(const QString& run);
};

class XmlNode::Children {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    using pointer = const XmlNode*;
    using reference = const XmlNode&;
    iterator() = default;
    iterator(const XmlNode* parent, size_t at, QStringView name) : parentValue(parent), atValue(at), nameValue(name) {
      settle();
    }
    const XmlNode& operator*() const { return parentValue->children[atValue]; }
    const XmlNode* operator->() const { return &parentValue->children[atValue]; }
    iterator& operator++() {
      ++atValue;
      settle();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& other) const { return atValue == other.atValue; }

   private:
    void settle();
    const XmlNode* parentValue = nullptr;
    size_t atValue = 0;
    QStringView nameValue;
  };
  Children(const XmlNode* parent, QStringView name) : parentValue(parent), nameValue(name) {}
  iterator begin() const { return {parentValue, 0, nameValue}; }
  iterator end() const { return {parentValue, parentValue->children.size(), nameValue}; }

 private:
  const XmlNode* parentValue;
  QStringView nameValue;
};

class XmlNode::Descendants {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    using pointer = const XmlNode*;
    using reference = const XmlNode&;
    iterator() = default;
    iterator(const XmlNode* root, QStringView name);
    const XmlNode& operator*() const { return *current; }
    const XmlNode* operator->() const { return current; }
    iterator& operator++() {
      advance();
      return *this;
    }
    bool operator==(const iterator& other) const { return current == other.current; }

   private:
    void advance();
    // The walk keeps its own stack so deep trees cost heap, not call stack.
    std::vector<std::pair<const XmlNode*, size_t>> stackValue;
    const XmlNode* current = nullptr;
    QStringView nameValue;
  };
  Descendants(const XmlNode* root, QStringView name) : rootValue(root), nameValue(name) {}
  iterator begin() const { return {rootValue, nameValue}; }
  iterator end() const { return {}; }

 private:
  const XmlNode* rootValue;
  QStringView nameValue;
};

// Reads a whole document; its first top-level element. Throws XmlFormatError
// (or XmlInputError, see there).
XmlNode parseXml(QStringView text);

// The five XML entities, nbsp and numeric references replaced; everything
// else stays as written. Throws XmlInputError for a number that is no code
// point.
QString decodeEntities(QStringView text);

// The position just behind the first marker at or after from; throws
// XmlFormatError "missing " + marker when there is none.
qsizetype after(QStringView text, QStringView marker, qsizetype from);

}  // namespace plumwick
