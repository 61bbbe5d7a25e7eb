/*
 * Turns characters and command names into code points with TeX's atom classes, which decide the
 * spacing between atoms. Command lookups answer nullopt for a name they do not have, so a caller
 * can try functions, symbols and spaces in turn, while a typed character always gets a symbol, an
 * ordinary one by default. The alphabet functions add an offset within Unicode's Mathematical
 * Alphanumeric Symbols, catch the letters encoded elsewhere first, and return what they do not
 * cover unchanged.
 */
#include "app/formula/math_symbols.h"

#include <QHash>
#include <QString>

namespace plumwick {

namespace {

using C = AtomClass;

// Names are stored without the backslash. Rows that leave out the two flags get false for both.
// The sums and big set operators set both, while the integrals set only largeOp, so their scripts
// stay at the side unless \limits asks otherwise.
struct Entry {
  const char16_t* name;
  char32_t cp;
  AtomClass cls;
  bool largeOp = false;
  bool limits = false;
};

// Lower-case Greek, in alphabet order, as the italic maths letters.
const Entry kSymbols[] = {
    {u"alpha", 0x1D6FC, C::Ord},
    {u"beta", 0x1D6FD, C::Ord},
    {u"gamma", 0x1D6FE, C::Ord},
    {u"delta", 0x1D6FF, C::Ord},
    {u"varepsilon", 0x1D700, C::Ord},
    {u"zeta", 0x1D701, C::Ord},
    {u"eta", 0x1D702, C::Ord},
    {u"theta", 0x1D703, C::Ord},
    {u"iota", 0x1D704, C::Ord},
    {u"kappa", 0x1D705, C::Ord},
    {u"lambda", 0x1D706, C::Ord},
    {u"mu", 0x1D707, C::Ord},
    {u"nu", 0x1D708, C::Ord},
    {u"xi", 0x1D709, C::Ord},
    {u"omicron", 0x1D70A, C::Ord},
    {u"pi", 0x1D70B, C::Ord},
    {u"rho", 0x1D70C, C::Ord},
    {u"varsigma", 0x1D70D, C::Ord},
    {u"sigma", 0x1D70E, C::Ord},
    {u"tau", 0x1D70F, C::Ord},
    {u"upsilon", 0x1D710, C::Ord},
    {u"varphi", 0x1D711, C::Ord},
    {u"chi", 0x1D712, C::Ord},
    {u"psi", 0x1D713, C::Ord},
    {u"omega", 0x1D714, C::Ord},
    {u"partial", 0x1D715, C::Ord},
    {u"epsilon", 0x1D716, C::Ord},
    {u"vartheta", 0x1D717, C::Ord},
    {u"varkappa", 0x1D718, C::Ord},
    {u"phi", 0x1D719, C::Ord},
    {u"varrho", 0x1D71A, C::Ord},
    {u"varpi", 0x1D71B, C::Ord},
    // Capital Greek stays upright.
    {u"Gamma", 0x0393, C::Ord},
    {u"Delta", 0x0394, C::Ord},
    {u"Theta", 0x0398, C::Ord},
    {u"Lambda", 0x039B, C::Ord},
    {u"Xi", 0x039E, C::Ord},
    {u"Pi", 0x03A0, C::Ord},
    {u"Sigma", 0x03A3, C::Ord},
    {u"Upsilon", 0x03A5, C::Ord},
    {u"Phi", 0x03A6, C::Ord},
    {u"Psi", 0x03A8, C::Ord},
    {u"Omega", 0x03A9, C::Ord},
    // Ordinary symbols.
    {u"hbar", 0x210F, C::Ord},
    {u"ell", 0x2113, C::Ord},
    {u"infty", 0x221E, C::Ord},
    {u"angle", 0x2220, C::Ord},
    {u"square", 0x25A1, C::Ord},
    {u"nabla", 0x2207, C::Ord},
    {u"forall", 0x2200, C::Ord},
    {u"exists", 0x2203, C::Ord},
    {u"emptyset", 0x2205, C::Ord},
    {u"varnothing", 0x2205, C::Ord},
    {u"neg", 0x00AC, C::Ord},
    {u"prime", 0x2032, C::Ord},
    {u"degree", 0x00B0, C::Ord},
    {u"backslash", 0x005C, C::Ord},
    {u"aleph", 0x2135, C::Ord},
    {u"Re", 0x211C, C::Ord},
    {u"Im", 0x2111, C::Ord},
    {u"#", 0x0023, C::Ord},
    {u"$", 0x0024, C::Ord},
    {u"%", 0x0025, C::Ord},
    {u"&", 0x0026, C::Ord},
    {u"_", 0x005F, C::Ord},
    {u"vert", 0x007C, C::Ord},
    {u"|", 0x2016, C::Ord},
    {u"Vert", 0x2016, C::Ord},
    // Binary operators.
    {u"times", 0x00D7, C::Bin},
    {u"div", 0x00F7, C::Bin},
    {u"cdot", 0x22C5, C::Bin},
    {u"pm", 0x00B1, C::Bin},
    {u"mp", 0x2213, C::Bin},
    {u"circ", 0x2218, C::Bin},
    {u"bullet", 0x2219, C::Bin},
    {u"ast", 0x2217, C::Bin},
    {u"star", 0x22C6, C::Bin},
    {u"cup", 0x222A, C::Bin},
    {u"cap", 0x2229, C::Bin},
    {u"setminus", 0x2216, C::Bin},
    {u"wedge", 0x2227, C::Bin},
    {u"land", 0x2227, C::Bin},
    {u"vee", 0x2228, C::Bin},
    {u"lor", 0x2228, C::Bin},
    {u"oplus", 0x2295, C::Bin},
    {u"otimes", 0x2297, C::Bin},
    // Relations and arrows.
    {u"le", 0x2264, C::Rel},
    {u"leq", 0x2264, C::Rel},
    {u"ge", 0x2265, C::Rel},
    {u"geq", 0x2265, C::Rel},
    {u"ne", 0x2260, C::Rel},
    {u"neq", 0x2260, C::Rel},
    {u"approx", 0x2248, C::Rel},
    {u"sim", 0x223C, C::Rel},
    {u"simeq", 0x2243, C::Rel},
    {u"cong", 0x2245, C::Rel},
    {u"equiv", 0x2261, C::Rel},
    {u"propto", 0x221D, C::Rel},
    {u"ll", 0x226A, C::Rel},
    {u"gg", 0x226B, C::Rel},
    {u"in", 0x2208, C::Rel},
    {u"notin", 0x2209, C::Rel},
    {u"ni", 0x220B, C::Rel},
    {u"subset", 0x2282, C::Rel},
    {u"supset", 0x2283, C::Rel},
    {u"subseteq", 0x2286, C::Rel},
    {u"supseteq", 0x2287, C::Rel},
    {u"perp", 0x27C2, C::Rel},
    {u"parallel", 0x2225, C::Rel},
    {u"mid", 0x2223, C::Rel},
    {u"to", 0x2192, C::Rel},
    {u"rightarrow", 0x2192, C::Rel},
    {u"leftarrow", 0x2190, C::Rel},
    {u"gets", 0x2190, C::Rel},
    {u"leftrightarrow", 0x2194, C::Rel},
    {u"Rightarrow", 0x21D2, C::Rel},
    {u"Leftarrow", 0x21D0, C::Rel},
    {u"Leftrightarrow", 0x21D4, C::Rel},
    {u"implies", 0x27F9, C::Rel},
    {u"iff", 0x27FA, C::Rel},
    {u"longrightarrow", 0x27F6, C::Rel},
    {u"longleftarrow", 0x27F5, C::Rel},
    {u"longleftrightarrow", 0x27F7, C::Rel},
    {u"Longrightarrow", 0x27F9, C::Rel},
    {u"mapsto", 0x21A6, C::Rel},
    {u"uparrow", 0x2191, C::Rel},
    {u"downarrow", 0x2193, C::Rel},
    {u"rightleftharpoons", 0x21CC, C::Rel},
    {u"longrightleftharpoons", 0x21CC, C::Rel},
    // Delimiters and punctuation.
    {u"{", 0x007B, C::Open},
    {u"}", 0x007D, C::Close},
    {u"lbrace", 0x007B, C::Open},
    {u"rbrace", 0x007D, C::Close},
    {u"langle", 0x27E8, C::Open},
    {u"rangle", 0x27E9, C::Close},
    {u"lvert", 0x007C, C::Open},
    {u"rvert", 0x007C, C::Close},
    {u"lfloor", 0x230A, C::Open},
    {u"rfloor", 0x230B, C::Close},
    {u"lceil", 0x2308, C::Open},
    {u"rceil", 0x2309, C::Close},
    {u"ldots", 0x2026, C::Inner},
    {u"dots", 0x2026, C::Inner},
    {u"cdots", 0x22EF, C::Inner},
    {u"vdots", 0x22EE, C::Ord},
    {u"colon", 0x003A, C::Punct},
    // Large operators.
    {u"sum", 0x2211, C::Op, true, true},
    {u"prod", 0x220F, C::Op, true, true},
    {u"coprod", 0x2210, C::Op, true, true},
    {u"bigcup", 0x22C3, C::Op, true, true},
    {u"bigcap", 0x22C2, C::Op, true, true},
    {u"bigoplus", 0x2A01, C::Op, true, true},
    {u"int", 0x222B, C::Op, true, false},
    {u"iint", 0x222C, C::Op, true, false},
    {u"iiint", 0x222D, C::Op, true, false},
    {u"oint", 0x222E, C::Op, true, false},
};

// Built on first use and kept. The keys are views of the string literals and the values point into
// kSymbols, both of which last as long as the program, so nothing is copied. If a name were
// entered twice, the later row would win. Two names may share a code point, as `le` and `leq` do.
const QHash<QStringView, const Entry*>& symbolIndex() {
  static const QHash<QStringView, const Entry*> index = [] {
    QHash<QStringView, const Entry*> h;
    for (const Entry& e : kSymbols) h.insert(QStringView(e.name), &e);
    return h;
  }();
  return index;
}

struct Function {
  const char16_t* name;
  bool limits;
};

// `limits` marks the operators whose scripts go above and below in display style, such as lim and
// max; the others keep them at the side.
const Function kFunctions[] = {
    {u"sin", false},  {u"cos", false},  {u"tan", false},  {u"cot", false},    {u"sec", false},    {u"csc", false},
    {u"sinh", false}, {u"cosh", false}, {u"tanh", false}, {u"arcsin", false}, {u"arccos", false}, {u"arctan", false},
    {u"ln", false},   {u"log", false},  {u"lg", false},   {u"exp", false},    {u"deg", false},    {u"dim", false},
    {u"ker", false},  {u"arg", false},  {u"lim", true},   {u"min", true},     {u"max", true},     {u"sup", true},
    {u"inf", true},   {u"det", true},   {u"gcd", true},   {u"Pr", true},      {u"liminf", true},  {u"limsup", true},
};

}  // namespace

char32_t mathItalic(char32_t c) {
  // Unicode leaves a hole at the italic h, where the offset would give 0x1D455, and has it as the
  // Planck constant, so this test comes first. Other letters follow the offset: x is 0x1D44E + 23
  // = 0x1D465.
  if (c == U'h') return 0x210E;
  if (c >= U'a' && c <= U'z') return 0x1D44E + (c - U'a');
  if (c >= U'A' && c <= U'Z') return 0x1D434 + (c - U'A');
  return c;
}

char32_t doubleStruck(char32_t c) {
  // These seven capitals were already encoded among the Letterlike Symbols, and their places in
  // the block are unassigned. For R the offset would give 0x1D538 + 17 = 0x1D549, which is no
  // character, so the switch has to precede the ranges.
  switch (c) {
    case U'C':
      return 0x2102;
    case U'H':
      return 0x210D;
    case U'N':
      return 0x2115;
    case U'P':
      return 0x2119;
    case U'Q':
      return 0x211A;
    case U'R':
      return 0x211D;
    case U'Z':
      return 0x2124;
    default:
      break;
  }
  if (c >= U'A' && c <= U'Z') return 0x1D538 + (c - U'A');
  if (c >= U'a' && c <= U'z') return 0x1D552 + (c - U'a');
  if (c >= U'0' && c <= U'9') return 0x1D7D8 + (c - U'0');
  return c;
}

char32_t calligraphic(char32_t c) {
  // The script alphabet has more holes than the double-struck one, three of them in lower case. E
  // would land on the unassigned 0x1D4A0. There are no script digits, so digits come back as they
  // are.
  switch (c) {
    case U'B':
      return 0x212C;
    case U'E':
      return 0x2130;
    case U'F':
      return 0x2131;
    case U'H':
      return 0x210B;
    case U'I':
      return 0x2110;
    case U'L':
      return 0x2112;
    case U'M':
      return 0x2133;
    case U'R':
      return 0x211B;
    case U'e':
      return 0x212F;
    case U'g':
      return 0x210A;
    case U'o':
      return 0x2134;
    default:
      break;
  }
  if (c >= U'A' && c <= U'Z') return 0x1D49C + (c - U'A');
  if (c >= U'a' && c <= U'z') return 0x1D4B6 + (c - U'a');
  return c;
}

// This alphabet has no holes, so plain offsets do: Z is 0x1D400 + 25 = 0x1D419, and the small
// letters start right after it at 0x1D41A.
char32_t boldUpright(char32_t c) {
  if (c >= U'A' && c <= U'Z') return 0x1D400 + (c - U'A');
  if (c >= U'a' && c <= U'z') return 0x1D41A + (c - U'a');
  if (c >= U'0' && c <= U'9') return 0x1D7CE + (c - U'0');
  return c;
}

char32_t boldItalic(char32_t c) {
  if (c >= U'A' && c <= U'Z') return 0x1D468 + (c - U'A');
  if (c >= U'a' && c <= U'z') return 0x1D482 + (c - U'a');
  // The italic lower-case Greek block has a bold twin 0x3A offset up.
  if (c >= 0x1D6FC && c <= 0x1D71B) return c + 0x3A;
  // Unicode has no bold italic digits, so these are the upright bold ones, the same as in
  // boldUpright().
  if (c >= U'0' && c <= U'9') return 0x1D7CE + (c - U'0');
  return c;
}

// Gives a typed character the class TeX's spacing needs. Letters become italic here, and
// symbolNode() replaces that code point when another alphabet is set.
MathSymbol charSymbol(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return {mathItalic(c), C::Ord};
  switch (c) {
    case U'+':
    case U'*':
    case 0x00B1:
    case 0x00D7:
    case 0x00F7:
    case 0x00B7:
    case 0x2212:
    case 0x22C5:
    case 0x2213:
      // The asterisk and the middle dot are swapped for the operator characters U+2217 and U+22C5,
      // so a typed dot looks the same as \cdot. The others keep their code point.
      return {c == U'*' ? char32_t(0x2217) : c == 0x00B7 ? char32_t(0x22C5) : c, C::Bin};
    case U'-':
      // The hyphen on the keyboard means minus in maths, so it becomes U+2212 and is spaced as a
      // binary operator.
      return {0x2212, C::Bin};
    case U'=':
    case U'<':
    case U'>':
    // A typed colon is a relation, as in `a:b`, whereas \colon is in the table as punctuation.
    case U':':
    case 0x2264:
    case 0x2265:
    case 0x2260:
    case 0x2248:
    case 0x2192:
    case 0x2190:
    case 0x21D2:
    case 0x21D4:
    case 0x27F6:
    case 0x21CC:
    case 0x2261:
    case 0x223C:
      return {c, C::Rel};
    case U'(':
    case U'[':
      return {c, C::Open};
    case U')':
    case U']':
    // As closing atoms these two sit tight against what precedes them, as in `n!`.
    case U'!':
    case U'?':
      return {c, C::Close};
    case U',':
    case U';':
      return {c, C::Punct};
    case U'\'':
      return {0x2032, C::Ord};
    default:
      // Digits, the full stop, the slash and the plain bar end up here, as does anything not
      // listed.
      return {c, C::Ord};
  }
}

std::optional<MathSymbol> commandSymbol(QStringView command) {
  if (!command.startsWith(u'\\')) return std::nullopt;
  const auto& index = symbolIndex();
  // The hash compares the text of the views, not their addresses, so a slice of the source finds
  // its row. `\|` looks up `|` and gives the double bar U+2016, unlike a typed bar. A lone
  // backslash leaves an empty name, which no row has.
  const auto it = index.constFind(command.mid(1));
  if (it == index.constEnd()) return std::nullopt;
  const Entry* e = it.value();
  return MathSymbol{e->cp, e->cls, e->largeOp, e->limits};
}

std::optional<MathFunction> commandFunction(QStringView command) {
  if (!command.startsWith(u'\\')) return std::nullopt;
  const QStringView name = command.mid(1);
  // Whole names are compared, so `\sinh` is never taken for `\sin`. The name returned is a view of
  // the table's literal and does not depend on the lifetime of `command`.
  for (const Function& f : kFunctions)
    if (name == QStringView(f.name)) return MathFunction{QStringView(f.name), f.limits};
  return std::nullopt;
}

std::optional<double> commandSpace(QStringView command) {
  // TeX's mu is an eighteenth of an em, so a thin space is 3/18, about 0.167 em. `\!` gives the
  // same amount negative and pulls its neighbours together. No space is nullopt, not zero.
  constexpr double mu = 1.0 / 18;
  if (command == u"\\," || command == u"\\thinspace") return 3 * mu;
  if (command == u"\\:" || command == u"\\>" || command == u"\\medspace") return 4 * mu;
  if (command == u"\\;" || command == u"\\thickspace") return 5 * mu;
  if (command == u"\\!" || command == u"\\negthinspace") return -3 * mu;
  if (command == u"\\quad") return 1.0;
  if (command == u"\\qquad") return 2.0;
  // A control space and the tie are an interword space of the text font.
  if (command == u"\\ " || command == u"~" || command == u"\\nobreakspace") return 0.3333;
  return std::nullopt;
}

}  // namespace plumwick
