// The filing control of a note waiting in the inbox: the chip asks the
// launcher's filing once at a time, a chosen folder takes the chip's place
// with a done message, and a compact window gives it a row of its own.
#include "app/editor/filing_chip.h"

#include <gtest/gtest.h>

#include <QPromise>

#include "app/design/ds_snack.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// An editor screen whose filing hands out the futures the test settles.
struct FilingRig {
  int asked = 0;
  std::vector<std::shared_ptr<QPromise<std::optional<QString>>>> choices;
  EditorRig rig;  // outlives the window, whose screen works on its state
  QWidget window;
  DsSnackHost* snacks = DsSnackHost::install(&window);
  EditorScreen* screen;

  explicit FilingRig(int width = 1280, bool filing = true) : rig(false, page(filing)) {
    rig->pages = {textPage()};
    rig->filing = filing;  // as the editor host sets it
    screen = new EditorScreen(*rig, &window);
    window.resize(width, 800);
    screen->resize(width, 800);
    window.show();
    screen->refresh();
    QCoreApplication::processEvents();
  }
  InkPage page(bool filing) {
    InkPage p;
    p.title = "Worksheet";
    if (filing)
      p.filing = std::make_shared<const NoteFiling>(NoteFiling{[this] {
        ++asked;
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        choices.push_back(promise);
        return promise->future();
      }});
    return p;
  }
  FilingAction* action() { return screen->bars().filing(); }
  void answer(std::optional<QString> label) {
    choices.back()->addResult(label);
    choices.back()->finish();
    QCoreApplication::processEvents();
  }
  QString snackTitle() const { return snacks->current() ? snacks->current()->body().title : QString(); }
};

TEST(FilingChip, OneChoiceAtATimeAndTheChosenFolderTakesTheChipsPlace) {
  FilingRig r;
  FilingAction* action = r.action();
  ASSERT_TRUE(action);
  FilingChip* chip = action->chip();
  EXPECT_EQ(chip->objectName(), "file-note");
  EXPECT_EQ(chip->label(), "Save to folder");
  EXPECT_EQ(chip->kind(), DsButtonKind::tonal);
  EXPECT_TRUE(chip->isVisible());

  // Pressed twice quickly: one chooser, and the chip is disabled meanwhile.
  QMetaObject::invokeMethod(chip, "activate");
  QMetaObject::invokeMethod(chip, "activate");
  action->file();
  EXPECT_EQ(r.asked, 1);
  EXPECT_TRUE(action->running());
  EXPECT_FALSE(chip->enabled());

  // A cancelled choice changes nothing and says nothing.
  r.answer(std::nullopt);
  EXPECT_FALSE(action->running());
  EXPECT_TRUE(chip->enabled());
  EXPECT_TRUE(action->filedTo().isEmpty());
  EXPECT_EQ(r.snackTitle(), "");

  QMetaObject::invokeMethod(chip, "activate");
  ASSERT_EQ(r.asked, 2);
  r.answer(QString("Notes"));
  EXPECT_EQ(action->filedTo(), "Notes");
  EXPECT_FALSE(chip->isVisible());
  EXPECT_EQ(action->toolTip(), "Folder: Notes");
  EXPECT_EQ(r.snackTitle(), "Will file in Notes when you close this PDF");
  EXPECT_LE(action->sizeHint().width(), FilingAction::filedMaxWidth);
  EXPECT_EQ(action->maximumWidth(), FilingAction::filedMaxWidth);
  // No second choice in this editor.
  action->file();
  EXPECT_EQ(r.asked, 2);
}

TEST(FilingChip, AFailedChoicePassesOnAndEnablesTheChipAgain) {
  FilingRig r;
  FilingAction* action = r.action();
  QFuture<void> filing = action->file();
  r.choices.back()->setException(std::make_exception_ptr(std::runtime_error("the disk went")));
  r.choices.back()->finish();
  EXPECT_THROW(await(filing), std::runtime_error);
  EXPECT_FALSE(action->running());
  EXPECT_TRUE(action->chip()->enabled());
  EXPECT_TRUE(action->filedTo().isEmpty());
}

TEST(FilingChip, TheNoteRowHoldsItOnAWideWindowAndARowOfItsOwnOnACompactOne) {
  for (const int width : {1280, 599}) {
    FilingRig r(width);
    const bool compact = width < 600;
    auto* row = r.screen->findChild<QWidget*>("filing-row");
    ASSERT_TRUE(row) << width;
    EXPECT_EQ(row->isVisible(), compact) << width;
    EXPECT_EQ(row->isAncestorOf(r.action()), compact) << width;
    EXPECT_TRUE(r.action()->isVisible()) << width;
    EXPECT_EQ(r.screen->findChild<QWidget*>("top-bar")->height(), compact ? 156 : 105) << width;
  }
  // A note that does not wait in the inbox has no filing control.
  FilingRig plain(1280, false);
  EXPECT_FALSE(plain.action());
  EXPECT_FALSE(plain.screen->findChild<QWidget*>("file-note"));
}

}  // namespace
}  // namespace plumwick::test
