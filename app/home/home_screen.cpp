/*
 * Keeps the home in step with the launcher state by building the content anew and deleting the old
 * one. State changes and resizes go through markDirty, which gathers them into one rebuild;
 * rebuild carries over scroll position, focus and cursor. When the classic home changes folder, a
 * picture of the old content slides out over the new one: startSlide sets this up, placeSlide
 * moves both, endSlide clears it away. Back keys, the back button and a filter on the whole
 * application report to the state.
 */
#include "app/home/home_screen.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_label.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_motion.h"
#include "app/home/home_c.h"
#include "app/home/home_classic.h"
#include "app/home/imported_view.h"
#include "app/home/launcher_state.h"
#include "app/library/unsorted_inbox.h"

namespace plumwick {

namespace {

QLabel* text(const QString& s, const DsTextStyle& style, QWidget* parent = nullptr) {
  return dsLabel(s, style, false, parent);
}

// The picture of the content that slides away, fading as it goes.
class LeavingContent : public QWidget {
 public:
  LeavingContent(QPixmap picture, QWidget* parent) : QWidget(parent), picture(std::move(picture)) {
    setObjectName("home-leaving");
    // The picture lies on top of the new content, so presses must pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The widget itself stays put; the picture is drawn shifted inside it and clipped at its edges.
  void place(double x, double opacity) {
    dx = x;
    alpha = opacity;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(alpha);
    p.drawPixmap(QPointF(dx, 0), picture);
  }

 private:
  QPixmap picture;
  double dx = 0, alpha = 1;
};

}  // namespace

// classic takes a reference to *homeC, so homeC must be made first. That order comes from the
// members' declaration in the class, not from this list.
HomeScreen::HomeScreen(LauncherState& s, QWidget* parent)
    : QWidget(parent),
      state(s),
      homeC(std::make_unique<HomeC>(s, this)),
      classic(std::make_unique<HomeClassic>(s, *homeC, this)) {
  setObjectName("home");
  setFocusPolicy(Qt::StrongFocus);
  connect(&state, &LauncherState::changed, this, &HomeScreen::markDirty);
  // Presses on child widgets go to those widgets, so the filter sits on the application to see
  // them all.
  qApp->installEventFilter(this);
  rebuild();
}

HomeScreen::~HomeScreen() {
  qApp->removeEventFilter(this);
}

// Waits for the event loop, because rebuild deletes the content and with it perhaps the button
// whose click caused the change. Ten changes in one turn give one rebuild. The flag is cleared
// before building, so a change made meanwhile asks for another; with `this` as context the call
// lapses if the screen is gone.
void HomeScreen::markDirty() {
  if (dirty) return;
  dirty = true;
  QTimer::singleShot(0, this, [this] {
    dirty = false;
    rebuild();
  });
}

void HomeScreen::rebuild() {
  ++buildCount;
  // The shown folder keeps its scroll position across rebuilds; another
  // folder starts at its top.
  int keptScroll = 0;
  if (content)
    if (auto* old = content->findChild<QScrollArea*>("home-scroll")) keptScroll = old->verticalScrollBar()->value();
  const QString key = homeC->scrollKey();
  // A field made anew takes over the focus and cursor of the one it replaces.
  QString focusedKey;
  int cursor = 0;
  // A field without an object name could not be found again in the new content.
  if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      field && isAncestorOf(field) && !field->objectName().isEmpty()) {
    focusedKey = field->objectName();
    cursor = field->cursorPosition();
  }
  // The same folder built again while it slides in keeps sliding.
  const bool keepSliding = slide && key == shownKey;
  // Has to come before the grab below, so that the old content is pictured at rest and without its
  // fade.
  if (!keepSliding) endSlide();
  // Another folder of the classic home slides in sideways over the old one.
  const bool wasClassic = shownClassic && content && state.booted();
  // A null picture means no slide: the key is the same, motion is off, or the old content was not
  // a classic home.
  const QPixmap old = wasClassic && key != shownKey && Ds::motion(this, slideMs) > 0 ? content->grab() : QPixmap();
  QWidget* made = nullptr;
  // A screen whose building fails shows the failure in its place.
  try {
    made = buildContent();
  } catch (const std::exception& e) {
    made = buildError("Something went wrong on this screen.\n\n" + QString::fromUtf8(e.what()), false);
  }
  delete content;
  content = made;
  content->setParent(this);
  content->setGeometry(rect());
  content->show();
  shownWide = state.tabbed();
  if (auto* scroll = content->findChild<QScrollArea*>("home-scroll")) {
    // setValue clamps to the range, so the inner widget needs its size before the position is put
    // back.
    scroll->widget()->adjustSize();
    if (key == shownKey) scroll->verticalScrollBar()->setValue(keptScroll);
    // Emitted by hand so that listeners run even when the range has not changed.
    emit scroll->verticalScrollBar()->rangeChanged(scroll->verticalScrollBar()->minimum(),
                                                   scroll->verticalScrollBar()->maximum());
  }
  shownKey = key;
  if (auto* field = focusedKey.isEmpty() ? nullptr : content->findChild<QLineEdit*>(focusedKey)) {
    // Focus arriving by Tab would select the whole text; this reason does not.
    field->setFocus(Qt::OtherFocusReason);
    field->setCursorPosition(cursor);
  }
  // Elements are reported where they come to rest.
  if (automationRun()) traceKeyedElements(content);
  if (!old.isNull() && shownClassic) {
    startSlide(old, state.movingBack());
  } else if (keepSliding && shownClassic) {
    // The new content has no effect yet and was stacked above the picture. It gets its own fade,
    // the picture goes back on top, and both are placed at the current step without waiting for
    // the next tick.
    content->setGraphicsEffect(new QGraphicsOpacityEffect(content));
    leaving->raise();
    placeSlide(slide->currentValue().toDouble());
  } else if (keepSliding) {
    endSlide();
  }
}

// Expects no slide to be under way; rebuild has called endSlide whenever the key changed.
void HomeScreen::startSlide(const QPixmap& old, bool backwards) {
  slideWay = backwards ? -1 : 1;
  leaving = new LeavingContent(old, this);
  leaving->setGeometry(rect());
  leaving->show();
  leaving->raise();
  content->setGraphicsEffect(new QGraphicsOpacityEffect(content));
  slide = new QVariantAnimation(this);
  slide->setStartValue(0.0);
  slide->setEndValue(1.0);
  slide->setDuration(Ds::motion(this, slideMs));
  connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { placeSlide(v.toDouble()); });
  connect(slide, &QVariantAnimation::finished, this, [this] { endSlide(); });
  // Placed before the start, so that the new content does not flash at its final place.
  placeSlide(0);
  slide->start();
}

// Shared axis: the old content leaves towards the far side while fading out
// over the first 30 %, the new one comes from the near side and fades in.
void HomeScreen::placeSlide(double t) {
  // The distance is eased, the fading follows plain t: at 0.15 the old content is at half opacity,
  // at 0.3 it is gone and the new one begins, at 0.65 that one is at half. slideWay of -1 mirrors
  // both moves.
  const double moved = DsCurves::easeInOut().valueForProgress(t);
  const double d = slideDistance * slideWay;
  if (auto* away = static_cast<LeavingContent*>(leaving)) away->place(-d * moved, 1 - std::min(1.0, t / 0.3));
  if (content) {
    content->move(int(std::round(d * (1 - moved))), 0);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect()))
      fade->setOpacity(std::clamp((t - 0.3) / 0.7, 0.0, 1.0));
  }
}

void HomeScreen::endSlide() {
  if (!slide && !leaving) return;
  if (slide) {
    // Disconnected first, so that no late signal reaches the screen. deleteLater is needed because
    // this may run inside the animation's own finished signal.
    slide->disconnect(this);
    slide->stop();
    slide->deleteLater();
    slide = nullptr;
  }
  delete leaving;
  leaving = nullptr;
  if (content) {
    // Passing null also deletes the effect; the geometry undoes the shift made by placeSlide.
    content->setGraphicsEffect(nullptr);
    content->setGeometry(rect());
  }
}

void HomeScreen::resizeEvent(QResizeEvent*) {
  // The content is laid out for a width: a new width builds it anew.
  endSlide();
  if (content) content->setGeometry(rect());
  markDirty();
}

QWidget* HomeScreen::buildError(const QString& message, bool boot) {
  auto* page = new QWidget;
  page->setObjectName("home-error");
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(32, 32, 32, 32);
  col->setSpacing(16);
  auto* label = text(message, Ds::body(argbColor(DsColors::muted)));
  label->setWordWrap(true);
  label->setObjectName("error-text");
  col->addWidget(label);
  auto* again = new DsButton(
      "Try again",
      [this, boot] {
        if (boot)
          state.retryBoot();
        else
          state.act(state.refresh(), "refresh");
      },
      DsButtonKind::tonal);
  again->setObjectName("retry");
  col->addWidget(again, 0, Qt::AlignLeft);
  col->addStretch(1);
  return page;
}

QWidget* HomeScreen::buildContent() {
  // Cleared first, so that an early return or an exception counts as not classic and starts no
  // slide.
  shownClassic = false;
  if (state.bootError()) return buildError("Plumwick could not read your notes.\n\n" + *state.bootError(), true);
  if (!state.booted()) {
    auto* empty = new QWidget;  // nothing is shown until the library is known
    empty->setObjectName("home-empty");
    return empty;
  }
  const double w = width();
  // The flags of the environment, if it has its own, win over the global ones.
  const Lab& flags = state.environment().lab ? *state.environment().lab : lab();
  QWidget* home = !flags.designC() ? classic->home(w) : state.tabbed() ? homeC->homeDesk(w) : homeC->homePhone(w);
  shownClassic = !flags.designC();
  home->setObjectName("home-content");
  return home;
}

void HomeScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argbColor(DsColors::background));
}

void HomeScreen::keyPressEvent(QKeyEvent* e) {
  const bool backKey = (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) ||
                       (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier);
  // The key is used up when there was somewhere to go back to; otherwise it goes on to the base
  // class.
  if (backKey && state.back()) return;
  QWidget::keyPressEvent(e);
}

void HomeScreen::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::BackButton && state.back()) return;
  QWidget::mousePressEvent(e);
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event) {
  // Every press on the home is noted, never taken: the next popup grows from it.
  if (event->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    // isAncestorOf does not count the widget itself and stops at window borders, so presses in a
    // separate popup window are left out.
    if (w && (w == this || isAncestorOf(w))) {
      const auto* m = static_cast<QMouseEvent*>(event);
      // Stored in window coordinates, whichever child was pressed.
      state.setLastTap(window()->mapFromGlobal(m->globalPosition()));
    }
  }
  return false;
}

}  // namespace plumwick
