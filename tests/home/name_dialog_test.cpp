// The name question: the dialog and the anchored panel, what each hands
// back for confirm, Enter, Cancel and a tap beside it.
#include "app/home/name_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_popup.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// Every test owns one of these, so each starts with a fresh window and no route left over from the
// test before.
struct Rig {
  QWidget window;
  Rig() {
    Ds::setReducedMotionForTest(true);
    window.resize(800, 600);
    window.show();
  }
  // The routes are dismissed and the events run while the window still exists, because a member
  // outlives the destructor's body. The motion override goes last, so the closing still runs with
  // reduced motion.
  ~Rig() {
    for (DsOverlayRoute* r : DsOverlayRoute::openOn(&window)) r->dismiss();
    QCoreApplication::processEvents();
    Ds::setReducedMotionForTest(std::nullopt);
  }
  // With nothing open, value(0) gives a null pointer rather than failing, and field() passes that
  // null on.
  DsOverlayRoute* route() { return DsOverlayRoute::openOn(&window).value(0); }
  QLineEdit* field() { return route() ? route()->findChild<QLineEdit*>("name-field") : nullptr; }
  // Needs an open route. A missing button fails the test, but the assertion returns only from this
  // helper, so the caller carries on.
  void press(const QString& key) {
    auto* b = route()->findChild<DsButton*>(key);
    ASSERT_TRUE(b) << key.toStdString();
    QMetaObject::invokeMethod(b, "activate");
  }
};

TEST(NameDialog, ShowsTheNameSelectedSoTypingReplacesIt) {
  Rig r;
  auto asked = askName(&r.window, {"Rename", "Waves", "Rename", {}});
  ASSERT_TRUE(r.route());
  EXPECT_TRUE(r.route()->findChild<DialogFrame*>());
  QLineEdit* field = r.field();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "Waves");
  // The whole name is selected, which is why a single T below leaves "t" and not "Wavest".
  EXPECT_EQ(field->selectedText(), "Waves");
  ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
  QTest::keyClick(field, Qt::Key_T);
  EXPECT_EQ(field->text(), "t");
  r.press("name-ok");
  EXPECT_EQ(await(asked), std::optional<QString>("t"));
}

TEST(NameDialog, AnswersAsTypedOrNothing) {
  // How the question ends, and what it gives; the text is never trimmed.
  enum class End { confirm, enter, cancel, beside };
  // One ending per row. The optional answer keeps an empty name, which is an answer, apart from
  // nullopt, which means the question was dropped.
  struct Case {
    const char* name;
    QString typed;
    End end;
    bool anchored;
    std::optional<QString> answer;
  };
  const std::vector<Case> cases = {
      {"unchanged name confirmed", "Waves", End::confirm, false, QString("Waves")},
      {"empty field confirmed", "", End::confirm, false, QString("")},
      {"blanks kept", "  Optics ", End::enter, false, QString("  Optics ")},
      {"enter in the panel", "Physics", End::enter, true, QString("Physics")},
      {"cancel", "Physics", End::cancel, false, std::nullopt},
      {"cancel in the panel", "Physics", End::cancel, true, std::nullopt},
      {"tap beside the dialog", "Physics", End::beside, false, std::nullopt},
      {"tap beside the panel", "Physics", End::beside, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    // The anchor alone decides the form: with a rectangle the question opens as a panel, without
    // one as a dialog.
    const std::optional<QRectF> anchor = c.anchored ? std::optional<QRectF>(QRectF(500, 60, 120, 40)) : std::nullopt;
    auto asked = askName(&r.window, {"Rename", "Waves", "Rename", {}}, anchor);
    ASSERT_TRUE(r.field());
    r.field()->setText(c.typed);
    switch (c.end) {
      case End::confirm:
        r.press("name-ok");
        break;
      case End::enter:
        QTest::keyClick(r.field(), Qt::Key_Return);
        break;
      case End::cancel:
        r.press("name-cancel");
        break;
      case End::beside:
        // The point (3, 3) is in the corner of the route, clear of the centred dialog and of the
        // panel near its anchor at (500, 60).
        QTest::mouseClick(r.route(), Qt::LeftButton, {}, {3, 3});
        break;
    }
    EXPECT_EQ(await(asked), c.answer);
    // The answer can arrive before the route has left the window, so its going is waited for
    // separately.
    EXPECT_TRUE(waitUntil([&] { return !r.route(); }));
  }
}

TEST(NameDialog, ThePanelStandsBesideItsAnchorWithTitleHintAndButtons) {
  Rig r;
  const QRectF anchor(500, 60, 120, 40);
  auto asked = askName(&r.window, {"New subject", {}, "Create", "For example: Physics"}, anchor);
  ASSERT_TRUE(r.route());
  EXPECT_FALSE(r.route()->findChild<DialogFrame*>());
  auto* panel = r.route()->findChild<QWidget*>("name-panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->width(), 300);
  EXPECT_EQ(r.field()->placeholderText(), "For example: Physics");
  EXPECT_EQ(r.field()->text(), "");
  auto* ok = r.route()->findChild<DsButton*>("name-ok");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->label(), "Create");
  EXPECT_TRUE(ok->enabled());  // never disabled, even for an empty field
  // The panel opens below the anchor, not in the middle of the window.
  const QRect at(panel->mapTo(&r.window, QPoint(0, 0)), panel->size());
  // The anchor ends at 60 + 40 = 100, so the panel's top has to lie from 100 up to, but not
  // including, 140.
  EXPECT_GE(at.top(), anchor.bottom());
  EXPECT_LT(at.top(), anchor.bottom() + 40);
  // The field, then the buttons below it on the right.
  const QRect field(r.field()->mapTo(panel, QPoint(0, 0)), r.field()->size());
  const QRect okAt(ok->mapTo(panel, QPoint(0, 0)), ok->size());
  EXPECT_EQ(field.left(), 16);
  // QRect::right() is the last pixel inside, hence the extra 1: in a panel of 300 with a margin of
  // 16 the button ends at 283.
  EXPECT_EQ(okAt.right(), panel->width() - 16 - 1);
  EXPECT_GT(okAt.top(), field.bottom());
  EXPECT_EQ(okAt.height(), 40);
  r.press("name-ok");
  EXPECT_EQ(await(asked), std::optional<QString>(""));
}

}  // namespace
}  // namespace plumwick::test
