#include "app/formula/latex_reader.h"

#include <vector>

#include "app/formula/notation.h"

namespace plumwick {
namespace {

enum class Stop { none, brace, bracket, cell, right };

bool isLineTerminator(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

bool isLetterRun(QStringView s) {
  if (s.isEmpty()) return false;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (!isAsciiLetter(c) && !(u >= 0xC0 && u <= 0xFF)) return false;
  }
  return true;
}

// Text kept as read, put together from its parts: a part that starts with a
// letter after a control word gets a blank, so they stay two.
QString joined(const QString& head, const QString& part) {
  qsizetype letters = 0;
  while (letters < head.size() && isAsciiLetter(head[head.size() - 1 - letters])) ++letters;
  qsizetype slashes = 0;
  while (letters + slashes < head.size() && head[head.size() - 1 - letters - slashes] == u'\\') ++slashes;
  const bool controlWord = letters > 0 && slashes % 2 == 1;
  if (controlWord && !part.isEmpty() && isAsciiLetter(part[0])) return head + u' ' + part;
  return head + part;
}

bool isEnvironmentName(QStringView s) {
  if (s.isEmpty()) return false;
  for (QChar c : s) {
    if (!isAsciiLetter(c) && c != u'*') return false;
  }
  return true;
}

bool isChemArgument(QStringView s) {
  if (s.isEmpty()) return false;
  for (QChar c : s) {
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && !QStringView(u"()+-^{}").contains(c)) return false;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(QStringView src) : src_(src) {}

  // Reads atoms into a new row until the end of the text or the stop mark.
  RowPtr row(Stop stop, bool inSub = false) {
    RowPtr r = makeRow();
    ++depth_;
    // Plain groups add no structure: their atoms join this row, so they are
    // read here without going deeper, however many there are, and only the
    // rows of structures count towards the nesting cap. Each open group keeps
    // where it began in the row; a script or a thin space inside it takes
    // nothing from before it.
    std::vector<int> groups;
    for (;;) {
      ws();
      if (atEnd()) break;
      if (peek() == u'{' && !at(u"{,}")) {
        groups.push_back(r->size());
        afterEmptyGroup_ = false;
        ++pos_;
        continue;
      }
      if (!groups.empty() && peek() == u'}') {
        afterEmptyGroup_ = r->size() == groups.back();
        groups.pop_back();
        ++pos_;
        continue;
      }
      if (groups.empty() && stopsAt(stop)) break;
      const qsizetype before = pos_;
      AtomPtr a = atom(*r, inSub, groups.empty() ? 0 : groups.back());
      if (a) r->insert(r->size(), std::move(a));
      if (pos_ == before) ++pos_;  // every step consumes input
    }
    --depth_;
    return r;
  }

 private:
  bool atEnd() const { return pos_ >= src_.size(); }
  QChar peek(qsizetype ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : QChar(); }
  bool at(QStringView s) const { return src_.mid(std::min(pos_, src_.size())).startsWith(s); }
  // A control word at pos that is exactly `word` (not the start of a longer one).
  bool atWord(QStringView word) const {
    return at(word) && !(pos_ + word.size() < src_.size() && isAsciiLetter(src_[pos_ + word.size()]));
  }

  bool stopsAt(Stop stop) const {
    switch (stop) {
      case Stop::none:
        return false;
      case Stop::brace:
        return peek() == u'}';
      case Stop::bracket:
        return peek() == u']';
      case Stop::cell:
        return peek() == u'&' || at(u"\\\\") || atWord(u"\\end");
      case Stop::right:
        return atWord(u"\\right");
    }
    return false;
  }

  // Deeper rows would pass the nesting cap: read the construct verbatim.
  bool tooDeep() const { return depth_ >= kMaxNesting + 1; }

  void ws() {
    while (!atEnd() && (src_[pos_] == u' ' || src_[pos_] == u'\n' || src_[pos_] == u'\t')) ++pos_;
  }

  // A control sequence at pos, with its backslash. A backslash at the end or
  // before a line break has none: it is consumed and gives the empty text.
  QString command() {
    ++pos_;  // the backslash
    if (atEnd() || isLineTerminator(src_[pos_])) return QString();
    const qsizetype start = pos_;
    if (isAsciiLetter(src_[pos_])) {
      while (!atEnd() && isAsciiLetter(src_[pos_])) ++pos_;
    } else {
      ++pos_;
      if (src_[start].isHighSurrogate() && !atEnd() && src_[pos_].isLowSurrogate()) ++pos_;
    }
    return QStringLiteral("\\") + src_.mid(start, pos_ - start).toString();
  }

  // One character (a surrogate pair counts as one) as text.
  QString character() {
    const qsizetype start = pos_++;
    if (src_[start].isHighSurrogate() && !atEnd() && src_[pos_].isLowSurrogate()) ++pos_;
    return src_.mid(start, pos_ - start).toString();
  }

  // One argument as text. An unclosed brace runs to the end of the text; then
  // `unclosed` counts the braces that were missing.
  QString rawArg(int* unclosed = nullptr) {
    ws();
    // A "}", "\\right" or "\\end" closes what holds the command; it is no
    // argument of it.
    if (atEnd() || peek() == u'}' || atWord(u"\\right") || atWord(u"\\end")) return QString();
    if (peek() != u'{') {
      if (peek() == u'\\') return command();
      return character();
    }
    ++pos_;
    const qsizetype start = pos_;
    int depth = 1;
    while (!atEnd()) {
      const QChar c = src_[pos_];
      if (c == u'\\') {
        if (pos_ + 1 >= src_.size()) {
          // A last backslash would escape the brace that closes the argument.
          const QString text = src_.mid(start, pos_ - start).toString();
          ++pos_;
          if (unclosed) *unclosed = depth;
          return text;
        }
        pos_ += 2;
        continue;
      }
      if (c == u'{') ++depth;
      if (c == u'}' && --depth == 0) {
        const QString text = src_.mid(start, pos_ - start).toString();
        ++pos_;
        return text;
      }
      ++pos_;
    }
    if (unclosed) *unclosed = depth;
    return src_.mid(start).toString();
  }

  RowPtr groupRow(bool inSub = false) {
    ws();
    if (peek() == u'{') {
      ++pos_;
      RowPtr r = row(Stop::brace, inSub);
      if (!atEnd()) ++pos_;
      return r;
    }
    RowPtr r = makeRow();
    if (!atEnd()) {
      ++depth_;
      const qsizetype before = pos_;
      AtomPtr a = atom(*r, inSub, 0);
      if (a) r->insert(r->size(), std::move(a));
      if (pos_ == before) ++pos_;
      --depth_;
    }
    return r;
  }

  // A thin space before `floor` lies outside the group being read.
  static void dropThinSpace(MathRow& r, int floor) {
    if (const Atom* last = r.size() > floor ? r.last() : nullptr) {
      if (const Sym* s = last->as<Sym>(); s && s->symbol == u"\\,") r.removeAt(r.size() - 1);
    }
  }

  // The source from `start` to pos as a raw piece, with missing closing braces
  // added so that writing it back keeps the text after it outside.
  AtomPtr rawFrom(qsizetype start, int unclosed = 0, const QString& closer = QString()) {
    return std::make_unique<Piece>(PieceKind::raw, rawText(start, unclosed, closer));
  }

  QString rawText(qsizetype start, int unclosed, const QString& closer) const {
    QString text = src_.mid(start, pos_ - start).toString();
    // An odd run of backslashes at the end leaves one dangling (the text ended,
    // or a line break followed): it reads as nothing, and written back it would
    // take what follows.
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == u'\\') ++n;
    if (n % 2 == 1) text.chop(1);
    text += QString(unclosed, u'}');
    text += closer;
    return text;
  }

  // Skips one argument the way rawArg does, remembering missing braces.
  void skipArg(int& unclosed) {
    int missing = 0;
    rawArg(&missing);
    unclosed += missing;
  }

  // One argument as it is stored in a piece kept as read: its source with the
  // braces it lacks closed, or "{}" where there is none (nothing, or a lone
  // backslash before a line break), so that the piece written back never
  // takes what follows it. `arg` gets the argument as rawArg gives it.
  QString argText(QString* arg = nullptr) {
    ws();
    const qsizetype before = pos_;
    int missing = 0;
    const QString value = rawArg(&missing);
    if (arg) *arg = value;
    if (argMissing(before)) return QStringLiteral("{}");
    QString text = src_.mid(before, pos_ - before).toString();
    if (missing > 0) {
      // A backslash left at the end would escape the brace that closes it.
      qsizetype n = 0;
      while (n < text.size() && text[text.size() - 1 - n] == u'\\') ++n;
      if (n % 2 == 1) text.chop(1);
    }
    return text + QString(missing, u'}');
  }

  // Whether the argument read from `before` to pos is no argument: nothing,
  // or a lone backslash, which the raw piece drops.
  bool argMissing(qsizetype before) const {
    const QStringView took = src_.mid(before, pos_ - before);
    return took.isEmpty() || took == u"\\";
  }

  // Past the end of a \left ... \right or \begin ... \end pair, counting
  // nested pairs, without building rows. Returns how many pairs stay open.
  int skipPair(QStringView open, QStringView close, bool closeTakesDelimiter, int& unclosed) {
    int depth = 1;
    int braces = 0;
    while (!atEnd()) {
      const QChar c = src_[pos_];
      if (c == u'\\') {
        if (atWord(close)) {
          pos_ += close.size();
          if (--depth == 0) {
            if (closeTakesDelimiter) {
              ws();
              if (!atEnd()) (peek() == u'\\') ? void(command()) : void(character());
            } else {
              skipArg(unclosed);
            }
            unclosed += braces;
            return 0;
          }
          continue;
        }
        if (atWord(open)) {
          pos_ += open.size();
          ++depth;
          continue;
        }
        pos_ += 2;
        continue;
      }
      if (c == u'{') ++braces;
      if (c == u'}' && braces > 0) --braces;
      ++pos_;
    }
    unclosed += braces;
    return depth;
  }

  // Reads one item at pos. Returns a new atom, or nullptr when the item added
  // its atoms to `row` itself or produced nothing. The atoms of `r` before
  // `floor` lie outside the plain group being read.
  AtomPtr atom(MathRow& r, bool inSub, int floor) {
    // "{}" keeps what follows apart from what stands before it: a script from
    // a script it would join, a unit or a chemical word from a thin space it
    // would drop. The writer puts it there where the reader would do either.
    const bool apart = afterEmptyGroup_;
    afterEmptyGroup_ = false;
    if (at(u"#?")) {
      pos_ += 2;
      return nullptr;
    }
    if (at(u"#@")) {
      pos_ += 2;
      return std::make_unique<Take>();
    }
    const QChar c = peek();
    if (c == u'^' || c == u'_') {
      const qsizetype start = pos_++;
      if (tooDeep()) {
        int unclosed = 0;
        skipArg(unclosed);
        return rawFrom(start, unclosed);
      }
      const bool sub = c == u'_';
      RowPtr script = groupRow(sub);
      afterEmptyGroup_ = false;
      if (Script* last = r.size() > floor && !apart ? r.last()->as<Script>() : nullptr) {
        if (sub && !last->sub()) {
          last->setSub(std::move(script));
          return nullptr;
        }
        if (!sub && !last->sup()) {
          last->setSup(std::move(script));
          return nullptr;
        }
      }
      return sub ? std::make_unique<Script>(std::move(script), nullptr)
                 : std::make_unique<Script>(nullptr, std::move(script));
    }
    if (at(u"{,}")) {
      pos_ += 3;
      return makeSym(QStringLiteral("{,}"));
    }
    if (c == u'}') {
      ++pos_;
      return nullptr;
    }
    if (c != u'\\') return makeSym(character());
    return commandAtom(r, inSub, apart ? r.size() : floor);
  }

  // `floor` as for atom; a thin space before it stays.
  AtomPtr commandAtom(MathRow& r, bool inSub, int floor) {
    const qsizetype start = pos_;
    const QString cmd = command();
    if (cmd.isEmpty()) return nullptr;  // a lone backslash at the end or before a line break
    const bool structural = cmd == u"\\frac" || cmd == u"\\dfrac" || cmd == u"\\tfrac" || cmd == u"\\sqrt" ||
                            cmd == u"\\left" || cmd == u"\\begin" || cmd == u"\\vec" || cmd == u"\\overline" ||
                            cmd == u"\\hat" || cmd == u"\\bar" || cmd == u"\\dot";
    if (structural && tooDeep()) return deepRaw(start, cmd);

    if (cmd == u"\\frac" || cmd == u"\\dfrac" || cmd == u"\\tfrac") {
      RowPtr num = groupRow();
      RowPtr den = groupRow();
      return std::make_unique<Frac>(std::move(num), std::move(den));
    }
    if (cmd == u"\\sqrt") {
      ws();
      RowPtr degree;
      if (peek() == u'[') {
        ++pos_;
        degree = row(Stop::bracket);
        if (!atEnd()) ++pos_;
      }
      RowPtr body = groupRow();
      return std::make_unique<Root>(std::move(body), std::move(degree));
    }
    if (cmd == u"\\left") {
      const QString left = delimiter();
      RowPtr body = row(Stop::right);
      QString right = QStringLiteral(".");
      if (atWord(u"\\right")) {
        pos_ += 6;
        right = delimiter();
      }
      return std::make_unique<Fence>(left, right, std::move(body));
    }
    if (cmd == u"\\begin") {
      ws();
      const qsizetype nameAt = pos_;
      QString name;
      const QString stored = argText(&name);
      // Only a name of letters and "*" starts an environment; anything else is
      // kept as it was read, so that it writes back unchanged.
      if (!isEnvironmentName(name)) return std::make_unique<Piece>(PieceKind::raw, joined(cmd, stored));
      pos_ = nameAt;
      return grid();
    }
    if (cmd == u"\\vec" || cmd == u"\\overline" || cmd == u"\\hat" || cmd == u"\\bar" || cmd == u"\\dot") {
      return std::make_unique<Accent>(cmd, groupRow());
    }
    if (cmd == u"\\mathrm" || cmd == u"\\text" || cmd == u"\\textrm") {
      const QString text = unescapeText(rawArg());
      if (inSub && isLetterRun(text)) {
        for (QChar ch : text) r.insert(r.size(), makeSym(QString(ch)));
        return nullptr;
      }
      return std::make_unique<Piece>(PieceKind::text, text);
    }
    if (cmd == u"\\ce") {
      QString arg;
      const QString stored = argText(&arg);
      // A "{" that no charge's "^" opened stays in the word, which the writer
      // could then store only with unbalanced braces: such text is kept as read.
      if (const QString word = chemUnprep(arg); isChemArgument(arg) && !word.contains(u'{')) {
        dropThinSpace(r, floor);
        return std::make_unique<Piece>(PieceKind::word, word);
      }
      return std::make_unique<Piece>(PieceKind::raw, joined(cmd, stored));
    }
    if (cmd == u"\\pu") {
      const QString arg = rawArg();
      dropThinSpace(r, floor);
      return std::make_unique<Piece>(PieceKind::unit, QString(arg).replace(QStringLiteral("\\%"), QStringLiteral("%")));
    }
    if (cmd == u"\\xrightarrow") {
      QString arg;
      const QString stored = argText(&arg);
      // An argument cut off at the end is judged as if its braces were closed.
      if (stored.startsWith(u'{')) arg = stored.mid(1, stored.size() - 2);
      if (arg.startsWith(u"\\text{") && arg.endsWith(u'}')) {
        // A line feed is a blank to TeX, and the stored form writes it as one.
        const QString inner = arg.mid(6, arg.size() - 7).replace(u'\n', u' ');
        bool oneLine = true;
        for (QChar ch : inner) oneLine = oneLine && !isLineTerminator(ch);
        if (oneLine) return std::make_unique<Piece>(PieceKind::label, unescapeText(inner));
      }
      return std::make_unique<Piece>(PieceKind::raw, joined(cmd, stored));
    }
    if (cmd == u"\\mathbb" || cmd == u"\\mathcal" || cmd == u"\\boldsymbol" || cmd == u"\\mathbf") {
      int unclosed = 0;
      const QString arg = rawArg(&unclosed);
      // An unclosed argument gets all its missing braces, not only its own.
      return makeSym(cmd + u'{' + arg + QString(std::max(unclosed, 1), u'}'));
    }
    if (cmd == u"\\color" || cmd == u"\\operatorname")
      return std::make_unique<Piece>(PieceKind::raw, joined(cmd, argText()));
    if (cmd == u"\\textcolor" || cmd == u"\\overset" || cmd == u"\\underset" || cmd == u"\\binom") {
      const QString first = joined(cmd, argText());
      return std::make_unique<Piece>(PieceKind::raw, joined(first, argText()));
    }
    return makeSym(cmd);
  }

  // A delimiter after \left or \right: a control sequence or one character;
  // "." when the text ends first.
  QString delimiter() {
    ws();
    if (atEnd()) return QStringLiteral(".");
    if (peek() == u'\\') {
      const QString d = command();
      return d.isEmpty() ? QStringLiteral(".") : d;
    }
    return character();
  }

  AtomPtr grid() {
    const QString env = rawArg();
    std::vector<std::vector<RowPtr>> cells(1);
    for (;;) {
      cells.back().push_back(row(Stop::cell));
      if (atEnd()) break;
      if (peek() == u'&') {
        ++pos_;
      } else if (at(u"\\\\")) {
        pos_ += 2;
        cells.emplace_back();
      } else {  // \end
        pos_ += 4;
        rawArg();
        break;
      }
    }
    return std::make_unique<Grid>(env, std::move(cells));
  }

  // A structure that would nest too deep, kept as its source text.
  AtomPtr deepRaw(qsizetype start, const QString& cmd) {
    int unclosed = 0;
    if (cmd == u"\\left") {
      ws();
      if (!atEnd()) (peek() == u'\\') ? void(command()) : void(character());
      const int open = skipPair(u"\\left", u"\\right", true, unclosed);
      return rawFrom(start, unclosed, QStringLiteral("\\right.").repeated(open));
    }
    if (cmd == u"\\begin") {
      // The name as stored, closed and without a dangling backslash, so that
      // neither it nor the closers written from it take what follows.
      const QString name = argText();
      const qsizetype body = pos_;
      const int open = skipPair(u"\\begin", u"\\end", false, unclosed);
      const QString closer = QStringLiteral("\\end") + (name.startsWith(u'{') ? name : u'{' + name + u'}');
      return std::make_unique<Piece>(PieceKind::raw,
                                     joined(cmd, name) + rawText(body, unclosed, closer.repeated(open)));
    }
    if (cmd == u"\\sqrt") {
      ws();
      if (peek() == u'[') {
        // Degrees nest through further roots; a plain "[" inside is a symbol.
        ++pos_;
        int open = 1;
        while (!atEnd() && open > 0) {
          if (peek() == u'{') {
            skipArg(unclosed);
          } else if (atWord(u"\\sqrt")) {
            pos_ += 5;
            ws();
            if (peek() == u'[') {
              ++pos_;
              ++open;
            }
          } else if (peek() == u'\\') {
            pos_ += 2;
          } else {
            if (peek() == u']') --open;
            ++pos_;
          }
        }
        if (open > 0) return rawFrom(start, unclosed, QString(open, u']') + QStringLiteral("{}"));
      }
      skipArg(unclosed);
      return rawFrom(start, unclosed);
    }
    const int args = (cmd == u"\\frac" || cmd == u"\\dfrac" || cmd == u"\\tfrac") ? 2 : 1;
    for (int i = 0; i < args; ++i) skipArg(unclosed);
    return rawFrom(start, unclosed);
  }

  QStringView src_;
  qsizetype pos_ = 0;
  int depth_ = 0;
  bool afterEmptyGroup_ = false;  // the last item read was "{}"
};

}  // namespace

RowPtr parseLatex(QStringView text) {
  Parser p(text);
  return p.row(Stop::none);
}

}  // namespace plumwick
