/*
 * Turns XML or HTML-like text into a tree of XmlNode and supplies the lookups that walk it. The
 * parser moves one position forward through the text and keeps a stack of open elements; each text
 * run or child goes to the element on top of that stack. Text and attribute values pass through
 * decodeEntities before they are stored, while CDATA is stored as it stands. Broken form ends the
 * parse with an exception, so a caller gets a whole tree or none.
 */
#include "app/onenote/xml_lite.h"

#include <QHash>

namespace plumwick {

namespace {

// Only the four characters XML counts as white space; a no-break space is content and stays.
bool isSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

QStringView trimmedSpace(QStringView s) {
  qsizetype a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.sliced(a, b - a);
}

bool isDigit(char16_t u) {
  return u >= u'0' && u <= u'9';
}

int hexValue(char16_t u) {
  if (isDigit(u)) return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// QString holds UTF-16, so a code point above 0xFFFF takes two units: 0x1F600 becomes 0xD83D,
// 0xDE00.
void appendCodePoint(QString& out, char32_t cp) {
  if (cp > 0xFFFF) {
    out += QChar(QChar::highSurrogate(cp));
    out += QChar(QChar::lowSurrogate(cp));
  } else {
    out += QChar(static_cast<char16_t>(cp));
  }
}

// A numeric reference behind "&#" (hex when the x is there); the length it
// takes including the ';', or 0 when the text there is no reference.
qsizetype numericReference(QStringView s, qsizetype at, bool hex, char32_t& cp) {
  qsizetype i = at;
  bool tooBig = false;
  char32_t value = 0;
  while (i < s.size()) {
    const int digit = hex ? hexValue(s[i].unicode()) : (isDigit(s[i].unicode()) ? s[i].unicode() - u'0' : -1);
    if (digit < 0) break;
    // Adding stops once the limit is passed, so a long number cannot wrap round to a valid one.
    // The digits are still consumed, because without a closing ';' the whole is plain text and no
    // error.
    if (!tooBig) {
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
      if (value > 0x10FFFF) tooBig = true;
    }
    ++i;
  }
  // At least one digit and the ';' are required: "&#;" and "&#12 " both give 0.
  if (i == at || i >= s.size() || s[i] != u';') return 0;
  if (tooBig) throw XmlInputError("a character reference is no code point");
  cp = value;
  return i + 1 - at;
}

struct NamedEntity {
  QStringView name;
  char16_t ch;
};
// The names include the ';', so "&ampx" matches none of them.
constexpr NamedEntity namedEntities[] = {{u"amp;", u'&'},  {u"lt;", u'<'},    {u"gt;", u'>'},
                                         {u"quot;", u'"'}, {u"apos;", u'\''}, {u"nbsp;", u'\u00A0'}};

}  // namespace

// Copies the text between references and replaces each reference once; the output is not scanned
// again, so "&amp;lt;" becomes "&lt;". In "a&lt;b" the '&' is at 1, three characters behind it are
// taken, and copying resumes at 5.
QString decodeEntities(QStringView text) {
  qsizetype amp = text.indexOf(u'&');
  if (amp < 0) return text.toString();
  QString out;
  out.reserve(text.size());
  qsizetype done = 0;
  while (amp >= 0) {
    out += text.sliced(done, amp - done);
    const qsizetype at = amp + 1;
    qsizetype taken = 0;  // characters behind the '&'
    if (at < text.size() && text[at] == u'#') {
      char32_t cp = 0;
      const bool hex = at + 1 < text.size() && text[at + 1] == u'x';
      const qsizetype n = numericReference(text, at + (hex ? 2 : 1), hex, cp);
      if (n > 0) {
        appendCodePoint(out, cp);
        // The count starts behind the prefix, so '#' and any 'x' are added: "&#x41;" gives 3 + 2 =
        // 5.
        taken = n + (hex ? 2 : 1);
      }
    } else {
      for (const NamedEntity& e : namedEntities) {
        if (text.sliced(at).startsWith(e.name)) {
          out += QChar(e.ch);
          taken = e.name.size();
          break;
        }
      }
    }
    // Nothing was recognised: the '&' is kept and the search goes on right behind it, so "&foo;"
    // stays as written.
    if (taken == 0) out += u'&';
    done = at + taken;
    amp = text.indexOf(u'&', done);
  }
  out += text.sliced(done);
  return out;
}

qsizetype after(QStringView text, QStringView marker, qsizetype from) {
  const qsizetype at = text.indexOf(marker, from);
  if (at < 0) throw XmlFormatError(("missing " + marker.toString()).toStdString());
  return at + marker.size();
}

std::optional<QString> XmlNode::operator[](QStringView attribute) const {
  for (const auto& [key, value] : attributes)
    if (key == attribute) return value;
  return std::nullopt;
}

QString XmlNode::attr(QStringView attribute, const QString& fallback) const {
  for (const auto& [key, value] : attributes)
    if (key == attribute) return value;
  return fallback;
}

// The result is a view into name and is valid only while the node and its name stay unchanged.
QStringView XmlNode::local() const {
  const qsizetype colon = name.indexOf(u':');
  return colon < 0 ? QStringView(name) : QStringView(name).sliced(colon + 1);
}

// A first run is shared between text and content rather than copied.
void XmlNode::addText(const QString& run) {
  text += run;
  // Runs split by a comment or CDATA join into one item: "a<!--x-->b" leaves a single "ab" in
  // content. A child element between them starts a new item.
  if (!content.empty() && !content.back().isNode())
    content.back().text += run;
  else
    content.push_back({-1, run});
}

// The range keeps a pointer to this node and a view of the name, so both must outlive the loop.
XmlNode::Children XmlNode::all(QStringView localName) const {
  return {this, localName};
}

const XmlNode* XmlNode::first(QStringView localName) const {
  for (const XmlNode& child : children)
    if (child.local() == localName) return &child;
  return nullptr;
}

XmlNode::Descendants XmlNode::descendants(QStringView localName) const {
  return {this, localName};
}

// Stops at a match or at children.size(), which is the position end() holds.
void XmlNode::Children::iterator::settle() {
  while (atValue < parentValue->children.size() && parentValue->children[atValue].local() != nameValue) ++atValue;
}

XmlNode::Descendants::iterator::iterator(const XmlNode* root, QStringView name) : nameValue(name) {
  // The root goes onto the stack without being compared, so it is never among the results.
  stackValue.emplace_back(root, 0);
  advance();
}

void XmlNode::Descendants::iterator::advance() {
  // Each step visits the next node in document order, then descends into it.
  current = nullptr;
  while (!stackValue.empty()) {
    // These are references into the stack, and emplace_back below may move its storage; next is
    // therefore advanced and child fetched before the push.
    auto& [node, next] = stackValue.back();
    if (next >= node->children.size()) {
      stackValue.pop_back();
      continue;
    }
    const XmlNode* child = &node->children[next++];
    // Pushed before the name is compared, so a match's own descendants are searched too and nested
    // elements of the same name are found.
    stackValue.emplace_back(child, 0);
    if (child->local() == nameValue) {
      current = child;
      return;
    }
  }
}

// One forward pass over the text with a stack of open elements.
class XmlParser {
 public:
  // Only a view is kept, so the text must outlive the parser.
  explicit XmlParser(QStringView s) : s_(s) {}

  XmlNode run() {
    while (pos_ < s_.size()) {
      const qsizetype lt = s_.indexOf(u'<', pos_);
      const qsizetype textEnd = lt < 0 ? s_.size() : lt;
      // Text outside the elements has no owner and is dropped.
      if (textEnd > pos_ && !open_.empty()) open_.back()->addText(decodeEntities(s_.sliced(pos_, textEnd - pos_)));
      if (lt < 0) break;
      pos_ = lt;
      markup();
    }
    // Elements still open at the end of the text count as closed; only a text without an element
    // fails here.
    if (!rootValue) throw XmlFormatError("no element");
    // Moves the tree out, so a parser is good for one run.
    return std::move(*rootValue);
  }

 private:
  bool at(QStringView token) const { return s_.sliced(pos_).startsWith(token); }

  void markup() {
    // The order matters: "<!" also begins comments and CDATA, and tested first it would end them
    // at their first '>'.
    if (at(u"<?")) {
      pos_ = after(s_, u"?>", pos_ + 2);
    } else if (at(u"<!--")) {
      pos_ = after(s_, u"-->", pos_ + 4);
    } else if (at(u"<![CDATA[")) {
      const qsizetype close = s_.indexOf(u"]]>", pos_ + 9);
      if (close < 0) throw XmlFormatError("unclosed CDATA");
      if (!open_.empty()) open_.back()->addText(s_.sliced(pos_ + 9, close - pos_ - 9).toString());
      pos_ = close + 3;
    } else if (at(u"<!")) {
      pos_ = after(s_, u">", pos_ + 2);
    } else if (at(u"</")) {
      const qsizetype gt = s_.indexOf(u'>', pos_ + 2);
      if (gt < 0 || open_.empty()) throw XmlFormatError("stray closing tag");
      // The tag's name is not compared; a closing tag ends the innermost open element.
      open_.pop_back();
      pos_ = gt + 1;
    } else {
      startTag();
    }
  }

  void startTag() {
    qsizetype i = pos_ + 1;
    while (i < s_.size() && !isSpace(s_[i]) && s_[i] != u'>' && s_[i] != u'/') ++i;
    QString name = s_.sliced(pos_ + 1, i - pos_ - 1).toString();
    pos_ = i;
    XmlAttributes attributes;
    QHash<QString, qsizetype> index;  // only for tags with many attributes
    bool selfClosing = false;
    for (;;) {
      while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
      if (pos_ >= s_.size()) throw XmlFormatError("unclosed tag");
      if (s_[pos_] == u'>') break;
      if (at(u"/>")) {
        selfClosing = true;
        break;
      }
      attribute(attributes, index);
    }
    pos_ += selfClosing ? 2 : 1;
    // Checked before the node is made: with 1000 elements open, one more fails, even a
    // self-closing one.
    if (open_.size() >= static_cast<size_t>(xmlMaxDepth)) throw XmlFormatError("nested too deeply");

    XmlNode* node = nullptr;
    if (!open_.empty()) {
      XmlNode* parent = open_.back();
      parent->children.emplace_back(std::move(name), std::move(attributes));
      // The child is appended first, so its index is size - 1. The pointer below is taken after
      // that growth, which may have moved the earlier, already closed children.
      parent->content.push_back({static_cast<qsizetype>(parent->children.size() - 1), {}});
      node = &parent->children.back();
    } else if (!rootValue) {
      rootValue.emplace(std::move(name), std::move(attributes));
      node = &*rootValue;
    } else {
      // A later top-level element is read through and kept nowhere.
      dropped_.emplace(std::move(name), std::move(attributes));
      // It needs a real node because its children and text are still attached while it is read.
      node = &*dropped_;
    }
    if (!selfClosing) open_.push_back(node);
  }

  void attribute(XmlAttributes& attributes, QHash<QString, qsizetype>& index) {
    const qsizetype eq = s_.indexOf(u'=', pos_);
    if (eq < 0) throw XmlFormatError("attribute without a value");
    QString name = trimmedSpace(s_.sliced(pos_, eq - pos_)).toString();
    qsizetype i = eq + 1;
    while (i < s_.size() && isSpace(s_[i])) ++i;
    if (i >= s_.size()) throw XmlInputError("the text ends inside an attribute");
    const QChar quote = s_[i];
    if (quote != u'"' && quote != u'\'') throw XmlFormatError("bad attribute");
    // Only the same quote ends the value, so '>' and the other quote may stand inside it.
    const qsizetype close = s_.indexOf(quote, i + 1);
    if (close < 0) throw XmlFormatError("bad attribute");
    QString value = decodeEntities(s_.sliced(i + 1, close - i - 1));
    pos_ = close + 1;

    // A repeated name keeps its place and takes the last value.
    qsizetype found = -1;
    // Few attributes are searched in place. With 17 stored, the next one builds the index from
    // them, and from then on each new name is added to it, which keeps a tag with very many
    // attributes from costing quadratic time.
    if (attributes.size() <= 16) {
      for (qsizetype k = 0; k < attributes.size(); ++k)
        if (attributes[k].first == name) found = k;
    } else {
      if (index.isEmpty())
        for (qsizetype k = 0; k < attributes.size(); ++k) index.insert(attributes[k].first, k);
      found = index.value(name, -1);
    }
    if (found >= 0) {
      attributes[found].second = std::move(value);
      return;
    }
    // Must precede the append: size() is still the new entry's position, and name is moved away
    // below.
    if (!index.isEmpty()) index.insert(name, attributes.size());
    attributes.append({std::move(name), std::move(value)});
  }

  QStringView s_;
  // The next unread character; each branch of markup() leaves it behind what it read.
  qsizetype pos_ = 0;
  // Pointers stay valid: only the innermost open element gains children.
  std::vector<XmlNode*> open_;
  std::optional<XmlNode> rootValue;
  std::optional<XmlNode> dropped_;
};

XmlNode parseXml(QStringView text) {
  return XmlParser(text).run();
}

}  // namespace plumwick
