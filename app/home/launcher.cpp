/*
 * Joins the launcher state to the widgets on the screen. The constructor fills an Env with
 * callbacks that open dialogs and snacks, hands it to the state, and starts the boot once the
 * widgets exist and the navigator has its presenter. From then on show() and hide() create and
 * drop note editors, kept in a map by route, and place() lays everything out after a resize or a
 * change of the state.
 */
#include "app/home/launcher.h"

#include <QDir>
#include <QResizeEvent>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_popup.h"
#include "app/design/ds_snack.h"
#include "app/editor/note_entry.h"
#include "app/home/colour_dialog.h"
#include "app/home/future_await.h"
#include "app/home/home_screen.h"
#include "app/home/home_tabs.h"
#include "app/home/imported_view.h"
#include "app/home/name_dialog.h"
#include "app/home/onenote_dialogs.h"
#include "app/home/space_dialogs.h"
#include "app/home/space_switcher.h"

namespace plumwick {

Launcher::Launcher(std::optional<QString> notes, std::optional<QString> stateDir, UpdateState*, Options options,
                   QWidget* parent)
    : QWidget(parent) {
  setObjectName("launcher");
  LauncherState::Env env;
  // The state is a child, deleted in the base destructor when this class's own part is already
  // gone. Callbacks that need the launcher therefore check a QPointer instead of capturing this.
  const QPointer<Launcher> self(this);
  env.screenSize = [self] { return self ? QSizeF(self->window()->size()) : QSizeF(); };
  env.reducedMotion = [] { return Ds::reducedMotion(); };
  env.problem = [self](const QString& title, const QString& message, const std::optional<QString>& details) {
    if (self) DsSnack::problem(self, title, message, details);
  };
  // Page routes stay open, because a note shown as a popup is one.
  env.closeOverlays = [self] {
    if (!self) return;
    for (DsOverlayRoute* r : DsOverlayRoute::openOn(self->window()))
      if (!qobject_cast<DsPageRoute*>(r)) r->dismiss();
  };
  // With the launcher gone, the questions answer with a finished future that holds no value, so a
  // waiting coroutine goes on instead of hanging.
  env.showChooser = [self](std::vector<ChooserRow> rows, QString title) {
    if (!self) return QtFuture::makeReadyFuture(std::optional<QString>());
    return showFolderChooser(self, std::move(rows), std::move(title));
  };
  env.done = [self](const QString& text) {
    if (self) DsSnack::done(self, text);
  };
  env.chooseNotebooks = [self](const NotebookChoice& choice) {
    if (!self) return readyFuture(std::optional<QList<OneNoteBook>>());
    return showNotebookChoice(self, choice);
  };
  env.pdfDefaultSuggestion = options.pdfDefaultSuggestion;
  env.setPdfDefault = options.setPdfDefault;
  env.updateShown = options.updateShown;
  env.updateCard = options.updateCard;
  env.undo = [self](const QString& text, std::function<void()> onUndo) {
    if (!self) return;
    DsSnack::undo(self, text, std::move(onUndo));
    if (automationRun()) traceKeyedElements(self->window());
  };
  env.chooseColour = [self](std::uint32_t current) {
    if (!self) return readyFuture(std::optional<std::uint32_t>());
    return chooseFolderColour(self, current);
  };
  env.ask = [self](const QString& title, const QString& hint, const QString& start, const QString& confirm,
                   std::optional<QRectF> anchor) {
    if (!self) return QtFuture::makeReadyFuture(std::optional<QString>());
    return askName(self, {title, start, confirm, hint}, anchor);
  };
  env.switcher = [self](std::vector<Space> spaces, Space space, Semester semester, QRectF anchor) {
    if (!self) return readyFuture(std::optional<SwitcherChoice>());
    return showSwitcher(self, std::move(spaces), std::move(space), std::move(semester), anchor);
  };
  env.askNewSpace = [self] {
    if (!self) return readyFuture(std::optional<NewSpaceAnswer>());
    return askNewSpace(self);
  };
  env.askNewSemester = [self](NewSemesterQuestion question) {
    if (!self) return readyFuture(std::optional<NewSemesterAnswer>());
    return askNewSemester(self, std::move(question));
  };
  // Runs last, so it can replace any callback set above, and before env is moved into the state.
  if (options.adjust) options.adjust(env);
  launcherState = new LauncherState(std::move(notes), std::move(stateDir), std::move(env), this);
  if (options.watchUpdates)
    options.watchUpdates([s = QPointer<LauncherState>(launcherState)] {
      if (s) emit s->changed();
    });
  launcherState->navigator().setPresenter(this);

  strip = new HomeTabs(launcherState->noteTabs(), this);
  body = new QWidget(this);
  homeScreen = new HomeScreen(*launcherState, body);
  connect(launcherState, &LauncherState::changed, this, &Launcher::place);

  if (options.openNote) {
    QDir().mkpath(*options.openNote);
    launcherState->openAtStart(*options.openNote);
  }
  place();
  launcherState->start();
}

// The navigator lets go first, or it could call into a half destroyed presenter. The QPointers are
// null for popups and editors that are already gone.
Launcher::~Launcher() {
  launcherState->navigator().setPresenter(nullptr);
  for (auto& [route, s] : shown) {
    if (s.popup) s.popup->deleteLater();
    if (s.editor) s.editor->deleteLater();
  }
}

NoteEditorHost* Launcher::editorOf(const NoteRouteRef& route) const {
  const auto it = shown.find(route.get());
  return it == shown.end() ? nullptr : it->second.editor.data();
}

// The body gets what the strip leaves, never less than 0: were the bar 40 high in a window of 20,
// max(0, -20) gives 0. Editors in tabs cover the strip too; popups are left alone here.
void Launcher::place() {
  const bool tabs = launcherState->tabbed();
  strip->setVisible(tabs);
  const int top = tabs ? HomeTabs::barHeight : 0;
  if (tabs) strip->setGeometry(0, 0, width(), HomeTabs::barHeight);
  body->setGeometry(0, top, width(), std::max(0, height() - top));
  homeScreen->setGeometry(body->rect());
  for (auto& [route, s] : shown)
    if (!s.popup && s.editor) s.editor->setGeometry(rect());
}

void Launcher::resizeEvent(QResizeEvent*) {
  place();
}

void Launcher::show(const NoteRouteRef& route) {
  Shown s;
  if (route->kind() == RouteKind::popup) {
    s.editor = new NoteEditorHost(route->page());
    s.popup = openFromRoute(this, s.editor, route->alignment(), route->animate(), Ds::reducedMotion());
  } else {
    // The whole window: the editor shows the tabs in its own bar.
    s.editor = new NoteEditorHost(route->page(), this);
    s.editor->setGeometry(rect());
    s.editor->show();
    s.editor->raise();
  }
  // The key is the bare address and does not keep the route alive, so hide() has to remove the
  // entry before the route dies.
  shown[route.get()] = s;
}

// The entry is copied and erased before anything closes, so editorOf() no longer finds the editor
// during the closing. A route that is not in the map is ignored, which makes a second call
// harmless.
void Launcher::hide(const NoteRouteRef& route) {
  const auto it = shown.find(route.get());
  if (it == shown.end()) return;
  Shown s = it->second;
  shown.erase(it);
  if (s.popup) {
    s.popup->dismiss();  // its closing transition ends the editor
  } else if (s.editor) {
    // Later: the press that asked for this may still be running inside it.
    s.editor->QWidget::hide();
    s.editor->deleteLater();
  }
  // Only the last route gives the focus back to the home; otherwise another note is still on the
  // screen.
  if (shown.empty()) homeScreen->setFocus(Qt::OtherFocusReason);
}

void Launcher::settled(const NoteRouteRef&) {
  // A settled tab covers everything below it already; nothing more to draw.
}

// The entry stays in the map, so a later hide() still removes the editor's widget.
void Launcher::flush(const NoteRouteRef& route) {
  if (NoteEditorHost* editor = editorOf(route)) editor->end();
}

}  // namespace plumwick
