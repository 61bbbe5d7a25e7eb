/*
 * Recognises typed words as chemistry, units or shortcuts by scanning them, and converts text to
 * and from its LaTeX spelling. The lookups share constant tables, each built on first use and left
 * unchanged, so pointers into them stay valid. For chemistry, isChemical decides on a word,
 * chemPrep writes its charge as a superscript and chemUnprep takes that markup off again.
 * escapeText and unescapeText are the matching pair for upright text.
 */
#include "app/formula/notation.h"

#include <QRegularExpression>
#include <QSet>

namespace plumwick {
namespace {

const QSet<QString>& elements() {
  static const QSet<QString> set = [] {
    const char* const symbols[] = {
        "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl",
        "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se",
        "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb",
        "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er",
        "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At",
        "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No",
        "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};
    QSet<QString> s;
    for (const char* e : symbols) s.insert(QString::fromLatin1(e));
    return s;
  }();
  return set;
}

bool isElement(QStringView s) {
  return elements().contains(s.toString());
}

bool isUpper(QChar c) {
  return c >= u'A' && c <= u'Z';
}
bool isLower(QChar c) {
  return c >= u'a' && c <= u'z';
}
bool isSign(QChar c) {
  return c == u'+' || c == u'-';
}
bool isWordChar(QChar c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_';
}

// Length of the trailing charge: an optional "^", an optional "{", digits, a
// sign and an optional "}"; 0 when the word has none.
qsizetype chargeLength(QStringView w) {
  // The scan runs backwards: in "Ca^{2+}" it passes "}", "+", "2", "{" and "^" and returns 5. It
  // takes all digits before the sign, so "SO42-" gives 3 and leaves "SO"; chemPrep divides such
  // digits itself.
  qsizetype end = w.size();
  if (end > 0 && w[end - 1] == u'}') --end;
  if (end == 0 || !isSign(w[end - 1])) {
    // Without a sign before it, the "}" cannot belong to a charge.
    return 0;
  }
  qsizetype p = end - 1;
  while (p > 0 && isAsciiDigit(w[p - 1])) --p;
  if (p > 0 && w[p - 1] == u'{') --p;
  if (p > 0 && w[p - 1] == u'^') --p;
  return w.size() - p;
}

const QRegularExpression& unitFactor() {
  // A factor is an optional prefix letter, a base unit and an optional whole exponent, as in "km",
  // "s^-1" or "m2". The units in the second line take no prefix.
  static const QRegularExpression re(
      QStringLiteral(u"^(?:[GMkhdcm\u00B5un]?(?:m|s|g|N|J|W|V|A|Hz|Pa|mol|K|C|L|l|eV|Wh|bar|\u03A9|ohm|T|F)"
                     u"|h|min|\u00B0C|degC|\u00B0|deg|%)(?:\\^?-?\\d+)?$"));
  return re;
}

// Replaces whole words only: the neighbours must not be ASCII letters, digits or "_", so "ohm" is
// replaced in "ohm^2" but not in "ohms". `word` must not be empty, since a match has to move `i`
// forward.
QString replaceWord(const QString& text, QStringView word, const QString& by) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (QStringView(text).mid(i).startsWith(word) && (i == 0 || !isWordChar(text[i - 1])) &&
        (i + word.size() == text.size() || !isWordChar(text[i + word.size()]))) {
      out += by;
      i += word.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

const std::vector<ShortcutEntry>& shortcuts() {
  static const std::vector<ShortcutEntry> table = [] {
    const char* const keys[] = {"hbar",   "infty", "sqrt",  "root",   "abs",   "vec",   "bar",     "xx",  "deg",
                                "inf",    "perp",  "para",  "angle",  "NN",    "ZZ",    "QQ",      "RR",  "sin",
                                "cos",    "tan",   "ln",    "log",    "exp",   "lim",   "min",     "max", "int",
                                "sum",    "prod",  "alpha", "beta",   "gamma", "delta", "epsilon", "eta", "theta",
                                "lambda", "mu",    "nu",    "pi",     "rho",   "sigma", "tau",     "phi", "omega",
                                "Gamma",  "Delta", "Theta", "Lambda", "Sigma", "Phi",   "Omega"};
    const std::pair<const char*, const char*> special[] = {
        {"sqrt", "\\sqrt{#?}"},    {"root", "\\sqrt[#?]{#?}"},  {"abs", "\\left|#?\\right|"}, {"vec", "\\vec{#?}"},
        {"bar", "\\overline{#?}"}, {"xx", "\\times"},           {"deg", "^{\\circ}"},         {"inf", "\\infty"},
        {"para", "\\parallel"},    {"NN", "\\mathbb{N}"},       {"ZZ", "\\mathbb{Z}"},        {"QQ", "\\mathbb{Q}"},
        {"RR", "\\mathbb{R}"},     {"epsilon", "\\varepsilon"}, {"phi", "\\varphi"}};
    std::vector<ShortcutEntry> t;
    // A key without a row in `special` gets a backslash before its own name, so "alpha" gives
    // "\alpha", while "xx" gives "\times". A row in `special` takes effect only if its key also
    // stands in `keys`.
    for (const char* k : keys) {
      QString value = QStringLiteral("\\") + QString::fromLatin1(k);
      for (const auto& [key, latex] : special) {
        if (qstrcmp(key, k) == 0) value = QString::fromLatin1(latex);
      }
      t.emplace_back(QString::fromLatin1(k), value);
    }
    return t;
  }();
  return table;
}

const std::vector<ShortcutEntry>& capitalWords() {
  static const std::vector<ShortcutEntry> table = [] {
    std::vector<ShortcutEntry> t;
    for (const auto& e : shortcuts()) {
      if (isUpper(e.first[0])) t.push_back(e);
    }
    return t;
  }();
  return table;
}

const QString* shortcutFor(QStringView word) {
  for (const auto& e : shortcuts()) {
    if (e.first == word) return &e.second;
  }
  return nullptr;
}

const QString* capitalWordFor(QStringView word) {
  for (const auto& e : capitalWords()) {
    if (e.first == word) return &e.second;
  }
  return nullptr;
}

// Strips charge and state from the end, then reads the rest as element symbols, digits and
// parentheses. Valid symbols alone are not enough, because plain capitals can be symbols too:
// "H2O" passes for its digit and "NaCl" for its two-letter symbols, but "CO" only with
// inChemistry.
bool isChemical(QStringView word, bool inChemistry) {
  if (word == u"e-" || word == u"e^-") return inChemistry;
  const qsizetype charge = chargeLength(word);
  const bool charged = charge > 0;
  QStringView w = word.first(word.size() - charge);
  const bool hasState = w.endsWith(u"(aq)") || w.endsWith(u"(s)") || w.endsWith(u"(l)") || w.endsWith(u"(g)");
  // A final group of one or two lower-case letters in parentheses.
  for (qsizetype n = 1; n <= 2; ++n) {
    if (w.size() >= n + 2 && w.back() == u')' && w[w.size() - n - 2] == u'(') {
      bool lower = true;
      for (qsizetype k = w.size() - n - 1; k < w.size() - 1; ++k) lower = lower && isLower(w[k]);
      if (lower) {
        w = w.first(w.size() - n - 2);
        break;
      }
    }
  }
  // An empty rest, as from "(aq)" alone, ends here before w[0] is read. A leading digit fails too,
  // so "2H2O" does not count as a formula.
  if (w.isEmpty() || !isUpper(w[0])) return false;
  bool digit = false;
  bool paren = false;
  for (QChar c : w) {
    digit = digit || isAsciiDigit(c);
    paren = paren || c == u'(' || c == u')';
  }
  int symbols = 0;
  bool twoLetter = false;
  for (qsizetype i = 0; i < w.size();) {
    const QChar c = w[i];
    if (isUpper(c)) {
      ++symbols;
      // Two letters are tried before one, so "Co" is one symbol and "CO" is two. If the pair is no
      // element, the lower-case letter is left over and ends the scan with false.
      if (i + 1 < w.size() && isLower(w[i + 1]) && isElement(w.mid(i, 2))) {
        twoLetter = true;
        i += 2;
      } else if (isElement(w.mid(i, 1))) {
        i += 1;
      } else {
        return false;
      }
    } else if (isAsciiDigit(c) || c == u'(' || c == u')') {
      ++i;
    } else {
      return false;
    }
  }
  if (symbols == 0) return false;
  return digit || charged || twoLetter || paren || hasState || (inChemistry && symbols >= 2);
}

QString chemPrep(const QString& word) {
  // ^(\d*)([A-Z][A-Za-z\d()]*?)(\d+)([+-])$
  const qsizetype n = word.size();
  if (n < 3 || !isSign(word[n - 1])) return word;
  qsizetype coef = 0;
  while (coef < n && isAsciiDigit(word[coef])) ++coef;
  if (coef >= n || !isUpper(word[coef])) return word;
  // Walks back over the digits before the sign but stops after the first capital, so `formula` has
  // at least one character. "SO42-" gives formula "SO" and number "42".
  qsizetype digits = n - 1;
  while (digits > coef + 1 && isAsciiDigit(word[digits - 1])) --digits;
  if (digits == n - 1) return word;
  for (qsizetype i = coef; i < digits; ++i) {
    const QChar c = word[i];
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'(' && c != u')') return word;
  }
  const QString formula = word.mid(coef, digits - coef);
  const QString number = word.mid(digits, n - 1 - digits);
  const QChar sign = word[n - 1];
  const bool element = formula.size() == 1 || (formula.size() == 2 && isLower(formula[1]));
  const QString head = word.left(coef);
  // After a lone element the digits are all charge: "Fe3+" becomes "Fe^{3+}".
  if (element) return head + formula + QStringLiteral("^{") + number + sign + u'}';
  // A single digit after a longer formula counts atoms and the sign stands alone, so "NO3-" stays
  // as typed.
  if (number.size() == 1) return word;
  // Only the last digit belongs to the charge, the ones before it count atoms: "SO42-" becomes
  // "SO4^{2-}".
  return head + formula + number.chopped(1) + QStringLiteral("^{") + number.back() + sign + u'}';
}

// Drops each "^" with a "{" directly after it, and each "}", so "SO4^{2-}" becomes "SO42-", from
// which chemPrep can produce the same markup again.
QString chemUnprep(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'^') {
      if (i + 1 < text.size() && text[i + 1] == u'{') ++i;
    } else if (c != u'}') {
      out += c;
    }
  }
  return out;
}

bool isUnit(QStringView text) {
  const QStringView t = text.trimmed();
  int parts = 0;
  qsizetype start = 0;
  // Runs one step past the last character so that the final factor is checked too; the end test
  // stands first and keeps t[i] in range.
  for (qsizetype i = 0; i <= t.size(); ++i) {
    const bool cut = i == t.size() || t[i].isSpace() || t[i] == u'/' || t[i] == u'*' || t[i] == QChar(0x00B7);
    if (!cut) continue;
    // Neighbouring separators leave empty pieces, which are skipped: "m / s" has two factors. Text
    // without any factor is no unit.
    if (i > start) {
      if (!unitFactor().match(t.mid(start, i - start).toString()).hasMatch()) return false;
      ++parts;
    }
    start = i + 1;
  }
  return parts > 0;
}

QString unitNice(QStringView text) {
  QString t = text.trimmed().toString();
  t = replaceWord(t, u"ohm", QString(QChar(0x03A9)));
  t = replaceWord(t, u"degC", QString(QChar(0x00B0)) + u'C');
  t = replaceWord(t, u"deg", QString(QChar(0x00B0)));
  return t;
}

namespace {
// "^" and "~" as text symbols: after a backslash they would be accents on
// the next character to other TeX readers.
constexpr QStringView kCircumflex = u"\\textasciicircum";
constexpr QStringView kTilde = u"\\textasciitilde";
}  // namespace

QString escapeText(QStringView text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    if (c == u'\\') {
      // The "{}" ends the control word; without it, the "n" of a typed "\n" would run into its
      // name.
      out += QStringLiteral("\\backslash{}");
    } else if (c == u'^' || c == u'~') {
      out += (c == u'^' ? kCircumflex : kTilde);
      out += QStringLiteral("{}");
    } else {
      if (QStringView(u"{}$&#%_").contains(c)) out += u'\\';
      out += c;
    }
  }
  return out;
}

// The length is what the caller must skip: "\textasciicircum{}" gives 18, and "\textasciicircum 2"
// gives 17 with its blank.
TextSymbol textSymbolAt(QStringView rest) {
  for (const QStringView word : {kCircumflex, kTilde}) {
    if (!rest.startsWith(word)) continue;
    const QChar c = word == kCircumflex ? u'^' : u'~';
    if (rest.mid(word.size()).startsWith(u"{}")) return {c, word.size() + 2};
    // A longer control word is another command.
    if (rest.size() > word.size() && isAsciiLetter(rest[word.size()])) return {};
    // Blanks after a control word only end it.
    qsizetype n = word.size();
    while (n < rest.size() && rest[n] == u' ') ++n;
    return {c, n};
  }
  return {};
}

QString unescapeText(QStringView text) {
  // One pass from the left, so a backslash that was decoded never joins the
  // text after it into a further escape ("\backslash" typed as words stays).
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    if (c != u'\\') {
      out += c;
      ++i;
      continue;
    }
    const QStringView rest = text.mid(i);
    // The form with braces must be tested first, or its "{}" would be left in the text.
    if (rest.startsWith(u"\\backslash{}")) {
      out += u'\\';
      i += 12;
    } else if (rest.startsWith(u"\\backslash")) {
      out += u'\\';
      i += 10;
    } else if (const TextSymbol symbol = textSymbolAt(rest); symbol.length > 0) {
      out += symbol.c;
      i += symbol.length;
    } else if (rest.size() > 1 && QStringView(u"{}$&#%_^~").contains(rest[1])) {
      out += rest[1];
      i += 2;
    } else {
      // A backslash that starts no known escape, or ends the text, is kept as it is.
      out += c;
      ++i;
    }
  }
  return out;
}

bool isDigit(QStringView text) {
  return text.size() == 1 && isAsciiDigit(text[0]);
}

bool isLetter(QStringView text) {
  // A letter typed as a base letter plus a combining accent has two UTF-16 units and is refused.
  if (text.size() != 1) return false;
  const char16_t c = text[0].unicode();
  return isAsciiLetter(text[0]) || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

}  // namespace plumwick
