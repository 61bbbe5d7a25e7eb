/*
 * Runs the batch functions for ink, highlights and page boxes on the shared PDF engine and checks
 * the resulting documents. Each batch is passed to the engine as a function with one request, and
 * its result is awaited before the next step. Documents are opened from memory and addressed by
 * handle, which each test closes itself. Appearance checks read the saved bytes after qpdf has
 * unpacked them, because compressed streams cannot be searched for text.
 */
#include "app/pdf/annot_batches.h"

#include <gtest/gtest.h>

#include "app/pdf/pdf_batches.h"
#include "tests/pdf/pdf_fixture_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

PdfEngine& engine() {
  return PdfEngine::shared();
}

// The file with every stream uncompressed, as qpdf writes it for reading.
QByteArray readable(const QByteArray& pdf) {
  const QString in = test::writeTemp("batch-in.pdf", pdf);
  // Written empty just to obtain a path that qpdf can fill.
  const QString out = test::writeTemp("batch-out.pdf", {});
  // Starts at a failing value, so a tool that never ran does not pass for a success.
  int code = -1;
  test::runTool("qpdf", {"--qdf", "--object-streams=disable", in, out}, &code);
  EXPECT_EQ(code, 0);
  return test::readFile(out);
}

InkRequest oneInk(PdfHandle h, int page) {
  InkAnnot ink;
  ink.rect = {90, 90, 210, 110};
  ink.color = {0, 0, 1, 0.4};
  ink.borderWidth = 8;
  // A level line of width 8 reaches 4 to each side, so the rectangle above leaves room around it.
  ink.points = {{100, 100}, {200, 100}};
  ink.ops = "q 0.00 0.00 1.00 RG 1 J 1 j 8.00 w 100.00 100.00 m 200.00 100.00 l S Q";
  HighlightAnnot mark;
  mark.rect = {100, 200, 200, 220};
  mark.color = {1, 1, 0, 1};
  // The corners go top left, top right, bottom left, bottom right, while the drawing below walks
  // around the outline.
  mark.quads = {{QPointF(100, 220), QPointF(200, 220), QPointF(100, 200), QPointF(200, 200)}};
  mark.ops = "1.00 1.00 0.00 rg 100.00 220.00 m 200.00 220.00 l 200.00 200.00 l 100.00 200.00 l h f ";
  return {h, {{page, {ink}, {mark}}}};
}

// Our appearances stay ours: the engine draws them again after the document
// is reopened, drawn and saved, rather than making its own. Ink compressed
// beforehand gives the same stream and the same picture.
TEST(AnnotBatches, AppearancesSurviveReopeningDrawingAndSaving) {
  QImage pictures[2];
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    InkRequest request = oneInk(0, 0);
    if (compress) {
      compressInkAppearances(request.pages[0]);
      ASSERT_TRUE(request.pages[0].inks[0].compressed);
      EXPECT_FALSE(request.pages[0].inks[0].ops.contains(" RG "));
    }
    const PdfHandle h = test::await(engine().openMemory(test::textPdf()));
    // The request was built with handle 0, so the real one must go in before the batch runs.
    request.handle = h;
    test::await(onPdfEngine("inkAndHighlights", inkAndHighlights, request));
    const QByteArray first = test::await(engine().saveToBytes(h));
    test::await(engine().close(h));
    const PdfHandle again = test::await(engine().openMemory(first));
    // Drawn before the second save, so the save would show an appearance replaced by the engine.
    pictures[compress] = test::await(engine().renderImage(again, 0, 300));
    EXPECT_FALSE(pictures[compress].isNull());
    const QByteArray second = readable(test::await(engine().saveToBytes(again)));
    test::await(engine().close(again));
    EXPECT_TRUE(second.contains("/GS0 gs\nq 0.00 0.00 1.00 RG 1 J 1 j 8.00 w 100.00 100.00 m 200.00 100.00 l S Q"));
    EXPECT_TRUE(second.contains("/BM /Multiply"));
    EXPECT_TRUE(second.contains("/T (Plumwick)"));
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(AnnotBatches, GeometryAndNewBoxes) {
  const PdfHandle h = test::await(engine().openMemory(test::textPdf()));
  const auto geometry =
      test::await(onPdfEngine("pageGeometryOn", pageGeometryOn, GeometryRequest{h, {0, 1, 2, 7, -1}}));
  // Pages 7 and -1 do not exist and are left out without failing the batch.
  ASSERT_EQ(geometry.size(), 3u);
  EXPECT_EQ(geometry.at(1).rotation, 90);
  EXPECT_EQ(geometry.at(1).boundingBox, (PdfBox{50, 50, 400, 600}));
  // This page has no media box of its own; the effective one still gives a usable size.
  EXPECT_FALSE(geometry.at(2).mediaBox);
  EXPECT_EQ(geometry.at(2).effectiveMediaBox, (PdfBox{0, 0, 400, 300}));

  // Widens page 2 by 40 on each side; the entry for page 9 must not stop it.
  BoxesRequest request{h, {{2, PdfBox{-40, 0, 440, 300}, {}}, {9, PdfBox{0, 0, 1, 1}, {}}}};
  test::await(onPdfEngine("writeBoxesOn", writeBoxesOn, request));
  const PdfPageInfo widened = test::await(engine().pageInfo(h, 2));
  EXPECT_EQ(widened.mediaBox, (PdfBox{-40, 0, 440, 300}));
  EXPECT_EQ(widened.cropBox, (PdfBox{-40, 0, 440, 300}));
  // No text box was written, so the form defaults stay untouched.
  EXPECT_FALSE(readable(test::await(engine().saveToBytes(h))).contains("/AcroForm"));
  test::await(engine().close(h));
}

}  // namespace
}  // namespace plumwick
