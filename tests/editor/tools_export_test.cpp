// What the picture tool and the highlighter put on pages reaches the packed
// note PDF: a note opened in the editor gets a picture on its text page and
// a highlight on its PDF page, is saved and packed, and Poppler and MuPDF
// show both where the editor had them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include "app/editor/note_load.h"
#include "app/editor/note_save.h"
#include "app/editor/undo_journal.h"
#include "app/pdf/pdf_engine.h"
#include "app/tools/highlighter.h"
#include "app/tools/pictures.h"
#include "tests/editor/editor_helpers.h"
#include "tests/editor/tools_export_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

constexpr QRgb blue = 0xFF2050E0, orange = 0xFFF08020;

QByteArray halves(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor::fromRgba(orange));
  QPainter(&image).fillRect(QRect(0, 0, w / 2, h), QColor::fromRgba(blue));
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  return bytes;
}

// One blank A4 page.
QByteArray blankPdf() {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"});
}

// Page `number` (from 1) rendered 720 pixels wide: one pixel a page unit.
QImage render(const QString& pdf, int number, bool poppler) {
  static QTemporaryDir dir;
  const QString out = dir.filePath(QString("page%1%2").arg(number).arg(poppler ? "p" : "m"));
  const QString n = QString::number(number);
  int code = -1;
  if (poppler)
    runTool("pdftoppm", {"-f", n, "-l", n, "-scale-to-x", "720", "-scale-to-y", "-1", "-png", "-singlefile", pdf, out},
            &code);
  else
    runTool("mutool", {"draw", "-q", "-w", "720", "-o", out + ".png", pdf, n}, &code);
  EXPECT_EQ(code, 0);
  return QImage(out + ".png").convertToFormat(QImage::Format_RGB32);
}

void expectNear(QRgb got, QColor want, int tolerance, const std::string& where) {
  EXPECT_NEAR(qRed(got), want.red(), tolerance) << where;
  EXPECT_NEAR(qGreen(got), want.green(), tolerance) << where;
  EXPECT_NEAR(qBlue(got), want.blue(), tolerance) << where;
}

}  // namespace

TEST(ToolsExport, APictureAndAHighlightMadeInTheEditorShowInThePackedPdf) {
  QTemporaryDir tmp;
  const QString folder = tmp.filePath("note");
  writeFile(folder + "/source/sheet.pdf", blankPdf());
  writeFile(folder + "/plumwick.json",
            R"({"v":2,"title":"Shapes","pages":[)"
            R"({"id":"t1","kind":"flow","md":"pages/t1.md","ink":"pages/t1.ink.json"},)"
            R"({"id":"p1","kind":"pdf","ink":"pages/p1.ink.json","src":"source/sheet.pdf","index":0}]})");
  InkPage note;
  note.folder = QDir(folder);
  EditorRig rig(false, note);
  rig.state.reset();
  rig.state = std::make_unique<InkPageState>(note, rig.clock, PdfEngine::shared(), rig.flags);
  InkPageState& s = *rig.state;
  std::shared_ptr<NoteSave> save = NoteSave::attach(s);
  std::shared_ptr<NoteLoad> loader = NoteLoad::attach(s, save);
  journal::install(s);
  s.start();
  await(loader->finished(), 30000);
  QCoreApplication::processEvents();
  ASSERT_EQ(s.pages.size(), 2);
  s.settle(QSizeF(1000, 800));

  // A picture on the text page.
  await(s.pictures->addPicture(halves(200, 100), "png"), 30000);
  ASSERT_EQ(s.pages[0]->doc()->pictures().size(), 1);
  const PageRect at = s.pages[0]->doc()->pictures().front().rect;

  // "Shapes" selected on the PDF page and highlighted with the tool button.
  Pg& pdf = *s.pages[1];
  pdf.pdfText = "Shapes";
  for (int i = 0; i < 6; ++i) pdf.pdfBoxes << QRectF(100 + 20 * i, 200, 20, 24);
  pdfTextStandIn(s);
  s.enter(pdf);
  s.targets.pdfSelect(0, 5);
  s.highlighter->pressHighlighter();
  ASSERT_EQ(pdf.doc()->highlights().size(), 1);

  await(save->saveNow(), 30000);
  await(save->idle(), 30000);
  QThreadPool::globalInstance()->waitForDone();
  s.dispose();
  await(save->idle(), 30000);
  QThreadPool::globalInstance()->waitForDone();

  const QString packed = tmp.filePath("Shapes.pdf");
  packNoteInto(folder, packed);
  int code = -1;
  const QByteArray check = runTool("qpdf", {"--check", packed}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();

  for (const bool poppler : {true, false}) {
    const std::string tool = poppler ? "poppler" : "mupdf";
    // A drawn page starts its content 24 points, 29 pixels here, below its top.
    const QImage text = render(packed, 1, poppler);
    ASSERT_EQ(text.width(), 720) << tool;
    const double top = at.top + 29.03, middle = (at.top + at.bottom) / 2 + 29.03;
    expectNear(text.pixel(int(at.left + 50), int(middle)), QColor::fromRgba(blue), 12, tool + " left half");
    expectNear(text.pixel(int(at.right - 50), int(middle)), QColor::fromRgba(orange), 12, tool + " right half");
    expectNear(text.pixel(int(at.left + 100), int(top - 8)), Qt::white, 3, tool + " above");
    // The highlight multiplies white paper into its colour.
    const QImage sheet = render(packed, 2, poppler);
    ASSERT_EQ(sheet.width(), 720) << tool;
    expectNear(sheet.pixel(150, 212), QColor(254, 234, 183), 8, tool + " highlight");
    expectNear(sheet.pixel(150, 260), Qt::white, 3, tool + " below it");
  }
}
