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
#include "tests/formula/math_helpers.h"

using namespace plumwick;

namespace {

// Reads a JSON array of formulas on stdin; prints a JSON array of error texts
// ("" for a formula that parsed).
constexpr char kCheckScript[] = R"js(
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

// Reads a JSON array of formulas on stdin; prints a JSON array of the text
// each one shows in its text runs (the MathML text elements), or of
// {"error": …}.
constexpr char kTextScript[] = R"js(
let input = '';
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  const entities = {'&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#x27;': "'"};
  const out = JSON.parse(input).map(f => {
    try {
      const m = katex.renderToString(f, {output: 'mathml', throwOnError: true, strict: 'ignore'})
                    .replace(/<annotation[\s\S]*<\/annotation>/, '');
      let text = '';
      for (const t of m.matchAll(/<mtext>([\s\S]*?)<\/mtext>/g)) text += t[1];
      return text.replace(/&(amp|lt|gt|quot|#x27);/g, e => entities[e]).replace(/\u00a0/g, ' ');
    } catch (e) { return {error: String(e.message || e)}; }
  });
  process.stdout.write(JSON.stringify(out));
});
)js";

// Why the outside check cannot run here, or empty when it can.
QString katexMissing() {
  if (QStandardPaths::findExecutable("node").isEmpty()) return "node is not installed; scripts/setup.sh installs it";
  const QString dir = test::katexFolder();
  if (!QFileInfo::exists(dir + "/dist/katex.js") || !QFileInfo::exists(dir + "/dist/contrib/mhchem.js"))
    return "katex is not in " + dir + "; run scripts/fetch_katex.sh";
  return QString();
}

// The script's answer for each formula, in order.
QJsonArray katexAnswers(const char* script, const QStringList& formulas) {
  QProcess p;
  p.start(QStandardPaths::findExecutable("node"), {"-e", test::katexScript(script), test::katexFolder()});
  EXPECT_TRUE(p.waitForStarted(10000));
  p.write(QJsonDocument(QJsonArray::fromStringList(formulas)).toJson(QJsonDocument::Compact));
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000));
  const QJsonArray answers = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
  EXPECT_EQ(answers.size(), formulas.size()) << p.readAllStandardError().toStdString();
  return answers;
}

}  // namespace

#define SKIP_WITHOUT_KATEX()                                                     \
  if (const QString why = katexMissing(); !why.isEmpty()) {                      \
    if (test::outsideChecksMustRun()) FAIL() << why.toStdString();               \
    GTEST_SKIP() << why.toStdString() << "; the outside LaTeX check is skipped"; \
  }

TEST(KatexCheck, WrittenFormulasParseOutside) {
  SKIP_WITHOUT_KATEX();
  const QStringList formulas = test::katexTableFormulas();
  const QJsonArray errors = katexAnswers(kCheckScript, formulas);
  ASSERT_EQ(errors.size(), formulas.size());
  int checked = 0;
  for (int i = 0; i < formulas.size(); ++i) {
    // Two forms are this system's own and unknown outside.
    if (formulas[i].contains("\\longrightleftharpoons") || formulas[i].contains("\\text{\\backslash{}}")) continue;
    ++checked;
    EXPECT_EQ(errors[i].toString(), "") << formulas[i].toStdString();
  }
  EXPECT_GT(checked, 70);
}

// Upright text and arrow labels show the very characters they hold: "^" and
// "~" are no accents on the next character, "%" starts no comment.
TEST(KatexCheck, TextShowsItsOwnCharactersOutside) {
  SKIP_WITHOUT_KATEX();
  const char16_t* const values[] = {u"x^2",     u"a~b", u"50%", u"^~%", u"~x^y%z", u"a_b {c}",
                                    u"$5 & #1", u"^",   u"~",   u"%",   u"x^{2}",  u"a ~ b"};
  QStringList formulas;
  QStringList shown;
  for (const char16_t* v : values) {
    const QString value = QString::fromUtf16(v);
    for (const PieceKind kind : {PieceKind::text, PieceKind::label}) {
      AtomList atoms;
      atoms.push_back(std::make_unique<Piece>(kind, value));
      formulas << toLatex(*makeRow(std::move(atoms)));
      shown << value;
    }
  }
  const QJsonArray answers = katexAnswers(kTextScript, formulas);
  ASSERT_EQ(answers.size(), formulas.size());
  for (int i = 0; i < formulas.size(); ++i) {
    const QString got = answers[i].isString() ? answers[i].toString() : "error: " + answers[i]["error"].toString();
    EXPECT_EQ(got, shown[i]) << formulas[i].toStdString();
  }
}
