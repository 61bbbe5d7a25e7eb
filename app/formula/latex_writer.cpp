#include "app/formula/latex_writer.h"

#include "app/formula/latex_reader.h"
#include "app/formula/notation.h"

namespace plumwick {
namespace {

bool startsWordLike(QChar c) {
  const char16_t u = c.unicode();
  return isAsciiLetter(c) || isAsciiDigit(c) || (u >= 0xC0 && u <= 0xFF);
}

// A run that is no unit and no chemistry, as plain maths. A script sign in
// it takes one character, braced so that it reads back the same; one with
// nothing to take (first, last, or before another sign) is dropped.
QString asMaths(QStringView s) {
  QString kept;
  kept.reserve(s.size());
  for (QChar c : s) {
    // White space the reader skips would be gone on the next reading.
    if (!QStringView(u"\\{}$&#%~ \n\t").contains(c)) kept += c;
  }
  QString plain;
  plain.reserve(kept.size());
  bool signs = false;
  for (qsizetype i = 0; i < kept.size(); ++i) {
    const QChar c = kept[i];
    const bool sign = c == u'^' || c == u'_';
    if (sign && (plain.isEmpty() || i + 1 >= kept.size() || kept[i + 1] == u'^' || kept[i + 1] == u'_')) continue;
    signs = signs || sign;
    plain += c;
  }
  if (!signs) return plain;
  // The scripts are written as the reader will read them, which joins them
  // by its own rules: read the run, and write what it gives.
  return emitLatex(*parseLatex(plain)).latex;
}

enum class RowEnd { none, bracket, right, cell };

// A delimiter after "\\left" or "\\right"; a letter gets a blank before it,
// or the two would read as one longer command.
QString delimiterText(const QString& d) {
  return !d.isEmpty() && isAsciiLetter(d[0]) ? u' ' + d : d;
}

class Writer {
 public:
  Writer(bool editing, const Piece* open, bool chem) : editing_(editing), open_(open), chem_(chem) {}

  Emitted out;

  void put(QStringView s) {
    if (s.isEmpty()) return;
    if (startsWordLike(s[0]) && endsWithControlWord()) out.latex += u' ';
    // A "#" before "@" or "?" would read as a template's slot or hole.
    if ((s[0] == u'@' || s[0] == u'?') && endsWithPlainHash()) out.latex += u"{}";
    out.latex += s;
  }

  void group(const MathRow& r) {
    put(u"{");
    row(r);
    put(u"}");
  }

  // `ends` names the row's end mark, which a symbol of the same text in it
  // would be taken for when read again.
  void row(const MathRow& r, RowEnd ends = RowEnd::none) {
    if (out.rowRanges.count(&r)) return;
    const int start = length();
    const RowEnd outer = rowEnd;
    rowEnd = ends;
    if (r.isEmpty()) {
      if (editing_) put(kPlaceholderBox);
    } else {
      // An atom that wrote nothing is no base to the reader: the one before it
      // is the previous atom.
      const Atom* previous = nullptr;
      for (int i = 0; i < r.size(); ++i) {
        const int before = length();
        atom(*r[i], previous);
        if (length() > before) previous = r[i];
      }
    }
    rowEnd = outer;
    out.rowRanges[&r] = {start, length()};
  }

  void atom(const Atom& a, const Atom* previous) {
    const int start = length();
    switch (a.kind()) {
      case AtomKind::Sym:
      case AtomKind::Take: {
        const QString& symbol = a.as<Sym>()->symbol;
        // Braced, such a symbol is read as itself, not as the end of its row.
        if (endsRow(symbol)) {
          put(u"{");
          put(symbol);
          put(u"}");
        } else {
          put(symbol);
        }
        break;
      }
      case AtomKind::Frac: {
        const Frac& f = *a.as<Frac>();
        put(u"\\frac");
        group(*f.num);
        group(*f.den);
        break;
      }
      case AtomKind::Root: {
        const Root& r = *a.as<Root>();
        put(u"\\sqrt");
        if (r.degree()) {
          put(u"[");
          row(*r.degree(), RowEnd::bracket);
          put(u"]");
        }
        group(*r.body);
        break;
      }
      case AtomKind::Accent: {
        const Accent& ac = *a.as<Accent>();
        put(ac.cmd);
        group(*ac.body);
        break;
      }
      case AtomKind::Fence: {
        const Fence& f = *a.as<Fence>();
        put(QStringLiteral("\\left") + delimiterText(f.left));
        row(*f.body, RowEnd::right);
        put(QStringLiteral("\\right") + delimiterText(f.right));
        break;
      }
      case AtomKind::Grid: {
        const Grid& g = *a.as<Grid>();
        put(QStringLiteral("\\begin{") + g.env + u'}');
        for (size_t line = 0; line < g.cells.size(); ++line) {
          if (line > 0) put(u"\\\\");
          for (size_t cell = 0; cell < g.cells[line].size(); ++cell) {
            if (cell > 0) put(u"&");
            row(*g.cells[line][cell], RowEnd::cell);
          }
        }
        put(QStringLiteral("\\end{") + g.env + u'}');
        break;
      }
      case AtomKind::Script:
        script(*a.as<Script>(), previous);
        break;
      case AtomKind::Piece:
        piece(*a.as<Piece>(), previous);
        break;
    }
    out.atomRanges[&a] = {start, length()};
  }

 private:
  int length() const { return static_cast<int>(out.latex.size()); }

  // Plain maths text as it may stand in this row: a "]" of its own (not one
  // inside its braces) in a root's degree is braced, or it would end it.
  QString inRow(const QString& maths) const {
    if (rowEnd != RowEnd::bracket) return maths;
    QString out;
    int depth = 0;
    for (QChar c : maths) {
      if (c == u'{') ++depth;
      if (c == u'}') --depth;
      if (c == u']' && depth == 0)
        out += QStringLiteral("{]}");
      else
        out += c;
    }
    return out;
  }

  bool endsRow(const QString& symbol) const {
    switch (rowEnd) {
      case RowEnd::none:
        return false;
      case RowEnd::bracket:
        return symbol == u"]";
      case RowEnd::right:
        return symbol == u"\\right";
      case RowEnd::cell:
        return symbol == u"&" || symbol == u"\\\\" || symbol == u"\\end";
    }
    return false;
  }

  bool endsWithPlainHash() const {
    if (!out.latex.endsWith(u'#')) return false;
    qsizetype slashes = 0;
    while (out.latex.size() - 2 - slashes >= 0 && out.latex[out.latex.size() - 2 - slashes] == u'\\') ++slashes;
    return slashes % 2 == 0;
  }

  bool endsWithControlWord() const {
    qsizetype i = out.latex.size();
    while (i > 0 && isAsciiLetter(out.latex[i - 1])) --i;
    if (i == out.latex.size()) return false;
    // Letters after an even run of backslashes (a line break "\\\\") start no command.
    qsizetype slashes = 0;
    while (i - slashes > 0 && out.latex[i - slashes - 1] == u'\\') ++slashes;
    return slashes % 2 == 1;
  }

  // How an atom of a subscript writes when it is letters only: a letter
  // symbol, or a word that is written as its plain letters. Empty otherwise.
  QString plainLetters(const Atom& a) const {
    if (const Sym* s = a.as<Sym>()) return isLetter(s->symbol) ? s->symbol : QString();
    const Piece* p = a.as<Piece>();
    if (!p) return QString();
    QString letters;
    if (p->pieceKind == PieceKind::word && p != open_ && !isChemical(p->value, chem_) && !capitalWordFor(p->value))
      letters = asMaths(p->value);
    else if (p->pieceKind == PieceKind::unit && !isUnit(p->value))
      letters = asMaths(p->value.trimmed());
    for (QChar c : letters) {
      if (!isLetter(QString(c))) return QString();
    }
    return letters;
  }

  // Whether the reader takes what an atom wrote for ending in a digit symbol:
  // a digit, or a piece written as plain maths that ends in one.
  bool endsInDigit(const Atom& a) const {
    if (const Sym* s = a.as<Sym>()) return isDigit(s->symbol);
    const Piece* p = a.as<Piece>();
    if (!p || (p->pieceKind != PieceKind::word && p->pieceKind != PieceKind::unit)) return false;
    const auto written = out.atomRanges.find(&a);
    return written != out.atomRanges.end() && written->second.end > written->second.start &&
           isAsciiDigit(out.latex[written->second.end - 1]);
  }

  // Whether an atom writes no text at all (a template's slot, an empty piece):
  // the reader never sees it.
  bool writesNothing(const Atom& a) const {
    if (!a.rows().empty()) return false;
    Writer alone(editing_, open_, chem_);
    alone.atom(a, nullptr);
    return alone.out.latex.isEmpty();
  }

  // A subscript of two or more letters is upright, as the reader reads it;
  // atoms that write nothing do not count.
  bool uprightSub(const MathRow& sub) const {
    qsizetype letters = 0;
    for (int i = 0; i < sub.size(); ++i) {
      const QString l = plainLetters(*sub[i]);
      if (l.isEmpty() && !writesNothing(*sub[i])) return false;
      letters += l.size();
    }
    return letters >= 2;
  }

  void script(const Script& s, const Atom* previous) {
    // Without "{}" the reader would give this script's parts to a script
    // before it that lacks them.
    const Script* before = previous ? previous->as<Script>() : nullptr;
    const bool joins = before && ((s.sub() && !before->sub()) || (!s.sub() && s.sup() && !before->sup()));
    if (!previous || joins) put(u"{}");
    if (const MathRow* sub = s.sub()) {
      put(u"_");
      if (uprightSub(*sub) && !out.rowRanges.count(sub)) {
        put(u"{\\mathrm{");
        const int rowStart = length();
        for (int i = 0; i < sub->size(); ++i) {
          const int at = length();
          out.latex += plainLetters(*sub->at(i));
          out.atomRanges[sub->at(i)] = {at, length()};
        }
        out.rowRanges[sub] = {rowStart, length()};
        put(u"}}");
      } else {
        group(*sub);
      }
    }
    if (const MathRow* sup = s.sup()) {
      put(u"^");
      group(*sup);
    }
  }

  void piece(const Piece& p, const Atom* previous) {
    switch (p.pieceKind) {
      case PieceKind::word: {
        if (isChemical(p.value, chem_)) {
          if (previous && endsInDigit(*previous)) put(u"\\,");
          // A thin space of its own before it would be taken for that one.
          const Sym* before = previous ? previous->as<Sym>() : nullptr;
          if (before && before->symbol == u"\\,") put(u"{}");
          put(QStringLiteral("\\ce{") + chemPrep(p.value) + u'}');
        } else if (const QString* capital = capitalWordFor(p.value); capital && &p != open_) {
          put(*capital);
        } else {
          put(inRow(asMaths(p.value)));
        }
        break;
      }
      case PieceKind::unit:
        if (isUnit(p.value)) {
          // A bare "%" would start a LaTeX comment that swallows the rest.
          put(QStringLiteral("\\,\\pu{") + unitNice(p.value).replace(u'%', QStringLiteral("\\%")) + u'}');
        } else {
          put(inRow(asMaths(p.value.trimmed())));
        }
        break;
      case PieceKind::label:
        if (!p.value.isEmpty()) {
          put(u"\\xrightarrow{\\text{");
          const int at = length();
          out.latex += escapeText(p.value);
          out.pieceRanges[&p] = {at, length()};
          put(u"}}");
        } else if (editing_ && &p == open_) {
          put(u"\\xrightarrow{");
          const int at = length();
          put(kPlaceholderBox);
          out.pieceRanges[&p] = {at, length()};
          put(u"}");
        } else {
          put(u"\\longrightarrow");
        }
        break;
      case PieceKind::text:
        put(QStringLiteral("\\text{") + escapeText(p.value) + u'}');
        break;
      case PieceKind::raw:
        put(p.value);
        break;
    }
  }

  const bool editing_;
  const Piece* const open_;
  const bool chem_;
  RowEnd rowEnd = RowEnd::none;
};

}  // namespace

Emitted emitLatex(const MathRow& row, bool editing, const Piece* open) {
  Writer w(editing, open, hasChemistry(row));
  w.row(row);
  return std::move(w.out);
}

namespace {

bool skippedByReader(QChar c) {
  return c == u' ' || c == u'\n' || c == u'\t';
}

// What the page's Markdown takes for blank next to a formula's "$", which
// would then end or start no formula: white space, and U+180E, which was
// white space in older Unicode and still is to its patterns.
bool isEdgeBlank(QChar c) {
  return c.isSpace() || c == QChar(0x180E);
}

}  // namespace

// The stored form: trimmed of what the reader skips, never of a control
// symbol's own character, and never starting or ending in white space or a
// line break, so that it stays a formula inside the page's Markdown.
QString toLatex(const MathRow& row) {
  QString latex = emitLatex(row).latex;
  // A line feed can only stand in text kept as read; the page's Markdown
  // cannot hold it inside a formula, and to the reader it is a blank anyway.
  latex.replace(u'\n', u' ');
  // A bare "$" would end the formula there; as "\\$" it is the same sign.
  for (qsizetype i = 0; i < latex.size(); ++i) {
    if (latex[i] != u'$') continue;
    qsizetype slashes = 0;
    while (i - 1 - slashes >= 0 && latex[i - 1 - slashes] == u'\\') ++slashes;
    if (slashes % 2 == 0) latex.insert(i++, u'\\');
  }
  qsizetype begin = 0;
  while (begin < latex.size() && skippedByReader(latex[begin])) ++begin;
  qsizetype end = latex.size();
  while (end > begin && skippedByReader(latex[end - 1])) {
    qsizetype slashes = 0;
    while (end - 1 - slashes > begin && latex[end - 2 - slashes] == u'\\') ++slashes;
    if (slashes % 2 == 1) break;  // "\ " is a control space
    --end;
  }
  latex = latex.mid(begin, end - begin);
  if (!latex.isEmpty() && isEdgeBlank(latex.front())) latex.prepend(QStringLiteral("{}"));
  if (!latex.isEmpty() && isEdgeBlank(latex.back())) latex.append(QStringLiteral("{}"));
  return latex;
}

QString trimLatex(QStringView latex) {
  qsizetype begin = 0;
  while (begin < latex.size() && latex[begin].isSpace()) ++begin;
  qsizetype end = latex.size();
  while (end > begin && latex[end - 1].isSpace()) {
    qsizetype slashes = 0;
    while (end - 1 - slashes > begin && latex[end - 2 - slashes] == u'\\') ++slashes;
    if (slashes % 2 == 1) break;
    --end;
  }
  return latex.mid(begin, end - begin).toString();
}

}  // namespace plumwick
