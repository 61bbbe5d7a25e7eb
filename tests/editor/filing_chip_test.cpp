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

  explicit FilingRig(int width = 1280, bool filing = true, bool designC = true) : rig(false, page(filing)) {
    rig.flags.set("designC", designC);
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

TEST(FilingChip, TheBarHoldsItOnAWideWindowAndARowOfItsOwnOnACompactOne) {
  struct Case {
    int width;
    bool designC;
    const char* holder;  // the bar whose row shows the control
  };
  for (const Case c : {Case{1280, true, "design-tool-row"}, Case{1280, false, "note-row"},
                       Case{599, true, "filing-row"}, Case{599, false, "filing-row"}}) {
    FilingRig r(c.width, true, c.designC);
    const QString what = QString("%1 wide, design bar %2").arg(c.width).arg(c.designC);
    auto* row = r.screen->findChild<QWidget*>("filing-row");
    ASSERT_TRUE(row) << what.toStdString();
    EXPECT_EQ(row->isVisible(), c.width < 600) << what.toStdString();
    auto* holder = r.screen->findChild<QWidget*>(c.holder);
    ASSERT_TRUE(holder) << what.toStdString();
    EXPECT_TRUE(holder->isAncestorOf(r.action())) << what.toStdString();
    EXPECT_TRUE(r.action()->isVisible()) << what.toStdString();
    if (!c.designC || c.width < 600) {
      EXPECT_EQ(r.screen->findChild<QWidget*>("top-bar")->height(), c.width < 600 ? 156 : 105) << what.toStdString();
    }
  }
  // Back from the design bar to the compact row when the window narrows.
  FilingRig r(1280);
  r.window.resize(599, 800);
  r.screen->resize(599, 800);
  r.screen->refresh();
  QCoreApplication::processEvents();
  EXPECT_TRUE(r.screen->findChild<QWidget*>("filing-row")->isAncestorOf(r.action()));
  EXPECT_TRUE(r.action()->isVisible());
  // A note that does not wait in the inbox has no filing control.
  FilingRig plain(1280, false);
  EXPECT_FALSE(plain.action());
  EXPECT_FALSE(plain.screen->findChild<QWidget*>("file-note"));
}

}  // namespace
}  // namespace plumwick::test
