/*
 * Supplies the formula tests with sample LaTeX, the pieces for running KaTeX on it, and a count of
 * layout errors. The samples come by three routes: typed shorthand, stored LaTeX passed through
 * reader and writer, and the display text of an editor stopped in mid-input. The script built here
 * loads KaTeX from a package folder given as its argument, laid out beneath the kind of path
 * katexFolder() returns. The functions share no state.
 */
#include <QDir>

#include "app/formula/formula_editor.h"
#include "app/formula/latex_reader.h"
#include "app/formula/latex_writer.h"
#include "tests/formula/math_helpers.h"

namespace plumwick::test {

QStringList katexTableFormulas() {
  QStringList formulas;
  const char16_t* keys[] = {
      u"a/b",
      u"(a+b)/2",
      u"/",
      u"x^2+1",
      u"x^-1",
      u"x_n+1",
      u"x_ab",
      u"x_max",
      u"sum_i=1^n",
      u"int x dx",
      u"|x|",
      u"2*3",
      u"a+-b",
      u"a<=b",
      u"a!=b",
      u"a~=b",
      u"x...",
      u"a->b",
      u"a=>b",
      u"a<=>b",
      u"{}#$%&",
      u"H2O",
      u"2H2O",
      u"Area",
      u"5 kg m",
      u"5 m/s^-1",
      u"20 degC",
      u"3 kohm",
      u"Ca(OH)2",
      u"Fe3+",
      u"SO42-",
      u"NH4+",
      u"CO2 ^",
      u"CaCO3 v",
      u"a->[heat]",
      u"a->[]b",
      u"O2->",
      u"H2 + O2 -> H2O",
      u"Cu2+ + 2e- -> Cu",
      u"alpha+beta",
      u"pin",
      u"infa",
      u"sinx",
      u"xx",
      u"sqrt2",
      u"root3x",
      u"absx",
      u"vecv",
      u"barz",
      u"30deg",
      u"Delta x",
      u"NN RR",
      u"hbar omega",
      u"perp para angle",
      u"lim_x->0",
      u"5 \u00B5m",
      u"7 %",
      u"x^2^3",
  };
  for (const char16_t* k : keys) formulas << latexFromTyped(QString::fromUtf16(k));
  const char16_t* stored[] = {
      u"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}",
      u"\\left\\{\\begin{cases}a\\\\b&c\\end{cases}\\right.",
      u"\\sqrt[3]{x}",
      u"\\left\\langle x\\right|",
      u"\\text{a_b {}} x",
      u"\\mathbb{R}\\mathcal{F}\\mathbf{v}",
      u"\\operatorname{f}(x)",
      u"{\\color{red}x}",
      u"\\overset{a}{b}\\underset{c}{d}\\binom{n}{k}",
      u"\\textcolor{blue}{y}",
      u"\\ce{A -> B}",
      u"\\dfrac{1}{2}\\tfrac{3}{4}",
      u"\\mathrm{d}x",
      u"3{,}5",
      u"\\hat{n}\\dot{x}\\overline{AB}",
      u"\\ce{N2}\\longrightleftharpoons\\ce{NH3}",
      u"\\text{\\}",
      u"\\xrightarrow{\\text{50%}}",
  };
  // The list receives the writer's output, not the stored string, so a check on it covers what the
  // program itself writes.
  for (const char16_t* s : stored) formulas << toLatex(*parseLatex(QString::fromUtf16(s)));
  // These inputs stop before an argument is complete. finish() is not called, so the display text
  // is that of a formula still being typed, and a new editor for each keeps them apart.
  for (const char16_t* k : {u"/", u"x^", u"sqrt", u"root", u"a->["}) {
    FormulaEditor editor;
    for (QChar c : QString::fromUtf16(k)) editor.type(QString(c));
    formulas << editor.display().latex;
  }
  return formulas;
}

// Only builds the path and does not check that it exists. An empty variable counts as unset; with
// XDG_CACHE_HOME=/tmp/c alone the result is /tmp/c/plumwick/katex/package.
QString katexFolder() {
  QString cache = qEnvironmentVariable("PLUMWICK_KATEX_CACHE");
  if (cache.isEmpty()) {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty()) base = QDir::homePath() + "/.cache";
    cache = base + "/plumwick/katex";
  }
  return cache + "/package";
}

bool outsideChecksMustRun() {
  // Exact match: CI=1 or CI=TRUE does not count.
  return qEnvironmentVariable("CI") == "true";
}

QString katexScript(const char* body) {
  // The resolver must be replaced before mhchem loads, so that its own require('katex') gets this
  // same KaTeX and its macros register there. process.argv[1] is the first extra argument under
  // node -e; for a script file it would be the script's path.
  static const char loader[] = R"js(
const dir = process.argv[1];
const Module = require('module');
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
  if (request === 'katex') return dir + '/dist/katex.js';
  return resolve.call(this, request, ...rest);
};
const katex = require(dir + '/dist/katex.js');
require(dir + '/dist/contrib/mhchem.js');
)js";
  // The body runs in the loader's scope and can use dir and katex. It is read as Latin-1, so other
  // characters need JavaScript escapes.
  return QString::fromLatin1(loader) + QString::fromLatin1(body);
}

// Counts drawn items, not mistakes: one faulty command drawn as several items adds several.
int errorItems(const MathLayout& layout, QRgb errorColour) {
  int n = 0;
  for (const DisplayItem& it : layout.items)
    if (it.colour == errorColour) ++n;
  return n;
}

}  // namespace plumwick::test
