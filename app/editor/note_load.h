#pragma once
// Reading a note folder into the editor's page records: the manifest, the
// files of every page and side page, the PDF documents behind PDF pages (one
// open document per source on the shared engine), canvases, and the
// remembered view. The first record is on screen and takes input meanwhile;
// what was drawn on it stays on top of the loaded content.
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <memory>
#include <optional>

#include "app/editor/page_record.h"
#include "app/model/manifest.h"

namespace plumwick {

class InkPageState;
class NoteSave;

class NoteLoad : public QObject, public std::enable_shared_from_this<NoteLoad> {
  Q_OBJECT
 public:
  static constexpr double noPdfH = 1018.08;
  static constexpr double canvasH = 520;

  // Installs itself as the state's load; `save` learns whether the load failed.
  static std::shared_ptr<NoteLoad> attach(InkPageState& state, std::shared_ptr<NoteSave> save);

  // Starts the load; `finished` completes when it ended, with or without error.
  void load();
  QFuture<void> finished() const { return done; }
  bool failed() const { return loadFailed; }

  // The engine's page for a PDF page entry, or none.
  QFuture<std::optional<PdfPageRef>> pdfPageOf(const PageEntry& entry);
  // Applies the remembered top y on the next `count` frames.
  void restoreView(int count, double y);

  struct Read;

 private:
  NoteLoad(InkPageState& state, std::shared_ptr<NoteSave> save);
  // The engine's pages of the manifest's entries, by entry.
  using PdfRefs = std::vector<std::optional<PdfPageRef>>;
  void takeManifest(QFuture<Manifest> manifest, const QString& folder, bool sheet);
  void takeRead(QFuture<Read> read, const PdfRefs& refs);
  // Opens the note's PDF pages into `refs`, source by source from `source`
  // on, and then finishes `opened`.
  void openPdfs(std::shared_ptr<const Manifest> manifest, std::shared_ptr<PdfRefs> refs, std::size_t source,
                std::shared_ptr<QPromise<void>> opened);
  // The open document of a note-relative source path, opened when missing.
  QFuture<PdfHandle> documentOf(const QString& source);
  void build(const Read& read);
  void end(bool ok);

  QPointer<InkPageState> state;
  std::weak_ptr<NoteSave> save;
  QFuture<void> done;
  std::shared_ptr<QPromise<void>> promise;
  bool loadFailed = false;
};

}  // namespace plumwick
