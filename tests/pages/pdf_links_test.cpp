// Links of PDF pages: the link under a point, following a web or mail
// address through the program's link opener (and nothing else), gliding to
// the linked page of the same PDF, and the pointer shape over links and text.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "app/model/note_files.h"
#include "app/pages/pdf_text.h"
#include "tests/editor/editor_helpers.h"
#include "tests/pages/pdf_text_helpers.h"

namespace plumwick {
namespace {

// Takes the desktop's place for every scheme, so nothing is really opened.
class Opened : public QObject {
  Q_OBJECT
 public:
  // Filled by open() in the order the addresses arrive; a test that makes several taps clears it
  // between them, or earlier entries would count again.
  QStringList urls;
  const QStringList schemes{"http", "https", "mailto", "file", "javascript"};
  Opened() {
    // Qt finds the slot by the name "open", so renaming the slot means changing this string too.
    for (const QString& s : schemes) QDesktopServices::setUrlHandler(s, this, "open");
  }
  ~Opened() override {
    // Handlers are registered for the whole process, so they must go before this object does;
    // otherwise a later test's address would be sent to a destroyed receiver.
    for (const QString& s : schemes) QDesktopServices::unsetUrlHandler(s);
  }
 public slots:
  void open(const QUrl& url) { urls << url.toString(); }
};

// No PDF is opened for such a page. Its height is set by hand, where EngineRig::page works it out
// from the engine's page info.
PgRef sheetPage(const QString& src, int index) {
  auto p = std::make_shared<Pg>(PageEntry::pdf(src, index));
  p->fixedH = 1018.08;
  return p;
}

// Makes a link with a single rectangle. pageIndex counts from 0 within the PDF, not within the
// note's list of pages.
PdfLink link(QRectF rect, std::optional<QString> url, std::optional<int> pageIndex = std::nullopt) {
  return PdfLink{{rect}, std::move(url), pageIndex};
}

TEST(PdfLinks, TheFirstLinkWhoseRectangleHoldsThePoint) {
  test::EditorRig rig(false);
  rig.show({test::pdfPage()});
  Pg& page = *rig->pages[0];
  // The rectangles span x 100 to 150 and x 120 to 170, so they share x 120 to 150.
  page.pdfLinks = {link(QRectF(100, 200, 50, 20), "http://a.example"), link(QRectF(120, 200, 50, 20), {}, 2)};
  PdfText& t = *rig->pdfText;
  struct Case {
    QPointF point;
    std::optional<PdfLinkHit> hit;
  };
  // The left and top edges belong to a rectangle, the right and bottom ones do not: x 100 hits,
  // while x 170 and y 220 miss. A hit counts pages from 1, so the link's index 2 is reported as 3.
  const Case cases[] = {
      {{100, 200}, PdfLinkHit{{}, "http://a.example"}},
      {{130, 210}, PdfLinkHit{{}, "http://a.example"}},  // both hold it: the first wins
      {{150, 210}, PdfLinkHit{3, {}}},                   // the first ends before its right edge
      {{169.9, 219.9}, PdfLinkHit{3, {}}},
      {{170, 210}, std::nullopt},
      {{130, 220}, std::nullopt},
      {{99.9, 210}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(t.pdfLinkAt(c.point), c.hit) << c.point.x() << "," << c.point.y();
}

TEST(PdfLinks, OnlyWebAndMailAddressesOpenButEveryLinkTakesTheTap) {
  Opened opened;
  test::EditorRig rig(false);
  rig.show({test::pdfPage()});
  Pg& page = *rig->pages[0];
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"http://plumwick.example/help", true},  {"https://plumwick.example/", true},
      {"mailto:teacher@school.example", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},          {"plumwick-note:open", false},
  };
  for (const Case& c : cases) {
    opened.urls.clear();
    page.pdfLinks = {link(QRectF(100, 200, 50, 20), c.url)};
    // The result says that a link took the tap, not that something opened, so it is true for the
    // refused addresses as well.
    EXPECT_TRUE(rig->pdfText->openPdfLinkAt({120, 210})) << c.url;
    // Opened also listens for file and javascript, so handing over either would leave an entry
    // here and fail the comparison.
    EXPECT_EQ(opened.urls, c.opens ? QStringList{c.url} : QStringList{}) << c.url;
  }
  opened.urls.clear();
  EXPECT_FALSE(rig->pdfText->openPdfLinkAt({20, 20})) << "no link there";
  EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(PdfLinks, APageLinkGlidesToThatPageOfTheSameSource) {
  struct Case {
    const char* what;
    QList<std::pair<QString, int>> pages;  // source and page index of each entry
    std::optional<int> target;             // the list index glided to
  };
  // In the first case list index 1 has the right page index but another source, and index 4
  // repeats index 3, so the glide must end at 3. The second case keeps only the page of the other
  // source as a lure.
  const Case cases[] = {
      {"the first page of the same file with that index",
       {{"source/a.pdf", 0},
        {"source/b.pdf", 2},
        {"source/a.pdf", 1},
        {"source/a.pdf", 2},
        {"source/a.pdf", 2},
        {"source/a.pdf", 3}},
       3},
      {"deleted from the note: nothing happens",
       {{"source/a.pdf", 0}, {"source/b.pdf", 2}, {"source/a.pdf", 1}, {"source/a.pdf", 3}, {"source/a.pdf", 4}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::EditorRig rig(false);
    QList<PgRef> pages;
    for (const auto& [src, index] : c.pages) pages << sheetPage(src, index);
    rig.show(pages);
    pages[0]->pdfLinks = {link(QRectF(300, 500, 100, 30), {}, 2)};
    const QPointF before = rig->offset;
    // The tap counts as taken even when the linked page is no longer in the note.
    EXPECT_TRUE(rig->pdfText->openPdfLinkAt({350, 515}));
    // The glide runs on the rig's manual clock, so the frames have to be advanced before the
    // offset shows where it ends.
    rig.clock.advanceFrames(240);
    // Expects the target's top edge at viewTop(), within 1 of the exact offset.
    if (c.target)
      EXPECT_NEAR(rig->offset.y(), rig->viewTop() - pages[*c.target]->top * rig->scale, 1);
    else
      EXPECT_EQ(rig->offset, before);
  }
}

// Goes through pointer events, where the tests above call openPdfLinkAt directly.
TEST(PdfLinks, AMouseTapFollowsTheLinkUnderIt) {
  Opened opened;
  test::EditorRig rig(false);
  rig.show({test::pdfPage()});
  Pg& page = *rig->pages[0];
  page.files = NoteFiles("/tmp/plumwick-links-note", *page.entry, false);
  page.pdfLinks = {link(QRectF(100, 200, 50, 20), "http://plumwick.example/help")};
  test::Hand mouse{rig, PointerKind::mouse};
  mouse.down({120, 210});
  // The clock counts microseconds: press and release are 50 ms apart at one point, a tap and not a
  // drag.
  rig.clock.advance(50000);
  mouse.up({120, 210});
  // Comparing the whole list also rules out opening the address twice, once on the press and once
  // on the release.
  EXPECT_EQ(opened.urls, QStringList{"http://plumwick.example/help"});
}

TEST(PdfLinks, PointerShapeOverLinksAndText) {
  test::EditorRig rig(false);
  rig.show({test::pdfPage()});
  Pg& page = *rig->pages[0];
  test::setText(page, "Hello");
  page.pdfLinks = {link(QRectF(300, 500, 100, 30), "http://plumwick.example")};
  test::Hand mouse{rig, PointerKind::mouse};
  struct Case {
    const char* what;
    QPointF point;
    Qt::CursorShape shape;
  };
  // "Hello" starts at x 100, so 92 is 8 units away and 85 is 15; the text's reach must end between
  // them. The link lies far from the text, so neither can decide the other's case.
  const Case cases[] = {
      {"a link", {350, 515}, Qt::PointingHandCursor},
      {"a character", {105, 110}, Qt::IBeamCursor},
      {"8 units beside one, where a press still finds it", {92, 110}, Qt::IBeamCursor},
      {"15 units away", {85, 110}, Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    rig->updateCursor(mouse.event(PointerPhase::hover, c.point));
    EXPECT_EQ(rig->cursor.value(), c.shape) << c.what;
  }
}

}  // namespace
}  // namespace plumwick

#include "pdf_links_test.moc"
