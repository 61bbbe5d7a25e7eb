// The real ink files beside the repository decode to the point counts that a
// correct decoder reads, with their colours, widths and marker flags.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "app/onenote/isf.h"
#include "tests/support/test_support.h"

using namespace plumwick;

// Each entry of expected.json names an ink file, its size in bytes and the values of each stroke;
// the arrays run in stroke order, so index i means the same stroke in all of them.
TEST(IsfFixtures, DecodeToTheirPointCounts) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const QByteArray json = test::readFile(test::sharedFixture("isf/expected.json"));
  ASSERT_FALSE(json.isEmpty());
  const QJsonArray cases = QJsonDocument::fromJson(json).object()["cases"].toArray();
  // Fixing the number of entries keeps a shortened list from passing with fewer files checked.
  ASSERT_EQ(cases.size(), 13);
  for (const QJsonValue& v : cases) {
    const QJsonObject c = v.toObject();
    const QString file = c["file"].toString();
    SCOPED_TRACE(file.toStdString());
    const QByteArray bytes = test::readFile(test::sharedFixture(file));
    // Compared before decoding, so a changed or cut ink file shows up as that and not as a decoder
    // error.
    ASSERT_EQ(bytes.size(), c["bytes"].toInt());
    std::vector<IsfStroke> strokes;
    ASSERT_NO_THROW(strokes = decodeIsf(bytes));
    const QJsonArray counts = c["points_per_stroke"].toArray();
    // Has to end the test on a mismatch, because the loop uses the stroke index to read counts.
    ASSERT_EQ(strokes.size(), size_t(counts.size()));
    const QJsonObject more = c["secondary"].toObject();
    for (size_t i = 0; i < strokes.size(); ++i) {
      const IsfStroke& s = strokes[i];
      EXPECT_EQ(s.xs.size(), size_t(counts[qsizetype(i)].toInt())) << "stroke " << i;
      EXPECT_EQ(s.ys.size(), s.xs.size());
      // Base 16 turns the text into the number that the stroke holds, for example "FF0000" into
      // 0xFF0000.
      EXPECT_EQ(s.color, more["colours_RRGGBB"][qsizetype(i)].toString().toUInt(nullptr, 16)) << "stroke " << i;
      EXPECT_NEAR(s.width, more["widths_himetric"][qsizetype(i)].toDouble(), 0.01) << "stroke " << i;
      EXPECT_EQ(s.highlighter, more["highlighter"][qsizetype(i)].toBool()) << "stroke " << i;
      EXPECT_EQ(s.pressures.has_value(), more["pressure_present"][qsizetype(i)].toBool()) << "stroke " << i;
    }
    const QJsonArray b = more["first_stroke_inkBounds_points"].toArray();
    // The four expected numbers are left, top, right and bottom, and only the first stroke has
    // them.
    const QRectF r = detail::inkBounds(strokes.front());
    EXPECT_NEAR(r.left(), b[0].toDouble(), 0.01);
    EXPECT_NEAR(r.top(), b[1].toDouble(), 0.01);
    EXPECT_NEAR(r.right(), b[2].toDouble(), 0.01);
    EXPECT_NEAR(r.bottom(), b[3].toDouble(), 0.01);
  }
}
