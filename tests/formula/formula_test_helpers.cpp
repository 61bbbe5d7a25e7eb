/*
 * Writes a formula tree as one line of text, so a test can compare a whole tree with a single
 * string. shape() tags each atom of a row and calls itself for the rows inside it, so nesting
 * shows as brackets in brackets. A row holding just the symbol x gives [x], an empty row [].
 */
#include <QStringList>

#include "tests/formula/tree_helpers.h"

namespace plumwick::test {

namespace {
QString kindName(PieceKind k) {
  switch (k) {
    case PieceKind::word:
      return "word";
    case PieceKind::unit:
      return "unit";
    case PieceKind::label:
      return "label";
    case PieceKind::text:
      return "text";
    case PieceKind::raw:
      return "raw";
  }
  return "?";
}
}  // namespace

QString shape(const MathRow& row) {
  QStringList parts;
  for (int i = 0; i < row.size(); ++i) {
    const Atom* a = row[i];
    QString s;
    if (a->as<Take>()) {
      s = "take";
    } else if (const Sym* y = a->as<Sym>()) {
      s = y->symbol;
    } else if (const Piece* p = a->as<Piece>()) {
      s = kindName(p->pieceKind) + ":" + p->value;
    } else if (a->as<Frac>()) {
      s = "frac";
    } else if (const Script* sc = a->as<Script>()) {
      s = QString("script") + (sc->sub() ? "_" : "") + (sc->sup() ? "^" : "");
    } else if (a->as<Root>()) {
      s = "root";
    } else if (const Accent* ac = a->as<Accent>()) {
      s = ac->cmd;
    } else if (const Fence* f = a->as<Fence>()) {
      s = "fence" + f->left + f->right;
    } else if (const Grid* g = a->as<Grid>()) {
      QStringList lens;
      // Cells are counted line by line, so two lines of two cells give 2,2.
      for (const auto& line : g->cells) lens << QString::number(line.size());
      s = "grid:" + g->env + ":" + lens.join(',');
    }
    QStringList rows;
    for (const MathRow* r : a->rows()) {
      // A wrong parent link goes into the text itself, so a comparison with the expected shape
      // fails.
      if (r->parent() != a) s += "!badparent";
      rows << shape(*r);
    }
    if (!rows.isEmpty()) s += "(" + rows.join(' ') + ")";
    if (a->parent() != &row) s += "!badparent";
    parts << s;
  }
  return "[" + parts.join(' ') + "]";
}

}  // namespace plumwick::test
