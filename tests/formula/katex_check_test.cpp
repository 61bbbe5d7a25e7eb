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

}  // namespace

TEST(KatexCheck, WrittenFormulasParseOutside) {
  const QString node = QStandardPaths::findExecutable("node");
  if (node.isEmpty()) {
    if (test::outsideChecksMustRun()) FAIL() << "node is not installed; scripts/setup.sh installs it";
    GTEST_SKIP() << "node is not installed; the outside LaTeX check is skipped";
  }
  const QString dir = test::katexFolder();
  if (!QFileInfo::exists(dir + "/dist/katex.js") || !QFileInfo::exists(dir + "/dist/contrib/mhchem.js")) {
    if (test::outsideChecksMustRun())
      FAIL() << "katex is not in " << dir.toStdString() << "; run scripts/fetch_katex.sh";
    GTEST_SKIP() << "katex is not in " << dir.toStdString() << "; run scripts/fetch_katex.sh";
  }

  const QStringList formulas = test::katexTableFormulas();

  QProcess p;
  p.start(node, {"-e", test::katexScript(kCheckScript), dir});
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
