/*
 * Turns the argument of \ce or \pu into math nodes appended to the caller's row. Chemistry is cut
 * at blanks into tokens: a token that is exactly an operator becomes one symbol, and the others
 * are read character by character as a formula whose indices and charges go through attach. Units
 * are read in one scan that emits numbers, separators and factors with powers. Scanning works in
 * positions within the argument, and the node helpers add the argument's offset, so the ranges
 * point into the whole LaTeX.
 */
#include "app/formula/math_chemistry.h"

#include "app/formula/notation.h"

namespace plumwick {

namespace {

// Start and end are taken as they are, so the reader's methods add off_ before calling.
MathNode node(MathNodeKind kind, int start, int end) {
  MathNode n;
  n.kind = kind;
  n.range = {start, end};
  return n;
}

// Reads the argument of \ce or \pu: formulas, charges, states, arrows and
// signs for chemistry, numbers and unit factors with powers for units.
class ChemReader {
 public:
  // The argument is held as a view, so its text must outlive the reader; the entry functions keep
  // a reader just for one call.
  ChemReader(QStringView arg, int offset, std::optional<QRgb> colour) : a_(arg), off_(offset), colour_(colour) {}

  // Blanks decide what a sign means: in "A + B" the plus is a token of its own and becomes a
  // binary operator, while in "Na+" it stays inside the formula and becomes a charge.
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
      // A failed operator test has pushed nothing, so the formula starts on an unchanged row.
      if (!chemOperator(row, tok, i)) formula(row, i, end);
      i = end;
    }
  }

  void units(std::vector<MathNode>& row) {
    int i = 0;
    // True once a number, sign or unit has been written; a slash or dot clears it, so a blank
    // after one adds no space.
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
        // A run of blanks becomes one thin space, and just between two factors: "5  kg" gives one
        // space of 3/18 em spanning both blanks, while blanks at the end or before a slash or dot
        // vanish.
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
      // The loop above can stop at once on a character of its own stop list, so one character is
      // taken here; otherwise i would not move and the scan would never end.
      if (i == start) ++i;
      // The letters are grouped so that a power hangs on the whole unit: in "kg^2" the nucleus is
      // "kg", not "g".
      MathNode unit = node(MathNodeKind::Group, off_ + start, off_ + i);
      for (int k = start; k < i; ++k) unit.kids.push_back(sym(a_[k].unicode(), k, k + 1, AtomClass::Ord));
      const int powStart = i;
      if (i < a_.size() && a_[i] == u'^') ++i;
      if (i < a_.size() && a_[i] == u'-') ++i;
      while (i < a_.size() && a_[i].isDigit()) ++i;
      // For "s^-2" the power spans "^-2" but draws a true minus and 2, since the caret is dropped.
      // "m2" works without a caret.
      if (i > powStart && a_.mid(powStart, i - powStart) != u"^" && a_.mid(powStart, i - powStart) != u"-") {
        MathNode power = node(MathNodeKind::Group, off_ + powStart, off_ + i);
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
    MathNode n = node(MathNodeKind::Symbol, off_ + start, off_ + end);
    n.cp = cp;
    n.cls = cls;
    n.colour = colour_;
    return n;
  }

  MathNode space(int start, int end, double em) {
    MathNode n = node(MathNodeKind::Space, off_ + start, off_ + end);
    n.space = em;
    return n;
  }

  // The children have fixed places, nucleus, subscript, superscript, which the layout reads by
  // index. A script that is absent leaves an empty group at the nucleus's end. The ranges passed
  // in already include the offset.
  static MathNode scripts(MathNode nucleus, MathNode sub, MathNode sup, bool hasSub, bool hasSup) {
    MathNode s = node(MathNodeKind::Scripts, nucleus.range.start, nucleus.range.end);
    s.colour = nucleus.colour;
    // The nucleus's range and colour are read before it is moved into the children below.
    const int end = std::max({nucleus.range.end, hasSub ? sub.range.end : 0, hasSup ? sup.range.end : 0});
    s.range.end = end;
    const int at = nucleus.range.end;
    s.kids.push_back(std::move(nucleus));
    s.kids.push_back(hasSub ? std::move(sub) : node(MathNodeKind::Group, at, at));
    s.kids.push_back(hasSup ? std::move(sup) : node(MathNodeKind::Group, at, at));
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
    // The whole token must match, so the order of the table does not matter and a "v" inside a
    // longer token stays a letter.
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
    // Digits need a sign after them to count as a charge: "^{3+}" gives 5, "3+" gives 2 and "^2"
    // gives 0.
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
    // In "CuSO4.5H2O" the 4 follows a letter and is an index; the dot clears the flag, so the 5
    // stands at full size, and the 2 after H is an index again.
    bool afterPart = false;  // digits after an element or ")" are an index
    while (i < end) {
      const QChar c = a_[i];
      if (c == u'^') {
        const int n = chargeLength(i, end);
        // Without a charge the caret alone is consumed, so the loop still moves on.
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
    // The group's range covers the caret and braces, though they are not drawn.
    MathNode script = node(MathNodeKind::Group, off_ + i, off_ + k);
    for (int j = i; j < k; ++j) {
      const QChar c = a_[j];
      if (c == u'^' || c == u'{' || c == u'}') continue;
      script.kids.push_back(sym(c == u'-' ? char32_t(0x2212) : char32_t(c.unicode()), j, j + 1, AtomClass::Ord));
    }
    // Indices and charges hang on an invisible capital, each on its own, so
    // they line up along a formula whatever letter they follow, and an index
    // keeps its height out of the way.
    MathNode nucleus = sym(U'X', i, i, AtomClass::Ord);
    // The layout gives a phantom no width and no ink but keeps its height and depth, and these
    // place the script.
    nucleus.phantom = true;
    if (charge) {
      row.push_back(scripts(std::move(nucleus), MathNode(), std::move(script), false, true));
    } else {
      // With its height taken as 0, a tall index cannot push itself further down.
      script.smashTop = true;
      row.push_back(scripts(std::move(nucleus), std::move(script), MathNode(), true, false));
    }
  }

  QStringView a_;
  int off_;
  std::optional<QRgb> colour_;
};

}  // namespace

void readChemistry(QStringView arg, int offset, std::optional<QRgb> colour, std::vector<MathNode>& row) {
  ChemReader(arg, offset, colour).chemistry(row);
}

void readUnits(QStringView arg, int offset, std::optional<QRgb> colour, std::vector<MathNode>& row) {
  ChemReader(arg, offset, colour).units(row);
}

}  // namespace plumwick
