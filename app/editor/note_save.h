#pragma once
// The editor's autosave: every edit marks its page, and one second after the
// last edit the marked pages are written, each page through its own chain of
// writes (text before ink) and the manifest through one chain of its own. A
// failed write keeps its page marked and is retried 3 s later; the third
// failure in a row asks the screen to show a problem. The closing save
// retries once and then fails visibly, so the launcher leaves the note alone.
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <unordered_map>

#include "app/base/serial_queue.h"
#include "app/base/swap_file.h"
#include "app/editor/page_record.h"

namespace plumwick {

class InkPageState;

// Thrown into the closing save's future when something is still unsaved.
class NotSavedError : public std::runtime_error {
 public:
  NotSavedError() : std::runtime_error("This note could not be saved") {}
};

class NoteSave : public QObject, public std::enable_shared_from_this<NoteSave> {
  Q_OBJECT
 public:
  static constexpr std::int64_t delayUs = 1'000'000;
  static constexpr std::int64_t retryUs = 3'000'000;
  static constexpr int warnAfter = 3;
  static inline const QString saving = QStringLiteral("Saving…");
  static inline const QString saved = QStringLiteral("Saved");
  static inline const QString notSaved = QStringLiteral("Not saved yet");
  static inline const QString problemTitle = QStringLiteral("This note could not be saved yet");
  static inline const QString problemText = QStringLiteral(
      "Plumwick keeps trying. If it goes on, close other apps that use the note, or make room on the disk.");

  // Installs itself into the state's hooks; `ops` must outlive every write.
  static std::shared_ptr<NoteSave> attach(InkPageState& state, FileOps& ops = realFileOps());

  // Marks the current page and restarts the 1 s wait.
  void scheduleSave(bool text = false);
  // Queues the writes of every marked page; completes when every chain has.
  QFuture<void> saveNow(bool closing = false);
  // Queues a manifest write built from the pages as they are now.
  QFuture<void> writeManifest();
  // Completes when every write queued so far has finished.
  QFuture<void> idle() const;
  // The final save: one retry, then a failure the caller sees.
  QFuture<void> closingSave();
  // The title from the title control; the first line no longer leads it.
  void renameNote(const QString& name);
  void nameFromFirstLine(bool closing);

  // Set by the load when it failed: the manifest on disk is then never
  // replaced by this editor's partial page list.
  bool loadFailed = false;

  // Writes the page files through `ops`, blocking; off the UI thread.
  static void writeText(const NoteFiles& files, const QString& markdown, FileOps& ops);
  static void writeInk(const NoteFiles& files, const Doc& doc, FileOps& ops);

 private:
  NoteSave(InkPageState& state, FileOps& ops);
  void failed(const QString& error);
  void markSaved(bool ok);
  PgRef refOf(Pg* page) const;
  bool unsaved() const;
  void closingRound(int attempt, std::shared_ptr<QPromise<void>> promise);

  struct Chain {
    std::unique_ptr<SerialQueue> queue = std::make_unique<SerialQueue>();
    QFuture<void> tail;
    std::optional<QString> lastText;
  };
  QPointer<InkPageState> state;
  FileOps& ops;
  std::unordered_map<const Pg*, Chain> chains;
  SerialQueue manifestQueue;
};

}  // namespace plumwick
