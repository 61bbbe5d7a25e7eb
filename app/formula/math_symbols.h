#pragma once
// The maths symbol table: what a character or a control word draws and which
// atom class it has for spacing.
#include <QStringView>
#include <optional>

namespace plumwick {

// TeX's atom classes; the spacing between two atoms depends on them.
enum class AtomClass { Ord, Op, Bin, Rel, Open, Close, Punct, Inner };

struct MathSymbol {
  char32_t cp = 0;
  AtomClass cls = AtomClass::Ord;
  bool largeOp = false;  // \sum, \int: drawn larger in display style
  bool limits = false;   // scripts above and below in display style
};

// An upright operator name such as \sin or \lim.
struct MathFunction {
  QStringView name;
  bool limits = false;
};

// A plain character in maths: Latin letters become math italic (h is the
// Planck constant sign, the italic h slot being empty), "-" the minus sign.
MathSymbol charSymbol(char32_t c);
// A control word or symbol with its backslash ("\alpha", "\{"), or none.
std::optional<MathSymbol> commandSymbol(QStringView command);
// \sin, \lim and the like, or none.
std::optional<MathFunction> commandFunction(QStringView command);

// The math alphabets; characters without a letter in the alphabet stay.
char32_t mathItalic(char32_t c);
char32_t doubleStruck(char32_t c);
char32_t calligraphic(char32_t c);
char32_t boldUpright(char32_t c);
char32_t boldItalic(char32_t c);

// A space command ("\,", "\quad", "~"), in em at text size, or none.
std::optional<double> commandSpace(QStringView command);

}  // namespace plumwick
