// The open-note tabs: the device state is their record, the tab list its
// current picture. Members of LauncherState.
#include "app/base/device_state.h"
#include "app/home/launcher_parts.h"

namespace plumwick {

namespace {

// The last part of the id, without a final ".pdf" in any case.
QString tabTitle(const QString& id) {
  QString title = id.mid(id.lastIndexOf(u'/') + 1);
  if (title.endsWith(".pdf", Qt::CaseInsensitive)) title.chop(4);
  return title;
}

}  // namespace

void LauncherState::readTabs() {
  if (!files->library || !device) return;
  std::vector<NoteTab> list;
  const QPointer<LauncherState> self(this);
  for (const NoteTabEntry& entry : device->tabs()) {
    if (!files->library->noteAt(entry.note)) continue;  // gone for now; the record stays
    const QString id = entry.note;
    NoteTab tab;
    tab.note = id;
    tab.title = tabTitle(id);
    tab.colour = entry.colour;
    tab.onOpen = [self, id] {
      if (self) self->act(self->openTab(id), "open the tab " + id);
    };
    tab.onClose = [self, id] {
      if (self) self->act(self->closeTab(id), "close the tab " + id);
    };
    list.push_back(std::move(tab));
  }
  tabs.set(std::move(list));
}

QFuture<void> LauncherState::openTab(QString id) {
  if (editing == id || !files->library) co_return;
  const std::optional<QString> note = files->library->noteAt(id);
  if (!note) {
    readTabs();
    co_return;
  }
  const bool inEditor = editing.has_value();
  auto opened = open(*note, std::nullopt, !inEditor, false, inEditor);
  co_await guard(this, opened);
}

QFuture<void> LauncherState::closeTab(QString id) {
  if (!device) co_return;
  auto forgetting = device->closeTab(id);
  co_await guard(this, forgetting);
  readTabs();
  if (editing == id) toHome();
}

}  // namespace plumwick
