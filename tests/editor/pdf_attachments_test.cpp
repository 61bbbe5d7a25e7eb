// A note's PDF attachments: the top bar offers them only when there are
// some, the dialog lists them by title, and the chosen one opens in an
// editor of its own over the note, which goes back to the note when closed.
#include "app/editor/pdf_attachments.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "app/design/design_c.h"
#include "app/design/dock_button.h"
#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_popup.h"
#include "app/editor/design_bar.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_entry.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// A sub-note of `note` with a title and one page of its PDF.
void writeSubNote(const QString& note, const QString& name, const QString& title) {
  // The titles' sub-notes live in a hidden .attachments folder inside the note. The name passed in
  // is the folder's name, so a sub-note can be recognised later by its path.
  const QString sub = note + "/.attachments/" + name;
  // The references 2 0 R and 3 0 R point at the second and third strings of this list, so the
  // order of the strings matters. The page is 595 by 842 points, which is A4.
  writeFile(sub + "/source/attachment.pdf",
            makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}));
  // The title goes into the JSON as it is, so it must hold no quotes or backslashes. The src path
  // is relative to the sub-note's folder and has to match the PDF written above.
  writeFile(sub + "/plumwick.json", R"({"v":2,"title":")" + title.toUtf8() +
                                        R"(","pages":[{"id":"a1","kind":"pdf","src":"source/attachment.pdf",)"
                                        R"("index":0,"ink":"pages/a1.ink.json"}]})");
}

// Puts a note and one sub-note for each title on disk, then opens the note in a NoteEditorHost
// inside a shown window. An empty list gives a note without attachments.
struct AttachmentRig {
  QTemporaryDir dir;
  QString note = dir.filePath("Worksheet");
  QWidget window;
  NoteEditorHost* host = nullptr;

  explicit AttachmentRig(const QStringList& titles) {
    Ds::setReducedMotionForTest(true);
    writeFile(note + "/plumwick.json", R"({"v":2,"pages":[{"id":"p1","kind":"flow","md":"note.md"}]})");
    writeFile(note + "/note.md", "notes\n");
    // Folders count from 1 while titles count from 0: titles[1] is written to s2.
    for (int i = 0; i < titles.size(); ++i) writeSubNote(note, "s" + QString::number(i + 1), titles[i]);
    InkPage page;
    page.folder = QDir(note);
    page.title = "Worksheet";
    page.accent = 0xFF38C793;
    host = new NoteEditorHost(page, &window);
    window.resize(1280, 800);
    host->setGeometry(window.rect());
    window.show();
    // The list is read after the host is built, so tests that looked at it or at the button at
    // once could see it before it is filled. It is EXPECT because gtest's ASSERT cannot be used in
    // a constructor.
    EXPECT_TRUE(waitUntil([&] { return attachments().read(); }));
    QCoreApplication::processEvents();
  }
  ~AttachmentRig() {
    // The host goes while the window and the temporary folder still exist. Deleting a child widget
    // takes it off its parent, so the window does not delete it a second time.
    delete host;
    QCoreApplication::processEvents();
    Ds::setReducedMotionForTest(std::nullopt);
  }
  PdfAttachments& attachments() { return *host->screen().bars().attachments(); }
  // The button of the design bar, which a wide window shows.
  CButton* button() { return host->screen().designC().button("PDF attachments"); }
  // Null when no overlay is open, since value(0) of an empty list gives a default value.
  DsOverlayRoute* dialog() { return DsOverlayRoute::openOn(&window).value(0); }
};

TEST(PdfAttachments, OfferedOnlyWhenTheNoteHasSome) {
  AttachmentRig none({});
  EXPECT_TRUE(none.attachments().list().empty());
  ASSERT_TRUE(none.button());
  EXPECT_FALSE(none.button()->isVisible());

  AttachmentRig two({"Lab sheet", "Answers"});
  ASSERT_EQ(two.attachments().list().size(), 2u);
  EXPECT_EQ(two.attachments().list()[0].title, "Lab sheet");
  EXPECT_TRUE(two.button()->isVisible());
}

TEST(PdfAttachments, ClosingTheDialogOpensNothing) {
  AttachmentRig r({"Lab sheet"});
  // The future from show() finishes when the dialog has closed, so opened() is only checked after
  // awaiting it.
  QFuture<void> shown = r.attachments().show();
  ASSERT_TRUE(r.dialog());
  for (DsButton* b : r.dialog()->findChildren<DsButton*>())
    if (b->label() == "Close") QMetaObject::invokeMethod(b, "activate");
  await(shown);
  EXPECT_FALSE(r.attachments().opened());

  shown = r.attachments().show();
  // The first dialog may still be on its way out, so the wait takes only one that is not closing.
  // The click then lands in the overlay's corner, away from the dialog's content.
  ASSERT_TRUE(waitUntil([&] { return r.dialog() && !r.dialog()->closing(); }));
  QTest::mouseClick(r.dialog(), Qt::LeftButton, {}, {3, 3});
  await(shown);
  EXPECT_FALSE(r.attachments().opened());
}

TEST(PdfAttachments, TheChosenSubNoteOpensOverTheNoteAndGoesBackToIt) {
  AttachmentRig r({"Lab sheet", "Answers"});
  QMetaObject::invokeMethod(r.button(), "activate");
  ASSERT_TRUE(waitUntil([&] { return r.dialog() && r.dialog()->findChild<DsMenuRow*>("attachment:1"); }));
  auto* first = r.dialog()->findChild<DsMenuRow*>("attachment:0");
  ASSERT_TRUE(first);
  // A widget has focus only in an active window, which a test run may not have, so the request for
  // focus counts too.
  EXPECT_TRUE(first->hasFocus() || first->config().autofocus);
  QMetaObject::invokeMethod(r.dialog()->findChild<DsMenuRow*>("attachment:1"), "activate");
  ASSERT_TRUE(waitUntil([&] { return r.attachments().opened() != nullptr; }));
  NoteEditorHost* sub = r.attachments().opened();
  // Rows count from 0, so "attachment:1" is the second title, "Answers", kept in s2.
  EXPECT_EQ(sub->editor().page.folder.path(), r.note + "/.attachments/s2");
  EXPECT_EQ(sub->editor().title(), "Answers");
  EXPECT_TRUE(sub->editor().page.nested);
  // The sub-note's own JSON names no accent; this is the one the rig gave to the outer note.
  EXPECT_EQ(sub->editor().accent(), 0xFF38C793u);
  EXPECT_FALSE(sub->editor().page.filing);
  EXPECT_EQ(sub->geometry(), r.host->rect());
  // The note stays open below it; "Back to note" closes the sub-note.
  EXPECT_TRUE(r.host->editor().mounted());
  ASSERT_TRUE(sub->screen().bars().button("Back to note"));
  sub->editor().page.onClose();
  ASSERT_TRUE(waitUntil([&] {
    // Objects released with deleteLater wait for a DeferredDelete event, which processEvents can
    // leave pending here. Sending these on each turn lets the closed editor really go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return r.attachments().opened() == nullptr;
  }));
  EXPECT_TRUE(r.host->editor().mounted());
}

}  // namespace
}  // namespace plumwick::test
