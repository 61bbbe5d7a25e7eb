/*
 * These tests run the save, share, print and show-in-folder actions of an editor and check what
 * reaches the user and the host. ActionsRig replaces the outer services with recorders: a linked
 * pair of messengers for the host, a saver that notes its input, and a packer that writes chosen
 * bytes. An action first obtains a PDF, from the note's libraryPdf when it has one and by packing
 * otherwise, and then hands it on. Outcomes are read back from the lists done, problems, calls,
 * packed and saved. Replies from the host arrive later, so tests settle before reading what
 * depends on them.
 */
#include "app/editor/file_actions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPromise>
#include <QTemporaryDir>
#include <QWidget>

#include "app/editor/ink_page_state.h"
#include "app/pdf/pdf_engine.h"
#include "common/engine_api.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Holds the three texts of one problem report in the order the hook passes them.
struct Problem {
  QString title, message, details;
};

// The file actions of an editor on a folder note, with the host's channel,
// the save dialog and the packing standing in.
struct ActionsRig {
  // Members are built in the order they are declared, and some need earlier ones: problems must
  // exist before rig, whose hooks write to it, and rig and screen before actions, which is given
  // both. Keep this order when adding fields.
  QTemporaryDir tmp;
  QStringList done;
  QList<Problem> problems;
  EditorRig rig;
  QWidget screen;
  FileActions actions{*rig, &screen};
  // Two linked ends let calls travel both ways: what the app side invokes arrives at the host's
  // handler, and the host can invoke methods on the app side.
  BinaryMessenger hostEnd, appEnd;
  MethodChannel host{&hostEnd, filesChannelName}, app{&appEnd, filesChannelName};
  QList<MethodCall> calls;
  std::optional<MethodReply> answer;  // success when none
  QStringList packed;
  QByteArray pdfBytes = "%PDF-1.7 packed";
  std::shared_ptr<QPromise<void>> packing;  // when set, packing waits for it
  struct Saved {
    QString name, title;
    QByteArray bytes;
  };
  QList<Saved> saved;
  bool saveAccepted = true;
  int saves = 0;

  explicit ActionsRig(InkPage page = folderNote()) : rig(false, std::move(page), hooks(problems)) {
    BinaryMessenger::link(hostEnd, appEnd);
    rig->dir = QDir(tmp.filePath("note"));
    QDir().mkpath(tmp.filePath("note"));
    host.setMethodCallHandler([this](const MethodCall& c, const MethodResult& r) {
      calls << c;
      // With no answer set the call succeeds. An Error answer is passed on with its code and
      // message, and any other kind is sent back as not implemented.
      if (!answer)
        r.success();
      else if (answer->kind == MethodReply::Kind::Error)
        r.error(answer->code, answer->message);
      else
        r.notImplemented();
    });
    actions.services.channel = [this] { return &app; };
    actions.services.tempParent = tmp.filePath("tmp");
    QDir().mkpath(tmp.filePath("tmp"));
    actions.services.done = [this](const QString& text) { done << text; };
    actions.services.saver = [this] {
      return FileSaver([this](const QString& name, const QByteArray& bytes, const QString& title) {
        // The request is recorded before the answer is given, so a cancelled dialog still adds an
        // entry to saved.
        saved << Saved{name, title, bytes};
        return QtFuture::makeReadyFuture(saveAccepted);
      });
    };
    actions.services.writeNotePdf = [this](const QString& folder, const QString& file) {
      packed << folder + " -> " + file;
      // The file is written straight away, even when packing is set. Only the returned future
      // waits, so a test controls when the action learns that packing is done.
      writeFile(file, pdfBytes);
      if (!packing) return QtFuture::makeReadyFuture();
      return packing->future();
    };
    actions.saveNow = [this] {
      ++saves;
      return QtFuture::makeReadyFuture();
    };
  }
  static InkPage folderNote() {
    InkPage p;
    p.title = "Fractions / decimals";
    return p;
  }
  static InkPageState::Hooks hooks(QList<Problem>& problems) {
    InkPageState::Hooks h;
    h.problem = [&problems](const QString& t, const QString& m, const QString& d) { problems << Problem{t, m, d}; };
    return h;
  }
  QString pdfsFolder() const { return tmp.filePath("tmp/plumwick-" + QString::number(::getuid()) + "/Plumwick PDFs"); }
  // Lets the channel's replies and the continuations run.
  void settle() {
    // The condition never comes true, so the wait runs to its limit instead of ending early.
    waitUntil([] { return false; }, 50);
  }
};

// Gives null when the key is absent or its value is not a string. The pointer leads into the
// call's own argument, so it is good only while that call is kept.
const std::string* text(const MethodCall& c, const std::string& key) {
  const ChannelValue* v = c.argument.find(key);
  return v ? v->get<std::string>() : nullptr;
}

}  // namespace

TEST(FileActions, FileNamesAndTitlesFromTheNoteTitle) {
  struct Case {
    QString title, file, shared;
  };
  // A file name loses characters such as / : * ? and the extra spaces around them, while the
  // shared title is only trimmed. A blank title becomes Note in both. The title "..." is not
  // blank, so it is shared as it stands, but nothing usable is left for a file name and that
  // becomes Untitled.
  const Case cases[] = {
      {"Fractions", "Fractions.pdf", "Fractions"},
      {"Fractions / decimals", "Fractions decimals.pdf", "Fractions / decimals"},
      {"  a:b*c?  ", "a b c.pdf", "a:b*c?"},
      {"", "Note.pdf", "Note"},
      {"   ", "Note.pdf", "Note"},
      {"...", "Untitled.pdf", "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileActions::fileName(c.title), c.file) << c.title.toStdString();
    EXPECT_EQ(FileActions::shareTitle(c.title), c.shared) << c.title.toStdString();
  }
}

TEST(FileActions, MenuOffersShowInFolderOnlyForPdfNotes) {
  ActionsRig folder;
  // Joins label and key so that one comparison covers both. The wording of a label changes with
  // the window and the flag, but its key must stay the same.
  auto labels = [](const QList<DsMenuItem>& items) {
    QStringList l;
    for (const DsMenuItem& i : items) l << i.label + "=" + i.key;
    return l;
  };
  EXPECT_EQ(labels(folder.actions.handInItems()),
            QStringList({"Save as PDF…=Save a copy", "Send to…=Share", "Print…=Print"}));
  // The classic wording without the flag, and in a compact window with it.
  folder.rig->compact = true;
  EXPECT_EQ(labels(folder.actions.handInItems()),
            QStringList({"Save a copy…=Save a copy", "Share…=Share", "Print…=Print"}));
  // Compact is switched off again before the flag is, so that each of the two causes is seen to
  // bring back the classic wording by itself.
  folder.rig->compact = false;
  folder.rig.flags.set("designC", false);
  EXPECT_EQ(labels(folder.actions.handInItems()),
            QStringList({"Save a copy…=Save a copy", "Share…=Share", "Print…=Print"}));
  EXPECT_FALSE(folder.actions.showItem());
  // Picking an entry the note does not offer is refused with false.
  EXPECT_FALSE(folder.actions.pick("Show in folder"));

  InkPage pdfNote = ActionsRig::folderNote();
  // Having a libraryPdf function is the only difference from the folder note above, and it is what
  // makes the extra menu entry appear.
  pdfNote.libraryPdf = [] { return QtFuture::makeReadyFuture(QString("/library/Fractions.pdf")); };
  ActionsRig pdf(pdfNote);
  ASSERT_TRUE(pdf.actions.showItem());
  EXPECT_EQ(labels({*pdf.actions.showItem()}), QStringList({"Show in folder=Show in folder"}));
}

TEST(FileActions, SaveACopyPacksTheFolderNoteAfterSavingAndOffersItsBytes) {
  ActionsRig r;
  await(r.actions.saveCopy());
  EXPECT_EQ(r.saves, 1);
  const QString file = QDir(r.pdfsFolder()).filePath("Fractions decimals.pdf");
  EXPECT_EQ(r.packed, QStringList({r.rig->dir->absolutePath() + " -> " + file}));
  ASSERT_EQ(r.saved.size(), 1);
  EXPECT_EQ(r.saved[0].name, "Fractions decimals.pdf");
  EXPECT_EQ(r.saved[0].title, "Save a copy");
  // The bytes offered for saving are those the packer wrote to the file.
  EXPECT_EQ(r.saved[0].bytes, r.pdfBytes);
  EXPECT_EQ(r.done, QStringList({"Saved a copy"}));
  // The folders are this user's alone.
  EXPECT_EQ(QFileInfo(r.pdfsFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther), 0);

  // A cancelled dialog says nothing.
  r.saveAccepted = false;
  r.done.clear();
  await(r.actions.saveCopy());
  // The second request did reach the saver. Only the message is missing, and cancelling does not
  // count as a problem.
  EXPECT_EQ(r.saved.size(), 2);
  EXPECT_TRUE(r.done.isEmpty());
  EXPECT_TRUE(r.problems.isEmpty());
}

TEST(FileActions, GettingReadyIsSaidOnlyAfterSevenHundredMilliseconds) {
  // The values are in microseconds, one millisecond to either side of the 700 ms limit.
  for (const std::int64_t takesUs : {699'000, 701'000}) {
    SCOPED_TRACE(takesUs);
    ActionsRig r;
    r.packing = std::make_shared<QPromise<void>>();
    r.packing->start();
    QFuture<void> running = r.actions.saveCopy();
    // Lets the action get as far as the unfinished packing before the rig's clock is moved by
    // hand.
    r.settle();
    r.rig.clock.advance(takesUs);
    r.packing->finish();
    await(running);
    // Moves the clock well past the limit after the work is done. In the 699 ms case this shows
    // that a message still due at 700 ms does not turn up late, after the copy was saved.
    r.rig.clock.advance(1'000'000);
    const QStringList expected = takesUs > FileActions::readyAfterUs
                                     ? QStringList({"Getting the PDF ready…", "Saved a copy"})
                                     : QStringList({"Saved a copy"});
    EXPECT_EQ(r.done, expected);
  }
}

TEST(FileActions, FailuresEndInTheActionsProblem) {
  InkPage busy = ActionsRig::folderNote();
  // The future finishes with an exception, so each action fails while getting its PDF. The
  // exception's text is expected in the details, not in the message shown first.
  busy.libraryPdf = [] {
    QPromise<QString> p;
    p.start();
    p.setException(std::make_exception_ptr(std::runtime_error("The PDF is open in another app")));
    p.finish();
    return p.future();
  };
  ActionsRig r(busy);
  struct Case {
    std::function<QFuture<void>()> run;
    QString title;
  };
  const Case cases[] = {
      {[&r] { return r.actions.saveCopy(); }, "Could not save a copy"},
      {[&r] { return r.actions.share(); }, "Could not share the note"},
      {[&r] { return r.actions.print(); }, "Could not print the note"},
      {[&r] { return r.actions.showInFolder(); }, "Could not show the note in its folder"},
  };
  for (const Case& c : cases) {
    r.problems.clear();
    await(c.run());
    ASSERT_EQ(r.problems.size(), 1) << c.title.toStdString();
    EXPECT_EQ(r.problems[0].title, c.title);
    EXPECT_EQ(r.problems[0].message, "Try again in a moment.");
    EXPECT_EQ(r.problems[0].details, "The PDF is open in another app");
  }
  // All four actions failed before they had a file, so nothing may have been sent to the host.
  EXPECT_TRUE(r.calls.isEmpty());

  // The host refusing a reveal, and a share failing later on the host's side.
  InkPage pdfNote = ActionsRig::folderNote();
  pdfNote.libraryPdf = [] { return QtFuture::makeReadyFuture(QString("/library/gone.pdf")); };
  ActionsRig h(pdfNote);
  // The first argument is the error code and the second its message. Just the message ends up in
  // the problem's details.
  h.answer = MethodReply::error("reveal", "The file is not there");
  await(h.actions.showInFolder());
  h.settle();
  ASSERT_EQ(h.problems.size(), 1);
  EXPECT_EQ(h.problems[0].details, "The file is not there");
  // The share has to be accepted this time, because the failure that follows comes after a
  // successful reply.
  h.answer.reset();
  await(h.actions.share());
  // Here the host makes the call and the app receives it. The app can no longer return this
  // failure from share(), so it is reported as a separate problem with general wording. The
  // earlier problem is still in the list, which is why this one is at index 1.
  h.host.invokeMethod("failed", "The share sheet did not open (-5)");
  h.settle();
  ASSERT_EQ(h.problems.size(), 2);
  EXPECT_EQ(h.problems[1].title, "Windows could not do that");
  EXPECT_EQ(h.problems[1].message, "Try again, or use Save a copy.");
  EXPECT_EQ(h.problems[1].details, "The share sheet did not open (-5)");
}

TEST(FileActions, ShareAndShowInFolderHandTheLibraryPdfToTheHost) {
  InkPage pdfNote = ActionsRig::folderNote();
  int writeBacks = 0;
  pdfNote.libraryPdf = [&writeBacks] {
    ++writeBacks;
    return QtFuture::makeReadyFuture(QString("/library/Fractions.pdf"));
  };
  ActionsRig r(pdfNote);
  await(r.actions.share());
  await(r.actions.showInFolder());
  r.settle();
  // The function is called once for each action, so the second does not reuse the path the first
  // one got.
  EXPECT_EQ(writeBacks, 2);
  EXPECT_TRUE(r.packed.isEmpty());
  ASSERT_EQ(r.calls.size(), 2);
  EXPECT_EQ(r.calls[0].method, "share");
  EXPECT_EQ(*text(r.calls[0], "path"), "/library/Fractions.pdf");
  EXPECT_EQ(*text(r.calls[0], "title"), "Fractions / decimals");
  EXPECT_EQ(r.calls[1].method, "reveal");
  EXPECT_EQ(*text(r.calls[1], "path"), "/library/Fractions.pdf");
  EXPECT_TRUE(r.problems.isEmpty());
}

// PDF sizes are in points, 72 to the inch. The first page, 612 x 792, is 8.5 x 11 inches: 1700 x
// 2200 pixels at 200 dpi, with a reported size of 816 x 1056, which is 96 to the inch. The second,
// 144 x 72, is 2 x 1 inches and gives 400 x 200 pixels.
TEST(FileActions, PrintRendersEveryPageAtTwoHundredDpiIntoAFreshFolder) {
  ActionsRig r;
  // A US Letter page and a small landscape one.
  r.pdfBytes = makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] >>",
  });
  const QString folder = QFileInfo(r.pdfsFolder()).path() + "/Plumwick print";
  // A leftover with a page number this two-page document cannot overwrite, so it disappears only
  // if the folder is really emptied.
  writeFile(folder + "/page-9.png", "left from the last print");
  // The real engine renders here; the rig's stand-in gives no pictures.
  const QString file = writeTemp("letter.pdf", r.pdfBytes);
  const ChannelList pages = FileActions::printPages(PdfEngine::shared(), file, folder);
  ASSERT_EQ(pages.size(), 2u);
  const ChannelValue& first = pages[0];
  EXPECT_EQ(*first.find("width")->get<double>(), 816.0);
  EXPECT_EQ(*first.find("height")->get<double>(), 1056.0);
  EXPECT_EQ(QImage(QString::fromStdString(*first.find("image")->get<std::string>())).size(), QSize(1700, 2200));
  // Files are numbered from 1, so the second page is page-2.png although its entry in the list is
  // at index 1.
  EXPECT_EQ(QImage(folder + "/page-2.png").size(), QSize(400, 200));

  // Through the action: the folder is emptied first and the list goes to the host.
  await(r.actions.print());
  r.settle();
  EXPECT_FALSE(QFile::exists(folder + "/page-9.png"));
  ASSERT_EQ(r.calls.size(), 1);
  EXPECT_EQ(r.calls[0].method, "print");
  EXPECT_EQ(*text(r.calls[0], "title"), "Fractions / decimals");
  // Only the type is checked, because the page contents were already checked above with the real
  // engine.
  EXPECT_TRUE(r.calls[0].argument.find("pages")->is<ChannelList>());
  EXPECT_TRUE(r.problems.isEmpty());
}
