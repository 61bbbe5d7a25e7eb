#include "app/home/home_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_menu.h"
#include "app/home/imported_place.h"
#include "app/home/imported_view.h"
#include "app/home/launcher_state.h"
#include "app/home/onenote_card.h"
#include "app/home/onenote_card_view.h"
#include "app/library/unsorted_inbox.h"

namespace plumwick {

namespace {

constexpr char32_t folderGlyph = 0xE25A;
constexpr char32_t noteGlyph = 0xE34E;
constexpr char32_t unsortedGlyph = 0xE4AA;
constexpr char32_t trashGlyph = 0xE4A6;
constexpr char32_t newNoteGlyph = 0xE34C;
constexpr char32_t backGlyph = 0xE138;
constexpr char32_t importedGlyph = 0xE20C;
constexpr char32_t oneNoteGlyph = 0xE34E;

QLabel* text(const QString& s, const DsTextStyle& style, QWidget* parent = nullptr) {
  auto* label = new QLabel(s, parent);
  label->setFont(style.font());
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, style.color);
  label->setPalette(pal);
  label->setTextFormat(Qt::PlainText);
  return label;
}

DsMenuRow* row(const QString& key, char32_t glyph, const QString& label, std::function<void()> onTap) {
  DsMenuItem item;
  item.label = label;
  item.icon = DsGlyph{glyph};
  item.key = key;
  auto* r = new DsMenuRow(item, std::move(onTap), false);
  r->setObjectName(key);
  r->setAccessibleName(label);
  return r;
}

QString placeName(Place p) {
  switch (p) {
    case Place::notes:
      return "notes";
    case Place::imported:
      return "imported";
    case Place::unsorted:
      return "unsorted";
    case Place::trash:
      return "trash";
    case Place::settings:
      return "settings";
  }
  return {};
}

}  // namespace

HomeScreen::HomeScreen(LauncherState& s, QWidget* parent) : QWidget(parent), state(s) {
  setObjectName("home");
  setFocusPolicy(Qt::StrongFocus);
  scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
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
  // A field made anew takes over the focus and cursor of the one it replaces.
  QString focusedKey;
  int cursor = 0;
  if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      field && isAncestorOf(field) && !field->objectName().isEmpty()) {
    focusedKey = field->objectName();
    cursor = field->cursorPosition();
  }
  QWidget* content = nullptr;
  // A screen whose building fails shows the failure in its place.
  try {
    content = buildContent();
  } catch (const std::exception& e) {
    content = buildError("Something went wrong on this screen.\n\n" + QString::fromUtf8(e.what()), false);
  }
  content->setAutoFillBackground(false);
  scroll->setWidget(content);  // deletes the old content
  if (auto* field = focusedKey.isEmpty() ? nullptr : content->findChild<QLineEdit*>(focusedKey)) {
    field->setFocus(Qt::OtherFocusReason);
    field->setCursorPosition(cursor);
  }
  if (automationRun()) traceKeyedElements(content);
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
  auto* page = new QWidget;
  page->setObjectName("home-content");
  auto* col = new QVBoxLayout(page);
  const int side = width() >= 600 ? 32 : 16;
  col->setContentsMargins(side, 24, side, 24);
  col->setSpacing(4);
  col->addWidget(placeBar());
  col->addSpacing(16);
  if (state.oneNote().oneNoteShown()) {
    col->addWidget(oneNoteCardView(state.oneNote()));
    col->addSpacing(16);
  }
  if (state.currentPlace() == Place::imported)
    col->addWidget(importedPlaceView(state));
  else
    col->addWidget(state.currentPlace() == Place::trash ? trashPlace() : notesPlace());
  col->addStretch(1);
  return page;
}

QWidget* HomeScreen::placeBar() {
  auto* bar = new QWidget;
  auto* r = new QHBoxLayout(bar);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(4);
  const Place shown = state.currentPlace();
  const bool inUnsorted = shown == Place::notes && state.trail().size() == 1 && state.inbox() &&
                          state.trail().front().folder == state.inbox()->dir();
  auto place = [&](Place p, char32_t glyph, const QString& label) {
    auto* b = row("place:" + placeName(p), glyph, label, [this, p] { state.act(state.goPlace(p), "show a place"); });
    const bool selected = p == Place::unsorted ? inUnsorted : (p == shown && !inUnsorted);
    b->setSelected(selected);
    r->addWidget(b);
  };
  place(Place::notes, folderGlyph, "My notes");
  if (state.oneNote().found()) {
    const int fresh = state.imported().importedNew();
    place(Place::imported, importedGlyph, fresh ? QString("Imported, %1").arg(fresh) : QString("Imported"));
  }
  const auto waiting = state.unfiled().size();
  place(Place::unsorted, unsortedGlyph, waiting ? QString("Unsorted, %1").arg(waiting) : QString("Unsorted"));
  place(Place::trash, trashGlyph, "Trash");
  r->addStretch(1);
  return bar;
}

QWidget* HomeScreen::notesPlace() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);

  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  if (!state.trail().empty()) {
    auto* up = new DsIconButton(DsGlyph{backGlyph}, "Back",
                                [this] { state.act(state.goTo(int(state.trail().size()) - 1), "go up"); });
    up->setObjectName("back");
    head->addWidget(up);
  }
  QString title = "My notes";
  if (!state.trail().empty()) {
    QStringList names;
    for (const auto& t : state.trail()) names << t.name;
    title = names.join(" / ");
  } else if (state.currentSpace() && !state.currentSpace()->name.isEmpty() && state.spaceList().size() > 1) {
    title = state.currentSpace()->name;
  }
  auto* heading = text(title, Ds::pageTitle());
  heading->setObjectName("home-title");
  head->addWidget(heading, 1);
  if (state.trail().empty() && state.oneNote().found()) {
    auto* fromOneNote = new DsButton(
        "From OneNote", [this] { state.oneNote().act(state.oneNote().chooseOneNote(), "choose OneNote notebooks"); },
        DsButtonKind::ghost, DsGlyph{oneNoteGlyph});
    fromOneNote->setObjectName("From OneNote");
    head->addWidget(fromOneNote);
  }
  auto* create = new DsButton(
      "New note", [this] { state.act(state.newNote(), "make a note"); }, DsButtonKind::primary, DsGlyph{newNoteGlyph});
  create->setObjectName("New note");
  head->addWidget(create);
  col->addLayout(head);
  col->addSpacing(16);

  // A large library takes a moment to read: the home is there at once, its
  // list follows when the shown folder has been read.
  if (!state.listing()) {
    auto* reading = new QWidget;
    reading->setObjectName("home-reading");
    col->addWidget(reading);
    return box;
  }
  const Listing& listing = *state.listing();
  const QString inboxDir = state.inbox() ? state.inbox()->dir() : QString();
  int shown = 0;
  for (const FolderInfo& folder : listing.folders) {
    if (folder.dir == inboxDir) continue;  // the inbox is a place of its own
    col->addWidget(row("folder:" + folder.name, folderGlyph, folder.name,
                       [this, folder] { state.act(state.enter(folder), "enter " + folder.name); }));
    ++shown;
  }
  for (const NoteInfo& note : listing.notes) {
    const QString entity = note.entity;
    col->addWidget(
        row("note:" + note.title, noteGlyph, note.title, [this, entity] { state.act(state.open(entity), "open"); }));
    ++shown;
  }
  if (shown == 0) {
    auto* empty = text("Nothing here yet. Make a note to start.", Ds::body(argbColor(DsColors::muted)));
    empty->setObjectName("home-nothing");
    col->addWidget(empty);
  }
  return box;
}

QWidget* HomeScreen::trashPlace() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  col->addWidget(text("Trash", Ds::pageTitle()));
  col->addSpacing(16);
  const auto& items = state.trashed();
  if (items && items->empty()) col->addWidget(text("Nothing in the trash.", Ds::body(argbColor(DsColors::muted))));
  if (items)
    for (const Trashed& t : *items) {
      auto* r = text(t.name, Ds::bodyStrong());
      r->setObjectName("trashed:" + t.name);
      col->addWidget(r);
    }
  return box;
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
