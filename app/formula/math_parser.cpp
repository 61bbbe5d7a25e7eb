#include "app/formula/math_parser.h"

#include <QColor>

#include "app/formula/formula_tree.h"
#include "app/formula/math_chemistry.h"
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
  std::optional<MathNode> plainCommand(QStringView cmd, int start) const;
  std::optional<MathNode> structure(QStringView cmd, int start);
  void colourCommand(std::vector<MathNode>& row, QStringView cmd, int start);
  MathNode fraction(QStringView cmd, int start);
  MathNode radical(int start);
  MathNode overUnder(QStringView cmd, int start);
  MathNode operatorName(int start);
  void attachScript(std::vector<MathNode>& row, bool sup, int start, MathNode script);
  MathNode symbolNode(char32_t cp, int start, int end);
  MathNode alphabetGroup(Alphabet a, int start);
  MathNode textGroup(int start);
  MathNode chemistry(bool units, int start);
  QString delimiter();
  MathNode fence(int start);
  MathNode grid(int start);

  QStringView s_;
  int pos_ = 0;
  int depth_ = 0;
  Alphabet alphabet_ = Alphabet::Italic;
  std::optional<QRgb> colour_;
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

QString Parser::delimiter() {
  ws();
  if (atEnd()) return QStringLiteral(".");
  if (peek() == u'\\') return command().toString();
  const int at = pos_;
  pos_ += peek().isHighSurrogate() && pos_ + 1 < s_.size() ? 2 : 1;
  return s_.mid(at, pos_ - at).toString();
}

MathNode Parser::fence(int start) {
  MathNode f = makeNode(K::Fence, start, start);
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

MathNode Parser::chemistry(bool units, int start) {
  int inner = 0;
  const QStringView arg = rawArg(&inner);
  MathNode g = makeNode(K::Group, start, pos_);
  g.colour = colour_;
  if (units) {
    readUnits(arg, inner, colour_, g.kids);
  } else {
    readChemistry(arg, inner, colour_, g.kids);
  }
  return g;
}

MathNode Parser::fraction(QStringView cmd, int start) {
  MathNode f = makeNode(K::Fraction, start, pos_);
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
  return f;
}

MathNode Parser::radical(int start) {
  MathNode r = makeNode(K::Radical, start, pos_);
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
  r.kids.push_back(readArg());
  r.kids.push_back(std::move(degree));
  r.range.end = pos_;
  return r;
}

MathNode Parser::overUnder(QStringView cmd, int start) {
  MathNode o = makeNode(K::OverUnder, start, pos_);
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
  return o;
}

MathNode Parser::operatorName(int start) {
  const bool star = peek() == u'*';
  if (star) ++pos_;
  MathNode f = makeNode(K::Function, start, pos_);
  f.text = rawArg().toString();
  f.text.remove(u'\\');
  f.text.remove(u'{');
  f.text.remove(u'}');
  f.range.end = pos_;
  f.cls = AtomClass::Op;
  f.limits = star;
  return f;
}

// The commands with arguments that build a structure, or none.
std::optional<MathNode> Parser::structure(QStringView cmd, int start) {
  if (cmd == u"\\frac" || cmd == u"\\dfrac" || cmd == u"\\tfrac" || cmd == u"\\binom" || cmd == u"\\dbinom" ||
      cmd == u"\\tbinom")
    return fraction(cmd, start);
  if (cmd == u"\\sqrt") return radical(start);
  if (cmd == u"\\left") return fence(start);
  if (cmd == u"\\begin") return grid(start);
  if (cmd == u"\\overset" || cmd == u"\\underset" || cmd == u"\\stackrel") return overUnder(cmd, start);
  if (cmd == u"\\operatorname") return operatorName(start);
  if (cmd == u"\\text" || cmd == u"\\textrm" || cmd == u"\\mbox" || cmd == u"\\textup" || cmd == u"\\textnormal")
    return textGroup(start);
  if (cmd == u"\\ce" || cmd == u"\\pu") return chemistry(cmd == u"\\pu", start);
  if (cmd == u"\\xrightarrow" || cmd == u"\\xleftarrow") {
    MathNode a = makeNode(K::Arrow, start, pos_);
    a.cp = cmd == u"\\xrightarrow" ? 0x2192 : 0x2190;
    a.cls = AtomClass::Rel;
    a.kids.push_back(readArg());
    a.range.end = pos_;
    return a;
  }
  struct AccentCommand {
    const char16_t* name;
    char32_t cp;  // 0: the overbar
  };
  static const AccentCommand accents[] = {{u"\\vec", 0x20D7},   {u"\\hat", 0x0302},  {u"\\bar", 0x0304},
                                          {u"\\dot", 0x0307},   {u"\\ddot", 0x0308}, {u"\\tilde", 0x0303},
                                          {u"\\check", 0x030C}, {u"\\overline", 0}};
  for (const AccentCommand& a : accents) {
    if (cmd != QStringView(a.name)) continue;
    MathNode acc = makeNode(K::Accent, start, pos_);
    acc.cp = a.cp;
    acc.kids.push_back(readArg());
    acc.range.end = pos_;
    return acc;
  }
  struct FontCommand {
    const char16_t* name;
    Alphabet alphabet;
  };
  static const FontCommand fonts[] = {
      {u"\\mathrm", Alphabet::Upright},       {u"\\mathup", Alphabet::Upright}, {u"\\mathbb", Alphabet::DoubleStruck},
      {u"\\mathcal", Alphabet::Calligraphic}, {u"\\mathbf", Alphabet::Bold},    {u"\\boldsymbol", Alphabet::BoldItalic},
      {u"\\bm", Alphabet::BoldItalic},        {u"\\mathit", Alphabet::Italic},
  };
  for (const FontCommand& f : fonts)
    if (cmd == QStringView(f.name)) return alphabetGroup(f.alphabet, start);
  return std::nullopt;
}

// \color{c} colours the rest of its group; \textcolor{c}{x} its argument.
// A colour that is no colour shows as an error.
void Parser::colourCommand(std::vector<MathNode>& row, QStringView cmd, int start) {
  const QColor colour = QColor::fromString(rawArg().trimmed());
  if (cmd == u"\\color") {
    if (colour.isValid()) {
      colour_ = colour.rgba();
      return;
    }
    MathNode e = makeNode(K::Error, start, pos_);
    e.text = s_.mid(start, pos_ - start).toString();
    add(row, std::move(e));
    return;
  }
  const std::optional<QRgb> saved = colour_;
  if (colour.isValid()) colour_ = colour.rgba();
  MathNode body = readArg();
  colour_ = saved;
  if (colour.isValid()) {
    body.colour = colour.rgba();
  } else {
    MathNode e = makeNode(K::Error, start, body.range.start);
    e.text = s_.mid(start, body.range.start - start).toString();
    add(row, std::move(e));
  }
  add(row, std::move(body));
}

// Symbols, operator names and spaces: the commands without arguments.
std::optional<MathNode> Parser::plainCommand(QStringView cmd, int start) const {
  if (const auto f = commandFunction(cmd)) {
    MathNode n = makeNode(K::Function, start, pos_);
    n.text = f->name.toString();
    n.cls = AtomClass::Op;
    n.limits = f->limits;
    return n;
  }
  if (const auto sym = commandSymbol(cmd)) {
    MathNode n = makeNode(K::Symbol, start, pos_);
    n.cp = sym->cp;
    n.cls = sym->cls;
    n.largeOp = sym->largeOp;
    n.limits = sym->limits;
    return n;
  }
  if (const auto sp = commandSpace(cmd)) {
    MathNode n = makeNode(K::Space, start, pos_);
    n.space = *sp;
    return n;
  }
  return std::nullopt;
}

void Parser::readCommand(std::vector<MathNode>& row, int start) {
  const QStringView cmd = command();
  if (std::optional<MathNode> n = plainCommand(cmd, start)) {
    add(row, std::move(*n));
    return;
  }
  if (cmd == u"\\color" || cmd == u"\\textcolor") {
    colourCommand(row, cmd, start);
    return;
  }
  if (cmd == u"\\limits" || cmd == u"\\nolimits") {
    if (!row.empty() && row.back().cls == AtomClass::Op) {
      row.back().limits = cmd == u"\\limits";
      return;
    }
  }
  if (cmd == u"\\middle") {
    MathNode m = makeNode(K::Symbol, start, start);
    m.left = delimiter();
    m.range.end = pos_;
    m.middle = true;
    add(row, std::move(m));
    return;
  }
  if (cmd == u"\\\\") return;  // a line break has no place in an inline formula
  const int afterCmd = pos_;
  if (std::optional<MathNode> n = structure(cmd, start)) {
    add(row, std::move(*n));
    return;
  }
  MathNode e = makeNode(K::Error, start, afterCmd);
  e.text = cmd.toString();
  add(row, std::move(e));
}

}  // namespace

MathNode parseMath(QStringView latex) {
  return Parser(latex).root();
}

}  // namespace plumwick
