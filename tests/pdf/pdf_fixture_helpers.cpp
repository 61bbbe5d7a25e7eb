/*
 * Builds the PDFs that the engine tests share, as lists of object bodies handed to makePdf. An
 * object's number is its place in the list, counted from 1, and references such as "6 0 R" rely on
 * it: inserting an entry shifts all later numbers.
 */
#include "tests/pdf/pdf_fixture_helpers.h"

namespace plumwick::test {

QByteArray textPdf() {
  // The tests rely on these exact words and positions, down to the index of "mail" in the
  // extracted text.
  const QByteArray content =
      "BT /F1 24 Tf 72 750 Td (Hello World) Tj ET\n"
      "BT /F1 12 Tf 72 700 Td (Visit www.example.com or mail info@example.org) Tj ET\n";
  const QByteArray rotated = "BT /F1 18 Tf 100 500 Td (Turned) Tj ET\n";
  // Fills the form's 50 x 50 box, which the annotation's equally large rectangle moves to (400,
  // 400) without scaling.
  const QByteArray square = "1 0 0 rg 0 0 50 50 re f\n";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 400 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 6 0 R >> >> "
      "/Contents 7 0 R /Annots [9 0 R 10 0 R 11 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [50 50 400 600] /Rotate 90 "
      "/Resources << /Font << /F1 6 0 R >> >> /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      streamObject("", content),
      streamObject("", rotated),
      "<< /Type /Annot /Subtype /Link /Rect [72 740 200 780] /Border [0 0 0] "
      "/A << /S /URI /URI (https://plumwick.example/docs) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [300 100 400 150] /Border [0 0 0] /Dest [4 0 R /XYZ 0 0 0] >>",
      "<< /Type /Annot /Subtype /Square /Rect [400 400 450 450] /F 4 /AP << /N 12 0 R >> >>",
      streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", square),
  });
}

QByteArray attachmentsPdf() {
  // The name tree's keys differ, so two files can share the name "a.txt".
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Names [(1) 5 0 R (2) 6 0 R (3) 7 0 R] >>",
      "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 8 0 R >> >>",
      "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 9 0 R >> >>",
      "<< /Type /Filespec /F () /EF << /F 10 0 R >> >>",
      streamObject("/Type /EmbeddedFile", "first"),
      streamObject("/Type /EmbeddedFile", "second"),
      streamObject("/Type /EmbeddedFile", "nameless"),
  });
}

}  // namespace plumwick::test
