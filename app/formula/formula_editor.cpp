/*
 * Turns single keystrokes into a tree of math atoms and writes that tree back as LaTeX. The caret
 * is a row plus an index between its atoms, and edits happen there. A key first meets the
 * selection, then an open run (a piece still collecting characters), and after that an ordered
 * list of rules that ends in a plain symbol. Rules may leave a row and send the same key through
 * again, so one key can pass several rows. Public edits take an undo snapshot before they touch
 * the tree, and finish with a cleanup pass and the changed signal. Snapshots hold LaTeX text and a
 * caret path, because restoring rebuilds all rows and old pointers would dangle.
 */
#include "app/formula/formula_editor.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "app/formula/latex_reader.h"
#include "app/formula/notation.h"

namespace plumwick {
namespace {

// Limits the undo and the redo stack alike; beyond it the oldest step is dropped.
constexpr int kUndoDepth = 200;
// Single-key edits less than 0.9 s apart share one undo step.
constexpr qint64 kBurstMicros = 900000;

// Counts from the first call, so a reading means nothing alone; the undo code compares
// differences.
qint64 monotonicMicros() {
  static const QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return started.nsecsElapsed() / 1000;
}

// Accepts null, so callers can pass prev() straight in when the caret stands at the start of a
// row.
const Sym* symOf(const Atom* a) {
  return a ? a->as<Sym>() : nullptr;
}

bool symIs(const Atom* a, QStringView s) {
  const Sym* sym = symOf(a);
  return sym && sym->symbol == s;
}

// Null unless the atom is a piece of exactly this kind, so one test covers a missing atom, another
// type and another kind.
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

// These symbols end the operand that takeOperand collects leftwards: in "a+b/" only b goes into
// the fraction. "\cdot" is not among them, so "a*b/" takes the whole product.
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
  // A script that stands first in its row has no base.
  if (i <= 0) return false;
  const Sym* base = symOf(r->at(i - 1));
  return base && isBigOperator(base->symbol);
}

// Searches nested rows too, so insertTemplate knows whether it needs an operand before it removes
// anything from the caret's row.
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
      // `placed` is shared by the whole recursion, so the operand is handed out once even when
      // Takes sit in different rows.
      if (!placed) {
        placed = true;
        r.insertAll(i, std::move(operand));
        operand.clear();
        // Returning at once also keeps the loop from walking into the operand just inserted.
        return;
      }
      // The removal moved the next atom into slot i, so the index steps back to visit it.
      --i;
      continue;
    }
    for (MathRow* inner : r[i]->rows()) fill(*inner, operand, placed);
  }
}

}  // namespace

// Scripts after these symbols are treated as limits: their subscript accepts ordinary input, and
// neither the operator nor its limits are taken as a fraction's operand.
bool isBigOperator(const QString& symbol) {
  return oneOf(symbol, {u"\\int", u"\\iint", u"\\oint", u"\\sum", u"\\prod", u"\\lim", u"\\max", u"\\min", u"\\bigcup",
                        u"\\bigcap"});
}

FormulaEditor::FormulaEditor(const QString& latex, QObject* parent)
    : QObject(parent), rootRow(parseLatex(latex)), clock(monotonicMicros) {
  // Editing starts at the end of the parsed formula, as if it had just been typed.
  caretRow = rootRow.get();
  caretIndex = caretRow->size();
}

FormulaEditor::~FormulaEditor() = default;

QString FormulaEditor::latex() const {
  return toLatex(*rootRow);
}

Emitted FormulaEditor::display() const {
  return emitLatex(*rootRow, true, openRun);
}

bool FormulaEditor::chemistry() const {
  return hasChemistry(*rootRow);
}

// A single character other than a space may join the running undo step; a space or a longer text
// starts its own.
void FormulaEditor::type(const QString& text) {
  snapshot(text.size() == 1 && text != u" ");
  try {
    typeRules(text);
  } catch (...) {
    // Rules may have changed the tree before they threw, so it is still cleaned and announced
    // before the error goes on.
    lastKey = text;
    cleanup();
    emit changed();
    throw;
  }
  // Stored after the rules have run, because they read lastKey as the key before this one.
  lastKey = text;
  cleanup();
  emit changed();
}

// Settles a pending word without an undo step of its own, since no key was typed.
void FormulaEditor::finish() {
  endRun();
  cleanup();
  emit changed();
}

// ---- small operations at the caret

void FormulaEditor::put(AtomPtr atom) {
  // Ownership passes to the row, and the caret steps over the new atom.
  caretRow->insert(caretIndex, std::move(atom));
  ++caretIndex;
}

Atom* FormulaEditor::prev() const {
  return caretIndex > 0 ? caretRow->at(caretIndex - 1) : nullptr;
}

// Needs caretIndex > 0. The caller owns the returned atom; ignoring the result destroys it.
AtomPtr FormulaEditor::removePrev() {
  AtomPtr a = caretRow->removeAt(caretIndex - 1);
  --caretIndex;
  return a;
}

// Puts the caret right after the atom that contains its row. In the root row nothing happens, so
// callers need no check.
void FormulaEditor::leave() {
  Atom* holder = caretRow->parent();
  if (!holder || !holder->parent()) return;
  caretRow = holder->parent();
  caretIndex = caretRow->indexOf(holder) + 1;
}

void FormulaEditor::enter(Frac& frac, int i) {
  caretRow = frac.rows()[static_cast<size_t>(i)];
  caretIndex = caretRow->size();
}

// The body's address is read before put() takes the fence, as the pointer is null afterwards; the
// row itself stays at the same address.
void FormulaEditor::enterFence(std::unique_ptr<Fence> fence) {
  MathRow* body = fence->body.get();
  put(std::move(fence));
  caretRow = body;
  caretIndex = 0;
}

bool FormulaEditor::isSubRow() const {
  const Script* s = caretRow->parent() ? caretRow->parent()->as<Script>() : nullptr;
  return s && s->sub() == caretRow;
}

bool FormulaEditor::isSupRow() const {
  const Script* s = caretRow->parent() ? caretRow->parent()->as<Script>() : nullptr;
  return s && s->sup() == caretRow;
}

bool FormulaEditor::isScriptRow() const {
  return caretRow->parent() && caretRow->parent()->as<Script>();
}

// `extra` is the number of levels about to be added below the caret's row: 1 for an empty
// structure, or 1 plus the nesting of the atoms it will wrap.
bool FormulaEditor::mayNest(int extra) const {
  return depthOf(*caretRow) + extra <= kMaxNesting;
}

// ---- the input rules

void FormulaEditor::typeRules(const QString& s) {
  // The selection goes first because the key may replace it, then the open run, which may swallow
  // the key. When a rule calls typeRules again after leaving a row, the space flags are already
  // cleared, so the repeated key is judged without them.
  if (selectionRule(s) || runRule(s)) return;
  // A non-letter applies a waiting shortcut word.
  if (!isLetter(s)) flushShortcut();
  // The space flags last one key.
  const Key key{s, std::exchange(chemSpace, false), std::exchange(numberSpace, false)};
  // The rules in their order: the first rule that applies takes the key.
  static constexpr bool (FormulaEditor::*rules[])(const Key&) = {
      &FormulaEditor::differentialRule, &FormulaEditor::spaceRule,     &FormulaEditor::gasRule,
      &FormulaEditor::bigSubscriptRule, &FormulaEditor::subscriptRule, &FormulaEditor::wholeExponentRule,
      &FormulaEditor::arrowRule,        &FormulaEditor::labelRule,     &FormulaEditor::comboRule,
      &FormulaEditor::dotsRule,         &FormulaEditor::resumeRule,    &FormulaEditor::unitRule,
      &FormulaEditor::fractionRule,     &FormulaEditor::scriptRule,    &FormulaEditor::fenceRule,
      &FormulaEditor::specialRule,      &FormulaEditor::wordRule,
  };
  // Order matters. gasRule must see "^" before scriptRule opens an exponent, and wholeExponentRule
  // must leave the exponent in "x^2+" before symbolRule would put the plus into it.
  for (const auto rule : rules) {
    if ((this->*rule)(key)) return;
  }
  symbolRule(key);
}

// A selection is wrapped, or deleted before the key goes on.
bool FormulaEditor::selectionRule(const QString& s) {
  if (!hasSelection()) {
    // A leftover anchor would become a selection as soon as the caret moved away from it.
    anchorIndex.reset();
    return false;
  }
  const int lo = std::min(*anchorIndex, caretIndex);
  const int hi = std::max(*anchorIndex, caretIndex);
  // Other keys replace the selection: false sends the key on to the rules at the gap.
  if (!(s == u"/" || s == u"(" || s == u"[" || s == u"|")) {
    deleteSelection();
    return false;
  }
  int below = 0;
  // The wrapper pushes the selected atoms one level down, so the deepest of them decides.
  for (int i = lo; i < hi; ++i) below = std::max(below, nestingOf(*caretRow->at(i)));
  if (!mayNest(1 + below)) return true;  // too deep to wrap: the key is dropped
  AtomList atoms = caretRow->removeRange(lo, hi);
  anchorIndex.reset();
  caretIndex = lo;
  // With atoms 0 to 2 selected in "abc", "/" puts a and b into the numerator and the caret into
  // the empty denominator; a bracket leaves the caret after the fence instead.
  if (s == u"/") {
    auto frac = std::make_unique<Frac>(makeRow(std::move(atoms)), makeRow());
    MathRow* den = frac->den.get();
    put(std::move(frac));
    caretRow = den;
    caretIndex = 0;
  } else {
    const QString right = s == u"(" ? QStringLiteral(")") : s == u"[" ? QStringLiteral("]") : s;
    put(std::make_unique<Fence>(s, right, makeRow(std::move(atoms))));
  }
  return true;
}

// An open run keeps the key, or is closed by it.
bool FormulaEditor::runRule(const QString& s) {
  if (!openRun) return false;
  Piece& run = *openRun;
  // A label takes any key literally until "]", which closes it and is not stored.
  if (run.pieceKind == PieceKind::label) {
    if (s == u"]") {
      endRun();
    } else {
      run.value += s;
    }
    return true;
  }
  if (keeps(run, s)) {
    run.value += s;
    return true;
  }
  // Must be worked out before endRun, which may destroy the piece that `run` refers to. A trailing
  // sign is cut from the copy, so the word is tested without it.
  bool wasChemical = false;
  if (run.pieceKind == PieceKind::word) {
    QString v = run.value;
    if (v.endsWith(u'+') || v.endsWith(u'-')) v.chop(1);
    wasChemical = isChemical(v, hasChemistry(*rootRow));
  }
  // The key is passed along because it decides whether a trailing sign belongs to the word or is
  // an operator.
  endRun(s);
  // Letters of a unit that is none are typed again and may open a word; the
  // key goes after them, so it meets that word.
  if (openRun) {
    typeRules(s);
    return true;
  }
  // Other keys go on to the rules, which now see the settled atoms before the caret.
  if (s != u" ") return false;
  // The word's "^" opened an exponent; a space right after "^" is ignored.
  if (lastKey == u"^" && isSupRow()) return true;
  // The next key may then be "v" or "^" for a precipitate or gas arrow.
  chemSpace = wasChemical;
  numberSpace = false;
  leaveOnSpace();
  return true;
}

// The differential of an integral gets its thin space.
bool FormulaEditor::differentialRule(const Key& k) {
  // Runs before unitRule, which would otherwise take the "d" of an integrand ending in a number
  // and a space. The integral sign must stand to the left in the same row.
  if (!(k.s == u"d" && lastKey == u" ")) return false;
  for (int i = 0; i < caretIndex; ++i) {
    const Sym* sym = symOf(caretRow->at(i));
    if (sym && sym->symbol.contains(u"int")) {
      put(makeSym(QStringLiteral("\\,")));
      put(makeSym(QStringLiteral("d")));
      return true;
    }
  }
  return false;
}

// A space inserts nothing; it may leave a script or fraction and set a flag.
bool FormulaEditor::spaceRule(const Key& k) {
  if (k.s != u" ") return false;
  // Right after one of these keys the caret is in a box just opened, and a space must not throw it
  // out again.
  if (oneOf(lastKey, {u"/", u"^", u"_"})) return true;
  const Atom* before = prev();
  if (const Piece* w = pieceOf(before, PieceKind::word); w && isChemical(w->value, hasChemistry(*rootRow))) {
    chemSpace = true;
  }
  // Inside a script a space means leaving it, so no unit is awaited there.
  if (const Sym* sym = symOf(before); sym && (isDigit(sym->symbol) || sym->symbol == u"{,}") && !isScriptRow()) {
    numberSpace = true;
  }
  leaveOnSpace();
  return true;
}

// Precipitate and gas after a chemical word and a space.
bool FormulaEditor::gasRule(const Key& k) {
  // The flag comes from the space typed directly before; any key in between would have used it up.
  if (!(k.chemSpace && (k.s == u"v" || k.s == u"^"))) return false;
  put(makeSym(k.s == u"v" ? QStringLiteral("\\downarrow") : QStringLiteral("\\uparrow")));
  return true;
}

// In a big operator's subscript, "^" jumps to its superscript.
bool FormulaEditor::bigSubscriptRule(const Key& k) {
  if (!(isSubRow() && bigBase(*caretRow->parent()->as<Script>()) && k.s == u"^")) return false;
  // Leaving puts the caret right after the script, so scriptRule finds that same script and adds
  // the upper limit to it.
  leave();
  typeRules(k.s);
  return true;
}

// Inside any other subscript.
bool FormulaEditor::subscriptRule(const Key& k) {
  if (!isSubRow() || bigBase(*caretRow->parent()->as<Script>())) return false;
  const QString& s = k.s;
  const Atom* before = prev();
  // A sign at the end of an index belongs to it only if a digit follows: "a_n+1" keeps n+1 below,
  // while in "a_n+b" the plus moves out to the main row before b is typed.
  if ((symIs(before, u"+") || symIs(before, u"-")) && !isDigit(s)) {
    AtomPtr sign = removePrev();
    leave();
    put(std::move(sign));
    typeRules(s);
    return true;
  }
  const bool plain = isLetter(s) || isDigit(s) || s == u"+" || s == u"-";
  // Any key that is not a letter, digit or sign ends a filled index, apart from a comma after
  // digits alone, as in "a_1,2". An empty index is not left here, so a bracket can still open
  // inside it.
  if (!plain && !caretRow->isEmpty()) {
    bool digitsOnly = true;
    for (int i = 0; i < caretRow->size(); ++i) {
      const Sym* sym = symOf(caretRow->at(i));
      digitsOnly = digitsOnly && sym && isDigit(sym->symbol);
    }
    if (!(s == u"," && digitsOnly)) {
      leave();
      typeRules(s);
      return true;
    }
  }
  if (!(plain || s == u",")) return false;
  // Placed as a plain symbol, so a capital letter in an index does not open a word.
  put(makeSym(s));
  if (isLetter(s)) shortcut();
  return true;
}

// A whole-number exponent ends at a non-digit.
bool FormulaEditor::wholeExponentRule(const Key& k) {
  if (!isSupRow() || isDigit(k.s)) return false;
  // Atoms that are not symbols become "?", which fails the digit test, so an exponent holding a
  // fraction or fence is not whole.
  QString joined;
  for (int i = 0; i < caretRow->size(); ++i) {
    const Sym* sym = symOf(caretRow->at(i));
    joined += sym ? sym->symbol : QStringLiteral("?");
  }
  // A leading minus is allowed but does not suffice: "x^-" stays open for its digits, while
  // "x^-2a" puts the a back on the base line.
  qsizetype i = joined.startsWith(u'-') ? 1 : 0;
  bool whole = i < joined.size();
  for (; i < joined.size(); ++i) whole = whole && isAsciiDigit(joined[i]);
  if (!whole) return false;
  leave();
  typeRules(k.s);
  return true;
}

// Empty at the start of a row or after a structure, which matches none of the pairs the rules look
// for.
QString FormulaEditor::previousSymbol() const {
  const Sym* sym = symOf(prev());
  return sym ? sym->symbol : QString();
}

bool FormulaEditor::arrowRule(const Key& k) {
  const QString d = previousSymbol();
  // "\le" appears here because comboRule has already joined "<" and "=", so typing "<=>" ends as
  // one double arrow.
  if (!(k.s == u">" && oneOf(d, {u"-", u"=", u"\\le"}))) return false;
  // The whole formula decides, not the neighbouring atoms: the same keys give a reaction arrow
  // once it contains chemistry.
  const bool chem = hasChemistry(*rootRow);
  QString arrow;
  if (d == u"-") arrow = chem ? QStringLiteral("\\longrightarrow") : QStringLiteral("\\to");
  if (d == u"=") arrow = chem ? QStringLiteral("\\longrightarrow") : QStringLiteral("\\Rightarrow");
  if (d == u"\\le") arrow = chem ? QStringLiteral("\\longrightleftharpoons") : QStringLiteral("\\Leftrightarrow");
  removePrev();
  put(makeSym(arrow));
  return true;
}

// The text over a reaction arrow.
bool FormulaEditor::labelRule(const Key& k) {
  const QString d = previousSymbol();
  if (!(k.s == u"[" && (d == u"\\longrightarrow" || d == u"\\to"))) return false;
  // The label piece stands for arrow and text together. If it is closed empty, endRun puts a plain
  // long arrow back. This rule precedes fenceRule, which would open a bracket.
  removePrev();
  auto label = std::make_unique<Piece>(PieceKind::label, QString());
  openRun = label.get();
  put(std::move(label));
  return true;
}

// Two keys that make one sign.
bool FormulaEditor::comboRule(const Key& k) {
  struct Combo {
    const char16_t* d;
    const char16_t* s;
    const char16_t* result;
  };
  // `d` is the symbol already in the row and may itself be a result: "~" is stored as "\sim", so
  // "~=" becomes "\approx".
  static const Combo table[] = {{u"+", u"-", u"\\pm"}, {u"-", u"+", u"\\mp"}, {u"<", u"=", u"\\le"},
                                {u">", u"=", u"\\ge"}, {u"!", u"=", u"\\ne"}, {u"\\sim", u"=", u"\\approx"}};
  const QString d = previousSymbol();
  for (const Combo& c : table) {
    if (d == QStringView(c.d) && k.s == QStringView(c.s)) {
      removePrev();
      put(makeSym(QString::fromUtf16(c.result)));
      return true;
    }
  }
  return false;
}

bool FormulaEditor::dotsRule(const Key& k) {
  if (!(k.s == u"." && previousSymbol() == u"." && caretIndex >= 2 && symIs(caretRow->at(caretIndex - 2), u".")))
    return false;
  // The third dot is not inserted; it replaces the two before it with a single atom.
  removePrev();
  removePrev();
  put(makeSym(QStringLiteral("\\ldots")));
  return true;
}

// A chemical word reopened or started from letters before the caret.
bool FormulaEditor::resumeRule(const Key& k) {
  // A space closes a word for good, so a letter typed after one starts afresh. resume() only opens
  // the run; the key is added here.
  if (lastKey == u" " || !resume(k.s)) return false;
  openRun->value += k.s;
  return true;
}

// A unit after a number and a space.
bool FormulaEditor::unitRule(const Key& k) {
  // Needs a number and a space directly before, as in "5 k". The micro sign is accepted under both
  // of its code points. "%" can start a unit, but keeps() does not accept it later on.
  if (!(k.numberSpace && k.s.size() == 1 &&
        (isAsciiLetter(k.s[0]) || QStringView(u"\u00B5\u03BC\u00B0\u03A9%").contains(k.s[0])))) {
    return false;
  }
  auto unit = std::make_unique<Piece>(PieceKind::unit, k.s);
  openRun = unit.get();
  put(std::move(unit));
  return true;
}

// A fraction of the operand before the caret.
bool FormulaEditor::fractionRule(const Key& k) {
  if (k.s != u"/") return false;
  // In "a+b/" the operand is b and the caret goes to the denominator; with nothing to take, as in
  // "a+/", it goes to the numerator.
  AtomList operand = takeOperand();
  int below = 0;
  for (const auto& a : operand) below = std::max(below, nestingOf(*a));
  if (!mayNest(1 + below)) {
    // Too deep for another level: the key is dropped, the operand stays.
    const int count = static_cast<int>(operand.size());
    caretRow->insertAll(caretIndex, std::move(operand));
    caretIndex += count;
    return true;
  }
  const bool got = !operand.empty();
  auto frac = std::make_unique<Frac>(makeRow(std::move(operand)), makeRow());
  // Taken before the move, since `frac` is null after put() while the fraction stays where it is.
  Frac& f = *frac;
  put(std::move(frac));
  enter(f, got ? 1 : 0);
  return true;
}

// Exponent and index; a script just before the caret is reused.
bool FormulaEditor::scriptRule(const Key& k) {
  if (k.s != u"^" && k.s != u"_") return false;
  // Reuse lets "x_1^2" build one script with both rows, whichever is typed first.
  Script* script = prev() ? prev()->as<Script>() : nullptr;
  if (!script) {
    if (!mayNest(1)) return true;
    auto fresh = std::make_unique<Script>(nullptr, nullptr);
    script = fresh.get();
    put(std::move(fresh));
  }
  // The row is created if absent; an existing one is entered at its end, so typing continues it.
  caretRow = k.s == u"^" ? &script->ensureSup() : &script->ensureSub();
  caretIndex = caretRow->size();
  return true;
}

// Fences and closing brackets.
bool FormulaEditor::fenceRule(const Key& k) {
  const QString& s = k.s;
  if (s == u"(" || s == u"[") {
    if (!mayNest(1)) return true;
    // Both brackets exist from the start, so the closing key later just steps out.
    enterFence(std::make_unique<Fence>(s, s == u"(" ? QStringLiteral(")") : QStringLiteral("]"), makeRow()));
    return true;
  }
  if (s == u"|") {
    const Fence* f = caretRow->parent() ? caretRow->parent()->as<Fence>() : nullptr;
    // "|" opens and closes alike. It closes when the caret is at the very end of a bar fence's own
    // row; anywhere else it opens a new pair.
    if (f && f->right == u"|" && caretIndex == caretRow->size()) {
      leave();
      return true;
    }
    if (!mayNest(1)) return true;
    enterFence(std::make_unique<Fence>(s, s, makeRow()));
    return true;
  }
  if (s != u")" && s != u"]") return false;
  // Climbs out through fractions and scripts to the nearest fence with this right side, so ")"
  // typed in a denominator closes "(a/b". Without a match the bracket becomes a plain symbol.
  for (Atom* holder = caretRow->parent(); holder && holder->parent(); holder = holder->parent()->parent()) {
    if (const Fence* f = holder->as<Fence>(); f && f->right == s) {
      caretRow = holder->parent();
      caretIndex = caretRow->indexOf(holder) + 1;
      return true;
    }
  }
  put(makeSym(s));
  return true;
}

// Characters that LaTeX treats specially.
bool FormulaEditor::specialRule(const Key& k) {
  const QString& s = k.s;
  // A typed backslash is dropped; LaTeX commands come in through insert() or paste().
  if (s == u"\\") return true;
  QString symbol;
  if (s == u"*") symbol = QStringLiteral("\\cdot");
  if (s == u"{") symbol = QStringLiteral("\\{");
  if (s == u"}") symbol = QStringLiteral("\\}");
  if (s == u"~") symbol = QStringLiteral("\\sim");
  if (oneOf(s, {u"#", u"$", u"%", u"&"})) symbol = QStringLiteral("\\") + s;
  // Keys without a special form go on to the next rule.
  if (symbol.isEmpty()) return false;
  put(makeSym(symbol));
  return true;
}

// A capital letter, or the electron in chemistry, starts a word.
bool FormulaEditor::wordRule(const Key& k) {
  // Words stay out of subscripts, including those of big operators, which subscriptRule leaves to
  // the later rules.
  if (isSubRow() || !(isCapital(k.s) || (k.s == u"e" && hasChemistry(*rootRow)))) return false;
  auto word = std::make_unique<Piece>(PieceKind::word, k.s);
  openRun = word.get();
  put(std::move(word));
  return true;
}

// A plain symbol, perhaps the last letter of a shortcut word.
void FormulaEditor::symbolRule(const Key& k) {
  put(makeSym(k.s));
  // A letter may complete a shortcut word, so the letters before the caret are looked up again.
  if (isLetter(k.s)) shortcut();
}

// Tells whether an open word or unit swallows the key. Labels do not get here, as runRule handles
// them first.
bool FormulaEditor::keeps(const Piece& run, const QString& s) const {
  const QString last = run.value.isEmpty() ? QString() : run.value.right(1);
  if (run.pieceKind == PieceKind::unit) {
    if (s.size() == 1 &&
        (isAsciiLetter(s[0]) || isAsciiDigit(s[0]) || QStringView(u"\u00B5\u03BC\u00B0\u03A9/*^").contains(s[0]))) {
      return true;
    }
    // A minus continues a unit after a letter or "^", as in "s-1" or "s^-1"; after a digit it is
    // an operator and ends the unit.
    if (s == u"-" && last.size() == 1 && (isAsciiLetter(last[0]) || last[0] == u'^')) return true;
    // One space may separate the parts of a unit, as in "N m"; a second in a row ends it.
    return s == u" " && !run.value.isEmpty() && last != u" ";
  }
  const bool signedValue = last == u"+" || last == u"-";
  const bool inChem = hasChemistry(*rootRow);
  // The test with an added "1" also accepts a value that lacks just a following digit.
  const bool chem = isChemical(run.value, inChem) || isChemical(run.value + u'1', inChem);
  // A sign can only be the last character, so after "Na+" another letter, digit or sign ends the
  // word.
  if (isAsciiAlnum(s) || s == u"+" || s == u"-") return !signedValue;
  if (s == u"(") return chem;
  if (s == u")") return run.value.count(u'(') > run.value.count(u')');
  if (s == u"^") return chem;
  return false;
}

// `next` is the key that ended the run, and is empty when a caret move or another command did.
void FormulaEditor::endRun(const QString& next) {
  if (!openRun) {
    flushShortcut();
    return;
  }
  Piece* piece = openRun;
  // Cleared before anything else, because the typing rules may be called below and must not find
  // this run still open.
  openRun = nullptr;
  MathRow* r = piece->parent();
  if (!r) return;
  const int i = r->indexOf(piece);
  const bool same = r == caretRow;
  // The caret needs shifting only when it stands directly behind the piece, whose one slot may
  // become several.
  const bool caretAfter = same && caretIndex == i + 1;
  // Read while the piece still stands in the tree.
  const bool chem = hasChemistry(*rootRow);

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
    // In "H2+O2" the "O" ends the value "H2+" and continues the formula, so the plus is split off
    // as an operator. Ended by a space, a sign that leaves the word chemical stays as its charge.
    // Units give up a trailing sign in either case.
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
    // The piece counted as one atom, so three letters move the caret by two and an empty list
    // moves it back by one.
    if (caretAfter) caretIndex += n - 1;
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

  // The number of atoms now standing in the piece's place; a split-off sign is inserted right
  // after them.
  int n = 1;
  if (value.isEmpty()) {
    n = replace({});
  } else if (piece->pieceKind == PieceKind::word) {
    // Tried before the chemical test, so a capital shortcut word wins over a formula with the same
    // letters.
    if (const QString* capital = capitalWordFor(value)) {
      RowPtr parsed = parseLatex(*capital);
      n = replace(parsed->removeRange(0, parsed->size()));
    } else if (!isChemical(value, chem)) {
      // A "^" just typed is an exponent still to come, as after any letter.
      const bool exponent = caretAfter && value.endsWith(u'^');
      if (exponent) value.chop(1);
      n = replace(letters(false));
      if (exponent) {
        // Typed through the rules so that it opens a real exponent. A sign split off above follows
        // it and so lands inside.
        typeRules(QStringLiteral("^"));
        if (!sign.isEmpty()) typeRules(sign);
        return;
      }
    }
  } else if (piece->pieceKind == PieceKind::unit && !isUnit(value)) {
    // Retyping works at the caret, so it is possible only when the caret stands at the piece;
    // elsewhere the letters are put in place directly.
    if (caretAfter) {
      const QString retype = value + sign;
      r->removeAt(i);
      caretIndex = i;
      for (QChar c : retype) typeRules(QString(c));
      // Typed again, the letters may have opened a word. The key that ended
      // the unit meets it; without one, it is settled here.
      if (next.isEmpty()) endRun();
      return;
    }
    n = replace(letters(true));
  }
  // The sign returns as a symbol of its own, and the caret moves past it.
  if (!sign.isEmpty()) {
    r->insert(i + n, makeSym(sign));
    if (caretAfter) ++caretIndex;
  }
}

// Opens a word for the key to join, without adding the key. It first tries a closed word before
// the caret, then loose letters and digits.
bool FormulaEditor::resume(const QString& s) {
  if (!(s.size() == 1 && (isAsciiAlnum(s) || s == u"(")) || caretIndex == 0) return false;
  const bool chem = hasChemistry(*rootRow);
  // A word directly before the caret settles the matter: either the key keeps it chemical, or
  // nothing is resumed.
  if (Piece* word = prev()->as<Piece>(); word && word->pieceKind == PieceKind::word && isChemical(word->value, true)) {
    if (isChemical(word->value + s, chem) || isChemical(word->value + s + u'1', chem)) {
      openRun = word;
      return true;
    }
    return false;
  }
  if (!(isLowerAscii(s) || isDigit(s) || s == u"(")) return false;
  // Walks left over letters and digits, then right again to the first capital: with x, N, a before
  // the caret, the candidate is "Na". The walk has checked these atoms, so reading them as symbols
  // needs no null test.
  int start = caretIndex;
  while (start > 0) {
    const Sym* sym = symOf(caretRow->at(start - 1));
    if (!sym || !isAsciiAlnum(sym->symbol)) break;
    --start;
  }
  while (start < caretIndex && !isCapital(caretRow->at(start)->as<Sym>()->symbol)) ++start;
  if (start == caretIndex) return false;
  QString w;
  for (int k = start; k < caretIndex; ++k) w += caretRow->at(k)->as<Sym>()->symbol;
  // Tested before anything is removed, so a refusal leaves the row untouched.
  if (!isChemical(w + s, chem) && !isChemical(w + s + u'1', chem)) return false;
  caretRow->removeRange(start, caretIndex);
  caretIndex = start;
  auto word = std::make_unique<Piece>(PieceKind::word, w);
  openRun = word.get();
  put(std::move(word));
  return true;
}

// One space leaves all directly nested scripts at once, but just one fraction box, and that only
// if it is filled. A script inside a fraction leads back to the fraction's row.
void FormulaEditor::leaveOnSpace() {
  const Atom* holder = caretRow->parent();
  const bool inScript = holder && holder->as<Script>();
  if (holder && (inScript || holder->as<Frac>()) && !caretRow->isEmpty()) leave();
  if (inScript) {
    while (caretRow->parent() && caretRow->parent()->as<Script>() && caretRow->parent()->parent()) leave();
  }
}

// Removes and returns the atoms left of the caret up to the nearest separator, operator or arrow
// label; a fence or fraction counts as one atom. The result may be empty, and a caller that gives
// up must put it back.
AtomList FormulaEditor::takeOperand() {
  int start = caretIndex;
  while (start > 0) {
    const Atom* a = caretRow->at(start - 1);
    if (const Sym* sym = symOf(a); sym && (isSeparator(sym->symbol) || isBigOperator(sym->symbol))) break;
    if (pieceOf(a, PieceKind::label)) break;
    // Limits must stay with their operator: with a sum and its limits before "x/", only x is
    // taken.
    if (const Script* sc = a->as<Script>(); sc && bigBase(*sc)) break;
    --start;
  }
  AtomList operand = caretRow->removeRange(start, caretIndex);
  caretIndex = start;
  return operand;
}

bool FormulaEditor::caretInside(const Atom& atom) const {
  for (const Atom* holder = caretRow->parent(); holder;
       holder = holder->parent() ? holder->parent()->parent() : nullptr) {
    if (holder == &atom) return true;
  }
  return false;
}

// A fraction bar groups by itself, so brackets around a whole numerator or denominator are
// dropped. They stay while the caret is inside, where the content may still be growing.
void FormulaEditor::unwrapParens(MathRow& r) {
  if (r.size() != 1) return;
  const Fence* f = r[0]->as<Fence>();
  if (!f || f->left != u"(" || f->right != u")" || caretInside(*f)) return;
  // The fence is held here until its body has been emptied, since freeing it would free the atoms
  // too.
  AtomPtr fence = r.removeAt(0);
  MathRow& body = *fence->as<Fence>()->body;
  const int n = body.size();
  r.insertAll(0, body.removeRange(0, n));
  // After the sole fence the index was 1; for "(a+b)" it becomes 3. At 0 it stays in front.
  if (&r == caretRow && caretIndex > 0) caretIndex = n;
  if (&r == caretRow && anchorIndex && *anchorIndex > 0) anchorIndex = n;
}

void FormulaEditor::cleanupRow(MathRow& r) {
  // Runs backwards so that removing an atom does not shift those still to be visited, and treats
  // inner rows before the atom that holds them.
  for (int i = r.size() - 1; i >= 0; --i) {
    if (i >= r.size()) continue;
    Atom* a = r[i];
    for (MathRow* inner : a->rows()) cleanupRow(*inner);
    if (Frac* f = a->as<Frac>()) {
      unwrapParens(*f->num);
      unwrapParens(*f->den);
    } else if (Script* sc = a->as<Script>()) {
      if (bigBase(*sc) && sc->sub()) unwrapParens(*sc->sub());
      // The caret's own script is spared even when empty; otherwise the box opened by "^" would
      // vanish before its first key.
      if (caretRow != sc->sub() && caretRow != sc->sup()) {
        if (sc->sub() && sc->sub()->isEmpty()) sc->setSub(nullptr);
        if (sc->sup() && sc->sup()->isEmpty()) sc->setSup(nullptr);
        if (!sc->sub() && !sc->sup()) {
          r.removeAt(i);
          if (&r == caretRow && caretIndex > i) --caretIndex;
          // The selection's other end keeps its atoms too.
          if (&r == caretRow && anchorIndex && *anchorIndex > i) --*anchorIndex;
        }
      }
    }
  }
}

void FormulaEditor::cleanup() {
  // Last step of an edit: empty scripts and needless brackets go first, then caret and anchor are
  // clamped to what remains.
  cleanupRow(*rootRow);
  caretIndex = std::clamp(caretIndex, 0, caretRow->size());
  if (anchorIndex) anchorIndex = std::clamp(*anchorIndex, 0, caretRow->size());
}

// ---- caret and selection

std::vector<Caret> FormulaEditor::positions() const {
  // Lists caret places in reading order: before an atom, then inside it, then after it. A row
  // holding just a fraction with one atom in each box gives 2 + 2 + 2 = 6 places. The row pointers
  // hold until the tree changes.
  std::vector<Caret> out;
  // Nesting is capped, so the recursion stays shallow.
  const std::function<void(MathRow&)> walk = [&](MathRow& r) {
    for (int i = 0; i <= r.size(); ++i) {
      out.push_back({&r, i});
      if (i < r.size()) {
        for (MathRow* inner : r[i]->rows()) walk(*inner);
      }
    }
  };
  walk(*rootRow);
  return out;
}

// Lower end first; both are equal when nothing is selected.
std::pair<int, int> FormulaEditor::selection() const {
  const int a = anchorIndex.value_or(caretIndex);
  return {std::min(a, caretIndex), std::max(a, caretIndex)};
}

// Compares addresses and does not read through `r`, so a pointer to a freed row can be asked
// about.
bool FormulaEditor::holds(const MathRow* r) const {
  if (r == rootRow.get()) return true;
  for (const Caret& c : positions()) {
    if (c.row == r) return true;
  }
  return false;
}

void FormulaEditor::setCaret(const Caret& target, bool select) {
  // Settling the run may rebuild part of the tree, so it comes before the target row is checked.
  endRun();
  // A caret taken before the tree changed may name a row that is gone.
  if (holds(target.row)) {
    if (select) {
      extendTo(target);
    } else {
      anchorIndex.reset();
      caretRow = target.row;
      caretIndex = std::clamp(target.index, 0, caretRow->size());
    }
  }
  // The next key must not combine with what was typed at the old place.
  reset();
  cleanup();
  emit changed();
}

void FormulaEditor::home(bool select) {
  setCaret({caretRow, 0}, select);
}

void FormulaEditor::end(bool select) {
  // A waiting word settled first may change the row's length.
  endRun();
  setCaret({caretRow, caretRow->size()}, select);
}

// Lists the caret's position on every level from the root inwards: index 1 inside the root's atom
// 2 gives root 2, then inner row 1.
std::vector<Caret> FormulaEditor::chain(const Caret& c) const {
  std::vector<Caret> out{c};
  for (const MathRow* r = c.row; r->parent() && r->parent()->parent();) {
    Atom* a = r->parent();
    out.insert(out.begin(), Caret{a->parent(), a->parent()->indexOf(a)});
    r = a->parent();
  }
  return out;
}

void FormulaEditor::extendTo(const Caret& target) {
  if (!anchorIndex) anchorIndex = caretIndex;
  // A selection lies in a single row, so both ends are lifted to the deepest row they share.
  const std::vector<Caret> a = chain({caretRow, *anchorIndex});
  const std::vector<Caret> b = chain({target.row, std::clamp(target.index, 0, target.row->size())});
  size_t level = 0;
  while (level + 1 < a.size() && level + 1 < b.size() && a[level + 1].row == b[level + 1].row) ++level;
  caretRow = a[level].row;
  int x = a[level].index;
  const int y = b[level].index;
  const bool aDeeper = a.size() > level + 1;
  const bool bDeeper = b.size() > level + 1;
  // Both ends lie in different boxes of the same atom, so that atom is selected whole.
  if (aDeeper && bDeeper && x == y) {
    anchorIndex = x;
    caretIndex = x + 1;
    return;
  }
  // An end inside an atom takes in the whole atom.
  if (aDeeper && x >= y) ++x;
  anchorIndex = x;
  // With the anchor at 0 and the target inside atom 2, the caret goes to 3. With the anchor inside
  // atom 3 and the target at 1, the anchor became 4, so atoms 1 to 3 are covered.
  caretIndex = y + (bDeeper && y >= x ? 1 : 0);
}

void FormulaEditor::moveBy(int delta, bool select) {
  endRun();
  const bool forward = delta > 0;
  if (select) {
    if (!anchorIndex) anchorIndex = caretIndex;
    // Within a row the selection grows by delta. At the row's edge it moves out to the parent row
    // and takes the whole enclosing atom, with the anchor on the side the move came from.
    if (forward ? caretIndex < caretRow->size() : caretIndex > 0) {
      caretIndex = std::clamp(caretIndex + delta, 0, caretRow->size());
    } else if (Atom* holder = caretRow->parent(); holder && holder->parent()) {
      caretRow = holder->parent();
      const int b = caretRow->indexOf(holder);
      anchorIndex = forward ? b : b + 1;
      caretIndex = forward ? b + 1 : b;
    }
  } else if (hasSelection()) {
    // Without selecting, the first move just collapses the selection to its edge, whatever the
    // size of delta.
    const auto [lo, hi] = selection();
    caretIndex = forward ? hi : lo;
    anchorIndex.reset();
  } else {
    anchorIndex.reset();
    // Fetched after endRun, which may have changed the rows. Stepping through this list makes the
    // caret enter and leave structures in reading order.
    const std::vector<Caret> all = positions();
    const auto at = std::find(all.begin(), all.end(), caret());
    const int own = at == all.end() ? 0 : static_cast<int>(at - all.begin());
    const Caret& to = all[static_cast<size_t>(std::clamp(own + delta, 0, static_cast<int>(all.size()) - 1))];
    caretRow = to.row;
    caretIndex = to.index;
  }
  reset();
  cleanup();
  emit changed();
}

void FormulaEditor::selectAll() {
  // Comes first, because settling a word can change the root row's length.
  endRun();
  caretRow = rootRow.get();
  anchorIndex = 0;
  caretIndex = caretRow->size();
  emit changed();
}

void FormulaEditor::nextBox() {
  endRun();
  const std::vector<Caret> all = positions();
  const auto at = std::find(all.begin(), all.end(), caret());
  const size_t own = at == all.end() ? 0 : static_cast<size_t>(at - all.begin());
  // Searches onwards from the caret and wraps round, so a box before it is found last. With no
  // other empty box the caret goes to the end of the formula.
  for (size_t k = 1; k <= all.size(); ++k) {
    const Caret& c = all[(own + k) % all.size()];
    if (c.row->isEmpty() && c.row != caretRow) return setCaret(c);
  }
  setCaret({rootRow.get(), rootRow->size()});
}

// ---- deletion

void FormulaEditor::backspace() {
  snapshot(true);
  // An anchor at the caret selects nothing yet, but would once the caret moves.
  if (anchorIndex && *anchorIndex == caretIndex) anchorIndex.reset();
  removeBackward();
  cleanup();
  emit changed();
}

namespace {
// Also true for an atom without rows, which lets deleteForward take such atoms out whole.
bool allRowsEmpty(const Atom& a) {
  for (const MathRow* r : a.rows()) {
    if (!r->isEmpty()) return false;
  }
  return true;
}

// The value less its last character; a surrogate pair goes whole, so no lone
// half is ever stored.
void dropLast(QString& value) {
  const qsizetype n = value.size();
  value.chop(n >= 2 && value[n - 1].isLowSurrogate() && value[n - 2].isHighSurrogate() ? 2 : 1);
}
}  // namespace

void FormulaEditor::removeAtom(MathRow& r, int i) {
  r.removeAt(i);
  // An atom right of the caret leaves its index as it was.
  if (&r == caretRow && caretIndex > i) --caretIndex;
}

// Replaces an atom by the contents of its rows, in order. The caret lands where its own row's
// content begins: for a fraction at index 2 with three atoms on top and the caret in the
// denominator, at 2 + 3 = 5.
void FormulaEditor::dissolve(Atom& atom) {
  MathRow& outer = *atom.parent();
  const int at = outer.indexOf(&atom);
  const std::vector<MathRow*> rows = atom.rows();
  AtomList atoms;
  int caretAt = at;
  for (MathRow* r : rows) {
    if (r == caretRow) caretAt = at + static_cast<int>(atoms.size());
    for (AtomPtr& a : r->removeRange(0, r->size())) atoms.push_back(std::move(a));
  }
  outer.removeAt(at);  // frees the atom and its rows
  outer.insertAll(at, std::move(atoms));
  caretRow = &outer;
  caretIndex = caretAt;
}

void FormulaEditor::removeBackward() {
  chemSpace = false;
  numberSpace = false;
  // This matches no typed key, so rules that look for a preceding space or "^" do not fire.
  lastKey = QStringLiteral("Backspace");
  if (hasSelection()) {
    deleteSelection();
    return;
  }
  // Takes a character off the open run; an emptied run goes away, an empty
  // label becomes the plain arrow.
  const auto shorten = [this] {
    Piece& run = *openRun;
    const bool label = run.pieceKind == PieceKind::label;
    // An open label emptied by deletion stays open for new text; one more backspace turns it into
    // the plain arrow.
    if (run.value.isEmpty() && label) return endRun();
    if (!run.value.isEmpty()) dropLast(run.value);
    // A run emptied (or one read empty, as "\\text{}") goes away.
    if (run.value.isEmpty() && !label) {
      openRun = nullptr;
      if (MathRow* r = run.parent()) removeAtom(*r, r->indexOf(&run));
    }
  };
  if (openRun) return shorten();
  if (caretIndex > 0) {
    Atom* a = prev();
    if (Piece* p = a->as<Piece>(); p && p->pieceKind != PieceKind::raw) {
      // A closed piece is reopened and loses one character, so typing can carry on with it. Raw
      // pieces are excluded and go as a whole.
      openRun = p;
      shorten();
      if (openRun && openRun->pieceKind == PieceKind::label && openRun->value.isEmpty()) endRun();
    } else if (a->as<Sym>() || p) {
      removePrev();
    } else if (allRowsEmpty(*a)) {
      removePrev();
    } else {
      // A structure with content is entered at its end, not deleted.
      caretRow = a->rows().back();
      caretIndex = caretRow->size();
    }
    return;
  }
  Atom* holder = caretRow->parent();
  if (!holder || !holder->parent()) return;
  const std::vector<MathRow*> rows = holder->rows();
  if (allRowsEmpty(*holder)) {
    MathRow& outer = *holder->parent();
    const int at = outer.indexOf(holder);
    // The caret leaves first, because removing the holder frees the row it stands in.
    caretRow = &outer;
    caretIndex = at;
    outer.removeAt(at);
    return;
  }
  const auto own = std::find(rows.begin(), rows.end(), caretRow);
  // From the start of a filled later row the caret steps back into the row before. An empty later
  // row falls through to dissolve, so backspace right after "a/" gives the a back with the caret
  // behind it.
  if (own != rows.begin() && !caretRow->isEmpty()) {
    caretRow = *(own - 1);
    caretIndex = caretRow->size();
    return;
  }
  dissolve(*holder);
}

// Unlike backspace, this settles an open run first and removes a piece whole instead of by
// characters.
void FormulaEditor::deleteForward() {
  snapshot(true);
  endRun();
  if (anchorIndex && *anchorIndex == caretIndex) anchorIndex.reset();
  if (hasSelection()) {
    deleteSelection();
  } else if (caretIndex < caretRow->size()) {
    Atom* a = caretRow->at(caretIndex);
    if (allRowsEmpty(*a)) {
      caretRow->removeAt(caretIndex);
    } else {
      caretRow = a->rows().front();
      caretIndex = 0;
    }
  } else if (Atom* holder = caretRow->parent(); holder && holder->parent()) {
    const std::vector<MathRow*> rows = holder->rows();
    if (allRowsEmpty(*holder)) {
      MathRow& outer = *holder->parent();
      const int at = outer.indexOf(holder);
      caretRow = &outer;
      caretIndex = at;
      outer.removeAt(at);
    } else if (caretRow != rows.back()) {
      caretRow = *(std::find(rows.begin(), rows.end(), caretRow) + 1);
      caretIndex = 0;
    }
  }
  cleanup();
  emit changed();
}

// ---- clipboard and insertion

std::optional<QString> FormulaEditor::copy() const {
  if (!hasSelection()) return std::nullopt;
  const auto [lo, hi] = selection();
  // The whole formula is written out and the text between the first and last selected atoms cut
  // from it, so the copy reads exactly as it does in place.
  const Emitted e = emitLatex(*rootRow);
  const auto first = e.atomRanges.find(caretRow->at(lo));
  const auto last = e.atomRanges.find(caretRow->at(hi - 1));
  if (first == e.atomRanges.end() || last == e.atomRanges.end()) return std::nullopt;
  return trimLatex(QStringView(e.latex).mid(first->second.start, last->second.end - first->second.start));
}

std::optional<QString> FormulaEditor::cut() {
  std::optional<QString> text = copy();
  if (!text) return text;
  // Taken after copy() succeeded, so a cut with nothing selected adds no undo step and keeps the
  // redo steps.
  snapshot();
  deleteSelection();
  cleanup();
  emit changed();
  return text;
}

void FormulaEditor::paste(const QString& text) {
  static const QRegularExpression dollars(QStringLiteral("^\\$+|\\$+$"));
  // Blanks and line ends around the dollars (copied text often ends in one)
  // go first, or those dollars would stay.
  const QString clean = trimLatex(trimLatex(text).remove(dollars));
  if (clean.isEmpty()) return;
  // Text with LaTeX marks goes in as one template. Anything else is typed character by character,
  // so a pasted "1/2" becomes a fraction.
  if (clean.contains(u'\\') || clean.contains(u'{')) return insert(clean);
  for (qsizetype i = 0; i < clean.size();) {
    const qsizetype n = clean[i].isHighSurrogate() && i + 1 < clean.size() && clean[i + 1].isLowSurrogate() ? 2 : 1;
    const QString ch = clean.mid(i, n);
    i += n;
    if (ch != u"\n" && ch != u"\r") type(ch);
  }
}

void FormulaEditor::insert(const QString& latex) {
  // Precedes endRun, so undo returns to the state before the pending word was settled.
  snapshot();
  endRun();
  if (anchorIndex && *anchorIndex == caretIndex) anchorIndex.reset();
  insertTemplate(latex);
  reset();
  cleanup();
  emit changed();
}

// ---- undo

void FormulaEditor::setClockForTest(MonotonicClock c) {
  clock = std::move(c);
}

void FormulaEditor::push(std::vector<FormulaSnapshot>& stack, FormulaSnapshot s) {
  stack.push_back(std::move(s));
  if (stack.size() > static_cast<size_t>(kUndoDepth)) stack.erase(stack.begin());
}

// The caret is kept as a path of indices, as the rows it points to will not survive a restore.
FormulaSnapshot FormulaEditor::current() const {
  return {emitLatex(*rootRow).latex, path(caret())};
}

void FormulaEditor::snapshot(bool burst) {
  const qint64 now = clock();
  // The gap counts from the last key, not from the step's start: keys at 0, 0.5 and 1.2 s share a
  // step, and one at 2.2 s begins another.
  const bool merges = burst && lastBurstAt && now - *lastBurstAt < kBurstMicros && !undoSteps.empty();
  lastBurstAt = burst ? std::optional<qint64>(now) : std::nullopt;
  // A new edit makes the undone steps unreachable, even when it merges into an earlier step.
  redoSteps.clear();
  if (merges) return;
  push(undoSteps, current());
}

void FormulaEditor::restore(const FormulaSnapshot& s) {
  // The caret of the old rows would dangle once the root is replaced.
  RowPtr fresh = parseLatex(s.latex);
  caretRow = fresh.get();
  rootRow = std::move(fresh);
  openRun = nullptr;
  anchorIndex.reset();
  // The text may read back in another shape, so the path is followed only as far as it fits.
  const std::vector<int>& p = s.path;
  // A path holds pairs of atom and row index, then the caret index: {1, 0, 2} means atom 1, its
  // row 0, place 2.
  for (size_t k = 0; k + 2 < p.size(); k += 2) {
    if (p[k] < 0 || p[k] >= caretRow->size()) break;
    const std::vector<MathRow*> rows = caretRow->at(p[k])->rows();
    if (p[k + 1] < 0 || p[k + 1] >= static_cast<int>(rows.size())) break;
    caretRow = rows[static_cast<size_t>(p[k + 1])];
  }
  caretIndex = p.empty() ? caretRow->size() : std::clamp(p.back(), 0, caretRow->size());
  // The space flags and the last key describe the edit that is now undone.
  reset();
}

void FormulaEditor::undo() {
  if (undoSteps.empty()) return;
  // Settled first, so the state saved for redo holds finished atoms.
  endRun();
  push(redoSteps, current());
  const FormulaSnapshot s = std::move(undoSteps.back());
  undoSteps.pop_back();
  restore(s);
  // The next key then starts its own undo step instead of joining the burst before the undo.
  lastBurstAt.reset();
  emit changed();
}

void FormulaEditor::redo() {
  if (redoSteps.empty()) return;
  // Uses push() directly, because snapshot() would clear the redo steps still to come.
  push(undoSteps, current());
  const FormulaSnapshot s = std::move(redoSteps.back());
  redoSteps.pop_back();
  restore(s);
  emit changed();
}

// ---- snapshots and selection

std::vector<int> FormulaEditor::path(const Caret& c) const {
  std::vector<int> steps;
  for (const MathRow* r = c.row; r && r->parent() && r->parent()->parent();) {
    const Atom* a = r->parent();
    const auto rows = a->rows();
    const int rowIndex = static_cast<int>(std::find(rows.begin(), rows.end(), r) - rows.begin());
    // Walks outwards from the caret, so pairs go in at the front and restore() can read them from
    // the root inwards.
    steps.insert(steps.begin(), {a->parent()->indexOf(a), rowIndex});
    r = a->parent();
  }
  steps.push_back(c.index);
  return steps;
}

void FormulaEditor::deleteSelection() {
  if (anchorIndex) {
    const int lo = std::min(*anchorIndex, caretIndex);
    const int hi = std::max(*anchorIndex, caretIndex);
    caretRow->removeRange(lo, hi);
    caretIndex = lo;
  }
  anchorIndex.reset();
  // The open run may be among the removed atoms, and its pointer would dangle.
  openRun = nullptr;
}

// Forgets what the previous key promised, so the next one stands alone.
void FormulaEditor::reset() {
  chemSpace = false;
  numberSpace = false;
  lastKey.clear();
}

// ---- shortcut words and templates

QString FormulaEditor::letters(int count) const {
  // Collects the unbroken letters that end at index `count`: from 2, p, i with count 3 it returns
  // "pi".
  QString out;
  for (int k = count; k > 0; --k) {
    const Sym* sym = symOf(caretRow->at(k - 1));
    if (!sym || !isLetter(sym->symbol)) break;
    out.prepend(sym->symbol);
  }
  return out;
}

std::optional<std::pair<int, QString>> FormulaEditor::match(const QString& text) const {
  const int n = static_cast<int>(text.size());
  // In a subscript the whole text must be the shortcut, so an index is not changed because it
  // merely ends in one.
  const int shortest = isSubRow() ? n : 2;
  // Longest ending first, down to two letters: for "xpi" first "xpi" is looked up, then "pi".
  for (int i = n; i >= std::max(2, shortest); --i) {
    if (const QString* latex = shortcutFor(QStringView(text).right(i))) return std::make_pair(i, *latex);
  }
  return std::nullopt;
}

// True if a longer shortcut starts with this word, so applying it now would cut that one off.
// Templates containing "#?" do not wait.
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
  const QString text = letters(caretIndex);
  if (const auto m = match(text)) {
    // A word that could still grow is left as letters until a later key or caret move settles it.
    if (!waits(text, m->first)) apply(caretIndex, m->first, m->second);
  } else if (text.size() >= 3) {
    // The new letter fits no shortcut, so a word waiting just before it may now be due.
    flushAt(caretIndex - 1, text.right(1));
  }
}

void FormulaEditor::flushShortcut() {
  flushAt(caretIndex);
}

void FormulaEditor::flushAt(int count, const QString& next) {
  if (count < 0 || count > caretRow->size()) return;
  const QString text = letters(count);
  const auto m = match(text);
  // A word that does not wait was already dealt with when its last letter was typed.
  if (!m || !waits(text, m->first)) return;
  if (!next.isEmpty()) {
    const QString longer = QStringView(text).right(m->first).toString() + next;
    for (const auto& [key, latex] : shortcuts()) {
      // The new letter still leads towards a longer shortcut, so the word goes on waiting.
      if (key.startsWith(longer)) return;
    }
  }
  apply(count, m->first, m->second);
}

void FormulaEditor::apply(int at, int n, const QString& latex) {
  // The selection is not the template's to take or delete: a waiting word is
  // applied on caret moves, which may be selecting. Its far end moves with the
  // atoms it stood by.
  const std::optional<int> anchorWas = std::exchange(anchorIndex, std::nullopt);
  MathRow* const row = caretRow;
  const int start = at - n;
  // Atoms between the word and the caret, such as the letter that ended the word, are set aside
  // and return at the new caret, possibly inside the template's first empty box.
  AtomList held = caretRow->removeRange(at, std::max(at, caretIndex));
  caretRow->removeRange(start, at);
  caretIndex = start;
  insertTemplate(latex);
  const int count = static_cast<int>(held.size());
  // If the template moved the caret into another row, the old anchor has no meaning there and the
  // selection is dropped.
  if (anchorWas && caretRow == row) {
    // Before the word it stays; inside the word it takes in what replaced
    // it; after it, it moves with the atoms there.
    const int a = *anchorWas;
    // With the word at 3 to 5 and the caret at 4 after the template, an anchor at 7 becomes 7 - 5
    // + 4 = 6, still two atoms further on.
    anchorIndex = a <= start ? a : a < at ? start : a - at + caretIndex;
  }
  caretRow->insertAll(caretIndex, std::move(held));
  caretIndex += count;
}

void FormulaEditor::insertTemplate(const QString& latex) {
  RowPtr t = parseLatex(latex);
  const bool takes = hasTake(*t);
  AtomList operand;
  if (takes) {
    // A selection serves as the operand; without one, the atoms before the caret are taken as for
    // a fraction.
    if (hasSelection()) {
      const int lo = std::min(*anchorIndex, caretIndex);
      const int hi = std::max(*anchorIndex, caretIndex);
      operand = caretRow->removeRange(lo, hi);
      caretIndex = lo;
      anchorIndex.reset();
    } else {
      operand = takeOperand();
    }
  }
  int operandNesting = 0;
  for (const auto& a : operand) operandNesting = std::max(operandNesting, nestingOf(*a));
  // Adds both depths as if the operand went into the template's deepest row, so it may refuse
  // early but does not let the limit be passed.
  if (!mayNest(nestingBelow(*t) + operandNesting)) {
    // Too deep to build: the operand goes back where it was.
    const int count = static_cast<int>(operand.size());
    caretRow->insertAll(caretIndex, std::move(operand));
    caretIndex += count;
    return;
  }
  if (takes) {
    bool placed = false;
    // Done before the template's atoms move into the caret's row, while the Takes are still in a
    // tree of their own.
    fill(*t, operand, placed);
  } else if (hasSelection()) {
    deleteSelection();
  }
  const int start = caretIndex;
  const int count = t->size();
  caretRow->insertAll(caretIndex, t->removeRange(0, count));
  caretIndex += count;
  // Kept because the caret may move into a nested row.
  MathRow* top = caretRow;
  // The caret goes to the first gap left to fill, an empty label or an empty row; without one it
  // stays behind the inserted atoms.
  for (int k = start; k < start + count; ++k) {
    Atom* a = top->at(k);
    if (Piece* p = a->as<Piece>(); p && p->pieceKind == PieceKind::label && p->value.isEmpty()) {
      openRun = p;
      caretIndex = k + 1;
      return;
    }
    for (MathRow* r : a->rows()) {
      if (MathRow* empty = firstEmpty(*r)) {
        caretRow = empty;
        caretIndex = 0;
        return;
      }
    }
  }
}

// The row itself counts, then its contents depth first, so the earliest gap in reading order is
// returned; null if all are filled.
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
  // A backslash marks the text as LaTeX already; it is parsed and written out again, which gives
  // it the same form as edited formulas.
  if (text.contains(u'\\')) return toLatex(*parseLatex(text));
  FormulaEditor editor;
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is typed as one key, so a character is not split in two.
    const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    editor.type(text.mid(i, n));
    i += n;
  }
  // The last word or shortcut may still be waiting for a key that does not come.
  editor.finish();
  return toLatex(editor.root());
}

}  // namespace plumwick
