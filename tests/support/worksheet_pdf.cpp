/*
 * Writes two fixed PDFs for tests: a five-page worksheet and a one-page file with an undecodable
 * content stream. Small helpers format text operators, rectangles and link annotations, and
 * makePdf numbers the resulting bodies by their place in the list. Positions of the first page's
 * lines and links come from the constants in the worksheet namespace, so tests can look for them
 * at the same places.
 */
#include "tests/support/worksheet_pdf.h"

#include "tests/support/pdf_bytes.h"

namespace plumwick::test {

namespace {

// Fixed notation, because PDF numbers have no exponent form: 72 becomes "72.00".
QByteArray num(double v) {
  return QByteArray::number(v, 'f', 2);
}

// The text goes between the parentheses as it is, so a backslash or an unpaired parenthesis must
// come already escaped. The font name must be in the page's resources.
QByteArray textAt(QPointF at, double size, const QByteArray& text, const char* font = "/F1") {
  return "BT " + QByteArray(font) + " " + num(size) + " Tf " + num(at.x()) + " " + num(at.y()) + " Td (" + text +
         ") Tj ET\n";
}

QByteArray rect(const double (&r)[4]) {
  return "[" + num(r[0]) + " " + num(r[1]) + " " + num(r[2]) + " " + num(r[3]) + "]";
}

QByteArray uriLink(const double (&r)[4], const QByteArray& uri) {
  // A border width of 0 keeps the link from drawing a frame.
  return "<< /Type /Annot /Subtype /Link /Rect " + rect(r) + " /Border [0 0 0] /A << /S /URI /URI (" + uri + ") >> >>";
}

const QByteArray helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

}  // namespace

QByteArray worksheetPdf() {
  using namespace worksheet;
  // The last four words sit at y 460, inside the link rectangles that span y 450 to 480. Byte \x97
  // is an em dash in WinAnsiEncoding, the encoding of this font.
  const QByteArray first = textAt(title, titleSize, "Photosynthesis") +
                           textAt(webLine, textSize, "Visit www.plumwick.example or write to teacher@school.example") +
                           textAt(nameLine, textSize, "Name: ____________") +
                           textAt(dotsLine, textSize, "1. ........................") +
                           textAt(dateLine, textSize, "Date: _ _ _ _ _ _") +
                           textAt(wordsLine, textSize, "A well-known rule: a \x97 b, \x97 \x97 c. Id: __") +
                           textAt({80, 460}, textSize, "Help") + textAt({180, 460}, textSize, "Files") +
                           textAt({280, 460}, textSize, "Mail") + textAt({380, 460}, textSize, "Answers");
  // Every code maps into the private use area, as symbol fonts without a
  // usable encoding come out.
  const QByteArray privateMap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Private def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 beginbfrange <20> <7E> <E020> endbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  // Two by two pixels of three bytes make 12, which must agree with the image dictionary below.
  const QByteArray pixels("\x20\x60\xa0\x40\x80\xc0\x60\xa0\xe0\x80\xc0\xff", 12);
  const QByteArray page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] ";
  // References are written by hand and rely on list order: pages are objects 3 to 7, so the link
  // to "5 0 R" leads to page 3. Inserting a body shifts every number after it; append new ones at
  // the end. Object 16 draws with Helvetica but extracts through the map in object 18, where "S"
  // (53 hex) becomes U+E053.
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>",
      "<< " + page + "/Resources << /Font << /F1 8 0 R >> >> /Contents 9 0 R /Annots [10 0 R 11 0 R 12 0 R 13 0 R] >>",
      "<< " + page + "/Rotate 90 /Resources << /Font << /F1 8 0 R >> >> /Contents 14 0 R >>",
      "<< " + page + "/Resources << /Font << /F1 8 0 R >> >> /Contents 15 0 R >>",
      "<< " + page + "/Resources << /Font << /F2 16 0 R >> >> /Contents 17 0 R /Annots [19 0 R] >>",
      "<< " + page + "/Resources << /XObject << /Im1 20 0 R >> >> /Contents 21 0 R /Annots [22 0 R] >>",
      helvetica,
      streamObject("", first),
      uriLink(httpRect, "http://plumwick.example/help"),
      uriLink(fileRect, "file:///etc/passwd"),
      uriLink(mailRect, "mailto:teacher@school.example"),
      "<< /Type /Annot /Subtype /Link /Rect " + rect(pageRect) + " /Border [0 0 0] /Dest [5 0 R /XYZ 0 842 0] >>",
      streamObject("", textAt({100, 500}, 18, "Turned text")),
      streamObject("", textAt({72, 760}, 24, "Answers")),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 18 0 R >>",
      streamObject(
          "", textAt({72, 760}, 14, "Symbols only here", "/F2") + textAt({72, 730}, 14, "and on this line", "/F2")),
      streamObject("", privateMap),
      uriLink(httpRect, "https://plumwick.example/symbols"),
      streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                   pixels),
      streamObject("", "q 400 0 0 300 100 400 cm /Im1 Do Q\n"),
      "<< /Type /Annot /Subtype /Link /Rect " + rect(worksheet::pageRect) +
          " /Border [0 0 0] /Dest [3 0 R /XYZ 0 842 0] >>",
  });
}

// Length and offsets are right, so only decoding fails: the stream's first byte, "B" (42 hex),
// does not have the low digit 8 that marks deflate data in a zlib header.
QByteArray damagedPdf() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R /Annots [6 0 R] >>",
      helvetica,
      streamObject("/Filter /FlateDecode", "BT /F1 12 Tf 72 700 Td (Not compressed at all) Tj ET"),
      uriLink(worksheet::httpRect, "http://plumwick.example/damaged"),
  });
}

}  // namespace plumwick::test
