// Loading the printed text and links of PDF pages through the real engine:
// page units, the boxes against pdftotext's, pages whose text is not usable,
// failures, and the near-view timing.
#include <gtest/gtest.h>

#include <cmath>

#include "app/editor/page_pictures.h"
#include "app/pages/pdf_text.h"
#include "app/pdf/pdf_engine.h"
#include "tests/pages/pdf_text_helpers.h"
#include "tests/support/test_support.h"
#include "tests/support/worksheet_pdf.h"

namespace plumwick {
namespace {

namespace ws = test::worksheet;

// Page units per point on the A4 worksheet.
constexpr double k = Pg::width / ws::width;

// A link rectangle [x0 y0 x1 y1] of the worksheet in page units.
QRectF unitsOf(const double (&r)[4]) {
  return QRectF(QPointF(r[0] * k, (ws::height - r[3]) * k), QPointF(r[2] * k, (ws::height - r[1]) * k));
}

void expectNear(const QRectF& a, const QRectF& b, const char* what) {
  EXPECT_NEAR(a.left(), b.left(), 1e-3) << what;
  EXPECT_NEAR(a.top(), b.top(), 1e-3) << what;
  EXPECT_NEAR(a.right(), b.right(), 1e-3) << what;
  EXPECT_NEAR(a.bottom(), b.bottom(), 1e-3) << what;
}

TEST(PdfTextUsable, AFifthOfBadCharactersAtMost) {
  struct Case {
    const char* what;
    QString text;
    double tallHeight;  // the height of boxes 0 and 1; the others are 20 high
    bool usable;
  };
  const Case cases[] = {
      {"empty", "", 20, false},
      {"only blanks", " \t\r\n  ", 20, false},
      {"plain text", "Hello", 20, true},
      {"blanks are not counted", "a \t\r\n b", 20, true},
      {"one private-use glyph in five", "abcd\uE000", 20, true},
      {"one in four", "abc\uF8FF", 20, false},
      {"past the private use area", "abc\uF900", 20, true},
      {"replacement characters", "ab\uFFFD", 20, false},
      {"control characters", "ab\u0001", 20, false},
      {"two glyphs taller than an eighth of the page", "abcde", 125.01, false},
      {"an eighth exactly is not too tall", "abcde", 125, true},
      {"tall glyphs and private use add up", "abcdefghi\uE000", 130, false},
      {"a tall private-use glyph counts once", "\uE000bcdefghij", 130, true},
  };
  for (const Case& c : cases) {
    QVector<QRectF> boxes(c.text.size(), QRectF(0, 0, 10, 20));
    for (qsizetype i = 0; i < std::min<qsizetype>(2, boxes.size()); ++i) boxes[i].setHeight(c.tallHeight);
    EXPECT_EQ(pdfTextUsable(c.text, boxes, 1000), c.usable) << c.what;
  }
}

TEST(PdfTextLoad, WorksheetTextAndLinksComeInPageUnits) {
  test::EngineRig r;
  const PgRef page = r.page(r.open(test::worksheetPdf()), 0);
  r->pages = {page};
  r.load(*page);
  EXPECT_TRUE(page->extrasAsked);
  EXPECT_EQ(page->pdfText,
            QString("Photosynthesis\r\nVisit www.plumwick.example or write to teacher@school.example\r\n"
                    "Name: ____________\r\n1. ........................\r\nDate: _ _ _ _ _ _\r\n"
                    "A well-known rule: a \u2014 b, \u2014 \u2014 c. Id: __\r\nHelp\r\nFiles\r\nMail\r\nAnswers"));
  ASSERT_EQ(page->pdfBoxes.size(), page->pdfText.size());
  for (qsizetype i = 0; i < page->pdfText.size(); ++i) {
    const bool breakUnit = page->pdfText[i] == u'\r' || page->pdfText[i] == u'\n';
    EXPECT_EQ(page->pdfBoxes[i].isEmpty(), breakUnit) << i;
    EXPECT_TRUE(QRectF(0, 0, Pg::width, *page->fixedH).contains(page->pdfBoxes[i]) || breakUnit) << i;
  }
  // The title's first letter starts where it is printed, its baseline in the box.
  EXPECT_NEAR(page->pdfBoxes[0].left(), ws::title.x() * k, 0.01);
  EXPECT_GT(page->pdfBoxes[0].bottom(), (ws::height - ws::title.y()) * k);
  EXPECT_LT(page->pdfBoxes[0].top(), (ws::height - ws::title.y()) * k);

  // One record per rectangle: the annotations in the engine's order, then
  // the addresses written in the text.
  ASSERT_EQ(page->pdfLinks.size(), 6);
  const QVector<PdfLink>& l = page->pdfLinks;
  EXPECT_EQ(l[0].url, "http://plumwick.example/help");
  EXPECT_EQ(l[1].url, "file:///etc/passwd");
  EXPECT_EQ(l[2].url, "mailto:teacher@school.example");
  EXPECT_FALSE(l[3].url);
  EXPECT_EQ(l[3].pageIndex, 2);
  EXPECT_EQ(l[4].url, "http://www.plumwick.example");
  EXPECT_EQ(l[5].url, "mailto:teacher@school.example");
  for (const PdfLink& link : l) EXPECT_EQ(link.rects.size(), 1);
  expectNear(l[0].rects[0], unitsOf(ws::httpRect), "http");
  expectNear(l[1].rects[0], unitsOf(ws::fileRect), "file");
  expectNear(l[2].rects[0], unitsOf(ws::mailRect), "mailto");
  expectNear(l[3].rects[0], unitsOf(ws::pageRect), "page 3");
  // The web address found in the text covers its characters.
  const qsizetype www = page->pdfText.indexOf("www.");
  expectNear(l[4].rects[0], page->pdfBoxes[www].united(page->pdfBoxes[www + 19]), "www.");
}

// Our boxes run from the font's ascender to its descender, pdftotext's from
// its ascent to its descent: along the text both give the same edges, and
// across it ours hold theirs and agree well within the reach of a press.
TEST(PdfTextLoad, CharacterBoxesAgreeWithPdftotext) {
  struct Case {
    int page;  // from 1
    bool alongX;
  };
  const QByteArray pdf = test::worksheetPdf();
  test::EngineRig r;
  const PdfHandle h = r.open(pdf);
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.page);
    const PgRef page = r.page(h, c.page - 1);
    r->pages = {page};
    r.load(*page);
    const QVector<test::PopplerWord> words = test::popplerWords(pdf, c.page);
    ASSERT_GE(words.size(), 2);
    qsizetype from = 0;
    for (const test::PopplerWord& w : words) {
      const qsizetype at = page->pdfText.indexOf(w.text, from);
      ASSERT_GE(at, 0) << w.text.toStdString();
      from = at + w.text.size();
      QRectF ours;
      for (qsizetype i = at; i < from; ++i) ours = ours.united(page->pdfBoxes[i]);
      const double toUnits = Pg::width / page->pdfPage->info.width;
      const QRectF theirs(w.box.topLeft() * toUnits, w.box.bottomRight() * toUnits);
      const auto along = [&](const QRectF& b) {
        return c.alongX ? std::pair(b.left(), b.right()) : std::pair(b.top(), b.bottom());
      };
      const auto across = [&](const QRectF& b) {
        return c.alongX ? std::pair(b.top(), b.bottom()) : std::pair(b.left(), b.right());
      };
      EXPECT_NEAR(along(ours).first, along(theirs).first, 1) << w.text.toStdString();
      EXPECT_NEAR(along(ours).second, along(theirs).second, 1) << w.text.toStdString();
      EXPECT_LE(across(ours).first, across(theirs).first + 0.5) << w.text.toStdString();
      EXPECT_GE(across(ours).second, across(theirs).second - 0.5) << w.text.toStdString();
      const double middleOurs = (across(ours).first + across(ours).second) / 2;
      const double middleTheirs = (across(theirs).first + across(theirs).second) / 2;
      EXPECT_LT(std::abs(middleOurs - middleTheirs), PdfText::slop) << w.text.toStdString();
    }
  }
}

TEST(PdfTextLoad, PagesWithoutUsableTextStillHaveTheirLinks) {
  struct Case {
    const char* what;
    QByteArray pdf;
    int index;
    std::optional<QString> url;
    std::optional<int> pageIndex;
  };
  const Case cases[] = {
      {"text only in the private use area", test::worksheetPdf(), 3, "https://plumwick.example/symbols", {}},
      {"a picture and no text", test::worksheetPdf(), 4, {}, 0},
      {"a damaged content stream", test::damagedPdf(), 0, "http://plumwick.example/damaged", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::EngineRig r;
    const PdfHandle h = r.open(c.pdf);
    const PgRef page = r.page(h, c.index);
    r->pages = {page};
    r.load(*page);
    EXPECT_TRUE(page->pdfText.isEmpty());
    EXPECT_TRUE(page->pdfBoxes.isEmpty());
    ASSERT_EQ(page->pdfLinks.size(), 1);
    EXPECT_EQ(page->pdfLinks[0].url, c.url);
    EXPECT_EQ(page->pdfLinks[0].pageIndex, c.pageIndex);
    // Nothing to select; the link is still under its rectangle.
    EXPECT_FALSE(r->pdfText->pdfCharAt(QPointF(200, 200), 1000));
    EXPECT_TRUE(r->pdfText->pdfLinkAt(page->pdfLinks[0].rects[0].center()));
  }
  // The private-use text came from the engine and was refused here.
  test::EngineRig r;
  const PdfHandle h = r.open(test::worksheetPdf());
  const PdfPageText raw = test::await(PdfEngine::shared().pageText(h, 3));
  EXPECT_EQ(raw.text.size(), 35);
  EXPECT_FALSE(pdfTextUsable(raw.text, raw.boxes, 1000));
}

TEST(PdfTextLoad, AFailingEngineLeavesThePageAskedAndEmpty) {
  test::EngineRig r;
  const PdfHandle h = r.open(test::worksheetPdf());
  const PgRef page = r.page(h, 0);
  test::await(PdfEngine::shared().close(h));
  r->pages = {page};
  r.load(*page);
  EXPECT_TRUE(page->extrasAsked);
  EXPECT_TRUE(page->pdfText.isEmpty());
  EXPECT_TRUE(page->pdfLinks.isEmpty());
  // Asked once: the next pass of the near timer leaves it alone.
  r.load(*page);
  EXPECT_TRUE(page->pdfLinks.isEmpty());
}

TEST(PdfTextLoad, APageThatLeftTheViewMeanwhileStoresNothing) {
  test::EngineRig r;
  const PgRef page = r.page(r.open(test::worksheetPdf()), 0);
  r->pages = {page};
  // Away before the answers come: an engine that answers at once hands them
  // over within the call, so the page leaves the view first.
  page->near = false;
  QFuture<void> done = r->pdfText->loadPdfExtras(*page);
  test::await(done);
  EXPECT_FALSE(page->extrasAsked);
  EXPECT_TRUE(page->pdfText.isEmpty());
  EXPECT_TRUE(page->pdfLinks.isEmpty());
  // Near again, it loads.
  page->near = true;
  r.load(*page);
  EXPECT_FALSE(page->pdfText.isEmpty());
}

TEST(PdfTextLoad, NearPagesLoadAQuarterSecondAfterTheViewMovesAndDropItFarAway) {
  test::EngineRig r;
  const PdfHandle h = r.open(test::worksheetPdf());
  QList<PgRef> pages;
  for (int i = 0; i < 12; ++i) pages << r.page(h, 0);
  for (const PgRef& p : pages) p->near = false;
  r->pages = pages;
  PagePictures pictures(*r.state);
  r->settle(QSizeF(1000, 800));
  r->viewChanged();
  const PgRef first = pages.front();
  r.clock.advance(249000);
  EXPECT_FALSE(first->extrasAsked);
  r.clock.advance(1000);
  EXPECT_TRUE(first->extrasAsked);
  EXPECT_FALSE(pages.back()->extrasAsked) << "far pages wait";
  ASSERT_TRUE(test::waitUntil([&] { return !first->pdfText.isEmpty(); }));
  r->pdfText->pdfSelect(0, 4);
  // Far below, the first page leaves the keep window and drops its text.
  r->offset = QPointF(r->offset.x(), -pages.back()->top * r->scale);
  r->viewChanged();
  EXPECT_FALSE(first->near);
  EXPECT_FALSE(first->extrasAsked);
  EXPECT_TRUE(first->pdfText.isEmpty());
  EXPECT_TRUE(first->pdfBoxes.isEmpty());
  EXPECT_TRUE(first->pdfLinks.isEmpty());
  EXPECT_FALSE(first->selection);
  r.clock.advance(250000);
  EXPECT_TRUE(pages.back()->extrasAsked);
  test::waitUntil([&] { return !pages.back()->pdfText.isEmpty(); });
}

}  // namespace
}  // namespace plumwick
