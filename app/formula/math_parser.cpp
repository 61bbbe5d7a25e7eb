#include "app/formula/math_parser.h"

#include <QColor>

#include "app/formula/formula_tree.h"
#include "app/formula/notation.h"

namespace plumwick {

namespace {

using K = MathNodeKind;

enum class Alphabet { Italic, Upright, DoubleStruck, Calligraphic, Bold, BoldItalic };

bool isLetterCp(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

MathNode makeNode(K kind, int start, int end) {
  MathNode n;
  n.kind = kind;
  n.range = {start, end};
  return n;
}

// Chemistry (\ce) and units (\pu) in the forms the notation rules write.
class ChemReader;

class Parser {
 public:
  explicit Parser(QStringView src) : s_(src) {}

  MathNode root() {
    MathNode g = makeNode(K::Group, 0, int(s_.size()));
    readRow(g.kids, Stop::None);
    return g;
  }

 private:
  enum class Stop { None, Brace, Bracket, Cell, Right };

  bool atEnd() const { return pos_ >= s_.size(); }
  QChar peek(int ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : QChar(); }
  bool lookingAt(QStringView t) const { return s_.mid(pos_).startsWith(t); }

  void ws() {
    while (!atEnd() && (peek() == u' ' || peek() == u'\n' || peek() == u'\t')) ++pos_;
  }

  // A backslash and a control word or one character; the backslash alone at
  // the end of the text or before a line end.
  QStringView command() {
    const int start = pos_;
    ++pos_;
    if (atEnd() || peek() == u'\n' || peek() == u'\r') return s_.mid(start, 1);
    if (isAsciiLetter(peek())) {
      while (!atEnd() && isAsciiLetter(peek())) ++pos_;
    } else {
      pos_ += peek().isHighSurrogate() && pos_ + 1 < s_.size() ? 2 : 1;
    }
    return s_.mid(start, pos_ - start);
  }

  bool atStop(Stop stop) const {
    switch (stop) {
      case Stop::None:
        return false;
      case Stop::Brace:
        return peek() == u'}';
      case Stop::Bracket:
        return peek() == u']';
      case Stop::Cell:
        return peek() == u'&' || lookingAt(u"\\\\") || lookingAt(u"\\end");
      case Stop::Right:
        return lookingAt(u"\\right") && !(pos_ + 6 < s_.size() && isAsciiLetter(s_[pos_ + 6]));
    }
    return false;
  }

  void readRow(std::vector<MathNode>& row, Stop stop) {
    const std::optional<QRgb> saved = colour_;
    while (true) {
      ws();
      if (atEnd() || atStop(stop)) break;
      if (stop != Stop::Brace && peek() == u'}') {
        ++pos_;  // a closing brace with no group open here
        continue;
      }
      readAtom(row);
    }
    colour_ = saved;  // \color reaches to the end of its group
  }

  void add(std::vector<MathNode>& row, MathNode n) {
    if (!n.colour) n.colour = colour_;
    row.push_back(std::move(n));
  }

  // A brace group as a Group node (range with its braces), or one atom.
  MathNode readArg() {
    ws();
    if (peek() == u'{') return readBraceGroup();
    MathNode g = makeNode(K::Group, pos_, pos_);
    if (!atEnd() && peek() != u'}' && peek() != u'&') readAtom(g.kids);
    g.range.end = pos_;
    if (g.kids.size() == 1) return std::move(g.kids.front());
    return g;
  }

  MathNode readBraceGroup() {
    MathNode g = makeNode(K::Group, pos_, pos_);
    ++pos_;
    readRow(g.kids, Stop::Brace);
    if (!atEnd()) ++pos_;
    g.range.end = pos_;
    g.colour = colour_;
    return g;
  }

  // Beyond the nesting limit the rest is shown as source, not parsed.
  MathNode restAsError(int start) {
    MathNode e = makeNode(K::Error, start, int(s_.size()));
    e.text = s_.mid(start).toString();
    pos_ = int(s_.size());
    return e;
  }

  // A brace argument as raw text (no nesting), with its inner span.
  QStringView rawArg(int* innerStart = nullptr) {
    ws();
    if (innerStart) *innerStart = pos_;
    if (atEnd()) return {};
    if (peek() != u'{') {
      const int start = pos_;
      if (peek() == u'\\') return command();
      pos_ += peek().isHighSurrogate() && pos_ + 1 < s_.size() ? 2 : 1;
      return s_.mid(start, pos_ - start);
    }
    ++pos_;
    const int start = pos_;
    if (innerStart) *innerStart = start;
    int depth = 1;
    while (!atEnd()) {
      const QChar c = peek();
      if (c == u'\\') {
        pos_ += 2;
        continue;
      }
      if (c == u'{') ++depth;
      if (c == u'}' && --depth == 0) break;
      ++pos_;
    }
    pos_ = std::min<int>(pos_, int(s_.size()));
    const QStringView inner = s_.mid(start, pos_ - start);
    if (!atEnd()) ++pos_;
    return inner;
  }

  void readAtom(std::vector<MathNode>& row);
  void readCommand(std::vector<MathNode>& row, int start);
  void attachScript(std::vector<MathNode>& row, bool sup, int start, MathNode script);
  MathNode symbolNode(char32_t cp, int start, int end);
  MathNode alphabetGroup(Alphabet a, int start);
  MathNode textGroup(int start);
  MathNode chemistry(bool units, int start);
  MathNode fence(int start);
  MathNode grid(int start);

  QStringView s_;
  int pos_ = 0;
  int depth_ = 0;
  Alphabet alphabet_ = Alphabet::Italic;
  std::optional<QRgb> colour_;

  friend class ChemReader;
};

MathNode Parser::symbolNode(char32_t cp, int start, int end) {
  MathNode n = makeNode(K::Symbol, start, end);
  MathSymbol sym = charSymbol(cp);
  if (isLetterCp(cp) || (cp >= U'0' && cp <= U'9')) {
    switch (alphabet_) {
      case Alphabet::Italic:
        break;
      case Alphabet::Upright:
        sym.cp = cp;
        break;
      case Alphabet::DoubleStruck:
        sym.cp = doubleStruck(cp);
        break;
      case Alphabet::Calligraphic:
        sym.cp = calligraphic(cp);
        break;
      case Alphabet::Bold:
        sym.cp = boldUpright(cp);
        break;
      case Alphabet::BoldItalic:
        sym.cp = boldItalic(cp);
        break;
    }
  }
  n.cp = sym.cp;
  n.cls = sym.cls;
  return n;
}

void Parser::attachScript(std::vector<MathNode>& row, bool sup, int start, MathNode script) {
  MathNode* last = row.empty() ? nullptr : &row.back();
  if (last && last->kind == K::Scripts && !(sup ? last->hasSup : last->hasSub)) {
    (sup ? last->hasSup : last->hasSub) = true;
    last->kids[sup ? 2 : 1] = std::move(script);
    last->range.end = pos_;
    return;
  }
  MathNode s = makeNode(K::Scripts, start, pos_);
  s.colour = colour_;
  if (last && last->kind != K::Scripts && last->kind != K::Space) {
    s.range.start = last->range.start;
    s.kids.push_back(std::move(*last));
    row.pop_back();
  } else {
    s.kids.push_back(makeNode(K::Group, start, start));  // an empty nucleus, as {}^{2}
  }
  s.kids.push_back(makeNode(K::Group, start, start));
  s.kids.push_back(makeNode(K::Group, start, start));
  (sup ? s.hasSup : s.hasSub) = true;
  s.kids[sup ? 2 : 1] = std::move(script);
  row.push_back(std::move(s));
}

void Parser::readAtom(std::vector<MathNode>& row) {
  const int start = pos_;
  // Every nesting passes here, braced or not (\frac\frac...); a tree at the
  // editor's deepest nesting takes about three levels per step.
  if (depth_ > 3 * kMaxNesting) {
    add(row, restAsError(start));
    return;
  }
  struct Deeper {
    int& d;
    explicit Deeper(int& depth) : d(depth) { ++d; }
    ~Deeper() { --d; }
  } deeper(depth_);
  const QChar c = peek();
  if (lookingAt(u"#?") || lookingAt(u"#@")) {
    pos_ += 2;
    return;
  }
  if (c == u'^' || c == u'_') {
    ++pos_;
    MathNode arg = readArg();
    attachScript(row, c == u'^', start, std::move(arg));
    return;
  }
  if (c == u'\'') {
    ++pos_;
    MathNode prime = makeNode(K::Symbol, start, pos_);
    prime.cp = 0x2032;
    prime.colour = colour_;
    attachScript(row, true, start, std::move(prime));
    return;
  }
  if (c == u'{') {
    if (lookingAt(u"{,}")) {
      pos_ += 3;
      MathNode comma = makeNode(K::Symbol, start, pos_);
      comma.cp = U',';
      add(row, std::move(comma));  // the decimal comma is ordinary
      return;
    }
    add(row, readBraceGroup());
    return;
  }
  if (c == u'~') {
    ++pos_;
    MathNode sp = makeNode(K::Space, start, pos_);
    sp.space = *commandSpace(u"~");
    add(row, std::move(sp));
    return;
  }
  if (c == u'\\') {
    readCommand(row, start);
    return;
  }
  char32_t cp = c.unicode();
  ++pos_;
  if (c.isHighSurrogate() && !atEnd() && peek().isLowSurrogate()) {
    cp = QChar::surrogateToUcs4(c, peek());
    ++pos_;
  }
  add(row, symbolNode(cp, start, pos_));
}

MathNode Parser::alphabetGroup(Alphabet a, int start) {
  const Alphabet saved = alphabet_;
  alphabet_ = a;
  MathNode arg = readArg();
  alphabet_ = saved;
  if (arg.kind == K::Group) {
    arg.range.start = start;
    arg.range.end = pos_;
  }
  return arg;
}

// \text{...}: runs of text with the escapes the writer uses decoded; an
// unknown command inside is an error item.
MathNode Parser::textGroup(int start) {
  MathNode g = makeNode(K::Group, start, start);
  int inner = 0;
  const QStringView arg = rawArg(&inner);
  g.range.end = pos_;
  MathNode run = makeNode(K::Text, inner, inner);
  auto flush = [&](int at) {
    if (!run.text.isEmpty()) {
      run.range.end = at;
      run.colour = colour_;
      g.kids.push_back(std::move(run));
    }
    run = makeNode(K::Text, at, at);
  };
  for (int i = 0; i < arg.size();) {
    const int at = inner + i;
    const QChar ch = arg[i];
    if (ch == u'{' || ch == u'}') {
      ++i;
      continue;
    }
    if (ch != u'\\') {
      if (run.text.isEmpty()) run.range.start = at;
      run.text += ch;
      run.textRanges.push_back({at, at + 1});
      ++i;
      continue;
    }
    const QStringView rest = arg.mid(i);
    int len = 0;
    QChar decoded;
    if (rest.startsWith(u"\\backslash{}")) {
      len = 12, decoded = u'\\';
    } else if (rest.startsWith(u"\\backslash") && !(rest.size() > 10 && isAsciiLetter(rest[10]))) {
      len = 10, decoded = u'\\';
    } else if (rest.size() > 1 && QStringView(u"{}$&#%_^~ ").contains(rest[1])) {
      len = 2, decoded = rest[1];
    }
    if (len > 0) {
      if (run.text.isEmpty()) run.range.start = at;
      run.text += decoded;
      run.textRanges.push_back({at, at + len});
      i += len;
      continue;
    }
    flush(at);
    len = 1;
    while (i + len < arg.size() && isAsciiLetter(arg[i + len])) ++len;
    if (len == 1 && i + 1 < arg.size()) len = 2;
    MathNode e = makeNode(K::Error, at, at + len);
    e.text = arg.mid(i, len).toString();
    g.kids.push_back(std::move(e));
    i += len;
    run = makeNode(K::Text, inner + i, inner + i);
  }
  flush(inner + int(arg.size()));
  if (g.kids.size() == 1 && g.kids.front().kind == K::Text) {
    MathNode only = std::move(g.kids.front());
    only.range = g.range;
    return only;
  }
  return g;
}

MathNode Parser::fence(int start) {
  MathNode f = makeNode(K::Fence, start, start);
  auto delimiter = [&]() -> QString {
    ws();
    if (atEnd()) return QStringLiteral(".");
    if (peek() == u'\\') return command().toString();
    const int at = pos_;
    pos_ += peek().isHighSurrogate() && pos_ + 1 < s_.size() ? 2 : 1;
    return s_.mid(at, pos_ - at).toString();
  };
  f.left = delimiter();
  MathNode body = makeNode(K::Group, pos_, pos_);
  readRow(body.kids, Stop::Right);
  body.range.end = pos_;
  f.kids.push_back(std::move(body));
  f.right = QStringLiteral(".");
  if (lookingAt(u"\\right")) {
    pos_ += 6;
    f.right = delimiter();
  }
  f.range.end = pos_;
  f.cls = AtomClass::Inner;
  return f;
}

MathNode Parser::grid(int start) {
  MathNode g = makeNode(K::Grid, start, start);
  g.left = rawArg().toString();
  g.rowSizes.push_back(0);
  while (true) {
    MathNode cell = makeNode(K::Group, pos_, pos_);
    readRow(cell.kids, Stop::Cell);
    cell.range.end = pos_;
    g.kids.push_back(std::move(cell));
    ++g.rowSizes.back();
    if (atEnd()) break;
    if (peek() == u'&') {
      ++pos_;
    } else if (lookingAt(u"\\\\")) {
      pos_ += 2;
      g.rowSizes.push_back(0);
    } else {  // \end
      pos_ += 4;
      rawArg();
      break;
    }
  }
  g.range.end = pos_;
  g.cls = AtomClass::Inner;
  return g;
}

// Reads the argument of \ce or \pu: formulas, charges, states, arrows and
// signs for chemistry, numbers and unit factors with powers for units.
class ChemReader {
 public:
  ChemReader(Parser& p, QStringView arg, int offset) : p_(p), a_(arg), off_(offset) {}

  void chemistry(std::vector<MathNode>& row) {
    int i = 0;
    while (i < a_.size()) {
      if (a_[i] == u' ') {
        ++i;
        continue;
      }
      int end = i;
      while (end < a_.size() && a_[end] != u' ') ++end;
      const QStringView tok = a_.mid(i, end - i);
      if (!chemOperator(row, tok, i)) formula(row, i, end);
      i = end;
    }
  }

  void units(std::vector<MathNode>& row) {
    int i = 0;
    bool afterFactor = false;
    while (i < a_.size()) {
      const QChar c = a_[i];
      if (c == u'\\' && i + 1 < a_.size() && !isAsciiLetter(a_[i + 1])) {  // an escaped sign such as \%
        row.push_back(sym(a_[i + 1].unicode(), i, i + 2, AtomClass::Ord));
        i += 2;
        afterFactor = true;
        continue;
      }
      if (c == u' ') {
        int end = i;
        while (end < a_.size() && a_[end] == u' ') ++end;
        if (afterFactor && end < a_.size() && a_[end] != u'/' && a_[end] != u'*' && a_[end] != u'\u00B7')
          row.push_back(space(i, end, 3.0 / 18));
        i = end;
        continue;
      }
      if (c == u'/') {
        row.push_back(sym(U'/', i, i + 1, AtomClass::Ord));
        ++i;
        afterFactor = false;
        continue;
      }
      if (c == u'*' || c == u'\u00B7') {
        row.push_back(sym(0x22C5, i, i + 1, AtomClass::Bin));
        ++i;
        afterFactor = false;
        continue;
      }
      if (c.isDigit() || c == u'.' || c == u',') {  // a number before the units
        while (i < a_.size() && (a_[i].isDigit() || a_[i] == u'.' || a_[i] == u',')) {
          row.push_back(sym(a_[i].unicode(), i, i + 1, AtomClass::Ord));
          ++i;
        }
        afterFactor = true;
        continue;
      }
      // One factor: the unit's letters, then an optional power.
      const int start = i;
      while (i < a_.size() && !QStringView(u" /*\u00B7^-0123456789").contains(a_[i])) ++i;
      if (i == start) ++i;
      MathNode unit = makeNode(MathNodeKind::Group, off_ + start, off_ + i);
      for (int k = start; k < i; ++k) unit.kids.push_back(sym(a_[k].unicode(), k, k + 1, AtomClass::Ord));
      const int powStart = i;
      if (i < a_.size() && a_[i] == u'^') ++i;
      if (i < a_.size() && a_[i] == u'-') ++i;
      while (i < a_.size() && a_[i].isDigit()) ++i;
      if (i > powStart && a_.mid(powStart, i - powStart) != u"^" && a_.mid(powStart, i - powStart) != u"-") {
        MathNode power = makeNode(MathNodeKind::Group, off_ + powStart, off_ + i);
        for (int k = powStart; k < i; ++k) {
          if (a_[k] == u'^') continue;
          power.kids.push_back(
              sym(a_[k] == u'-' ? char32_t(0x2212) : char32_t(a_[k].unicode()), k, k + 1, AtomClass::Ord));
        }
        row.push_back(scripts(std::move(unit), MathNode(), std::move(power), false, true));
      } else {
        i = std::max(i, powStart);
        for (MathNode& k : unit.kids) row.push_back(std::move(k));
      }
      afterFactor = true;
    }
  }

 private:
  MathNode sym(char32_t cp, int start, int end, AtomClass cls) {
    MathNode n = makeNode(MathNodeKind::Symbol, off_ + start, off_ + end);
    n.cp = cp;
    n.cls = cls;
    n.colour = p_.colour_;
    return n;
  }

  MathNode space(int start, int end, double em) {
    MathNode n = makeNode(MathNodeKind::Space, off_ + start, off_ + end);
    n.space = em;
    return n;
  }

  static MathNode scripts(MathNode nucleus, MathNode sub, MathNode sup, bool hasSub, bool hasSup) {
    MathNode s = makeNode(MathNodeKind::Scripts, nucleus.range.start, nucleus.range.end);
    s.colour = nucleus.colour;
    const int end = std::max({nucleus.range.end, hasSub ? sub.range.end : 0, hasSup ? sup.range.end : 0});
    s.range.end = end;
    const int at = nucleus.range.end;
    s.kids.push_back(std::move(nucleus));
    s.kids.push_back(hasSub ? std::move(sub) : makeNode(MathNodeKind::Group, at, at));
    s.kids.push_back(hasSup ? std::move(sup) : makeNode(MathNodeKind::Group, at, at));
    s.hasSub = hasSub;
    s.hasSup = hasSup;
    return s;
  }

  bool chemOperator(std::vector<MathNode>& row, QStringView tok, int at) {
    struct Op {
      const char16_t* text;
      char32_t cp;
      AtomClass cls;
    };
    static const Op ops[] = {
        {u"->", 0x27F6, AtomClass::Rel},  {u"<-", 0x27F5, AtomClass::Rel}, {u"<->", 0x27F7, AtomClass::Rel},
        {u"<=>", 0x21CC, AtomClass::Rel}, {u"=", U'=', AtomClass::Rel},    {u"+", U'+', AtomClass::Bin},
        {u"^", 0x2191, AtomClass::Ord},   {u"v", 0x2193, AtomClass::Ord},
    };
    for (const Op& op : ops) {
      if (tok != QStringView(op.text)) continue;
      row.push_back(sym(op.cp, at, at + int(tok.size()), op.cls));
      return true;
    }
    return false;
  }

  // The charge at [i, end): "^{3+}", "^-", "3+", "+"; its length, 0 if none.
  int chargeLength(int i, int end) const {
    int k = i;
    if (k < end && a_[k] == u'^') ++k;
    const bool brace = k < end && a_[k] == u'{';
    if (brace) ++k;
    while (k < end && a_[k].isDigit()) ++k;
    if (k >= end || (a_[k] != u'+' && a_[k] != u'-')) return 0;
    ++k;
    if (brace) {
      if (k >= end || a_[k] != u'}') return 0;
      ++k;
    }
    return k - i;
  }

  void formula(std::vector<MathNode>& row, int i, int end) {
    // The coefficient stands at full size.
    while (i < end && a_[i].isDigit()) {
      row.push_back(sym(a_[i].unicode(), i, i + 1, AtomClass::Ord));
      ++i;
    }
    bool afterPart = false;  // digits after an element or ")" are an index
    while (i < end) {
      const QChar c = a_[i];
      if (c == u'^') {
        const int n = chargeLength(i, end);
        const int k = n > 0 ? i + n : i + 1;
        attach(row, i, k, true);
        i = k;
        continue;
      }
      if (afterPart && c.isDigit()) {
        // NH4+ keeps its digit as the index: a charge with digits comes
        // with a caret.
        int k = i;
        while (k < end && a_[k].isDigit()) ++k;
        attach(row, i, k, false);
        i = k;
        continue;
      }
      if (c == u'+' || c == u'-') {
        attach(row, i, i + 1, true);
      } else if (c == u'(' || c == u'[') {
        row.push_back(sym(c.unicode(), i, i + 1, AtomClass::Open));
        afterPart = false;
      } else if (c == u')' || c == u']') {
        row.push_back(sym(c.unicode(), i, i + 1, AtomClass::Close));
        afterPart = true;
      } else {
        row.push_back(sym(c.unicode(), i, i + 1, AtomClass::Ord));
        afterPart = isAsciiLetter(c);
      }
      ++i;
    }
  }

  // Attaches an index or a charge at [i, k) to the last atom of the row.
  void attach(std::vector<MathNode>& row, int i, int k, bool charge) {
    MathNode script = makeNode(MathNodeKind::Group, off_ + i, off_ + k);
    for (int j = i; j < k; ++j) {
      const QChar c = a_[j];
      if (c == u'^' || c == u'{' || c == u'}') continue;
      script.kids.push_back(sym(c == u'-' ? char32_t(0x2212) : char32_t(c.unicode()), j, j + 1, AtomClass::Ord));
    }
    // Indices and charges hang on an invisible capital, each on its own, so
    // they line up along a formula whatever letter they follow, and an index
    // keeps its height out of the way.
    MathNode nucleus = sym(U'X', i, i, AtomClass::Ord);
    nucleus.phantom = true;
    if (charge) {
      row.push_back(scripts(std::move(nucleus), MathNode(), std::move(script), false, true));
    } else {
      script.smashTop = true;
      row.push_back(scripts(std::move(nucleus), std::move(script), MathNode(), true, false));
    }
  }

  Parser& p_;
  QStringView a_;
  int off_;
};

MathNode Parser::chemistry(bool units, int start) {
  int inner = 0;
  const QStringView arg = rawArg(&inner);
  MathNode g = makeNode(K::Group, start, pos_);
  g.colour = colour_;
  ChemReader reader(*this, arg, inner);
  if (units) {
    reader.units(g.kids);
  } else {
    reader.chemistry(g.kids);
  }
  return g;
}

void Parser::readCommand(std::vector<MathNode>& row, int start) {
  const QStringView cmd = command();
  const int afterCmd = pos_;
  auto node = [&](K kind) { return makeNode(kind, start, pos_); };

  if (cmd == u"\\frac" || cmd == u"\\dfrac" || cmd == u"\\tfrac" || cmd == u"\\binom" || cmd == u"\\dbinom" ||
      cmd == u"\\tbinom") {
    MathNode f = node(K::Fraction);
    f.kids.push_back(readArg());
    f.kids.push_back(readArg());
    f.range.end = pos_;
    f.cls = AtomClass::Inner;
    if (cmd.startsWith(u"\\d")) f.forcedStyle = 0;
    if (cmd.startsWith(u"\\t")) f.forcedStyle = 1;
    if (cmd.endsWith(u"binom")) {
      f.rule = false;
      f.left = QStringLiteral("(");
      f.right = QStringLiteral(")");
    }
    add(row, std::move(f));
    return;
  }
  if (cmd == u"\\sqrt") {
    MathNode r = node(K::Radical);
    MathNode body;
    MathNode degree = makeNode(K::Group, pos_, pos_);
    ws();
    if (peek() == u'[') {
      ++pos_;
      degree.range.start = pos_;
      readRow(degree.kids, Stop::Bracket);
      degree.range.end = pos_;
      if (!atEnd()) ++pos_;
      r.hasDegree = true;
    }
    body = readArg();
    r.kids.push_back(std::move(body));
    r.kids.push_back(std::move(degree));
    r.range.end = pos_;
    add(row, std::move(r));
    return;
  }
  if (cmd == u"\\left") {
    add(row, fence(start));
    return;
  }
  if (cmd == u"\\begin") {
    add(row, grid(start));
    return;
  }
  struct AccentCmd {
    const char16_t* name;
    char32_t cp;
  };
  static const AccentCmd accents[] = {{u"\\vec", 0x20D7},   {u"\\hat", 0x0302},  {u"\\bar", 0x0304},
                                      {u"\\dot", 0x0307},   {u"\\ddot", 0x0308}, {u"\\tilde", 0x0303},
                                      {u"\\check", 0x030C}, {u"\\overline", 0}};
  for (const AccentCmd& a : accents) {
    if (cmd != QStringView(a.name)) continue;
    MathNode acc = node(K::Accent);
    acc.cp = a.cp;
    acc.kids.push_back(readArg());
    acc.range.end = pos_;
    add(row, std::move(acc));
    return;
  }
  if (cmd == u"\\mathrm" || cmd == u"\\mathup") {
    add(row, alphabetGroup(Alphabet::Upright, start));
    return;
  }
  if (cmd == u"\\mathbb") {
    add(row, alphabetGroup(Alphabet::DoubleStruck, start));
    return;
  }
  if (cmd == u"\\mathcal") {
    add(row, alphabetGroup(Alphabet::Calligraphic, start));
    return;
  }
  if (cmd == u"\\mathbf") {
    add(row, alphabetGroup(Alphabet::Bold, start));
    return;
  }
  if (cmd == u"\\boldsymbol" || cmd == u"\\bm") {
    add(row, alphabetGroup(Alphabet::BoldItalic, start));
    return;
  }
  if (cmd == u"\\mathit") {
    add(row, alphabetGroup(Alphabet::Italic, start));
    return;
  }
  if (cmd == u"\\text" || cmd == u"\\textrm" || cmd == u"\\mbox" || cmd == u"\\textup" || cmd == u"\\textnormal") {
    add(row, textGroup(start));
    return;
  }
  if (cmd == u"\\ce" || cmd == u"\\pu") {
    add(row, chemistry(cmd == u"\\pu", start));
    return;
  }
  if (cmd == u"\\xrightarrow" || cmd == u"\\xleftarrow") {
    MathNode a = node(K::Arrow);
    a.cp = cmd == u"\\xrightarrow" ? 0x2192 : 0x2190;
    a.cls = AtomClass::Rel;
    a.kids.push_back(readArg());
    a.range.end = pos_;
    add(row, std::move(a));
    return;
  }
  if (cmd == u"\\overset" || cmd == u"\\underset" || cmd == u"\\stackrel") {
    MathNode o = node(K::OverUnder);
    MathNode script = readArg();
    MathNode base = readArg();
    const bool over = cmd != u"\\underset";
    o.cls = base.kind == K::Symbol ? base.cls : AtomClass::Ord;
    if (cmd == u"\\stackrel") o.cls = AtomClass::Rel;
    const int at = base.range.end;
    o.kids.push_back(std::move(base));
    o.kids.push_back(over ? std::move(script) : makeNode(K::Group, at, at));
    o.kids.push_back(over ? makeNode(K::Group, at, at) : std::move(script));
    o.range.end = pos_;
    add(row, std::move(o));
    return;
  }
  if (cmd == u"\\color") {
    const QStringView name = rawArg();
    const QColor colour = QColor::fromString(name.trimmed());
    if (!colour.isValid()) {
      MathNode e = node(K::Error);
      e.text = s_.mid(start, pos_ - start).toString();
      add(row, std::move(e));
      return;
    }
    colour_ = colour.rgba();
    return;
  }
  if (cmd == u"\\textcolor") {
    const QStringView name = rawArg();
    const QColor colour = QColor::fromString(name.trimmed());
    const std::optional<QRgb> saved = colour_;
    if (colour.isValid()) colour_ = colour.rgba();
    MathNode body = readArg();
    colour_ = saved;
    if (!colour.isValid()) {
      MathNode e = makeNode(K::Error, start, body.range.start);
      e.text = s_.mid(start, body.range.start - start).toString();
      add(row, std::move(e));
    }
    if (colour.isValid()) body.colour = colour.rgba();
    add(row, std::move(body));
    return;
  }
  if (cmd == u"\\operatorname") {
    const bool star = peek() == u'*';
    if (star) ++pos_;
    int inner = 0;
    const QStringView name = rawArg(&inner);
    MathNode f = node(K::Function);
    f.text = name.toString();
    f.text.remove(u'\\');
    f.text.remove(u'{');
    f.text.remove(u'}');
    f.cls = AtomClass::Op;
    f.limits = star;
    add(row, std::move(f));
    return;
  }
  if (cmd == u"\\limits" || cmd == u"\\nolimits") {
    MathNode* last = row.empty() ? nullptr : &row.back();
    if (last && last->cls == AtomClass::Op) {
      last->limits = cmd == u"\\limits";
      return;
    }
  }
  if (const auto f = commandFunction(cmd)) {
    MathNode n = node(K::Function);
    n.text = f->name.toString();
    n.cls = AtomClass::Op;
    n.limits = f->limits;
    add(row, std::move(n));
    return;
  }
  if (const auto sym = commandSymbol(cmd)) {
    MathNode n = node(K::Symbol);
    n.cp = sym->cp;
    n.cls = sym->cls;
    n.largeOp = sym->largeOp;
    n.limits = sym->limits;
    add(row, std::move(n));
    return;
  }
  if (const auto sp = commandSpace(cmd)) {
    MathNode n = node(K::Space);
    n.space = *sp;
    add(row, std::move(n));
    return;
  }
  if (cmd == u"\\\\") return;  // a line break has no place in an inline formula
  MathNode e = makeNode(K::Error, start, afterCmd);
  e.text = cmd.toString();
  add(row, std::move(e));
}

}  // namespace

MathNode parseMath(QStringView latex) {
  return Parser(latex).root();
}

}  // namespace plumwick
