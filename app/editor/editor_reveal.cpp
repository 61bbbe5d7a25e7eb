/*
 * Derives how the body, the cover and the whole screen look from the page's replace and animate
 * flags and from whether the editor is revealed. The state's rebuild signal runs sync, which sets
 * the colours and flags anew but makes or drops the opacity effect only on a change, so it can be
 * called repeatedly. The event filter keeps the cover as large as the pages area and above layers
 * added to it.
 */
#include "app/editor/editor_reveal.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QWidget>

#include "app/design/ds_icon.h"
#include "app/editor/ink_page_state.h"

namespace plumwick {

EditorReveal::EditorReveal(InkPageState& s, QWidget& sc, OverPrevious& b, QWidget& a, std::function<QColor()> d)
    : QObject(&sc), state(s), screen(sc), body(b), area(a), desk(std::move(d)) {
  revealCover = new Reveal(desk(), &area);
  revealCover->setObjectName("reveal-cover");
  revealCover->setGeometry(area.rect());
  area.installEventFilter(this);
  connect(&state, &InkPageState::rebuild, this, &EditorReveal::sync);
  sync();
}

bool EditorReveal::overPrevious() const {
  return state.page.replace || state.page.animate;
}

void EditorReveal::sync() {
  const QColor colour = desk();
  const bool over = overPrevious();
  body.setColour(colour);
  body.setState(over, state.revealed);
  revealCover->setColour(colour);
  const bool done = state.revealed || over;
  revealCover->setDone(done);
  revealCover->setVisible(!done);
  if (!done) revealCover->raise();
  // An animated tab is not seen at all before it is revealed.
  const bool hidden = state.page.animate && !state.revealed;
  if (hidden && !unseen) {
    unseen = new QGraphicsOpacityEffect(&screen);
    unseen->setOpacity(0);
    screen.setGraphicsEffect(unseen);
  } else if (!hidden && unseen) {
    screen.setGraphicsEffect(nullptr);  // deletes the effect
    // The widget owned the effect, so a kept pointer would dangle, and the next hiding would make
    // no new one.
    unseen = nullptr;
  }
}

bool EditorReveal::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &area) {
    if (event->type() == QEvent::Resize) revealCover->setGeometry(area.rect());
    // Layers added to the pages area later stay under the cover.
    if (event->type() == QEvent::ChildAdded && revealCover->isVisible()) revealCover->raise();
  }
  return false;
}

}  // namespace plumwick
