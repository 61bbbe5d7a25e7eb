/*
 * Opens a note folder through the editor's own page state, loader and journal, waits for loading
 * to end and copies what the checks need into an OpenedNote, which outlives the state.
 */
#include <QCoreApplication>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_load.h"
#include "app/editor/note_save.h"
#include "app/editor/undo_journal.h"
#include "app/pdf/pdf_engine.h"
#include "tests/onenote/editor_open.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

OpenedNote openInEditor(const QString& folder) {
  ManualFrameClock clock;
  Lab flags;
  InkPage page;
  page.folder = QDir(folder);
  InkPageState state(page, clock, PdfEngine::shared(), flags);
  auto save = NoteSave::attach(state);
  auto loader = NoteLoad::attach(state, save);
  journal::install(state);
  state.start();
  await(loader->finished(), 20000);
  // Handles events still queued when the wait ended, before the pages are read.
  QCoreApplication::processEvents();
  OpenedNote out;
  out.failed = loader->failed();
  for (const PgRef& p : state.pages) {
    out.kinds.push_back(p->kind());
    out.pdfShown.push_back(p->pdfPage.has_value() && p->pdfPage->info.width > 0);
    std::vector<qsizetype> points;
    for (const Stroke& s : p->doc()->strokes()) points.push_back(s.points.size());
    out.points.push_back(points);
    // textAt picks the entry to read from the page's text history.
    out.texts.push_back(p->textHistory[p->textAt].value.text);
  }
  // The pages must be copied out before the state is disposed.
  state.dispose();
  return out;
}

}  // namespace plumwick::test
