/*
 * Reads LaTeX by recursive descent with a single cursor that moves through the source. A row
 * collects atoms until its stop; an atom is a character, a group, a script or a command, and
 * commands that take arguments read them through the same atom reader, which closes the recursion.
 * Colour and alphabet are parser state that new symbols pick up, so whoever opens a scope puts the
 * earlier value back at its end. Each read moves the cursor, so arguments have to be read in
 * source order, even where the node stores them in another.
 */
#include "app/formula/math_parser.h"

#include <QColor>

#include "app/formula/formula_tree.h"
#include "app/formula/math_chemistry.h"
#include "app/formula/notation.h"

namespace plumwick {

namespace {

using K = MathNodeKind;

// The alphabet symbolNode() maps ASCII letters and digits to. Italic leaves charSymbol()'s answer
// alone, which slants letters and keeps digits upright.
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
  explicit Parser(QStringView src) : source(src) {}

  // Stop::None makes the row run to the end of the text, so the root's span is the whole source
  // whatever it holds.
  MathNode root() {
    MathNode g = makeNode(K::Group, 0, int(source.size()));
    readRow(g.kids, Stop::None);
    return g;
  }

 private:
  // What ends a row. readRow() leaves the cursor on the stop and its caller steps over it, since
  // only the caller knows how long the stop is and what follows it.
  enum class Stop { None, Brace, Bracket, Cell, Right };

  bool atEnd() const { return cursor >= source.size(); }
  // Past the end this gives a null QChar, which equals none of the characters tested for, so
  // callers can compare without asking atEnd() first.
  QChar peek(int ahead = 0) const { return cursor + ahead < source.size() ? source[cursor + ahead] : QChar(); }
  bool lookingAt(QStringView t) const { return source.mid(cursor).startsWith(t); }

  void ws() {
    while (!atEnd() && (peek() == u' ' || peek() == u'\n' || peek() == u'\t')) ++cursor;
  }

  // A backslash and a control word or one character; the backslash alone at
  // the end of the text or before a line end.
  QStringView command() {
    // `\frac12` yields `\frac` and leaves the digits, while `\,` yields its two units. The result
    // is a view into the source, backslash included.
    const int start = cursor;
    ++cursor;
    if (atEnd() || peek() == u'\n' || peek() == u'\r') return source.mid(start, 1);
    if (isAsciiLetter(peek())) {
      while (!atEnd() && isAsciiLetter(peek())) ++cursor;
    } else {
      // A character outside the BMP takes two UTF-16 units, and the command must not end between
      // them.
      cursor += peek().isHighSurrogate() && cursor + 1 < source.size() ? 2 : 1;
    }
    return source.mid(start, cursor - start);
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
        // The letter test keeps `\rightarrow` inside a fence from being taken for its end; 6 is
        // the length of `\right`.
        return lookingAt(u"\\right") && !(cursor + 6 < source.size() && isAsciiLetter(source[cursor + 6]));
    }
    return false;
  }

  void readRow(std::vector<MathNode>& row, Stop stop) {
    const std::optional<QRgb> saved = currentColour;
    while (true) {
      ws();
      if (atEnd() || atStop(stop)) break;
      if (stop != Stop::Brace && peek() == u'}') {
        ++cursor;  // a closing brace with no group open here
        continue;
      }
      readAtom(row);
    }
    currentColour = saved;  // \color reaches to the end of its group
  }

  // Only a node without a colour takes the current one, so the body of \textcolor keeps the colour
  // it was given.
  void add(std::vector<MathNode>& row, MathNode n) {
    if (!n.colour) n.colour = currentColour;
    row.push_back(std::move(n));
  }

  // A brace group as a Group node (range with its braces), or one atom.
  MathNode readArg() {
    ws();
    if (peek() == u'{') return readBraceGroup();
    MathNode g = makeNode(K::Group, cursor, cursor);
    // A closing brace or `&` belongs to the row around the argument and is left there. In `{\frac
    // a}` the numerator is a, the denominator becomes an empty group, and the brace still closes
    // the outer group.
    if (!atEnd() && peek() != u'}' && peek() != u'&') readAtom(g.kids);
    g.range.end = cursor;
    // A single atom is returned bare, so callers can see its kind and class. No atom, or several,
    // stay in the group, whose span covers what was read.
    if (g.kids.size() == 1) return std::move(g.kids.front());
    return g;
  }

  MathNode readBraceGroup() {
    MathNode g = makeNode(K::Group, cursor, cursor);
    // The caller has already seen the opening brace, so it is skipped unchecked.
    ++cursor;
    readRow(g.kids, Stop::Brace);
    if (!atEnd()) ++cursor;
    g.range.end = cursor;
    // readRow() has put the outer colour back by now, so a \color inside does not reach the group
    // itself. It is set here because an argument may be stored without passing through add().
    g.colour = currentColour;
    return g;
  }

  // Beyond the nesting limit the rest is shown as source, not parsed.
  MathNode restAsError(int start) {
    MathNode e = makeNode(K::Error, start, int(source.size()));
    e.text = source.mid(start).toString();
    cursor = int(source.size());
    return e;
  }

  // A brace argument as raw text (no nesting), with its inner span.
  QStringView rawArg(int* innerStart = nullptr) {
    ws();
    if (innerStart) *innerStart = cursor;
    if (atEnd()) return {};
    // Without a brace the argument is one command or one character, as TeX reads an undelimited
    // argument.
    if (peek() != u'{') {
      const int start = cursor;
      if (peek() == u'\\') return command();
      cursor += peek().isHighSurrogate() && cursor + 1 < source.size() ? 2 : 1;
      return source.mid(start, cursor - start);
    }
    ++cursor;
    const int start = cursor;
    if (innerStart) *innerStart = start;
    // Counts open braces so that inner pairs stay in the text: `{a{b}c}` goes 1, 2, 1, 0 and gives
    // `a{b}c`.
    int depth = 1;
    while (!atEnd()) {
      const QChar c = peek();
      if (c == u'\\') {
        // Skips the escaped character too, so `\{` and `\}` do not change the depth.
        cursor += 2;
        continue;
      }
      if (c == u'{') ++depth;
      if (c == u'}' && --depth == 0) break;
      ++cursor;
    }
    // A backslash as the last unit moves the cursor one past the end; it is pulled back before the
    // span is cut.
    cursor = std::min<int>(cursor, int(source.size()));
    const QStringView inner = source.mid(start, cursor - start);
    if (!atEnd()) ++cursor;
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

  QStringView source;
  int cursor = 0;
  int nesting = 0;
  Alphabet currentAlphabet = Alphabet::Italic;
  std::optional<QRgb> currentColour;
};

MathNode Parser::symbolNode(char32_t cp, int start, int end) {
  MathNode n = makeNode(K::Symbol, start, end);
  MathSymbol sym = charSymbol(cp);
  // Only the code point changes with the alphabet. The class stays charSymbol()'s, and operators
  // and punctuation are untouched by \mathbf and the like.
  if (isLetterCp(cp) || (cp >= U'0' && cp <= U'9')) {
    switch (currentAlphabet) {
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

// Adds a script to the last node of the row. For `x_1^2` the first call wraps x in a Scripts node
// with the subscript, and the second finds that node's superscript free and fills it. A script
// whose place is taken, as the second in `x^2^3`, starts a new node with an empty nucleus. The
// script is already read, so the cursor is its end.
void Parser::attachScript(std::vector<MathNode>& row, bool sup, int start, MathNode script) {
  MathNode* last = row.empty() ? nullptr : &row.back();
  if (last && last->kind == K::Scripts && !(sup ? last->hasSup : last->hasSub)) {
    (sup ? last->hasSup : last->hasSub) = true;
    last->kids[sup ? 2 : 1] = std::move(script);
    last->range.end = cursor;
    return;
  }
  MathNode s = makeNode(K::Scripts, start, cursor);
  s.colour = currentColour;
  if (last && last->kind != K::Scripts && last->kind != K::Space) {
    // The nucleus moves from the row into the new node, whose span is stretched back to cover it.
    s.range.start = last->range.start;
    s.kids.push_back(std::move(*last));
    row.pop_back();
  } else {
    s.kids.push_back(makeNode(K::Group, start, start));  // an empty nucleus, as {}^{2}
  }
  // Both script places are always filled, with empty groups at first, so index 1 is the subscript
  // and 2 the superscript. hasSub and hasSup tell an absent script from an empty one.
  s.kids.push_back(makeNode(K::Group, start, start));
  s.kids.push_back(makeNode(K::Group, start, start));
  (sup ? s.hasSup : s.hasSub) = true;
  s.kids[sup ? 2 : 1] = std::move(script);
  row.push_back(std::move(s));
}

void Parser::readAtom(std::vector<MathNode>& row) {
  const int start = cursor;
  // Every nesting passes here, braced or not (\frac\frac...); a tree at the
  // editor's deepest nesting takes about three levels per step.
  if (nesting > 3 * kMaxNesting) {
    add(row, restAsError(start));
    return;
  }
  // Lowers the count on every return below, so the early exits of each branch need no care of
  // their own.
  struct Deeper {
    int& d;
    explicit Deeper(int& depth) : d(depth) { ++d; }
    ~Deeper() { --d; }
  } deeper(nesting);
  const QChar c = peek();
  // These two pairs are consumed without a node. The test comes before the general character case,
  // which would set the `#` as a symbol.
  if (lookingAt(u"#?") || lookingAt(u"#@")) {
    cursor += 2;
    return;
  }
  if (c == u'^' || c == u'_') {
    ++cursor;
    // The argument gathers in a row of its own and is complete before attachScript() looks at
    // `row`, so the nucleus is still the last node there.
    MathNode arg = readArg();
    attachScript(row, c == u'^', start, std::move(arg));
    return;
  }
  if (c == u'\'') {
    ++cursor;
    MathNode prime = makeNode(K::Symbol, start, cursor);
    // A prime is a superscript holding U+2032, so `f'` becomes f with a superscript.
    prime.cp = 0x2032;
    prime.colour = currentColour;
    attachScript(row, true, start, std::move(prime));
    return;
  }
  if (c == u'{') {
    // Has to come before the general group, which would read the comma through charSymbol() as
    // punctuation. In `1{,}5` it keeps the default class Ord.
    if (lookingAt(u"{,}")) {
      cursor += 3;
      MathNode comma = makeNode(K::Symbol, start, cursor);
      comma.cp = U',';
      add(row, std::move(comma));  // the decimal comma is ordinary
      return;
    }
    add(row, readBraceGroup());
    return;
  }
  if (c == u'~') {
    ++cursor;
    MathNode sp = makeNode(K::Space, start, cursor);
    // commandSpace() has an entry for `~`, so the optional holds a value.
    sp.space = *commandSpace(u"~");
    add(row, std::move(sp));
    return;
  }
  if (c == u'\\') {
    readCommand(row, start);
    return;
  }
  char32_t cp = c.unicode();
  ++cursor;
  // Joins a surrogate pair into one code point whose span is two units; a lone surrogate stays a
  // symbol with its own value.
  if (c.isHighSurrogate() && !atEnd() && peek().isLowSurrogate()) {
    cp = QChar::surrogateToUcs4(c, peek());
    ++cursor;
  }
  add(row, symbolNode(cp, start, cursor));
}

// Sets the alphabet only while the argument is read. In `\mathbf{a\mathrm{b}c}` the inner call
// restores Bold, so c is bold again.
MathNode Parser::alphabetGroup(Alphabet a, int start) {
  const Alphabet saved = currentAlphabet;
  currentAlphabet = a;
  MathNode arg = readArg();
  currentAlphabet = saved;
  // A group's span grows to take in the command. A bare node, as in `\mathbf x`, keeps the span of
  // the x alone.
  if (arg.kind == K::Group) {
    arg.range.start = start;
    arg.range.end = cursor;
  }
  return arg;
}

// \text{...}: runs of text with the escapes the writer uses decoded; an
// unknown command inside is an error item.
MathNode Parser::textGroup(int start) {
  MathNode g = makeNode(K::Group, start, start);
  int inner = 0;
  const QStringView arg = rawArg(&inner);
  g.range.end = cursor;
  MathNode run = makeNode(K::Text, inner, inner);
  // Stores the pending run, if it has text, and starts an empty one at `at`. An empty run is
  // dropped, so two errors in a row have no text node between them.
  auto flush = [&](int at) {
    if (!run.text.isEmpty()) {
      run.range.end = at;
      run.colour = currentColour;
      g.kids.push_back(std::move(run));
    }
    run = makeNode(K::Text, at, at);
  };
  for (int i = 0; i < arg.size();) {
    const int at = inner + i;
    const QChar ch = arg[i];
    // Inner braces only group, so they add no text. The source spans of their neighbours still
    // count them.
    if (ch == u'{' || ch == u'}') {
      ++i;
      continue;
    }
    if (ch != u'\\') {
      if (run.text.isEmpty()) run.range.start = at;
      run.text += ch;
      // One span is stored per UTF-16 unit of run.text; the two must grow together, here and for
      // escapes below.
      run.textRanges.push_back({at, at + 1});
      ++i;
      continue;
    }
    const QStringView rest = arg.mid(i);
    int len = 0;
    QChar decoded;
    // The longer form is tried first, so that the empty braces of `\backslash{}` are covered by
    // the character's span.
    if (rest.startsWith(u"\\backslash{}")) {
      len = 12, decoded = u'\\';
    } else if (rest.startsWith(u"\\backslash") && !(rest.size() > 10 && isAsciiLetter(rest[10]))) {
      len = 10, decoded = u'\\';
    } else if (const TextSymbol symbol = textSymbolAt(rest); symbol.length > 0) {
      len = int(symbol.length), decoded = symbol.c;
    } else if (rest.size() > 1 && QStringView(u"{}$&#%_^~ ").contains(rest[1])) {
      len = 2, decoded = rest[1];
    }
    if (len > 0) {
      if (run.text.isEmpty()) run.range.start = at;
      run.text += decoded;
      // One decoded unit stands for the whole escape: `\%` adds `%` with a span of two units.
      run.textRanges.push_back({at, at + len});
      i += len;
      continue;
    }
    // The text before the unknown command goes out first, which keeps the nodes in source order.
    flush(at);
    len = 1;
    while (i + len < arg.size() && isAsciiLetter(arg[i + len])) ++len;
    // With no letters after the backslash, the error takes one more character if there is one:
    // `\foo` has length 4, `\1` has 2, and a backslash at the end has 1.
    if (len == 1 && i + 1 < arg.size()) len = 2;
    MathNode e = makeNode(K::Error, at, at + len);
    e.text = arg.mid(i, len).toString();
    g.kids.push_back(std::move(e));
    i += len;
    run = makeNode(K::Text, inner + i, inner + i);
  }
  flush(inner + int(arg.size()));
  // A lone run is returned without the group around it and takes the span of the whole command,
  // while textRanges still point at the single characters. An empty \text stays an empty group.
  if (g.kids.size() == 1 && g.kids.front().kind == K::Text) {
    MathNode only = std::move(g.kids.front());
    only.range = g.range;
    return only;
  }
  return g;
}

QString Parser::delimiter() {
  ws();
  // A missing delimiter reads as `.`, TeX's null delimiter.
  if (atEnd()) return QStringLiteral(".");
  if (peek() == u'\\') return command().toString();
  const int at = cursor;
  cursor += peek().isHighSurrogate() && cursor + 1 < source.size() ? 2 : 1;
  return source.mid(at, cursor - at).toString();
}

MathNode Parser::fence(int start) {
  MathNode f = makeNode(K::Fence, start, start);
  f.left = delimiter();
  MathNode body = makeNode(K::Group, cursor, cursor);
  readRow(body.kids, Stop::Right);
  body.range.end = cursor;
  f.kids.push_back(std::move(body));
  // Stands when the text ends before a `\right`. readRow() stops only there or at the end, so the
  // test below tells the two apart.
  f.right = QStringLiteral(".");
  if (lookingAt(u"\\right")) {
    cursor += 6;
    f.right = delimiter();
  }
  f.range.end = cursor;
  f.cls = AtomClass::Inner;
  return f;
}

// Reads cells until `\end` or the end of the text. `a&b\\c` gives the kids a, b, c and rowSizes
// {2, 1}; the sizes always add up to the number of kids. An environment nested in a cell is read
// whole by its own call, so its separators do not split this one.
MathNode Parser::grid(int start) {
  MathNode g = makeNode(K::Grid, start, start);
  g.left = rawArg().toString();
  g.rowSizes.push_back(0);
  while (true) {
    MathNode cell = makeNode(K::Group, cursor, cursor);
    readRow(cell.kids, Stop::Cell);
    cell.range.end = cursor;
    g.kids.push_back(std::move(cell));
    ++g.rowSizes.back();
    if (atEnd()) break;
    if (peek() == u'&') {
      ++cursor;
    } else if (lookingAt(u"\\\\")) {
      cursor += 2;
      // The new row gets its first cell on the next turn even if nothing follows, so a closing
      // `\\` leaves a last row with one empty cell.
      g.rowSizes.push_back(0);
    } else {  // \end
      cursor += 4;
      rawArg();
      break;
    }
  }
  g.range.end = cursor;
  g.cls = AtomClass::Inner;
  return g;
}

MathNode Parser::chemistry(bool units, int start) {
  int inner = 0;
  // The argument is taken raw because its notation is not read by this parser. `inner` goes with
  // it, since the view alone no longer tells where it lay in the source.
  const QStringView arg = rawArg(&inner);
  MathNode g = makeNode(K::Group, start, cursor);
  g.colour = currentColour;
  if (units) {
    readUnits(arg, inner, currentColour, g.kids);
  } else {
    readChemistry(arg, inner, currentColour, g.kids);
  }
  return g;
}

MathNode Parser::fraction(QStringView cmd, int start) {
  MathNode f = makeNode(K::Fraction, start, cursor);
  // Separate statements fix the order: the numerator is read first.
  f.kids.push_back(readArg());
  f.kids.push_back(readArg());
  f.range.end = cursor;
  f.cls = AtomClass::Inner;
  // The second character decides: \dfrac and \dbinom give 0, \tfrac and \tbinom give 1, and \frac
  // and \binom keep -1.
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
  MathNode r = makeNode(K::Radical, start, cursor);
  // The degree is a kid even when absent, so the indexes stay fixed; hasDegree tells the cases
  // apart.
  MathNode degree = makeNode(K::Group, cursor, cursor);
  ws();
  if (peek() == u'[') {
    ++cursor;
    // The span leaves the brackets out: in `\sqrt[3]{x}` at the start of the text it is {6, 7},
    // just the 3.
    degree.range.start = cursor;
    readRow(degree.kids, Stop::Bracket);
    degree.range.end = cursor;
    if (!atEnd()) ++cursor;
    r.hasDegree = true;
  }
  r.kids.push_back(readArg());
  r.kids.push_back(std::move(degree));
  r.range.end = cursor;
  return r;
}

MathNode Parser::overUnder(QStringView cmd, int start) {
  MathNode o = makeNode(K::OverUnder, start, cursor);
  // The source has the script first and the base second, while the node keeps the base first.
  MathNode script = readArg();
  MathNode base = readArg();
  const bool over = cmd != u"\\underset";
  // An unbraced symbol passes its class on, so `\overset{!}=` is spaced as a relation. \stackrel
  // is a relation whatever its base.
  o.cls = base.kind == K::Symbol ? base.cls : AtomClass::Ord;
  if (cmd == u"\\stackrel") o.cls = AtomClass::Rel;
  // The unused side gets an empty group of zero width at the end of the base, which keeps it
  // inside the parent's span.
  const int at = base.range.end;
  o.kids.push_back(std::move(base));
  o.kids.push_back(over ? std::move(script) : makeNode(K::Group, at, at));
  o.kids.push_back(over ? makeNode(K::Group, at, at) : std::move(script));
  o.range.end = cursor;
  return o;
}

MathNode Parser::operatorName(int start) {
  // The star has to follow the name directly, since no space is skipped here. It puts scripts
  // above and below the operator, as for \lim.
  const bool star = peek() == u'*';
  if (star) ++cursor;
  MathNode f = makeNode(K::Function, start, cursor);
  f.text = rawArg().toString();
  f.text.remove(u'\\');
  f.text.remove(u'{');
  f.text.remove(u'}');
  f.range.end = cursor;
  f.cls = AtomClass::Op;
  f.limits = star;
  return f;
}

// The commands with arguments that build a structure, or none.
std::optional<MathNode> Parser::structure(QStringView cmd, int start) {
  // The cursor stands just behind the command. If no case matches, nothing has been read, and the
  // caller can still report the command alone.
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
    MathNode a = makeNode(K::Arrow, start, cursor);
    a.cp = cmd == u"\\xrightarrow" ? 0x2192 : 0x2190;
    a.cls = AtomClass::Rel;
    a.kids.push_back(readArg());
    a.range.end = cursor;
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
    MathNode acc = makeNode(K::Accent, start, cursor);
    acc.cp = a.cp;
    acc.kids.push_back(readArg());
    acc.range.end = cursor;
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
      // Takes effect for the atoms read after it; the readRow() that holds this command undoes it.
      currentColour = colour.rgba();
      return;
    }
    MathNode e = makeNode(K::Error, start, cursor);
    e.text = source.mid(start, cursor - start).toString();
    add(row, std::move(e));
    return;
  }
  const std::optional<QRgb> saved = currentColour;
  // Set before the body is read, so the nodes inside pick up the colour as they are made.
  if (colour.isValid()) currentColour = colour.rgba();
  MathNode body = readArg();
  currentColour = saved;
  if (colour.isValid()) {
    body.colour = colour.rgba();
  } else {
    // The error covers the command and its bad colour up to the argument, which is still shown
    // after it in the surrounding colour.
    MathNode e = makeNode(K::Error, start, body.range.start);
    e.text = source.mid(start, body.range.start - start).toString();
    add(row, std::move(e));
  }
  add(row, std::move(body));
}

// Symbols, operator names and spaces: the commands without arguments.
std::optional<MathNode> Parser::plainCommand(QStringView cmd, int start) const {
  // The command has been read already, so the node's span ends at the cursor, and being const this
  // cannot move it.
  if (const auto f = commandFunction(cmd)) {
    MathNode n = makeNode(K::Function, start, cursor);
    n.text = f->name.toString();
    n.cls = AtomClass::Op;
    n.limits = f->limits;
    return n;
  }
  if (const auto sym = commandSymbol(cmd)) {
    MathNode n = makeNode(K::Symbol, start, cursor);
    n.cp = sym->cp;
    n.cls = sym->cls;
    n.largeOp = sym->largeOp;
    n.limits = sym->limits;
    return n;
  }
  if (const auto sp = commandSpace(cmd)) {
    MathNode n = makeNode(K::Space, start, cursor);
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
    // Works on the operator before any script is attached, as in `\int\limits_0^1`; afterwards the
    // last node is a Scripts node. With no operator in front, the command falls through to the
    // error below.
    if (!row.empty() && row.back().cls == AtomClass::Op) {
      row.back().limits = cmd == u"\\limits";
      return;
    }
  }
  if (cmd == u"\\middle") {
    MathNode m = makeNode(K::Symbol, start, start);
    m.left = delimiter();
    m.range.end = cursor;
    m.middle = true;
    add(row, std::move(m));
    return;
  }
  if (cmd == u"\\\\") return;  // a line break has no place in an inline formula
  const int afterCmd = cursor;
  if (std::optional<MathNode> n = structure(cmd, start)) {
    add(row, std::move(*n));
    return;
  }
  // Only the command itself becomes the error. In `\foo{x}` the braces are then read as an
  // ordinary group after it.
  MathNode e = makeNode(K::Error, start, afterCmd);
  e.text = cmd.toString();
  add(row, std::move(e));
}

}  // namespace

// The parser lives for this call only, and the nodes it makes hold copies of their text instead of
// views into `latex`.
MathNode parseMath(QStringView latex) {
  return Parser(latex).root();
}

}  // namespace plumwick
