#pragma once
// The editor's pages area on screen over one text page, 1920 by 1080 at
// zoom 2, with its save and journal: what the text-typing benchmarks share.
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_save.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_field_host.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick::bench {

struct TextAreaRig {
  QTemporaryDir folder;
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;
  std::shared_ptr<NoteSave> save;
  std::unique_ptr<PagesArea> area;
  PgRef page;

  // `ready` fills the page before the editor starts.
  explicit TextAreaRig(const std::function<void(Pg&)>& ready = {}) {
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return true; };
    flags.set("sheet", false);
    InkPage note;
    note.folder = QDir(folder.path());
    state = std::make_unique<InkPageState>(note, clock, PdfEngine::shared(), flags, hooks);
    save = NoteSave::attach(*state);
    area = std::make_unique<PagesArea>(*state);
    journal::install(*state);
    page = state->pages.front();
    page->entry = PageEntry::flow();
    page->files.emplace(folder.path(), *page->entry, false);
    if (ready) ready(*page);
    state->start();
    area->resize(1920, 1080);
    area->show();
    QCoreApplication::processEvents();
    state->zoom = 2 / state->fit();
    state->viewChanged();
  }
  // The repaints the editor asked for are painted, as the window system's
  // next frame would; gives whether anything was painted.
  bool drawn() {
    const int before = area->paints();
    QCoreApplication::processEvents();
    return area->paints() > before;
  }
  // An "x" typed at the text host, as the window system delivers it.
  void typeX() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(&area->texts().host(), &press);
  }
};

}  // namespace plumwick::bench
