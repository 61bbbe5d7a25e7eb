// Heights and depths of our layouts against an outside TeX-math renderer
// (fetched by scripts/fetch_katex.sh). Its HTML carries each formula's height
// and depth in the struts it sets; it has no widths.
#include <gtest/gtest.h>
#include <hb-ot.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

#include "app/formula/math_layout.h"
#include "tests/formula/math_helpers.h"

using namespace plumwick;

namespace {

// Reads a JSON array of formulas on stdin; prints, per formula, its height and
// depth in em, or null when the formula does not render or the renderer has no
// metrics for one of its characters (it then counts them as empty).
constexpr char kMeasureScript[] = R"js(
let input = '';
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  let warned = false;
  console.warn = () => { warned = true; };
  const out = JSON.parse(input).map(f => {
    let html;
    warned = false;
    try { html = katex.renderToString(f, {throwOnError: true, strict: 'ignore'}); }
    catch (e) { return null; }
    if (warned) return null;
    let h = 0, d = 0;
    const strut = /class="strut" style="height:(-?[\d.]+)em;(?:vertical-align:(-?[\d.]+)em;)?"/g;
    for (let m; (m = strut.exec(html));) {
      const depth = m[2] ? -parseFloat(m[2]) : 0;
      h = Math.max(h, parseFloat(m[1]) - depth);
      d = Math.max(d, depth);
    }
    return {h, d};
  });
  process.stdout.write(JSON.stringify(out));
});
)js";

// Formulas where the font's MATH constants and the outside renderer's classic
// TeX constants part by more than the check's 0.1 em; the difference allowed
// on top is that of the constants.
struct Divergence {
  const char16_t* latex;
  hb_ot_math_constant_t constant;
  double classic;  // the outside renderer's value, em
};
const Divergence kDivergences[] = {
    // A lone subscript: TeX's sub1 is 0.15 em.
    {u"x_{\\mathrm{ab}}", HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN, 0.15},
    {u"x_{\\max}", HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN, 0.15},
    {u"\\lim_{x\\to 0}", HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN, 0.15},
    // A subscript on a boxed nucleus drops by TeX's sub_drop, 0.05 em.
    {u"\\sum_{i=1}^{n}", HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN, 0.05},
    // A label over a stretched arrow clears it by TeX's big_op_spacing1.
    {u"\\xrightarrow{\\text{50\\%}}", HB_OT_MATH_CONSTANT_STRETCH_STACK_GAP_ABOVE_MIN, 0.111},
};

double allowance(const QString& latex) {
  for (const Divergence& d : kDivergences)
    if (latex == QString::fromUtf16(d.latex)) return MathFonts::shared().math().constant(d.constant) - d.classic;
  return 0;
}

}  // namespace

TEST(MathKatex, HeightsAndDepthsAgreeWithOutsideRenderer) {
  const QString node = QStandardPaths::findExecutable("node");
  const QString dir = test::katexFolder();
  const bool ready = !node.isEmpty() && QFileInfo::exists(dir + "/dist/katex.js") &&
                     QFileInfo::exists(dir + "/dist/contrib/mhchem.js");
  if (!ready) {
    const std::string why = node.isEmpty() ? "node is not installed"
                                           : "katex is not in " + dir.toStdString() + "; run scripts/fetch_katex.sh";
    if (test::outsideChecksMustRun()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const QStringList formulas = test::katexTableFormulas();
  QProcess p;
  p.start(node, {"-e", test::katexScript(kMeasureScript), dir});
  ASSERT_TRUE(p.waitForStarted(10000));
  p.write(QJsonDocument(QJsonArray::fromStringList(formulas)).toJson(QJsonDocument::Compact));
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  const QJsonArray measured = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
  ASSERT_EQ(measured.size(), formulas.size()) << p.readAllStandardError().toStdString();

  int compared = 0, agreed = 0;
  for (int i = 0; i < formulas.size(); ++i) {
    const MathNode root = parseMath(formulas[i]);
    if (measured[i].isNull()) continue;
    const MathLayout l = layoutMath(root, {}, MathFonts::shared());
    if (test::errorItems(l) > 0) continue;
    ++compared;
    const QJsonObject k = measured[i].toObject();
    const double kh = k["h"].toDouble(), kd = k["d"].toDouble();
    if (qEnvironmentVariableIsSet("MATH_DUMP"))
      printf("%-60s ours %.3f %.3f katex %.3f %.3f%s\n", qPrintable(formulas[i]), l.height, l.depth, kh, kd,
             (std::abs(l.height - kh) > 0.1 || std::abs(l.depth - kd) > 0.1) ? "  <<<" : "");
    const double extra = allowance(formulas[i]);
    EXPECT_NEAR(l.height, kh, 0.1 + extra) << formulas[i].toStdString();
    EXPECT_NEAR(l.depth, kd, 0.1 + extra) << formulas[i].toStdString();
    if (std::abs(l.height - kh) <= 0.1 && std::abs(l.depth - kd) <= 0.1) ++agreed;
  }
  EXPECT_GT(compared, 60);
  // Every listed divergence still diverges: a fix shows here first.
  EXPECT_EQ(compared - agreed, int(std::size(kDivergences)));
  RecordProperty("compared", compared);
  RecordProperty("agreed", agreed);
}
