#include "app/editor/note_save.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThreadPool>
#include <cerrno>
#include <mutex>

#include "app/editor/saved_mark.h"
#include "app/editor/undo_journal.h"
#include "app/model/manifest.h"
#include "app/pages/page_texts.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// The real file layer, with writes that fail on demand and a count of the
// files written.
class FlakyOps : public FileOps {
 public:
  int failing = 0;  // the next this many writes fail; negative: all
  QStringList written;
  // The text and the manifest are written from pool threads at once.
  std::mutex lock;
  void writeDurably(const QString& path, const QByteArray& bytes) override {
    {
      std::lock_guard<std::mutex> held(lock);
      if (failing != 0) {
        if (failing > 0) --failing;
        throw FileSystemError("No space left on the device", path, ENOSPC);
      }
      written.append(QFileInfo(path).fileName().chopped(4));  // without ".tmp"
    }
    FileOps::writeDurably(path, bytes);
  }
  void sleepMs(int) override {}
};

struct SaveRig {
  QTemporaryDir tmp;
  FlakyOps ops;
  std::unique_ptr<EditorRig> rig;
  std::shared_ptr<NoteSave> save;
  QStringList problems;
  QList<QFuture<void>> done;

  explicit SaveRig(int pages = 1, bool filing = false) {
    InkPage page;
    page.folder = QDir(tmp.path());
    page.done = [this](QFuture<void> f) { done.append(f); };
    InkPageState::Hooks hooks;
    hooks.problem = [this](const QString& title, const QString&, const QString& details) {
      problems.append(title + ": " + details);
    };
    rig = std::make_unique<EditorRig>(false, page, hooks);
    if (filing) rig->state->filing = true;
    QList<PgRef> list;
    for (int i = 0; i < pages; ++i) {
      PageEntry entry = PageEntry::flow();
      entry.md = "pages/" + entry.id + ".md";
      entry.ink = "pages/" + entry.id + ".ink.json";
      auto pg = std::make_shared<Pg>(entry);
      pg->files.emplace(tmp.path(), entry, false);
      list.append(pg);
    }
    rig->state->pages = list;
    rig->state->dir = QDir(tmp.path());
    save = NoteSave::attach(**rig, ops);
    // Typing reaches the save as in the editor: through the journal.
    journal::install(st());
    for (const PgRef& p : list) st().hooks.wire(*p);
  }
  InkPageState& st() { return **rig; }
  void advance(double seconds) {
    rig->clock.advance(std::int64_t(seconds * 1e6));
    settle();
  }
  void settle() {
    // A write's result reaches the UI thread as an event that its pool thread
    // posts just after the write finished: wait for the pool threads too, so
    // no result is still on its way when the events are processed.
    // A write's result may start the next write (the manifest after the
    // text): a few rounds more cost nothing and leave a loaded machine time.
    for (int i = 0; i < 8; ++i) {
      await(save->idle());
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }
  void stroke() {
    Pg& p = st().current();
    QList<Stroke> strokes = p.doc()->strokes();
    strokes.append(Stroke());
    p.history.append(std::make_shared<const Doc>(strokes, QList<TextBox>{}));
    p.at = p.history.size() - 1;
    st().hooks.scheduleSave();
  }
  void type(const QString& text) { textOf(st().current()).load(text); }
  QString status() { return st().saveState.value().value_or(QString()); }
};

TEST(NoteSave, burstOfStrokesWritesOnceASecondAfterTheLast) {
  SaveRig r;
  for (int i = 0; i < 3; ++i) {
    r.stroke();
    r.advance(0.5);
  }
  EXPECT_TRUE(r.ops.written.isEmpty());
  r.advance(0.4);
  EXPECT_TRUE(r.ops.written.isEmpty());
  r.advance(0.1);
  const QString ink = QFileInfo(r.st().pages[0]->files->inkFile()).fileName();
  const QString md = QFileInfo(*r.st().pages[0]->files->textFile()).fileName();
  // The page had no text file yet, so an empty one comes first.
  EXPECT_EQ(r.ops.written, QStringList({md, ink}));
  EXPECT_EQ(r.status(), NoteSave::saved);
  Doc back = r.st().pages[0]->files->loadNow();
  EXPECT_EQ(back.strokes().size(), 3);
}

TEST(NoteSave, typingWritesOnlyTheTextFile) {
  SaveRig r;
  r.type("Hello there");
  r.advance(1.0);
  const QString md = QFileInfo(*r.st().pages[0]->files->textFile()).fileName();
  EXPECT_EQ(r.ops.written, QStringList({md}));
  EXPECT_EQ(r.st().pages[0]->files->loadTextNow(), "Hello there");
}

TEST(NoteSave, contentIsTakenWhenTheWriteIsQueued) {
  SaveRig r;
  r.type("first");
  r.save->saveNow();
  textOf(r.st().current()).load("second");  // not scheduled
  r.settle();
  EXPECT_EQ(r.st().pages[0]->files->loadTextNow(), "first");
}

TEST(NoteSave, retriesAfterFailuresAndWarnsOnTheThird) {
  struct Case {
    int failing;
    int retries;
    int problems;
    QString status;
  };
  for (const Case& c : {Case{2, 2, 0, NoteSave::saved}, Case{-1, 5, 1, NoteSave::notSaved}}) {
    SaveRig r;
    r.ops.failing = c.failing;
    r.stroke();
    r.advance(1.0);
    EXPECT_EQ(r.status(), NoteSave::notSaved);
    EXPECT_TRUE(r.st().pages[0]->inkDirty);
    for (int i = 0; i < c.retries; ++i) {
      r.advance(2.9);
      EXPECT_EQ(r.ops.written.size(), 0);
      r.advance(0.1);
    }
    EXPECT_EQ(r.problems.size(), c.problems) << c.failing;
    if (c.problems) {
      EXPECT_TRUE(r.problems[0].startsWith(NoteSave::problemTitle + ": No space left"));
    }
    EXPECT_EQ(r.status(), c.status);
    if (c.failing > 0) {
      EXPECT_EQ(r.st().saveFails, 0);
      EXPECT_FALSE(r.st().pages[0]->inkDirty);
      EXPECT_EQ(r.st().pages[0]->files->loadNow().strokes().size(), 1);
    } else {
      EXPECT_EQ(r.st().saveFails, 6);
      EXPECT_TRUE(r.st().pages[0]->inkDirty);
    }
  }
}

TEST(NoteSave, inboxNoteShowsSavingOthersDoNot) {
  for (bool filing : {true, false}) {
    SaveRig r(1, filing);
    r.stroke();
    EXPECT_EQ(r.status(), filing ? NoteSave::saving : QString());
  }
}

// The mark beside the title follows the saves as they happen: an inbox note
// shows its write under way, every note its outcome.
TEST(NoteSave, theSaveMarkFollowsTheWrites) {
  for (bool filing : {true, false}) {
    SCOPED_TRACE(filing ? "inbox" : "filed");
    SaveRig r(1, filing);
    SavedMark mark(r.st());
    EXPECT_FALSE(mark.status());
    r.stroke();
    EXPECT_EQ(mark.objectName(), filing ? "saved-mark:saving" : "saved-mark");
    r.advance(1.0);
    EXPECT_EQ(mark.objectName(), "saved-mark:true");
    EXPECT_EQ(mark.accessibleName(), NoteSave::saved);
    r.ops.failing = -1;
    r.stroke();
    r.advance(1.0);
    EXPECT_EQ(mark.objectName(), "saved-mark:false");
    EXPECT_EQ(mark.accessibleName(), NoteSave::notSaved);
    r.ops.failing = 0;
    r.advance(3.0);
    EXPECT_EQ(mark.objectName(), "saved-mark:true");
  }
}

TEST(NoteSave, failedManifestWriteIsRetriedByTheNextSave) {
  SaveRig r;
  r.ops.failing = 1;
  r.save->renameNote("Maths");
  r.settle();
  EXPECT_TRUE(r.st().manifestAgain);
  EXPECT_EQ(r.status(), NoteSave::notSaved);
  EXPECT_FALSE(QFileInfo::exists(r.tmp.filePath(Manifest::fileName)));
  r.stroke();
  r.advance(1.0);
  EXPECT_FALSE(r.st().manifestAgain);
  const Manifest m = Manifest::readNow(r.tmp.path());
  EXPECT_EQ(m.title, "Maths");
  EXPECT_FALSE(m.autoTitle);
  EXPECT_EQ(m.pages.size(), 1);
}

TEST(NoteSave, noManifestWhileAPageLacksItsEntryOrAfterAFailedLoad) {
  SaveRig r;
  r.st().pages.append(std::make_shared<Pg>());  // still being loaded
  r.save->renameNote("Early");
  r.settle();
  EXPECT_FALSE(QFileInfo::exists(r.tmp.filePath(Manifest::fileName)));
  EXPECT_TRUE(r.st().manifestAgain);
  r.st().pages.removeLast();
  r.save->saveNow();
  r.settle();
  EXPECT_EQ(Manifest::readNow(r.tmp.path()).title, "Early");

  SaveRig failedLoad;
  failedLoad.save->loadFailed = true;
  failedLoad.save->renameNote("Late");
  failedLoad.settle();
  EXPECT_FALSE(QFileInfo::exists(failedLoad.tmp.filePath(Manifest::fileName)));
}

TEST(NoteSave, titleFollowsTheFirstLineUntilRenamed) {
  SaveRig r;
  r.st().autoTitle = true;
  r.type("# Photosynthesis in green plants and why leaves are green\n\nmore");
  r.advance(1.0);
  EXPECT_EQ(r.st().title(), "Photosynthesis in green plants and why");
  EXPECT_EQ(Manifest::readNow(r.tmp.path()).title, r.st().title());
  r.save->renameNote("Biology");
  r.type("Something else");
  r.advance(1.0);
  EXPECT_EQ(r.st().title(), "Biology");
  EXPECT_EQ(Manifest::readNow(r.tmp.path()).title, "Biology");
}

TEST(NoteSave, aStrokesSaveWritesTheTypedTextWithTheTitleItGives) {
  SaveRig r;
  r.st().autoTitle = true;
  r.type("Volcanoes\nand more");
  r.advance(0.5);
  r.stroke();
  r.advance(1.0);
  EXPECT_EQ(r.st().title(), "Volcanoes");
  EXPECT_EQ(Manifest::readNow(r.tmp.path()).title, "Volcanoes");
  EXPECT_EQ(r.st().pages[0]->files->loadTextNow(), "Volcanoes\nand more");
}

TEST(NoteSave, noTitleFromTextTheEditorDidNotTakeIn) {
  // The first page's text changes while another page is being written on:
  // the editor takes that change in only when the page is current again, so
  // no file holds it and no title comes from it.
  SaveRig r(2);
  r.st().autoTitle = true;
  r.st().index = 1;
  textOf(*r.st().pages[0]).load("Unsaved words");
  r.stroke();
  r.advance(1.0);
  EXPECT_NE(r.st().title(), "Unsaved words");
  EXPECT_FALSE(Manifest::readNow(r.tmp.path()).title.has_value());
  EXPECT_EQ(r.st().pages[0]->files->loadTextNow(), "");
}

TEST(NoteSave, closingSaveResolvesToFailureAtDone) {
  struct Case {
    int failing;
    bool ok;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{-1, false}}) {
    SaveRig r;
    r.type("last words");
    r.stroke();
    r.ops.failing = c.failing;
    r.st().dispose();
    ASSERT_EQ(r.done.size(), 1);
    bool failed = false;
    try {
      await(r.done[0]);
    } catch (const NotSavedError&) {
      failed = true;
    }
    EXPECT_EQ(failed, !c.ok) << c.failing;
    if (c.ok) {
      EXPECT_EQ(r.st().pages[0]->files->loadTextNow(), "last words");
    }
    EXPECT_TRUE(r.problems.isEmpty());
  }
}

}  // namespace
}  // namespace plumwick::test
