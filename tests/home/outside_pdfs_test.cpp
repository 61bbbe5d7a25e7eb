// PDFs handed to the program from outside: their annotations become the
// note's own editable content, a packed note from another library comes as
// that note, and a file that is no usable PDF makes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "app/container/note_pack.h"
#include "app/container/pack_tools.h"
#include "app/home/future_await.h"
#include "app/home/launcher_state.h"
#include "app/model/manifest.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "tests/home/home_fixture.h"
#include "tests/support/pdf_bytes.h"

namespace plumwick::test {
namespace {

// One A4 page saying "Hello World", with a pen stroke, a highlight over
// "Hello" and a text box of another program.
QByteArray annotatedPdf() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
      "/Annots [6 0 R 7 0 R 8 0 R] >>",
      streamObject("", "BT /F1 24 Tf 100 700 Td (Hello World) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Ink /Rect [0 0 595 842] /InkList [[72 500 144 430 200 420]] /C [1 0 0] >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [98 694 156 724] /QuadPoints [98 724 156 724 98 694 156 694] "
      "/C [1 1 0] >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [100 300 300 340] /Contents (Check this) /DA (/Helv 12 Tf 0 g) >>",
  });
}

// A note packed by another library: one text page and a sub-note with a
// PDF page.
void writePackedNoteWithSubNote(const QString& pdf, const QString& text) {
  static const textBox::Look look{MdTheme(0xFF4F7CF7)};
  QTemporaryDir note;
  writeFile(note.filePath("plumwick.json"),
            R"({"v":2,"pages":[{"id":"t1","kind":"flow","md":"pages/t1.md","ink":"pages/t1.ink.json"}]})");
  writeFile(note.filePath("pages/t1.md"), text.toUtf8() + "\n");
  const QString sub = note.filePath(".attachments/s1");
  writeFile(sub + "/source/attachment.pdf", blankPdf(1));
  writeFile(sub + "/plumwick.json", R"({"v":2,"title":"Lab sheet","pages":[{"id":"a1","kind":"pdf",)"
                                    R"("src":"source/attachment.pdf","index":0,"ink":"pages/a1.ink.json"}]})");
  QDir().mkpath(QFileInfo(pdf).absolutePath());
  writeNotePdf(note.path(), pdf, packToolsFor(look));
}

// Waits for the outside PDF's note to come on screen; its folder.
QString openedFromOutside(HomeFixture& h, const QString& pdf) {
  h.s->act(h.s->openExternal(pdf), "outside");
  EXPECT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
  return h.top() ? h.top()->page().folder.path() : QString();
}

TEST(OutsidePdfs, ForeignInkHighlightsAndTextBoxesBecomeTheNotesOwnAndLeaveTheCopy) {
  HomeFixture h;
  const QString outside = h.dir.filePath("Download/Marked_up.pdf");
  writeFile(outside, annotatedPdf());
  h.boot();
  const QString note = openedFromOutside(h, outside);
  EXPECT_EQ(note, h.at("Unsorted/Marked up"));
  const Manifest m = Manifest::readNow(note);
  ASSERT_EQ(m.pages.size(), 1u);
  QFile inkFile(note + "/" + *m.pages[0].ink);
  ASSERT_TRUE(inkFile.open(QIODevice::ReadOnly));
  const auto ink = nlohmann::json::parse(inkFile.readAll().toStdString());
  for (const char* kind : {"strokes", "highlights", "texts"}) {
    ASSERT_TRUE(ink.contains(kind)) << kind;
    EXPECT_EQ(ink[kind].size(), 1u) << kind;
  }
  // The copy in the library no longer carries them, so nothing shows twice.
  const QByteArray copy = runTool("qpdf", {"--qdf", "--object-streams=disable", note + "/" + *m.pages[0].src, "-"});
  ASSERT_FALSE(copy.isEmpty());
  for (const char* subtype : {"/Ink", "/Highlight", "/FreeText"})
    EXPECT_FALSE(copy.contains(QByteArray("/Subtype ") + subtype)) << subtype;
  // The outside file is only read.
  EXPECT_TRUE(runTool("qpdf", {"--qdf", "--object-streams=disable", outside, "-"}).contains("/Subtype /Ink"));
}

TEST(OutsidePdfs, ANotePackedByAnotherLibraryComesAsThatNote) {
  HomeFixture h;
  const QString outside = h.dir.filePath("Mail/Waves.pdf");
  writePackedNoteWithSubNote(outside, "amplitude and wavelength");
  LauncherState& s = h.boot();
  const QString note = openedFromOutside(h, outside);
  EXPECT_EQ(note, h.at("Unsorted/Waves"));
  EXPECT_EQ(firstPageText(note), "amplitude and wavelength");
  EXPECT_TRUE(QFileInfo::exists(note + "/opened.json"));
  // Its sub-note comes along and opens as a note of its own.
  const std::vector<SubNote> subs = readPdfAttachments(note);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].title, "Lab sheet");
  // Written in, it stays; the same file again finds it.
  writeFile(note + "/" + *Manifest::readNow(note).pages[0].md, "amplitude, wavelength and speed\n");
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  EXPECT_EQ(openedFromOutside(h, outside), note);
  EXPECT_FALSE(QFileInfo::exists(h.at("Unsorted/Waves 2")));

  // Rewritten by another program, it is another PDF: a new note.
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  writePackedNote(outside, "amplitude, rewritten");
  EXPECT_EQ(openedFromOutside(h, outside), h.at("Unsorted/Waves 2"));
}

TEST(OutsidePdfs, AFileThatIsNoUsablePdfSaysSoAndMakesNothing) {
  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"damaged", "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ntrailer garbage"},
      {"not a PDF", "Dear pupils, the worksheet is attached.\n"},
      {"no pages", makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"})},
  };
  for (const Case& c : cases) {
    HomeFixture h;
    const QString outside = h.dir.filePath("Worksheet.pdf");
    writeFile(outside, c.bytes);
    LauncherState& s = h.boot();
    auto opening = s.openExternal(outside);
    await(opening, 30000);
    EXPECT_TRUE(h.problemShown("Could not open the PDF")) << c.what;
    ASSERT_FALSE(h.problems.empty()) << c.what;
    EXPECT_EQ(h.problems.back().message, "Check that the file is a PDF and try again.") << c.what;
    EXPECT_FALSE(h.top()) << c.what;
    EXPECT_TRUE(QDir(h.at("Unsorted")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << c.what;
  }
}

}  // namespace
}  // namespace plumwick::test

namespace plumwick::test {
namespace {

TEST(OutsidePdfs, TheSamePdfFindsItsNoteAfterFilingButNotOnceItIsTrashed) {
  HomeFixture h;
  const QString outside = h.dir.filePath("Worksheet.pdf");
  writeFile(outside, blankPdf(1));
  QDir().mkpath(h.at("Physics"));
  h.chooseFolder = [&](const QString&) { return readyFuture(std::optional<QString>(h.at("Physics"))); };
  LauncherState& s = h.boot();
  const QString made = openedFromOutside(h, outside);
  ASSERT_TRUE(h.top()->page().filing);
  EXPECT_EQ(await(h.top()->page().filing->choose()), "Physics");
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  const QString filed = h.at("Physics/Worksheet");
  ASSERT_TRUE(QFileInfo(filed + "/plumwick.json").isFile()) << made.toStdString();

  EXPECT_EQ(openedFromOutside(h, outside), filed);
  EXPECT_FALSE(h.top()->page().filing);  // no longer waiting in the inbox
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  s.library()->trashItem(filed);
  EXPECT_EQ(openedFromOutside(h, outside), h.at("Unsorted/Worksheet"));
}

}  // namespace
}  // namespace plumwick::test
