#include "app/formula/latex_writer.h"

#include "app/formula/notation.h"

namespace plumwick {
namespace {

bool startsWordLike(QChar c) {
  const char16_t u = c.unicode();
  return isAsciiLetter(c) || isAsciiDigit(c) || (u >= 0xC0 && u <= 0xFF);
}

QString asMaths(QStringView s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    if (!QStringView(u"\\{}$&#%~").contains(c)) out += c;
  }
  // A last "^" or "_" would take whatever follows the run as its script.
  while (out.endsWith(u'^') || out.endsWith(u'_')) out.chop(1);
  return out;
}

class Writer {
 public:
  Writer(bool editing, const Piece* open, bool chem) : editing_(editing), open_(open), chem_(chem) {}

  Emitted out;

  void put(QStringView s) {
    if (s.isEmpty()) return;
    if (startsWordLike(s[0]) && endsWithControlWord()) out.latex += u' ';
    out.latex += s;
  }

  void group(const MathRow& r) {
    put(u"{");
    row(r);
    put(u"}");
  }

  void row(const MathRow& r) {
    if (out.rowRanges.count(&r)) return;
    const int start = length();
    if (r.isEmpty()) {
      if (editing_) put(kPlaceholderBox);
    } else {
      for (int i = 0; i < r.size(); ++i) atom(*r[i], i > 0 ? r[i - 1] : nullptr);
    }
    out.rowRanges[&r] = {start, length()};
  }

  void atom(const Atom& a, const Atom* previous) {
    const int start = length();
    switch (a.kind()) {
      case AtomKind::Sym:
      case AtomKind::Take:
        put(a.as<Sym>()->symbol);
        break;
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
          row(*r.degree());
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
        put(QStringLiteral("\\left") + f.left);
        row(*f.body);
        put(QStringLiteral("\\right") + f.right);
        break;
      }
      case AtomKind::Grid: {
        const Grid& g = *a.as<Grid>();
        put(QStringLiteral("\\begin{") + g.env + u'}');
        for (size_t line = 0; line < g.cells.size(); ++line) {
          if (line > 0) put(u"\\\\");
          for (size_t cell = 0; cell < g.cells[line].size(); ++cell) {
            if (cell > 0) put(u"&");
            row(*g.cells[line][cell]);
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

  bool endsWithControlWord() const {
    qsizetype i = out.latex.size();
    while (i > 0 && isAsciiLetter(out.latex[i - 1])) --i;
    if (i == out.latex.size()) return false;
    // Letters after an even run of backslashes (a line break "\\\\") start no command.
    qsizetype slashes = 0;
    while (i - slashes > 0 && out.latex[i - slashes - 1] == u'\\') ++slashes;
    return slashes % 2 == 1;
  }

  static bool uprightSub(const MathRow& sub) {
    if (sub.size() < 2) return false;
    for (int i = 0; i < sub.size(); ++i) {
      const Sym* s = sub[i]->as<Sym>();
      if (!s || !isLetter(s->symbol)) return false;
    }
    return true;
  }

  void script(const Script& s, const Atom* previous) {
    if (!previous) put(u"{}");
    if (const MathRow* sub = s.sub()) {
      put(u"_");
      if (uprightSub(*sub) && !out.rowRanges.count(sub)) {
        put(u"{\\mathrm{");
        const int rowStart = length();
        for (int i = 0; i < sub->size(); ++i) {
          const int at = length();
          out.latex += sub->at(i)->as<Sym>()->symbol;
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
          const Sym* before = previous ? previous->as<Sym>() : nullptr;
          if (before && isDigit(before->symbol)) put(u"\\,");
          put(QStringLiteral("\\ce{") + chemPrep(p.value) + u'}');
        } else if (const QString* capital = capitalWordFor(p.value); capital && &p != open_) {
          put(*capital);
        } else {
          put(asMaths(p.value));
        }
        break;
      }
      case PieceKind::unit:
        if (isUnit(p.value)) {
          // A bare "%" would start a LaTeX comment that swallows the rest.
          put(QStringLiteral("\\,\\pu{") + unitNice(p.value).replace(u'%', QStringLiteral("\\%")) + u'}');
        } else {
          put(asMaths(p.value.trimmed()));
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
};

}  // namespace

Emitted emitLatex(const MathRow& row, bool editing, const Piece* open) {
  Writer w(editing, open, hasChemistry(row));
  w.row(row);
  return std::move(w.out);
}

QString toLatex(const MathRow& row) {
  return emitLatex(row).latex.trimmed();
}

}  // namespace plumwick
