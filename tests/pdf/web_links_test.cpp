/*
 * Checks findWebLinks and lineRects on plain text, with no PDF behind it. The test helper layout()
 * turns a string into one box per character, and findWebLinks pairs text and boxes by index to
 * give links with an address and rectangles. Most tests compare whole lists, so an extra link or
 * rectangle fails as surely as a missing one.
 */
#include "app/pdf/web_links.h"

#include <gtest/gtest.h>

namespace plumwick {
namespace {

// Boxes as a simple layout gives them: 5 points per unit, 12 points per
// line, line breaks ("\r\n") and spaces without boxes of their own for the
// breaks.
QVector<QRectF> layout(const QString& text) {
  // Holds one entry per character, so box i belongs to text[i]; a line break adds an empty box to
  // keep the two in step.
  QVector<QRectF> boxes;
  int line = 0, column = 0;
  for (const QChar c : text) {
    if (c == '\r' || c == '\n') {
      boxes.append(QRectF());
      // Only '\n' starts a new line, so "\r\n" moves down by 12 points once, not twice.
      if (c == '\n') ++line, column = 0;
      continue;
    }
    boxes.append(QRectF(column * 5.0, line * 12.0, 5, 10));
    ++column;
  }
  return boxes;
}

TEST(WebLinks, FindsAddressesAsWrittenInText) {
  struct Case {
    QString text;
    QStringList urls;
  };
  // A closing mark is dropped only when it isn't part of the address: "Foo_(bar))." keeps its
  // balanced bracket and loses the second ")" and the full stop.
  const Case cases[] = {
      {"see https://a.example/x.", {"https://a.example/x"}},
      {"HTTP://Example.ORG/Path?q=1#top", {"HTTP://Example.ORG/Path?q=1#top"}},
      {"(www.example.com)", {"http://www.example.com"}},
      {"https://en.example.org/wiki/Foo_(bar)).", {"https://en.example.org/wiki/Foo_(bar)"}},
      {"write to Ann.Lee+class@school.example.ch, please", {"mailto:Ann.Lee+class@school.example.ch"}},
      {"one http://a.example two www.b.example", {"http://a.example", "http://www.b.example"}},
      {"mail info@x.org,http://y.org", {"mailto:info@x.org", "http://y.org"}},
      {"http://", {}},
      {"wwwx.example.com and www.nodot and xwww.example.com", {}},
      {"a @ b, me@localhost, @x.org", {}},
      {"plain words only", {}},
  };
  for (const Case& c : cases) {
    QStringList got;
    for (const PdfLink& link : findWebLinks(c.text, layout(c.text))) {
      got << link.url.value_or("<none>");
      EXPECT_FALSE(link.pageIndex);
    }
    EXPECT_EQ(got, c.urls) << c.text.toStdString();
  }
}

TEST(WebLinks, AddressEndsAtALineBreakAndHasOneRectanglePerLine) {
  // "go " fills columns 0 to 2, so the address starts at x = 3 * 5 = 15, and its 15 characters are
  // 75 points wide. "/more" would fit an address but lies past the break.
  const QString text = "go www.example.com\r\n/more";
  const QVector<PdfLink> links = findWebLinks(text, layout(text));
  ASSERT_EQ(links.size(), 1);
  EXPECT_EQ(links[0].url, "http://www.example.com");
  EXPECT_EQ(links[0].rects, QVector<QRectF>{QRectF(15, 0, 75, 10)});
}

TEST(WebLinks, AddressWithoutBoxesIsLeftOut) {
  const QString text = "www.example.com";
  EXPECT_TRUE(findWebLinks(text, QVector<QRectF>(text.size())).isEmpty());
  EXPECT_TRUE(findWebLinks(text, {}).isEmpty());
}

TEST(WebLinks, LineRectsMergeOneLineAndSplitAtJumpsBack) {
  // The first two boxes differ by 1 in y yet unite to a height of 11. The fourth starts at x = 0,
  // left of the second, which opens a new rectangle; the gap from 5 to 20 after it does not.
  const QVector<QRectF> boxes = {QRectF(0, 0, 5, 10), QRectF(5, 1, 5, 10), QRectF(), QRectF(0, 12, 5, 10),
                                 QRectF(20, 12, 5, 10)};
  EXPECT_EQ(lineRects(boxes, 0, 5), (QVector<QRectF>{QRectF(0, 0, 10, 11), QRectF(0, 12, 25, 10)}));
  EXPECT_EQ(lineRects(boxes, 1, 99), (QVector<QRectF>{QRectF(5, 1, 5, 10), QRectF(0, 12, 25, 10)}));
}

}  // namespace
}  // namespace plumwick
