#include "app/editor/editor_reveal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>

#include "app/design/design_c.h"
#include "app/design/ds_icon.h"
#include "app/editor/design_bar.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/pages_area.h"
#include "app/editor/pages_panel.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

struct RevealRig {
  EditorRig rig;
  EditorScreen screen;
  RevealRig(bool replace, bool animate)
      : rig(false, page(replace, animate)), screen((rig.flags.set("designC", false), *rig)) {
    rig->revealed = false;
    rig->pages = {textPage()};
    screen.resize(900, 700);
    screen.show();
    screen.refresh();
    QCoreApplication::processEvents();
  }
  static InkPage page(bool replace, bool animate) {
    InkPage p;
    p.replace = replace;
    p.animate = animate;
    return p;
  }
  QColor areaMiddle() {
    const QImage img = screen.pagesArea().grab().toImage();
    return img.pixelColor(img.width() / 2, 120);
  }
  double screenOpacity() {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(screen.graphicsEffect());
    return e && e->isEnabled() ? e->opacity() : 1;
  }
};

}  // namespace

// A plain note's pages lie under the desk-coloured cover until the editor is
// revealed; a tab opened over the previous one has no cover, but its body
// stays transparent (and an animated tab wholly unseen) until then.
TEST(EditorReveal, NothingOfAHalfLoadedNoteShowsBeforeTheReveal) {
  struct Case {
    const char* name;
    bool replace, animate;
    bool cover, bodyHidden;
    double opacity;
  } cases[] = {
      {"plain", false, false, true, false, 1},
      {"replacing tab", true, false, false, true, 1},
      {"animated tab", false, true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RevealRig r(c.replace, c.animate);
    Reveal* cover = r.screen.revealCovers().cover();
    OverPrevious& body = r.screen.bodyOverPrevious();
    EXPECT_EQ(r.screen.revealCovers().overPrevious(), c.replace || c.animate);
    EXPECT_EQ(cover->isVisible(), c.cover);
    EXPECT_EQ(body.active(), c.replace || c.animate);
    EXPECT_EQ(body.active() && !body.shown(), c.bodyHidden);
    EXPECT_EQ(r.screenOpacity(), c.opacity);
    // The body holds the pages, the panel and the design shelf and pill.
    for (QWidget* part : {static_cast<QWidget*>(&r.screen.pagesArea()), static_cast<QWidget*>(&r.screen.pagesPanel()),
                          r.screen.designC().shelf(), static_cast<QWidget*>(r.screen.designC().pill())})
      EXPECT_TRUE(body.isAncestorOf(part));
    if (c.cover) {
      EXPECT_EQ(cover->geometry(), r.screen.pagesArea().rect());
      EXPECT_EQ(r.areaMiddle().rgb(), r.screen.desk().rgb()) << "the white paper is covered";
      // Presses reach the pages through the cover.
      EXPECT_EQ(r.screen.pagesArea().childAt(QPoint(450, 300)), nullptr);
    }
    r.rig->reveal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(cover->isVisible());
    EXPECT_TRUE(body.shown());
    EXPECT_EQ(r.screenOpacity(), 1);
    EXPECT_EQ(r.areaMiddle().rgb(), QColor(Qt::white).rgb());
  }
}
