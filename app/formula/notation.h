#pragma once
// How typed chemistry, units, upright text and shortcut words are recognised
// and written in LaTeX. Pure functions of their text and constant tables.
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace plumwick {

// One shortcut word and its LaTeX; "#?" in the LaTeX marks an empty box.
using ShortcutEntry = std::pair<QString, QString>;

// The shortcut words in their fixed order.
const std::vector<ShortcutEntry>& shortcuts();
// The shortcut words that begin with a capital letter, in the same order.
const std::vector<ShortcutEntry>& capitalWords();
// The LaTeX of a shortcut word, or nullptr when it is none.
const QString* shortcutFor(QStringView word);
const QString* capitalWordFor(QStringView word);

// Whether `word` is a chemical formula; `inChemistry` tells that the formula
// already shows chemistry elsewhere.
bool isChemical(QStringView word, bool inChemistry);
// The word as written inside \ce{...}: a trailing charge with digits becomes a
// braced superscript.
QString chemPrep(const QString& word);
// The argument of \ce{...} turned back into the typed word.
QString chemUnprep(QStringView text);
// Whether `text` is a product or quotient of units.
bool isUnit(QStringView text);
// The unit text with unit names (ohm, degC, deg) turned into their signs.
QString unitNice(QStringView text);
// The text made safe inside \text{...}.
QString escapeText(QStringView text);
// escapeText undone; the older escapes "\\^" and "\\~" read as before.
QString unescapeText(QStringView text);
// The text symbol escapeText writes for "^" or "~" ("\\textasciicircum{}",
// "\\textasciitilde{}", the "{}" optional) at the start of `rest`: its
// character and its length, which is 0 when there is none.
struct TextSymbol {
  QChar c;
  qsizetype length = 0;
};
TextSymbol textSymbolAt(QStringView rest);
// Exactly one ASCII digit.
bool isDigit(QStringView text);
// Exactly one ASCII or Latin-1 letter (not the multiplication or division sign).
bool isLetter(QStringView text);

// Whether a UTF-16 unit is an ASCII letter, and an ASCII digit.
inline bool isAsciiLetter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
inline bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace plumwick
