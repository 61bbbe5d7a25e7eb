// The LaTeX we write is checked against an outside TeX-math parser (fetched by
// scripts/fetch_katex.sh); without node or that package the check is skipped,
// except in CI (CI=true), where it fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include "app/formula/formula_editor.h"
#include "app/formula/latex_reader.h"
#include "app/formula/latex_writer.h"

using namespace plumwick;

namespace {

QString katexFolder() {
  QString cache = qEnvironmentVariable("PLUMWICK_KATEX_CACHE");
  if (cache.isEmpty()) {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty()) base = QDir::homePath() + "/.cache";
    cache = base + "/plumwick/katex";
  }
  return cache + "/package";
}

// Reads a JSON array of formulas on stdin; prints a JSON array of error texts
// ("" for a formula that parsed).
constexpr char kCheckScript[] = R"js(
const dir = process.argv[1];
const Module = require('module');
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
  if (request === 'katex') return dir + '/dist/katex.js';
  return resolve.call(this, request, ...rest);
};
const katex = require(dir + '/dist/katex.js');
require(dir + '/dist/contrib/mhchem.js');
let input = '';
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  const out = JSON.parse(input).map(f => {
    try { katex.renderToString(f, {throwOnError: true, strict: 'ignore'}); return ''; }
    catch (e) { return String(e.message || e); }
  });
  process.stdout.write(JSON.stringify(out));
});
)js";

// Skipping in CI would hide that the check never ran.
bool mustRun() {
  return qEnvironmentVariable("CI") == "true";
}

}  // namespace

TEST(KatexCheck, WrittenFormulasParseOutside) {
  const QString node = QStandardPaths::findExecutable("node");
  if (node.isEmpty()) {
    if (mustRun()) FAIL() << "node is not installed; scripts/setup.sh installs it";
    GTEST_SKIP() << "node is not installed; the outside LaTeX check is skipped";
  }
  const QString dir = katexFolder();
  if (!QFileInfo::exists(dir + "/dist/katex.js") || !QFileInfo::exists(dir + "/dist/contrib/mhchem.js")) {
    if (mustRun()) FAIL() << "katex is not in " << dir.toStdString() << "; run scripts/fetch_katex.sh";
    GTEST_SKIP() << "katex is not in " << dir.toStdString() << "; run scripts/fetch_katex.sh";
  }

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
  for (const char16_t* s : stored) formulas << toLatex(*parseLatex(QString::fromUtf16(s)));
  // The editing forms with their placeholder boxes, too.
  for (const char16_t* k : {u"/", u"x^", u"sqrt", u"root", u"a->["}) {
    FormulaEditor editor;
    const QString text = QString::fromUtf16(k);
    for (QChar c : text) editor.type(QString(c));
    formulas << editor.display().latex;
  }

  QProcess p;
  p.start(node, {"-e", QString::fromLatin1(kCheckScript), dir});
  ASSERT_TRUE(p.waitForStarted(10000));
  p.write(QJsonDocument(QJsonArray::fromStringList(formulas)).toJson(QJsonDocument::Compact));
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  const QJsonArray errors = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
  ASSERT_EQ(errors.size(), formulas.size()) << p.readAllStandardError().toStdString();
  int checked = 0;
  for (int i = 0; i < formulas.size(); ++i) {
    // Two forms are this system's own and unknown outside.
    if (formulas[i].contains("\\longrightleftharpoons") || formulas[i].contains("\\text{\\backslash{}}")) continue;
    ++checked;
    EXPECT_EQ(errors[i].toString(), "") << formulas[i].toStdString();
  }
  EXPECT_GT(checked, 70);
}
