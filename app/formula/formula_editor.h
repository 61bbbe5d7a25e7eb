#pragma once
// The editor of one open inline formula: it owns the formula tree and turns
// typed characters into it the way pupils write on paper.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/formula/formula_tree.h"
#include "app/formula/latex_writer.h"

namespace plumwick {

// A caret position: a row (by identity) and an index in it.
struct Caret {
  MathRow* row = nullptr;
  int index = 0;
  bool operator==(const Caret&) const = default;
};

struct CaretHash {
  size_t operator()(const Caret& c) const noexcept {
    return std::hash<const void*>()(c.row) * 31u + std::hash<int>()(c.index);
  }
};

// An undo snapshot: the untrimmed stored LaTeX and the path to the caret
// (atom index, row index, … , caret index).
struct FormulaSnapshot {
  QString latex;
  std::vector<int> path;
};

// Microseconds on a clock that never jumps; undo bursts are measured on it.
using MonotonicClock = std::function<qint64()>;

class FormulaEditor : public QObject {
  Q_OBJECT

 public:
  explicit FormulaEditor(const QString& latex = QString(), QObject* parent = nullptr);
  ~FormulaEditor() override;

  MathRow& root() const { return *rootRow; }
  MathRow& row() const { return *caretRow; }
  int index() const { return caretIndex; }
  std::optional<int> anchor() const { return anchorIndex; }
  Piece* openPiece() const { return openRun; }
  bool afterChemSpace() const { return chemSpace; }
  bool afterNumberSpace() const { return numberSpace; }
  const QString& lastTyped() const { return lastKey; }
  const std::vector<FormulaSnapshot>& undoStack() const { return undoSteps; }
  const std::vector<FormulaSnapshot>& redoStack() const { return redoSteps; }

  // The trimmed LaTeX that page text stores.
  QString latex() const;
  // The LaTeX with placeholder boxes and source ranges that the field draws.
  Emitted display() const;
  bool chemistry() const;
  Caret caret() const { return {caretRow, caretIndex}; }
  bool hasSelection() const { return anchorIndex && *anchorIndex != caretIndex; }

  // Every caret position of the tree, in reading order.
  std::vector<Caret> positions() const;
  // The selected atoms of `row` as (start, end); only while anchor is set.
  std::pair<int, int> selection() const;

  // Types one character or grapheme cluster.
  void type(const QString& text);
  // Settles the open run and cleans up; called before the formula is stored.
  void finish();

  // Places the caret, or with `select` extends the selection to it.
  void setCaret(const Caret& caret, bool select = false);
  void home(bool select = false);
  void end(bool select = false);
  // One step left (-1) or right (+1) through the structure.
  void moveBy(int delta, bool select = false);
  void selectAll();
  // The caret to the next empty box, or to the end of the formula.
  void nextBox();

  void backspace();
  void deleteForward();
  // The selection's LaTeX, or none without a selection.
  std::optional<QString> copy() const;
  std::optional<QString> cut();
  // Plain text is typed, LaTeX inserted; surrounding dollar signs are dropped.
  void paste(const QString& text);
  // Inserts LaTeX, filling an operand slot; the caret goes into the first hole.
  void insert(const QString& latex);
  void undo();
  void redo();

  void setClockForTest(MonotonicClock clock);

 signals:
  void changed();

 private:
  // One typed key with the space flags it found.
  struct Key {
    const QString& s;
    bool chemSpace;
    bool numberSpace;
  };
  void typeRules(const QString& s);
  bool selectionRule(const QString& s);
  bool runRule(const QString& s);
  bool differentialRule(const Key& k);
  bool spaceRule(const Key& k);
  bool gasRule(const Key& k);
  bool bigSubscriptRule(const Key& k);
  bool subscriptRule(const Key& k);
  bool wholeExponentRule(const Key& k);
  bool arrowRule(const Key& k);
  bool labelRule(const Key& k);
  bool comboRule(const Key& k);
  bool dotsRule(const Key& k);
  bool resumeRule(const Key& k);
  bool unitRule(const Key& k);
  bool fractionRule(const Key& k);
  bool scriptRule(const Key& k);
  bool fenceRule(const Key& k);
  bool specialRule(const Key& k);
  bool wordRule(const Key& k);
  void symbolRule(const Key& k);
  // The symbol of the Sym or Take before the caret, or empty.
  QString previousSymbol() const;

  void put(AtomPtr atom);
  Atom* prev() const;
  AtomPtr removePrev();
  void leave();
  void enter(Frac& frac, int i);
  void enterFence(std::unique_ptr<Fence> fence);
  bool isSubRow() const;
  bool isSupRow() const;
  bool isScriptRow() const;
  // Whether rows `extra` levels below the caret's row stay within the cap.
  bool mayNest(int extra) const;

  bool keeps(const Piece& run, const QString& s) const;
  void endRun(const QString& next = QString());
  bool resume(const QString& s);
  void leaveOnSpace();
  AtomList takeOperand();
  void cleanup();
  void cleanupRow(MathRow& r);
  void unwrapParens(MathRow& r);
  bool caretInside(const Atom& atom) const;

  void snapshot(bool burst = false);
  FormulaSnapshot current() const;
  void restore(const FormulaSnapshot& snapshot);
  static void push(std::vector<FormulaSnapshot>& stack, FormulaSnapshot snapshot);
  std::vector<int> path(const Caret& caret) const;
  std::vector<Caret> chain(const Caret& caret) const;
  void extendTo(const Caret& target);
  bool holds(const MathRow* row) const;
  void removeBackward();
  void removeAtom(MathRow& r, int i);
  void dissolve(Atom& atom);
  void deleteSelection();
  void reset();

  void shortcut();
  void flushShortcut();
  void flushAt(int count, const QString& next = QString());
  QString letters(int count) const;
  std::optional<std::pair<int, QString>> match(const QString& letters) const;
  bool waits(const QString& letters, int n) const;
  void apply(int at, int n, const QString& latex);
  void insertTemplate(const QString& latex);
  static MathRow* firstEmpty(MathRow& r);

  RowPtr rootRow;
  MathRow* caretRow = nullptr;
  int caretIndex = 0;
  std::optional<int> anchorIndex;
  Piece* openRun = nullptr;
  bool chemSpace = false;
  bool numberSpace = false;
  QString lastKey;
  std::vector<FormulaSnapshot> undoSteps;
  std::vector<FormulaSnapshot> redoSteps;
  MonotonicClock clock;
  // When the last single-key edit was; none keeps the next one from merging.
  std::optional<qint64> lastBurstAt;
};

// Text typed between dollar signs as stored LaTeX: read as LaTeX when it holds
// a backslash, otherwise typed into a fresh editor.
QString latexFromTyped(const QString& text);

// Whether a symbol is a big operator whose scripts act as limits.
bool isBigOperator(const QString& symbol);

}  // namespace plumwick
