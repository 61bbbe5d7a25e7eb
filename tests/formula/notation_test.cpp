/*
 * Pins down the text rules that decide how typed words are read: what counts as a chemical formula
 * or a unit, how charges and unit names are rewritten, how plain text is escaped for LaTeX, and
 * what the shortcut tables hold. Most tests walk a table of inputs and expected results and print
 * the failing input. Where two functions undo each other, the round trip is checked as well. No
 * test depends on another.
 */
#include "app/formula/notation.h"

#include <gtest/gtest.h>

using namespace plumwick;

TEST(Notation, RecognisesChemicalWords) {
  struct Case {
    const char16_t* word;
    bool inChemistry;
    bool chemical;
  };
  // Words that could be ordinary symbols need context: CO is chemical only when inChemistry is
  // set, and a lone H not even then. In and As pass without it, while Hi and Xy2 fail because they
  // do not split into element symbols.
  const Case cases[] = {
      {u"H2O", false, true},      {u"NaCl", false, true},  {u"Ca(OH)2", false, true},    {u"Fe3+", false, true},
      {u"OH-", false, true},      {u"Cu(s)", false, true}, {u"NaCl(aq)", false, true},   {u"Fe^{3+}", false, true},
      {u"SO4^{2-}", false, true}, {u"H", false, false},    {u"B", false, false},         {u"I", false, false},
      {u"CO", false, false},      {u"CO", true, true},     {u"NO", true, true},          {u"Hi", false, false},
      {u"In", false, true},       {u"As", false, true},    {u"(NH4)2SO4", false, false}, {u"e-", false, false},
      {u"e-", true, true},        {u"e^-", true, true},    {u"Area", false, false},      {u"Xy2", false, false},
      {u"H 2", false, false},     {u"", false, false},     {u"+", false, false},         {u"H", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isChemical(QString::fromUtf16(c.word), c.inChemistry), c.chemical)
        << QString::fromUtf16(c.word).toStdString() << " in chemistry " << c.inChemistry;
  }
}

TEST(Notation, ChemPrepWritesChargesAsSuperscripts) {
  // With two digits before the sign, the last is the charge and the other a count: SO42- becomes
  // SO4^{2-}. A single digit is a charge after one element (Fe3+) but a count after several
  // (NH4+). A leading coefficient, as in 2Na+, is never taken for a charge.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Fe3+", u"Fe^{3+}"}, {u"2Ca2+", u"2Ca^{2+}"}, {u"SO42-", u"SO4^{2-}"}, {u"PO43-", u"PO4^{3-}"},
      {u"NH4+", u"NH4+"},    {u"2Na+", u"2Na+"},      {u"H2O", u"H2O"},        {u"OH-", u"OH-"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(chemPrep(QString::fromUtf16(in)), QString::fromUtf16(out)) << QString::fromUtf16(in).toStdString();
  }
  EXPECT_EQ(chemUnprep(u"SO4^{2-}"), "SO42-");
  // Going back to typed form and forward again must not lose which digit was the charge.
  EXPECT_EQ(chemPrep(chemUnprep(u"SO4^{2-}")), "SO4^{2-}");
  EXPECT_EQ(chemUnprep(u"Fe^{3+}"), "Fe3+");
}

TEST(Notation, RecognisesUnits) {
  // The whole text must be made of units, so the stray x sinks ms2x. Prefixes do not go with every
  // unit: kWh passes, kmin does not. Blank text is no unit.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"m/s", true},     {u"kg m/s^2", true},  {u"kWh", true},  {u"\u00B0C", true}, {u"mol/L", true},
      {u"s^-1", true},    {u"m s", true},       {u"km/h", true}, {u"m2", true},      {u"\u00B5m", true},
      {u"k\u03A9", true}, {u"kg\u00B7m", true}, {u"%", true},    {u"degC", true},    {u"ms2x", false},
      {u"", false},       {u"   ", false},      {u"x", false},   {u"kmin", false},
  };
  for (const auto& [text, unit] : cases) {
    EXPECT_EQ(isUnit(QString::fromUtf16(text)), unit) << QString::fromUtf16(text).toStdString();
  }
}

TEST(Notation, UnitNiceTurnsWholeWordsIntoSigns) {
  // Outer spaces are dropped along with the replacement.
  EXPECT_EQ(unitNice(u"  degC "), QString::fromUtf16(u"\u00B0C"));
  EXPECT_EQ(unitNice(u"ohm m"), QString::fromUtf16(u"\u03A9 m"));
  // ohm is replaced only as a word of its own, so the prefixed form keeps its letters.
  EXPECT_EQ(unitNice(u"kohm"), "kohm");
  EXPECT_EQ(unitNice(u"deg"), QString::fromUtf16(u"\u00B0"));
  EXPECT_EQ(unitNice(u"m/s"), "m/s");
}

TEST(Notation, EscapesTextBothWays) {
  // The empty braces end the control word, so letters that follow in the text cannot join its
  // name.
  EXPECT_EQ(escapeText(u"\\"), "\\backslash{}");
  EXPECT_EQ(escapeText(u"a_b"), "a\\_b");
  // "^" and "~" as text symbols, which no TeX reader takes for accents.
  EXPECT_EQ(escapeText(u"{}$&#%_^~"), "\\{\\}\\$\\&\\#\\%\\_\\textasciicircum{}\\textasciitilde{}");
  EXPECT_EQ(unescapeText(u"\\backslash{}"), "\\");
  // Without braces the space after \backslash stays in the text, whereas the space after
  // \textasciicircum is swallowed in the table below.
  EXPECT_EQ(unescapeText(u"\\backslash x"), "\\ x");
  // The older escapes read as before; the text symbols with or without "{}",
  // but not as the start of a longer control word.
  const std::pair<const char16_t*, const char16_t*> read[] = {
      {u"x\\^2\\~3\\%", u"x^2~3%"},
      {u"x\\textasciicircum{}2\\textasciitilde{}3", u"x^2~3"},
      {u"\\textasciicircum 2\\textasciitilde}", u"^2~}"},
      {u"\\textasciicircumx", u"\\textasciicircumx"},
  };
  for (const auto& [in, out] : read)
    EXPECT_EQ(unescapeText(in), QString::fromUtf16(out)) << QString::fromUtf16(in).toStdString();
  // Some of these texts look like escapes themselves. A literal \textasciicircum{} must come back
  // as those characters and not as ^, which works because its backslash and braces are escaped
  // too.
  const char16_t* texts[] = {u"a_b", u"\\",    u"50% of {x}",          u"\\backslash", u"\\{",
                             u"~^#", u"plain", u"\\textasciicircum{}", u"^~x^{2}"};
  for (const char16_t* t : texts) {
    EXPECT_EQ(unescapeText(escapeText(t)), QString::fromUtf16(t)) << QString::fromUtf16(t).toStdString();
  }
}

TEST(Notation, DigitsLettersAndShortcutTables) {
  EXPECT_TRUE(isLetter(u"\u00E9"));
  // The multiplication sign sits among the accented letters in Latin-1, so a plain range test
  // would let it through.
  EXPECT_FALSE(isLetter(u"\u00D7"));
  EXPECT_FALSE(isLetter(u"ab"));
  EXPECT_TRUE(isDigit(u"7"));
  EXPECT_FALSE(isDigit(u"12"));
  // Stops the test before front() and back() could touch an empty table. Adding or removing a
  // shortcut means changing this count.
  ASSERT_EQ(shortcuts().size(), 52u);
  EXPECT_EQ(shortcuts().front().first, "hbar");
  EXPECT_EQ(shortcuts().back().first, "Omega");
  EXPECT_EQ(*shortcutFor(u"root"), "\\sqrt[#?]{#?}");
  EXPECT_EQ(*shortcutFor(u"sin"), "\\sin");
  EXPECT_EQ(*shortcutFor(u"phi"), "\\varphi");
  ASSERT_EQ(capitalWords().size(), 11u);
  EXPECT_EQ(capitalWords().front().first, "NN");
  EXPECT_EQ(*capitalWordFor(u"Delta"), "\\Delta");
  // Lookup is case-sensitive, and a miss gives a null pointer, so a result must be checked before
  // it is dereferenced.
  EXPECT_EQ(capitalWordFor(u"delta"), nullptr);
}
