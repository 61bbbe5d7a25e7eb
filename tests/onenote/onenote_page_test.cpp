// Reading OneNote page documents: small pages written here after the 2013
// page schema, with outlines, quick styles, tags, pictures, files and ink.
#include "app/onenote/onenote_page.h"

#include <gtest/gtest.h>

#include "app/onenote/xml_lite.h"
#include "tests/onenote/isf_writer.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// Every page() call carries these definitions, so the tests refer to them by index. Tags 0 and 2
// share symbol 3 and read as check boxes, while tag 1 has symbol 13 and does not. Quick style 2
// has a size that is no number on purpose.
const QString defs =
    u"<one:TagDef index=\"0\" type=\"0\" symbol=\"3\" fontColor=\"automatic\" highlightColor=\"none\" name=\"To Do\"/>"
    u"<one:TagDef index=\"1\" type=\"5\" symbol=\"13\" name=\"Wichtig\"/>"
    u"<one:TagDef index=\"2\" type=\"7\" symbol=\"3\" name=\"Aufgabe f\u00FCr Montag\"/>"
    u"<one:QuickStyleDef index=\"0\" name=\"PageTitle\" font=\"Calibri Light\" fontSize=\"20.0\"/>"
    u"<one:QuickStyleDef index=\"1\" name=\"p\" font=\"Calibri\" fontSize=\"14.0\"/>"
    u"<one:QuickStyleDef index=\"2\" name=\"h1\" font=\"Calibri\" fontSize=\"big\"/>"
    u"<one:PageSettings RTL=\"false\" color=\"automatic\"><one:PageSize><one:Automatic/></one:PageSize></one:PageSettings>"_qs;

// A null title leaves the Title element out altogether, while a blank one still writes it, and the
// title test needs both. The name goes into an attribute unescaped, so a caller must escape it as
// XML needs.
QString page(const QString& body, const QString& title = u"Heading"_qs, const QString& name = u"page name"_qs) {
  QString t;
  if (!title.isNull())
    t = "<one:Title lang=\"de\"><one:OE alignment=\"left\" quickStyleIndex=\"0\"><one:T><![CDATA[" + title +
        "]]></one:T></one:OE></one:Title>";
  return "<?xml version=\"1.0\"?>\n<one:Page xmlns:one=\"http://schemas.microsoft.com/office/onenote/2013/onenote\" "
         "ID=\"{1}{2}\" name=\"" +
         name + "\" dateTime=\"2024-01-01T10:00:00.000Z\">" + defs + t + body + "</one:Page>";
}

// Position and Size as OneNote writes them, in points. Without this geometry an element has
// neither place nor size, which several tests rely on.
QString box(double x, double y, double w, double h) {
  return QString("<one:Position x=\"%1\" y=\"%2\" z=\"0\"/><one:Size width=\"%3\" height=\"%4\"/>")
      .arg(x)
      .arg(y)
      .arg(w)
      .arg(h);
}

// CDATA keeps the run's markup away from the page's XML parser: tags and references such as &lt;
// arrive as raw text and are read in a second step. A run must not contain the CDATA end mark.
QString t(const QString& run) {
  return "<one:T><![CDATA[" + run + "]]></one:T>";
}

QString oe(const QString& inner, const QString& attributes = {}) {
  return "<one:OE " + attributes + ">" + inner + "</one:OE>";
}

QString outline(const QString& paragraphs, const QString& geometry = box(36, 86.4, 300, 40)) {
  return "<one:Outline author=\"x\">" + geometry + "<one:OEChildren>" + paragraphs + "</one:OEChildren></one:Outline>";
}

// Empty data still writes an empty Data element. The case with no Data element at all has to be
// built by hand.
QString image(const QString& attributes, const QString& data, const QString& geometry = {}) {
  return "<one:Image " + attributes + ">" + geometry + "<one:Data>" + data + "</one:Data></one:Image>";
}

// Twelve bytes that only begin like a PNG and cannot be decoded as one. Tests compare them byte
// for byte, so the reader has to pass picture data on without decoding it. Their base64 is 16
// characters without padding.
const QString pngData = QString::fromLatin1(QByteArray("\x89PNG picture").toBase64());

}  // namespace

TEST(OneNotePage, TitleFromTheTitleOrTheName) {
  const OneNotePage p =
      readOneNotePage(page({}, u"My <span style='font-weight:bold'>first</span>\npage &amp; more"_qs));
  // The Title element wins over the name attribute. Its span tags are dropped, the line feed
  // becomes a space and &amp; is decoded.
  EXPECT_EQ(p.title, "My first page & more");
  EXPECT_TRUE(p.titled);

  // With no Title element the name is used, cut at the first sentence end, and titled stays false
  // because the page itself shows no heading.
  const OneNotePage named = readOneNotePage(page({}, QString(), u"Das ist ein Satz mit 2.  Und dann mehr"_qs));
  EXPECT_EQ(named.title, "Das ist ein Satz mit 2");
  EXPECT_FALSE(named.titled);
  // A Title element holding only spaces counts as no title. With the name empty too, the fixed
  // fallback is left.
  const OneNotePage blank = readOneNotePage(page({}, u"  "_qs, QString()));
  EXPECT_EQ(blank.title, "OneNote page");
  EXPECT_FALSE(blank.titled);
}

TEST(OneNotePage, ShortNames) {
  // 40 + 1 + 29 = 70 characters, over the limit of 60. The cut goes back to the space at 40, so no
  // word is broken.
  const QString seventy = QString(40, u'a') + u' ' + QString(29, u'b');
  // Also 70 characters, but its only space is at 10. Going back that far would lose too much, so
  // the text is cut hard at 60.
  const QString spaceAt10 = QString(10, u'a') + u' ' + QString(59, u'b');
  struct Case {
    QString in, out;
  } cases[] = {
      {u"   "_qs, u"OneNote page"_qs},
      {u"A sentence of 23 chars. Then more text"_qs, u"A sentence of 23 chars"_qs},
      {u"Elevenchars."_qs, u"Elevenchars."_qs},
      {u"Is this a question? yes"_qs, u"Is this a question?"_qs},
      {u"Shouting here now! more"_qs, u"Shouting here now!"_qs},
      {u"Einkaufsliste heute: Milch"_qs, u"Einkaufsliste heute"_qs},
      {u"version 1.5 of the notes is here"_qs, u"version 1.5 of the notes is here"_qs},
      {seventy, QString(40, u'a') + u"\u2026"_qs},
      {spaceAt10, spaceAt10.left(60) + u"\u2026"_qs},
  };
  // A sentence end cuts the name only where a space follows, so "1.5" stays whole. A full stop or
  // colon is dropped at the cut, while a question or exclamation mark is kept.
  for (const Case& c : cases) EXPECT_EQ(detail::shortName(c.in), c.out) << c.in.toStdString();
  // Cutting never splits a surrogate pair.
  const QString emoji = QString(59, u'x') + QString::fromUcs4(U"\U0001F600") + QString(20, u'y');
  // The emoji takes units 59 and 60, so a cut at 60 would keep half of it. The cut moves back to
  // 59.
  EXPECT_EQ(detail::shortName(emoji), QString(59, u'x') + u"\u2026"_qs);
}

TEST(OneNotePage, PlainAndSize) {
  // Tags go before references are decoded, otherwise the "<b>" made from &lt;b&gt; would vanish as
  // a tag. The unclosed "<i" is no tag and stays as text.
  EXPECT_EQ(detail::plain(u" <b>a</b>&lt;b&gt;\nc <i "_qs), "a<b> c <i");
  EXPECT_EQ(detail::size(u"font-family:Calibri;font-size: 18.5pt"_qs), 18.5);
  // Only a well-formed number in pt counts. Another unit gives no value rather than a wrong size.
  EXPECT_EQ(detail::size(u"font-size:12px"_qs), std::nullopt);
  EXPECT_EQ(detail::size(u"font-size:1.2.3pt"_qs), std::nullopt);
  EXPECT_EQ(detail::size(std::nullopt), std::nullopt);
}

TEST(OneNotePage, ParagraphPrefixesAndLines) {
  const QString tick = QString(QChar(doneTaskChar)) + " ";
  const QString open = QString(QChar(openTaskChar)) + " ";
  // One paragraph for each kind of prefix, then a table, and last two paragraphs without text,
  // which must add no line.
  const QString body = outline(
      oe("<one:List><one:Bullet bullet=\"2\" fontSize=\"11.0\"/></one:List>" + t("bullet"), "quickStyleIndex=\"1\"") +
      oe(t("numbered parent") + "<one:OEChildren>" +
         oe("<one:List><one:Number numberSequence=\"0\" numberFormat=\"##.\" text=\"a.\"/></one:List>" + t("child")) +
         oe("<one:List><one:Number numberSequence=\"0\"/></one:List>" + t("no text")) + "</one:OEChildren>") +
      oe("<one:Tag index=\"0\" completed=\"true\" creationDate=\"x\"/><one:List><one:Number text=\"3.\"/></one:List>" +
         t("done task")) +
      oe("<one:Tag index=\"2\" completed=\"false\"/>" + t("open task")) +
      oe("<one:Tag index=\"1\" completed=\"true\"/>" + t("important")) +
      oe("<one:Table bordersVisible=\"true\"><one:Columns><one:Column index=\"0\" width=\"50\"/></one:Columns>"
         "<one:Row><one:Cell><one:OEChildren>" +
         oe(t("a1")) + oe(t("a1b")) + "</one:OEChildren></one:Cell><one:Cell><one:OEChildren>" + oe(t("a2")) +
         "</one:OEChildren></one:Cell></one:Row><one:Row><one:Cell><one:OEChildren>" + oe(t("b1")) +
         "</one:OEChildren></one:Cell></one:Row></one:Table>") +
      oe("<one:InkParagraph/>") + oe("<one:Image/>"));
  const OneNotePage p = readOneNotePage(page(body));
  ASSERT_EQ(p.texts.size(), 1);
  // The first paragraph's quick style sets the size of the whole block, although later paragraphs
  // name none.
  EXPECT_EQ(p.texts[0].fontPt, 14);
  // Children are indented by two spaces, and a number without text becomes "1.". The check mark
  // replaces the "3." of the done task, and tag 1 adds nothing although it is completed. Each
  // paragraph in a cell is followed by a space and cells are joined by " | ", hence the two spaces
  // after "a1b".
  EXPECT_EQ(p.texts[0].text.text(), u"\u2022 bullet\nnumbered parent\n  a. child\n  1. no text\n"_qs + tick +
                                        "done task\n" + open + "open task\nimportant\na1 a1b  | a2 \nb1 ");
  EXPECT_EQ(p.skipped[skipKind::handwriting], 1);
}

// A block has one size, taken from its first paragraph: 11 by default, changed by a quick style, a
// paragraph style or a span in the run. In the last case index 7 is not defined, so the style's 8
// holds, and the second paragraph's 14 changes nothing.
TEST(OneNotePage, FontSizeFromStyles) {
  struct Case {
    QString paragraphs;
    double fontPt;
  } cases[] = {
      {oe(t("x")), 11},
      {oe(t("x"), "quickStyleIndex=\"1\""), 14},
      {oe(t("x"), "quickStyleIndex=\"2\""), 11},  // a quick style without a number is 11
      {oe(t("x"), "style=\"font-size:9.0pt\""), 9},
      {oe(t("<span style='FONT-SIZE:16pt'>x</span>")), 16},
      {oe(t("x"), "quickStyleIndex=\"7\" style=\"font-size:8pt\"") + oe(t("y"), "quickStyleIndex=\"1\""), 8},
  };
  for (const Case& c : cases) {
    const OneNotePage p = readOneNotePage(page(outline(c.paragraphs)));
    ASSERT_EQ(p.texts.size(), 1) << c.paragraphs.toStdString();
    EXPECT_EQ(p.texts[0].fontPt, c.fontPt) << c.paragraphs.toStdString();
  }
}

TEST(OneNotePage, RunTextMarks) {
  struct Case {
    QString run;
    QString text;
    // Marks cover start up to but not including end, counted in the plain text. In the first case
    // <br/> becomes the space at 3, so "one" is 0 to 3 and "two" is 4 to 7.
    QList<Mark> marks;
  } cases[] = {
      {u"<span style='font-weight:bold'>one</span><br/><a href=\"https://x.org/?a=1&amp;b\">two</a>"_qs,
       u"one two"_qs,
       {Mark(Kind::bold, 0, 3), Mark(Kind::link, 4, 7, u"https://x.org/?a=1&b"_qs)}},
      {u"<b>b</b><strong>s</strong><i>i</i><em>e</em><span style='font-style:italic;text-decoration:line-through'>x</span>"_qs,
       u"bsiex"_qs,
       {Mark(Kind::bold, 0, 2), Mark(Kind::italic, 2, 5), Mark(Kind::strike, 4, 5)}},
      {u"<a href='t'>a<a>b</a><u>c</u></a>"_qs, u"abc"_qs, {Mark(Kind::link, 0, 3, u"t"_qs)}},
      {u"line\nfeed &lt;&#65;"_qs, u"line feed <A"_qs, {}},
      {u"<b>bad</b></span> run"_qs, u"bad run"_qs, {}},
      {u"<b></b>empty"_qs, u"empty"_qs, {}},
  };
  for (const Case& c : cases) {
    const OneNotePage p = readOneNotePage(page(outline(oe(t(c.run)))));
    ASSERT_EQ(p.texts.size(), 1) << c.run.toStdString();
    EXPECT_EQ(p.texts[0].text.text(), c.text) << c.run.toStdString();
    // Neighbouring marks of one kind are merged: <b> and <strong> give one bold 0 to 2. A link
    // inside a link adds no second mark, an empty tag adds none, and a run with a stray end tag
    // keeps its text but loses its marks.
    EXPECT_EQ(p.texts[0].text.marks(), c.marks) << p.texts[0].text.toString().toStdString();
  }
}

TEST(OneNotePage, OutlineGeometryAndItsImages) {
  const QString paragraphs = oe(t("one")) +
                             oe(t("two") + image({}, pngData, "<one:Size width=\"80\" height=\"50\"/>")) +
                             oe(t("three") + image({}, pngData, "<one:Size width=\"70\" height=\"20\"/>") +
                                image({}, pngData) + image({}, pngData, "<one:Size width=\"70\" height=\"0\"/>"));
  const OneNotePage p = readOneNotePage(page(outline(paragraphs, box(10, 100, 30, 60))));
  ASSERT_EQ(p.texts.size(), 1);
  // The outline is 30 points wide in the page but comes out as 40, the least width a text block
  // gets.
  EXPECT_EQ(p.texts[0].rect, QRectF(10, 100, 40, 60));
  // Three 11-point lines: the images stand below them, 6 points apart; the one
  // without a size takes the outline's width and no height, so none is made.
  ASSERT_EQ(p.pictures.size(), 2);
  // Three lines of 11 points at 1.25 line height take 41.25, so the first image starts at 100 +
  // 41.25. The outline's stated height of 60 plays no part.
  EXPECT_EQ(p.pictures[0].rect, QRectF(10, 141.25, 80, 50));
  // 141.25 + 50 for the image above + 6 for the gap = 197.25.
  EXPECT_EQ(p.pictures[1].rect, QRectF(10, 197.25, 70, 20));
  // Images dropped for lack of a height are not reported as skipped, since their data was there.
  EXPECT_TRUE(p.skipped.isEmpty());
  // An outline with only whitespace gives no text block.
  EXPECT_TRUE(readOneNotePage(page(outline(oe(t("  "))))).texts.isEmpty());
}

TEST(OneNotePage, Pictures) {
  struct Case {
    QString element;
    int pictures;
    QString ext;
    // Only the exact lower-case "true" marks a printout; "TRUE" does not.
    bool printout;
    // Missing, empty or undecodable data counts as not downloaded, but only for a picture with an
    // area: the one of height 0 is dropped without being counted.
    int notDownloaded;
  } cases[] = {
      {image(u"format=\"png\""_qs, pngData, box(1, 2, 30, 40)), 1, u"png"_qs, false, 0},
      {image(u"format=\"JPEG\" isPrintOut=\"true\""_qs, pngData, box(1, 2, 30, 40)), 1, u"jpg"_qs, true, 0},
      {image({}, "\n  " + pngData.left(8) + "\n " + pngData.mid(8) + "\n", box(1, 2, 30, 40)), 1, u"png"_qs, false, 0},
      {image(u"format=\"Gif\" isPrintOut=\"TRUE\""_qs, pngData, box(1, 2, 30, 40)), 1, u"gif"_qs, false, 0},
      // The extension becomes part of a file name: only a short plain word.
      {image(u"format=\"../../x\""_qs, pngData, box(1, 2, 30, 40)), 1, u"png"_qs, false, 0},
      {image(u"format=\"verylongext\""_qs, pngData, box(1, 2, 30, 40)), 1, u"png"_qs, false, 0},
      {image(u"format=\"\""_qs, pngData, box(1, 2, 30, 40)), 1, u"png"_qs, false, 0},
      {image({}, {}, box(1, 2, 30, 40)), 0, {}, false, 1},
      {image({}, u"not*base64"_qs, box(1, 2, 30, 40)), 0, {}, false, 1},
      {u"<one:Image>"_qs + box(1, 2, 30, 40) + "</one:Image>", 0, {}, false, 1},
      {image({}, {}, box(1, 2, 30, 0)), 0, {}, false, 0},
      {image({}, pngData, box(1, 2, -5, 10)), 0, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element.toStdString());
    const OneNotePage p = readOneNotePage(page(c.element));
    ASSERT_EQ(p.pictures.size(), c.pictures);
    if (c.pictures) {
      EXPECT_EQ(p.pictures[0].bytes, QByteArray("\x89PNG picture"));
      EXPECT_EQ(p.pictures[0].ext, c.ext);
      EXPECT_EQ(p.pictures[0].printout, c.printout);
      EXPECT_EQ(p.pictures[0].rect, QRectF(1, 2, 30, 40));
    }
    EXPECT_EQ(p.skipped[skipKind::notDownloaded], c.notDownloaded);
  }
}

TEST(OneNotePage, CountedContent) {
  const QString body =
      u"<one:MediaFile mediaPath=\"x.mp3\">"_qs + box(0, 0, 10, 10) + "</one:MediaFile>" +
      "<one:InsertedFile pathCache=\"C:\\cache\\a.tmp\" pathSource=\"C:\\a.pdf\" preferredName=\"a.pdf\">" +
      box(0, 0, 10, 10) + "</one:InsertedFile>" + outline(oe("<one:InsertedFile/>") + oe(t("x") + "<one:InkWord/>")) +
      image({}, {}, box(0, 0, 10, 10));
  // The marker is an XML comment carrying a number of missing items, here 3. The search text
  // occurs once in the page, because the end tag starts with "</".
  const QString xml = page(body).replace("<one:Title", "<!--plumwick-missing:3--><one:Title");
  const OneNotePage p = readOneNotePage(xml);
  ASSERT_EQ(p.files.size(), 2);
  EXPECT_EQ(p.files[0].cache, u"C:\\cache\\a.tmp"_qs);
  EXPECT_EQ(p.files[0].name, "a.pdf");
  // A file that names no cache path is still listed, with no value instead of an empty path.
  EXPECT_EQ(p.files[1].cache, std::nullopt);
  EXPECT_EQ(p.files[1].name, "");
  // Four not downloaded are 3 from the marker and 1 picture with empty data. The two attached
  // files are the one on the page and the one inside the outline. The comparison also fixes the
  // order of the entries.
  const QList<std::pair<QString, qint64>> expected = {
      {skipKind::notDownloaded, 4}, {skipKind::media, 1}, {skipKind::handwriting, 1}, {skipKind::attachedFile, 2}};
  EXPECT_EQ(p.skipped.entries(), expected);
  // A marker of 0, or one that is not a number, counts nothing.
  EXPECT_TRUE(readOneNotePage(page({}).replace("<one:Title", "<!--plumwick-missing:0--><one:Title")).skipped.isEmpty());
  EXPECT_TRUE(readOneNotePage(page({}).replace("<one:Title", "<!--plumwick-missing:x--><one:Title")).skipped.isEmpty());
}

TEST(OneNotePage, InkDrawings) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const QByteArray line = test::readFile(test::sharedFixture("isf/line.isf"));
  ASSERT_FALSE(line.isEmpty());
  const QString data = QString::fromLatin1(line.toBase64());
  const QByteArray far = test::stream(test::plainStroke({0, 25400}, {0, 10}));
  // The first drawing's base64 is broken by a line feed, which the reader has to ignore. The
  // second has no geometry and must still be read.
  const QString body = "<one:InkDrawing>" + box(5, 5, 100, 100) + "<one:Data>" + data.left(10) + "\n" + data.mid(10) +
                       "</one:Data></one:InkDrawing>"
                       "<one:InkDrawing><one:Data>" +
                       QString::fromLatin1(far.toBase64()) +
                       "</one:Data></one:InkDrawing>"
                       "<one:InkDrawing><one:Data>!!</one:Data></one:InkDrawing>"
                       "<one:InkDrawing><one:Data>" +
                       QString::fromLatin1(QByteArray("\x01\x00").toBase64()) +
                       "</one:Data></one:InkDrawing>"
                       "<one:InkDrawing><one:Data></one:Data></one:InkDrawing>"
                       "<one:InkDrawing>" +
                       box(0, 0, 1, 1) + "</one:InkDrawing>" + outline(oe(t("text")), box(0, 0, 500, 20));
  const OneNotePage p = readOneNotePage(page(body));
  ASSERT_EQ(p.strokes.size(), 2u);
  EXPECT_EQ(p.strokes[0].xs.size(), 18u);
  // Coordinates stay in HIMETRIC as stored; right() converts them, 25400 * 72 / 2540 = 720.
  EXPECT_EQ(p.strokes[1].xs, (std::vector<double>{0, 25400}));
  // Of the four drawings that yield no stroke, three are counted.
  EXPECT_EQ(p.skipped[skipKind::drawing], 3);
  // Strokes reach 25400 HIMETRIC, 720 points; the text ends at 500.
  EXPECT_DOUBLE_EQ(p.right(), 720);
  EXPECT_EQ(OneNotePage(u"x"_qs).right(), 0);
}

TEST(OneNotePage, UnreadableXmlFailsThePage) {
  EXPECT_THROW(readOneNotePage(u"<one:Page><!-- open"_qs), XmlFormatError);
  EXPECT_THROW(readOneNotePage(u"no page"_qs), XmlFormatError);
  // A bad character reference fails the page, in the page or in a run.
  EXPECT_THROW(readOneNotePage(page(outline(oe(t("&#x110000;"))))), XmlInputError);
  // The stray end tag alone would only send the run to its plain-text fallback. The reference lies
  // beyond the last Unicode character, 10FFFF, and must still throw from there.
  EXPECT_THROW(readOneNotePage(page(outline(oe(t("</b>&#x110000;"))))), XmlInputError);
  // Nesting far past the cap is a format error, not a stack overflow.
  QString deep;
  // 50,000 rounds open 100,000 nested elements.
  for (int i = 0; i < 50000; ++i) deep += "<one:OEChildren><one:OE>";
  EXPECT_THROW(readOneNotePage(page("<one:Outline>" + deep + "</one:Outline>")), XmlFormatError);
  // Run text nested past the cap falls back to its plain text.
  QString spans;
  // These spans sit inside CDATA, so the page's own nesting stays shallow and only the run's
  // parser meets the cap.
  for (int i = 0; i < 2000; ++i) spans += "<span>";
  const OneNotePage p = readOneNotePage(page(outline(oe(t(spans + "deep")))));
  ASSERT_EQ(p.texts.size(), 1);
  EXPECT_EQ(p.texts[0].text.text(), "deep");
}
