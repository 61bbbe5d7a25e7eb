/*
 * Builds a canvas note in a temporary folder, exports it to a PDF and reads the text back with
 * pdftotext. The manifest and the encoded canvas file must both be on disk before writeNotePdf
 * runs, since it is handed the folder's path and not the document. The check is on text and its
 * order, not on where anything is drawn.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/canvas/canvas_doc.h"
#include "app/container/note_pack.h"
#include "app/container/pack_tools.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

const textBox::Look& look() {
  static const textBox::Look l{MdTheme(0xFF4F7CF7)};
  return l;
}

CNode nodeOf(const QString& id, const QString& type, const QRectF& rect) {
  CNode n;
  n.id = id;
  n.type = type;
  n.rect = rect;
  return n;
}

// A canvas page's drawn page holds its outline: the group's title, the card
// texts in reading order and a line for each connection; a file card is
// not part of it.
TEST(CanvasExport, ACanvasPageIsDrawnAsItsOutline) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  test::writeFile(f + "/plumwick.json",
                  R"({"v":2,"title":"Plants","pages":[{"id":"c1","kind":"canvas","ink":"pages/c1.ink.json"}]})");
  CanvasDoc doc;
  CNode group = nodeOf("g", "group", {0, 0, 600, 300});
  group.label = "Photosynthesis";
  CNode light = nodeOf("a", "text", {20, 40, 250, 80});
  light.text = "Light is **caught** by leaves\nin the green parts";
  CNode sugar = nodeOf("b", "text", {320, 40, 250, 80});
  sugar.text = "Sugar is made";
  CNode file = nodeOf("f", "file", {20, 200, 250, 60});
  file.extra = {{"file", "worksheet-scan.png"}};
  // Stored out of reading order, with the group last, so a page that just followed the node list
  // would fail.
  doc.nodes = {sugar, file, light, group};
  CEdge then;
  then.id = "e";
  then.fromNode = "a";
  then.toNode = "b";
  then.label = "then";
  doc.edges.push_back(then);
  test::writeFile(f + "/pages/c1.canvas", doc.encode());

  const QString out = dir.filePath("note.pdf");
  writeNotePdf(f, out, packToolsFor(look()));
  int code = -1;
  const QString text = QString::fromUtf8(test::runTool("pdftotext", {"-enc", "UTF-8", out, "-"}, &code));
  ASSERT_EQ(code, 0);
  // The bold marks must be gone, and a connection names a card by its first line alone.
  const QStringList want = {"Photosynthesis", "Light is caught by leaves", "in the green parts", "Sugar is made",
                            "Light is caught by leaves -> Sugar is made: then"};
  // The search restarts behind each match, so the strings must come in this order. The light
  // card's first line occurs twice, and the last entry can only match behind "Sugar is made".
  qsizetype from = 0;
  for (const QString& w : want) {
    const qsizetype at = text.indexOf(w, from);
    EXPECT_GE(at, 0) << w.toStdString() << " in\n" << text.toStdString();
    if (at >= 0) from = at + w.size();
  }
  EXPECT_FALSE(text.contains("worksheet-scan")) << text.toStdString();
}

}  // namespace
}  // namespace plumwick
