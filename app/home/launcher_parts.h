#pragma once
// What the units of the launcher state share and nobody else sees: the
// objects on disk it owns, one opening of a note, and running library work
// on its worker.
#include <memory>
#include <optional>

#include "app/base/frame_clock.h"
#include "app/home/future_await.h"
#include "app/home/launcher_state.h"
#include "app/library/card_cache.h"
#include "app/library/library_worker.h"
#include "app/library/note_pdf_packer.h"
#include "app/library/note_store.h"
#include "app/library/unsorted_inbox.h"
#include "app/model/text_box_geometry.h"

namespace plumwick {

// The library objects. Worker jobs hold them too, so a job still queued
// when the launcher goes never outlives what it works on.
struct LauncherState::Files {
  explicit Files(textBox::Look look) : look(std::move(look)) {}
  textBox::Look look;  // how packing lays text boxes out
  std::shared_ptr<NoteLibrary> library;
  std::shared_ptr<Spaces> spaces;
  std::shared_ptr<Inbox> inbox;
  std::shared_ptr<NoteCards> cards;
  std::shared_ptr<NoteStore> store;
  std::shared_ptr<NotePdfPacker> packer;
};

// One opening of a note, from the open to the end of its close handling.
struct LauncherState::Opening {
  Opening() { doneSignal.start(); }
  QString note;                    // the PDF file or the note folder
  std::optional<QString> working;  // a PDF note's working copy
  bool pdf = false;
  bool inside = true;  // lies in the library; a folder from elsewhere is only saved
  QString id;
  int number = 0;
  // Fired by the editor when it goes, with its final save.
  QPromise<void> doneSignal;
  QFuture<void> finalSave = QtFuture::makeReadyFuture();
  NoteRouteRef route;
  std::unique_ptr<ClockTimer> idleTick;  // the 30 s write-back check
};

template <class F>
auto LauncherState::onWorker(F job) {
  return worker->run(std::move(job));
}

}  // namespace plumwick
