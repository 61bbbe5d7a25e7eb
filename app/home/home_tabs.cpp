/*
 * Draws the tab strip and keeps its note tabs in step with the list. The list's changed signal
 * leads to rebuild(), which replaces the note tab widgets and then calls place(); a resize needs
 * only place(), since the tabs stay the same. The home tab is made once, before the first
 * rebuild(), because place() reads it.
 */
#include "app/home/home_tabs.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/base/link_opener.h"
#include "app/design/brand_marks.h"
#include "app/design/design_c.h"
#include "app/design/ds.h"
#include "app/design/tab_shape.h"
#include "app/home/launcher_state.h"

namespace plumwick {

namespace {

// The home tab reads as the selected one: drawn in the home's own colour.
class HomeTab : public CTab {
 public:
  HomeTab(QWidget* parent)
      : CTab(
            "Plumwick, My notes", QMargins(14, 0, 14, 0), new Logo, [] { openLink()(HomeTabs::videoAddress); },
            parent) {
    setObjectName("Logo");
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    {
      // This painter must end before the base class paints: a widget takes one active painter at a
      // time.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(tabShape(rect(), 10), argbColor(DsColors::background));
    }
    CTab::paintEvent(e);
  }
};

}  // namespace

HomeTabs::HomeTabs(NoteTabs& tabs, QWidget* parent) : QWidget(parent), list(tabs) {
  setObjectName("home-tabs");
  setFixedHeight(barHeight);
  homeTab = new HomeTab(this);
  connect(&list, &NoteTabs::changed, this, &HomeTabs::rebuild);
  rebuild();
}

void HomeTabs::rebuild() {
  // A tab's own handler may have led here, so the old widgets are deleted later, not under running
  // code.
  for (CNoteTab* t : shownTabs) t->deleteLater();
  shownTabs.clear();
  for (const NoteTab& tab : list.list()) {
    auto* t = new CNoteTab(tab.title, QColor::fromRgba(tab.colour), tab.onOpen, tab.onClose, this);
    t->setObjectName("tab:" + tab.note);
    // A child added to a parent already on screen stays hidden until shown.
    t->show();
    shownTabs.push_back(t);
  }
  place();
}

void HomeTabs::place() {
  const int top = barHeight - 34;
  int x = 8;
  const QSize home = homeTab->sizeHint();
  homeTab->setGeometry(x, top, home.width(), 34);
  x += home.width();
  // The note tabs share what is left, each at most its own width.
  const int left = std::max(0, width() - x - 8);
  // With 804 left and four tabs, each may take 201; one that wants 120 takes 120 and the rest
  // stays free.
  const int each = shownTabs.empty() ? 0 : left / int(shownTabs.size());
  for (CNoteTab* t : shownTabs) {
    const int w = std::min(each, t->sizeHint().width());
    t->setGeometry(x, top, w, 34);
    x += w;
  }
}

void HomeTabs::resizeEvent(QResizeEvent*) {
  place();
}

void HomeTabs::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argbColor(DsColors::quiet));
}

}  // namespace plumwick
