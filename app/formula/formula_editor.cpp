#include "app/formula/formula_editor.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

#include "app/formula/latex_reader.h"
#include "app/formula/notation.h"

namespace plumwick {
namespace {

constexpr int kUndoDepth = 200;
constexpr qint64 kBurstMs = 900;

QDateTime year2000() {
  return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
}

const Sym* symOf(const Atom* a) {
  return a ? a->as<Sym>() : nullptr;
}

bool symIs(const Atom* a, QStringView s) {
  const Sym* sym = symOf(a);
  return sym && sym->symbol == s;
}

const Piece* pieceOf(const Atom* a, PieceKind kind) {
  const Piece* p = a ? a->as<Piece>() : nullptr;
  return p && p->pieceKind == kind ? p : nullptr;
}

bool oneOf(const QString& s, std::initializer_list<const char16_t*> options) {
  for (const char16_t* o : options) {
    if (s == QStringView(o)) return true;
  }
  return false;
}

bool isAsciiAlnum(const QString& s) {
  return s.size() == 1 && (isAsciiLetter(s[0]) || isAsciiDigit(s[0]));
}
bool isCapital(const QString& s) {
  return s.size() == 1 && s[0] >= u'A' && s[0] <= u'Z';
}
bool isLowerAscii(const QString& s) {
  return s.size() == 1 && s[0] >= u'a' && s[0] <= u'z';
}

bool isSeparator(const QString& s) {
  return oneOf(s, {u"+",
                   u"-",
                   u"=",
                   u"<",
                   u">",
                   u",",
                   u";",
                   u":",
                   u"\\pm",
                   u"\\mp",
                   u"\\le",
                   u"\\ge",
                   u"\\ne",
                   u"\\approx",
                   u"\\to",
                   u"\\Rightarrow",
                   u"\\Leftrightarrow",
                   u"\\longrightarrow",
                   u"\\longrightleftharpoons",
                   u"\\,",
                   u"\\;",
                   u"\\quad",
                   u"\\div",
                   u"\\perp",
                   u"\\parallel",
                   u"{,}"});
}

// Whether the script's base (the atom before it in its row) is a big operator.
bool bigBase(const Script& script) {
  const MathRow* r = script.parent();
  if (!r) return false;
  const int i = r->indexOf(&script);
  if (i <= 0) return false;
  const Sym* base = symOf(r->at(i - 1));
  return base && isBigOperator(base->symbol);
}

bool hasTake(const MathRow& r) {
  for (int i = 0; i < r.size(); ++i) {
    if (r[i]->as<Take>()) return true;
    for (const MathRow* inner : r[i]->rows()) {
      if (hasTake(*inner)) return true;
    }
  }
  return false;
}

// Puts the operand in place of the first Take met; later Takes in other rows
// are removed, later ones in the same row stay.
void fill(MathRow& r, AtomList& operand, bool& placed) {
  for (int i = 0; i < r.size(); ++i) {
    if (r[i]->as<Take>()) {
      r.removeAt(i);
      if (!placed) {
        placed = true;
        r.insertAll(i, std::move(operand));
        operand.clear();
        return;
      }
      --i;
      continue;
    }
    for (MathRow* inner : r[i]->rows()) fill(*inner, operand, placed);
  }
}

}  // namespace

bool isBigOperator(const QString& symbol) {
  return oneOf(symbol, {u"\\int", u"\\iint", u"\\oint", u"\\sum", u"\\prod", u"\\lim", u"\\max", u"\\min", u"\\bigcup",
                        u"\\bigcap"});
}

FormulaEditor::FormulaEditor(const QString& latex, QObject* parent)
    : QObject(parent), root_(parseLatex(latex)), lastBurst_(year2000()) {
  row_ = root_.get();
  index_ = row_->size();
}

FormulaEditor::~FormulaEditor() = default;

QString FormulaEditor::latex() const {
  return toLatex(*root_);
}

Emitted FormulaEditor::display() const {
  return emitLatex(*root_, true, openPiece_);
}

bool FormulaEditor::chemistry() const {
  return hasChemistry(*root_);
}

void FormulaEditor::type(const QString& text) {
  snapshot(text.size() == 1 && text != u" ");
  try {
    typeRules(text);
  } catch (...) {
    lastTyped_ = text;
    cleanup();
    emit changed();
    throw;
  }
  lastTyped_ = text;
  cleanup();
  emit changed();
}

void FormulaEditor::finish() {
  endRun();
  cleanup();
  emit changed();
}

void FormulaEditor::selectAll() {
  endRun();
  row_ = root_.get();
  anchor_ = 0;
  index_ = row_->size();
  emit changed();
}

// ---- small operations at the caret

void FormulaEditor::put(AtomPtr atom) {
  row_->insert(index_, std::move(atom));
  ++index_;
}

Atom* FormulaEditor::prev() const {
  return index_ > 0 ? row_->at(index_ - 1) : nullptr;
}

AtomPtr FormulaEditor::removePrev() {
  AtomPtr a = row_->removeAt(index_ - 1);
  --index_;
  return a;
}

void FormulaEditor::leave() {
  Atom* holder = row_->parent();
  if (!holder || !holder->parent()) return;
  row_ = holder->parent();
  index_ = row_->indexOf(holder) + 1;
}

void FormulaEditor::enter(Frac& frac, int i) {
  row_ = frac.rows()[static_cast<size_t>(i)];
  index_ = row_->size();
}

void FormulaEditor::enterFence(std::unique_ptr<Fence> fence) {
  MathRow* body = fence->body.get();
  put(std::move(fence));
  row_ = body;
  index_ = 0;
}

bool FormulaEditor::isSubRow() const {
  const Script* s = row_->parent() ? row_->parent()->as<Script>() : nullptr;
  return s && s->sub() == row_;
}

bool FormulaEditor::isSupRow() const {
  const Script* s = row_->parent() ? row_->parent()->as<Script>() : nullptr;
  return s && s->sup() == row_;
}

bool FormulaEditor::isScriptRow() const {
  return row_->parent() && row_->parent()->as<Script>();
}

bool FormulaEditor::mayNest(int extra) const {
  return depthOf(*row_) + extra <= kMaxNesting;
}

// ---- the input rules

void FormulaEditor::typeRules(const QString& s) {
  // 1. A selection: wrap it, or replace it.
  if (hasSelection()) {
    const int lo = std::min(*anchor_, index_);
    const int hi = std::max(*anchor_, index_);
    if (s == u"/" || s == u"(" || s == u"[" || s == u"|") {
      int below = 0;
      for (int i = lo; i < hi; ++i) below = std::max(below, nestingOf(*row_->at(i)));
      if (!mayNest(1 + below)) return;  // too deep to wrap: the key is dropped
      AtomList atoms = row_->removeRange(lo, hi);
      anchor_.reset();
      index_ = lo;
      if (s == u"/") {
        auto frac = std::make_unique<Frac>(makeRow(std::move(atoms)), makeRow());
        MathRow* den = frac->den.get();
        put(std::move(frac));
        row_ = den;
        index_ = 0;
      } else {
        const QString right = s == u"(" ? QStringLiteral(")") : s == u"[" ? QStringLiteral("]") : s;
        put(std::make_unique<Fence>(s, right, makeRow(std::move(atoms))));
      }
      return;
    }
    deleteSelection();
  } else if (anchor_ && *anchor_ == index_) {
    anchor_.reset();
  }

  // 2. An open run.
  if (openPiece_) {
    Piece& run = *openPiece_;
    if (run.pieceKind == PieceKind::label) {
      if (s == u"]") {
        endRun();
      } else {
        run.value += s;
      }
      return;
    }
    if (keeps(run, s)) {
      run.value += s;
      return;
    }
    bool wasChemical = false;
    if (run.pieceKind == PieceKind::word) {
      QString v = run.value;
      if (v.endsWith(u'+') || v.endsWith(u'-')) v.chop(1);
      wasChemical = isChemical(v, hasChemistry(*root_));
    }
    endRun(s);
    if (s == u" ") {
      afterChemSpace_ = wasChemical;
      afterNumberSpace_ = false;
      leaveOnSpace();
      return;
    }
  }

  // 3. A non-letter applies a waiting shortcut word.
  if (!isLetter(s)) flushShortcut();

  // 4. The space flags last one key.
  const bool chemSpace = afterChemSpace_;
  const bool numberSpace = afterNumberSpace_;
  afterChemSpace_ = false;
  afterNumberSpace_ = false;

  // 5. The differential of an integral.
  if (s == u"d" && lastTyped_ == u" ") {
    for (int i = 0; i < index_; ++i) {
      const Sym* sym = symOf(row_->at(i));
      if (sym && sym->symbol.contains(u"int")) {
        put(makeSym(QStringLiteral("\\,")));
        put(makeSym(QStringLiteral("d")));
        return;
      }
    }
  }

  // 6. A space inserts nothing.
  if (s == u" ") {
    if (oneOf(lastTyped_, {u"/", u"^", u"_"})) return;
    const Atom* before = prev();
    if (const Piece* w = pieceOf(before, PieceKind::word); w && isChemical(w->value, hasChemistry(*root_))) {
      afterChemSpace_ = true;
    }
    if (const Sym* sym = symOf(before); sym && (isDigit(sym->symbol) || sym->symbol == u"{,}") && !isScriptRow()) {
      afterNumberSpace_ = true;
    }
    leaveOnSpace();
    return;
  }

  // 7. Precipitate and gas after a chemical word and a space.
  if (chemSpace && (s == u"v" || s == u"^")) {
    put(makeSym(s == u"v" ? QStringLiteral("\\downarrow") : QStringLiteral("\\uparrow")));
    return;
  }

  // 8, 9. Inside a subscript.
  if (isSubRow()) {
    const Script& script = *row_->parent()->as<Script>();
    if (bigBase(script)) {
      if (s == u"^") {
        leave();
        typeRules(s);
        return;
      }
    } else {
      const Atom* before = prev();
      if ((symIs(before, u"+") || symIs(before, u"-")) && !isDigit(s)) {
        AtomPtr sign = removePrev();
        leave();
        put(std::move(sign));
        typeRules(s);
        return;
      }
      const bool plain = isLetter(s) || isDigit(s) || s == u"+" || s == u"-";
      if (!plain && !row_->isEmpty()) {
        bool digitsOnly = true;
        for (int i = 0; i < row_->size(); ++i) {
          const Sym* sym = symOf(row_->at(i));
          digitsOnly = digitsOnly && sym && isDigit(sym->symbol);
        }
        if (!(s == u"," && digitsOnly)) {
          leave();
          typeRules(s);
          return;
        }
      }
      if (plain || s == u",") {
        put(makeSym(s));
        if (isLetter(s)) shortcut();
        return;
      }
    }
  }

  // 10. A whole-number exponent ends at a non-digit.
  if (isSupRow() && !isDigit(s)) {
    QString joined;
    for (int i = 0; i < row_->size(); ++i) {
      const Sym* sym = symOf(row_->at(i));
      joined += sym ? sym->symbol : QStringLiteral("?");
    }
    qsizetype k = joined.startsWith(u'-') ? 1 : 0;
    bool whole = k < joined.size();
    for (; k < joined.size(); ++k) whole = whole && isAsciiDigit(joined[k]);
    if (whole) {
      leave();
      typeRules(s);
      return;
    }
  }

  const Sym* dSym = symOf(prev());
  const QString D = dSym ? dSym->symbol : QString();

  // 11. Arrows.
  if (s == u">" && oneOf(D, {u"-", u"=", u"\\le"})) {
    const bool chem = hasChemistry(*root_);
    QString arrow;
    if (D == u"-") arrow = chem ? QStringLiteral("\\longrightarrow") : QStringLiteral("\\to");
    if (D == u"=") arrow = chem ? QStringLiteral("\\longrightarrow") : QStringLiteral("\\Rightarrow");
    if (D == u"\\le") arrow = chem ? QStringLiteral("\\longrightleftharpoons") : QStringLiteral("\\Leftrightarrow");
    removePrev();
    put(makeSym(arrow));
    return;
  }

  // 12. The text over a reaction arrow.
  if (s == u"[" && (D == u"\\longrightarrow" || D == u"\\to")) {
    removePrev();
    auto label = std::make_unique<Piece>(PieceKind::label, QString());
    openPiece_ = label.get();
    put(std::move(label));
    return;
  }

  // 13. Two keys that make one sign.
  struct Combo {
    const char16_t* d;
    const char16_t* s;
    const char16_t* result;
  };
  static const Combo table[] = {{u"+", u"-", u"\\pm"}, {u"-", u"+", u"\\mp"}, {u"<", u"=", u"\\le"},
                                {u">", u"=", u"\\ge"}, {u"!", u"=", u"\\ne"}, {u"\\sim", u"=", u"\\approx"}};
  for (const Combo& c : table) {
    if (D == QStringView(c.d) && s == QStringView(c.s)) {
      removePrev();
      put(makeSym(QString::fromUtf16(c.result)));
      return;
    }
  }

  // 14. Three dots.
  if (s == u"." && D == u"." && index_ >= 2 && symIs(row_->at(index_ - 2), u".")) {
    removePrev();
    removePrev();
    put(makeSym(QStringLiteral("\\ldots")));
    return;
  }

  // 15. A chemical word reopened or started from letters before the caret.
  if (lastTyped_ != u" " && resume(s)) {
    openPiece_->value += s;
    return;
  }

  // 16. A unit after a number and a space.
  if (numberSpace && s.size() == 1 &&
      (isAsciiLetter(s[0]) || QStringView(u"\u00B5\u03BC\u00B0\u03A9%").contains(s[0]))) {
    auto unit = std::make_unique<Piece>(PieceKind::unit, s);
    openPiece_ = unit.get();
    put(std::move(unit));
    return;
  }

  // 17. A fraction of the operand before the caret.
  if (s == u"/") {
    AtomList operand = takeOperand();
    int below = 0;
    for (const auto& a : operand) below = std::max(below, nestingOf(*a));
    if (!mayNest(1 + below)) {
      // Too deep for another level: the key is dropped, the operand stays.
      const int count = static_cast<int>(operand.size());
      row_->insertAll(index_, std::move(operand));
      index_ += count;
      return;
    }
    const bool got = !operand.empty();
    auto frac = std::make_unique<Frac>(makeRow(std::move(operand)), makeRow());
    Frac& f = *frac;
    put(std::move(frac));
    enter(f, got ? 1 : 0);
    return;
  }

  // 18. Exponent and index.
  if (s == u"^" || s == u"_") {
    Script* script = prev() ? prev()->as<Script>() : nullptr;
    if (!script) {
      if (!mayNest(1)) return;
      auto fresh = std::make_unique<Script>(nullptr, nullptr);
      script = fresh.get();
      put(std::move(fresh));
    }
    row_ = s == u"^" ? &script->ensureSup() : &script->ensureSub();
    index_ = row_->size();
    return;
  }

  // 19. Fences and closing brackets.
  if (s == u"(" || s == u"[") {
    if (!mayNest(1)) return;
    enterFence(std::make_unique<Fence>(s, s == u"(" ? QStringLiteral(")") : QStringLiteral("]"), makeRow()));
    return;
  }
  if (s == u"|") {
    const Fence* f = row_->parent() ? row_->parent()->as<Fence>() : nullptr;
    if (f && f->right == u"|" && index_ == row_->size()) {
      leave();
      return;
    }
    if (!mayNest(1)) return;
    enterFence(std::make_unique<Fence>(s, s, makeRow()));
    return;
  }
  if (s == u")" || s == u"]") {
    for (Atom* holder = row_->parent(); holder && holder->parent(); holder = holder->parent()->parent()) {
      if (const Fence* f = holder->as<Fence>(); f && f->right == s) {
        row_ = holder->parent();
        index_ = row_->indexOf(holder) + 1;
        return;
      }
    }
    put(makeSym(s));
    return;
  }

  // 20. Characters that LaTeX treats specially.
  if (s == u"*") return put(makeSym(QStringLiteral("\\cdot")));
  if (s == u"{") return put(makeSym(QStringLiteral("\\{")));
  if (s == u"}") return put(makeSym(QStringLiteral("\\}")));
  if (s == u"~") return put(makeSym(QStringLiteral("\\sim")));
  if (s == u"\\") return;
  if (oneOf(s, {u"#", u"$", u"%", u"&"})) return put(makeSym(QStringLiteral("\\") + s));

  // 21. A capital letter, or the electron in chemistry, starts a word.
  if (!isSubRow() && (isCapital(s) || (s == u"e" && hasChemistry(*root_)))) {
    auto word = std::make_unique<Piece>(PieceKind::word, s);
    openPiece_ = word.get();
    put(std::move(word));
    return;
  }

  // 22. A plain symbol.
  put(makeSym(s));
  if (isLetter(s)) shortcut();
}

bool FormulaEditor::keeps(const Piece& run, const QString& s) const {
  const QString last = run.value.isEmpty() ? QString() : run.value.right(1);
  if (run.pieceKind == PieceKind::unit) {
    if (s.size() == 1 &&
        (isAsciiLetter(s[0]) || isAsciiDigit(s[0]) || QStringView(u"\u00B5\u03BC\u00B0\u03A9/*^").contains(s[0]))) {
      return true;
    }
    if (s == u"-" && last.size() == 1 && (isAsciiLetter(last[0]) || last[0] == u'^')) return true;
    return s == u" " && !run.value.isEmpty() && last != u" ";
  }
  const bool signedValue = last == u"+" || last == u"-";
  const bool inChem = hasChemistry(*root_);
  const bool chem = isChemical(run.value, inChem) || isChemical(run.value + u'1', inChem);
  if (isAsciiAlnum(s) || s == u"+" || s == u"-") return !signedValue;
  if (s == u"(") return chem;
  if (s == u")") return run.value.count(u'(') > run.value.count(u')');
  if (s == u"^") return chem;
  return false;
}

void FormulaEditor::endRun(const QString& next) {
  if (!openPiece_) {
    flushShortcut();
    return;
  }
  Piece* piece = openPiece_;
  openPiece_ = nullptr;
  MathRow* r = piece->parent();
  if (!r) return;
  const int i = r->indexOf(piece);
  const bool same = r == row_;
  const bool caretAfter = same && index_ == i + 1;
  const bool chem = hasChemistry(*root_);

  if (piece->pieceKind == PieceKind::label) {
    if (piece->value.isEmpty()) {
      r->removeAt(i);
      r->insert(i, makeSym(QStringLiteral("\\longrightarrow")));
    }
    return;
  }

  QString sign;
  QString& value = piece->value;
  if (value.endsWith(u'+') || value.endsWith(u'-')) {
    const bool nextContinues = next.size() == 1 && (isAsciiAlnum(next) || next == u"(");
    const bool stays = piece->pieceKind == PieceKind::word && !nextContinues && isChemical(value, chem);
    if (!stays) {
      sign = value.right(1);
      value.chop(1);
    }
  }
  if (piece->pieceKind == PieceKind::unit) {
    while (!value.isEmpty() && value.back().isSpace()) value.chop(1);
  }

  // Replaces the piece by `atoms`; returns how many.
  auto replace = [&](AtomList atoms) {
    const int n = static_cast<int>(atoms.size());
    r->removeAt(i);
    r->insertAll(i, std::move(atoms));
    if (caretAfter) index_ += n - 1;
    return n;
  };
  auto letters = [&](bool skipSpaces) {
    AtomList atoms;
    // A "^" kept for a charge or a unit's power is an exponent, not a symbol.
    if (value.contains(u'^')) {
      QString text = value;
      if (skipSpaces) text.remove(QRegularExpression(QStringLiteral("\\s")));
      RowPtr parsed = parseLatex(text);
      return parsed->removeRange(0, parsed->size());
    }
    for (QChar c : value) {
      if (skipSpaces && c.isSpace()) continue;
      atoms.push_back(makeSym(QString(c)));
    }
    return atoms;
  };

  int n = 1;
  if (value.isEmpty()) {
    n = replace({});
  } else if (piece->pieceKind == PieceKind::word) {
    if (const QString* capital = capitalWordFor(value)) {
      RowPtr parsed = parseLatex(*capital);
      n = replace(parsed->removeRange(0, parsed->size()));
    } else if (!isChemical(value, chem)) {
      n = replace(letters(false));
    }
  } else if (piece->pieceKind == PieceKind::unit && !isUnit(value)) {
    if (caretAfter) {
      const QString retype = value + sign;
      r->removeAt(i);
      index_ = i;
      for (QChar c : retype) typeRules(QString(c));
      return;
    }
    n = replace(letters(true));
  }
  if (!sign.isEmpty()) {
    r->insert(i + n, makeSym(sign));
    if (caretAfter) ++index_;
  }
}

bool FormulaEditor::resume(const QString& s) {
  if (!(s.size() == 1 && (isAsciiAlnum(s) || s == u"(")) || index_ == 0) return false;
  const bool chem = hasChemistry(*root_);
  if (Piece* word = prev()->as<Piece>(); word && word->pieceKind == PieceKind::word && isChemical(word->value, true)) {
    if (isChemical(word->value + s, chem) || isChemical(word->value + s + u'1', chem)) {
      openPiece_ = word;
      return true;
    }
    return false;
  }
  if (!(isLowerAscii(s) || isDigit(s) || s == u"(")) return false;
  int start = index_;
  while (start > 0) {
    const Sym* sym = symOf(row_->at(start - 1));
    if (!sym || !isAsciiAlnum(sym->symbol)) break;
    --start;
  }
  while (start < index_ && !isCapital(row_->at(start)->as<Sym>()->symbol)) ++start;
  if (start == index_) return false;
  QString w;
  for (int k = start; k < index_; ++k) w += row_->at(k)->as<Sym>()->symbol;
  if (!isChemical(w + s, chem) && !isChemical(w + s + u'1', chem)) return false;
  row_->removeRange(start, index_);
  index_ = start;
  auto word = std::make_unique<Piece>(PieceKind::word, w);
  openPiece_ = word.get();
  put(std::move(word));
  return true;
}

void FormulaEditor::leaveOnSpace() {
  const Atom* holder = row_->parent();
  const bool inScript = holder && holder->as<Script>();
  if (holder && (inScript || holder->as<Frac>()) && !row_->isEmpty()) leave();
  if (inScript) {
    while (row_->parent() && row_->parent()->as<Script>() && row_->parent()->parent()) leave();
  }
}

AtomList FormulaEditor::takeOperand() {
  int start = index_;
  while (start > 0) {
    const Atom* a = row_->at(start - 1);
    if (const Sym* sym = symOf(a); sym && (isSeparator(sym->symbol) || isBigOperator(sym->symbol))) break;
    if (pieceOf(a, PieceKind::label)) break;
    if (const Script* sc = a->as<Script>(); sc && bigBase(*sc)) break;
    --start;
  }
  AtomList operand = row_->removeRange(start, index_);
  index_ = start;
  return operand;
}

bool FormulaEditor::caretInside(const Atom& atom) const {
  for (const Atom* holder = row_->parent(); holder; holder = holder->parent() ? holder->parent()->parent() : nullptr) {
    if (holder == &atom) return true;
  }
  return false;
}

void FormulaEditor::unwrapParens(MathRow& r) {
  if (r.size() != 1) return;
  const Fence* f = r[0]->as<Fence>();
  if (!f || f->left != u"(" || f->right != u")" || caretInside(*f)) return;
  AtomPtr fence = r.removeAt(0);
  MathRow& body = *fence->as<Fence>()->body;
  const int n = body.size();
  r.insertAll(0, body.removeRange(0, n));
  if (&r == row_ && index_ > 0) index_ = n;
}

void FormulaEditor::cleanupRow(MathRow& r) {
  for (int i = r.size() - 1; i >= 0; --i) {
    if (i >= r.size()) continue;
    Atom* a = r[i];
    for (MathRow* inner : a->rows()) cleanupRow(*inner);
    if (Frac* f = a->as<Frac>()) {
      unwrapParens(*f->num);
      unwrapParens(*f->den);
    } else if (Script* sc = a->as<Script>()) {
      if (bigBase(*sc) && sc->sub()) unwrapParens(*sc->sub());
      if (row_ != sc->sub() && row_ != sc->sup()) {
        if (sc->sub() && sc->sub()->isEmpty()) sc->setSub(nullptr);
        if (sc->sup() && sc->sup()->isEmpty()) sc->setSup(nullptr);
        if (!sc->sub() && !sc->sup()) {
          r.removeAt(i);
          if (&r == row_ && index_ > i) --index_;
        }
      }
    }
  }
}

void FormulaEditor::cleanup() {
  cleanupRow(*root_);
  index_ = std::clamp(index_, 0, row_->size());
}

// ---- snapshots and selection

void FormulaEditor::snapshot(bool burst) {
  const QDateTime now = QDateTime::currentDateTime();
  const bool merges = burst && lastBurst_.msecsTo(now) < kBurstMs && !undoStack_.empty();
  lastBurst_ = burst ? now : year2000();
  redoStack_.clear();
  if (merges) return;
  undoStack_.push_back({emitLatex(*root_).latex, path(caret())});
  if (undoStack_.size() > static_cast<size_t>(kUndoDepth)) undoStack_.erase(undoStack_.begin());
}

std::vector<int> FormulaEditor::path(const Caret& c) const {
  std::vector<int> steps;
  for (const MathRow* r = c.row; r && r->parent() && r->parent()->parent();) {
    const Atom* a = r->parent();
    const auto rows = a->rows();
    const int rowIndex = static_cast<int>(std::find(rows.begin(), rows.end(), r) - rows.begin());
    steps.insert(steps.begin(), {a->parent()->indexOf(a), rowIndex});
    r = a->parent();
  }
  steps.push_back(c.index);
  return steps;
}

void FormulaEditor::deleteSelection() {
  if (anchor_) {
    const int lo = std::min(*anchor_, index_);
    const int hi = std::max(*anchor_, index_);
    row_->removeRange(lo, hi);
    index_ = lo;
  }
  anchor_.reset();
  openPiece_ = nullptr;
}

void FormulaEditor::reset() {
  afterChemSpace_ = false;
  afterNumberSpace_ = false;
  lastTyped_.clear();
}

// ---- shortcut words and templates

QString FormulaEditor::letters(int count) const {
  QString out;
  for (int k = count; k > 0; --k) {
    const Sym* sym = symOf(row_->at(k - 1));
    if (!sym || !isLetter(sym->symbol)) break;
    out.prepend(sym->symbol);
  }
  return out;
}

std::optional<std::pair<int, QString>> FormulaEditor::match(const QString& text) const {
  const int n = static_cast<int>(text.size());
  const int shortest = isSubRow() ? n : 2;
  for (int i = n; i >= std::max(2, shortest); --i) {
    if (const QString* latex = shortcutFor(QStringView(text).right(i))) return std::make_pair(i, *latex);
  }
  return std::nullopt;
}

bool FormulaEditor::waits(const QString& text, int n) const {
  const QStringView w = QStringView(text).right(n);
  const QString* value = shortcutFor(w);
  if (value && value->contains(u"#?")) return false;
  for (const auto& [key, latex] : shortcuts()) {
    if (key.size() > n && key.startsWith(w)) return true;
  }
  return false;
}

void FormulaEditor::shortcut() {
  const QString text = letters(index_);
  if (const auto m = match(text)) {
    if (!waits(text, m->first)) apply(index_, m->first, m->second);
  } else if (text.size() >= 3) {
    flushAt(index_ - 1, text.right(1));
  }
}

void FormulaEditor::flushShortcut() {
  flushAt(index_);
}

void FormulaEditor::flushAt(int count, const QString& next) {
  if (count < 0 || count > row_->size()) return;
  const QString text = letters(count);
  const auto m = match(text);
  if (!m || !waits(text, m->first)) return;
  if (!next.isEmpty()) {
    const QString longer = QStringView(text).right(m->first).toString() + next;
    for (const auto& [key, latex] : shortcuts()) {
      if (key.startsWith(longer)) return;
    }
  }
  apply(count, m->first, m->second);
}

void FormulaEditor::apply(int at, int n, const QString& latex) {
  AtomList held = row_->removeRange(at, std::max(at, index_));
  row_->removeRange(at - n, at);
  index_ = at - n;
  insertTemplate(latex);
  const int count = static_cast<int>(held.size());
  row_->insertAll(index_, std::move(held));
  index_ += count;
}

void FormulaEditor::insertTemplate(const QString& latex) {
  RowPtr t = parseLatex(latex);
  const bool takes = hasTake(*t);
  AtomList operand;
  if (takes) {
    if (hasSelection()) {
      const int lo = std::min(*anchor_, index_);
      const int hi = std::max(*anchor_, index_);
      operand = row_->removeRange(lo, hi);
      index_ = lo;
      anchor_.reset();
    } else {
      operand = takeOperand();
    }
  }
  int operandNesting = 0;
  for (const auto& a : operand) operandNesting = std::max(operandNesting, nestingOf(*a));
  if (!mayNest(nestingBelow(*t) + operandNesting)) {
    // Too deep to build: the operand goes back where it was.
    const int count = static_cast<int>(operand.size());
    row_->insertAll(index_, std::move(operand));
    index_ += count;
    return;
  }
  if (takes) {
    bool placed = false;
    fill(*t, operand, placed);
  } else if (hasSelection()) {
    deleteSelection();
  }
  const int start = index_;
  const int count = t->size();
  row_->insertAll(index_, t->removeRange(0, count));
  index_ += count;
  MathRow* top = row_;
  for (int k = start; k < start + count; ++k) {
    Atom* a = top->at(k);
    if (Piece* p = a->as<Piece>(); p && p->pieceKind == PieceKind::label && p->value.isEmpty()) {
      openPiece_ = p;
      index_ = k + 1;
      return;
    }
    for (MathRow* r : a->rows()) {
      if (MathRow* empty = firstEmpty(*r)) {
        row_ = empty;
        index_ = 0;
        return;
      }
    }
  }
}

MathRow* FormulaEditor::firstEmpty(MathRow& r) {
  if (r.isEmpty()) return &r;
  for (int i = 0; i < r.size(); ++i) {
    for (MathRow* inner : r[i]->rows()) {
      if (MathRow* e = firstEmpty(*inner)) return e;
    }
  }
  return nullptr;
}

QString latexFromTyped(const QString& text) {
  if (text.contains(u'\\')) return toLatex(*parseLatex(text));
  FormulaEditor editor;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    editor.type(text.mid(i, n));
    i += n;
  }
  editor.finish();
  return toLatex(editor.root());
}

}  // namespace plumwick
