#include "app/home/home_screen.h"

#include <QApplication>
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

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_label.h"
#include "app/design/ds_menu.h"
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

}  // namespace

HomeScreen::HomeScreen(LauncherState& s, QWidget* parent)
    : QWidget(parent),
      state(s),
      homeC(std::make_unique<HomeC>(s, this)),
      classic(std::make_unique<HomeClassic>(s, *homeC, this)) {
  setObjectName("home");
  setFocusPolicy(Qt::StrongFocus);
  connect(&state, &LauncherState::changed, this, &HomeScreen::markDirty);
  qApp->installEventFilter(this);
  rebuild();
}

HomeScreen::~HomeScreen() {
  qApp->removeEventFilter(this);
}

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
  if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      field && isAncestorOf(field) && !field->objectName().isEmpty()) {
    focusedKey = field->objectName();
    cursor = field->cursorPosition();
  }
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
    scroll->widget()->adjustSize();
    if (key == shownKey) scroll->verticalScrollBar()->setValue(keptScroll);
    emit scroll->verticalScrollBar()->rangeChanged(scroll->verticalScrollBar()->minimum(),
                                                   scroll->verticalScrollBar()->maximum());
  }
  shownKey = key;
  if (auto* field = focusedKey.isEmpty() ? nullptr : content->findChild<QLineEdit*>(focusedKey)) {
    field->setFocus(Qt::OtherFocusReason);
    field->setCursorPosition(cursor);
  }
  if (automationRun()) traceKeyedElements(content);
}

void HomeScreen::resizeEvent(QResizeEvent*) {
  // The content is laid out for a width: a new width builds it anew.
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
  if (state.bootError()) return buildError("Plumwick could not read your notes.\n\n" + *state.bootError(), true);
  if (!state.booted()) {
    auto* empty = new QWidget;  // nothing is shown until the library is known
    empty->setObjectName("home-empty");
    return empty;
  }
  const double w = width();
  const Lab& flags = state.environment().lab ? *state.environment().lab : lab();
  QWidget* home = !flags.designC() ? classic->home(w) : state.tabbed() ? homeC->homeDesk(w) : homeC->homePhone(w);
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
    if (w && (w == this || isAncestorOf(w))) {
      const auto* m = static_cast<QMouseEvent*>(event);
      state.setLastTap(window()->mapFromGlobal(m->globalPosition()));
    }
  }
  return false;
}

}  // namespace plumwick
