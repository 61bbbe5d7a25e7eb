#pragma once
// The home's offer to bring OneNote notebooks over, and the import it runs:
// the question at start whether OneNote is there, whether the card shows,
// the choice of notebooks, the run with its progress and the result kept
// until the pupil is done with it. The state lives here, beside the launcher
// state that owns it; the card's widget and the dialogs draw from it.
//
// At most one import runs at a time: while one runs (or notebooks are being
// read for one) bringing and choosing do nothing. When the launcher state
// goes, a running import is stopped, which ends its child at once.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>

#include "app/onenote/onenote_bookkeeping.h"
#include "app/onenote/onenote_desktop.h"
#include "app/onenote/onenote_import.h"

namespace plumwick {

class LauncherState;

// The last progress of a notebook read or an import: the next page's title,
// pages done and pages in all. ("", 0, 0) while notebooks are read.
struct OneNoteRunProgress {
  QString next;
  int done = 0;
  int total = 0;
  friend bool operator==(const OneNoteRunProgress&, const OneNoteRunProgress&) = default;
};

class OneNoteCard : public QObject {
  Q_OBJECT
 public:
  explicit OneNoteCard(LauncherState& state);
  ~OneNoteCard() override;

  // Asks once, after the boot, whether OneNote is installed.
  QFuture<void> lookForOneNote();
  // Whether the home shows the card now.
  bool oneNoteShown() const;
  // Reads the notebooks and lets the pupil choose which to bring over.
  QFuture<void> chooseOneNote();
  // Brings these notebooks over (all of them when none), with the progress
  // on the card; the result is kept until "Done".
  QFuture<void> bringOneNote(std::optional<QList<OneNoteBook>> only = std::nullopt);
  // "Not now": gone for this run of the program, for good the third time.
  void dismiss();
  // "Done": the result goes.
  void done();
  // "Try again": the last import's notebooks once more.
  void again() { act(bringOneNote(oneNoteOnly), "bring OneNote notes over"); }
  // The import's progress report.
  void progressed(int done, int total, const QString& next);

  bool found() const { return oneNoteFound; }
  // The answer to whether OneNote is there has come.
  bool answered() const { return lookedFor && !asking; }
  bool dismissed() const { return oneNoteDismissed; }
  bool running() const { return oneNoteProgress.has_value(); }
  const std::optional<OneNoteRunProgress>& progress() const { return oneNoteProgress; }
  const std::optional<OneNoteImportResult>& result() const { return oneNoteResult; }
  // The Imported place takes the result of its own runs to report them.
  void clearResult() { oneNoteResult.reset(); }

  // The card's height as last drawn: the card is made anew with each
  // rebuild of the home, and a new one grows or shrinks from it.
  int drawnHeight = 0;

  // Runs an action of the card from the screen (a failure is shown, never thrown).
  void act(QFuture<void> action, const QString& what);

  // The device counters of the offer.
  static inline const QString importedCounter = QStringLiteral("onenoteImported");
  static inline const QString laterCounter = QStringLiteral("onenoteLater");

 private:
  void failed(const std::exception_ptr& error);

  LauncherState& state;
  bool oneNoteFound = false;
  bool oneNoteDismissed = false;
  bool lookedFor = false;
  bool asking = false;
  std::optional<OneNoteRunProgress> oneNoteProgress;
  std::optional<OneNoteImportResult> oneNoteResult;
  std::optional<QList<OneNoteBook>> oneNoteOnly;
  std::optional<QFuture<OneNoteImportResult>> importing;
};

// The texts of the card and its dialog, as the widgets show them.
namespace oneNoteText {
// n, a blank and the word, with "s" unless n is 1: "1 page", "3 pages".
QString count(int n, const QString& word);
// The card's line below its bar: "Asking OneNote for your notebooks" while
// nothing is counted, else "4 of 12 pages: Week 3".
QString cardProgress(const OneNoteRunProgress& progress);
// The Imported place's line: the page being brought, never past the last.
QString placeProgress(const OneNoteRunProgress& progress);
QString resultMessage(const OneNoteImportResult& result);
// "Not brought over: 2 attached files, 1 drawing.", or "" when nothing was skipped.
QString skippedLine(const OneNoteImportResult& result);
// The heading of the failed pages, or "" when none failed.
QString failedHeading(const OneNoteImportResult& result);
// At most 8 of the failed lines; the count of those left out.
QStringList failedShown(const OneNoteImportResult& result);
int failedMore(const OneNoteImportResult& result);
// A notebook's second line in the choose dialog.
QString chooseLine(const OneNotePagesHere& pages);
}  // namespace oneNoteText

// The choice of the choose dialog: which notebooks are ticked, and what the
// dialog says about them.
class NotebookChoice {
 public:
  NotebookChoice(QList<OneNoteBook> books, std::map<QString, OneNotePagesHere> pages);

  const QList<OneNoteBook>& books() const { return list; }
  OneNotePagesHere pagesOf(const QString& id) const;
  // Every notebook has all its pages here.
  bool allHere() const;
  bool canTick(const QString& id) const { return pagesOf(id).fresh > 0; }
  bool ticked(const QString& id) const { return chosen.count(id) > 0; }
  void toggle(const QString& id);
  QString intro() const;
  // The bring button's label, and whether it can be pressed.
  QString bringLabel() const;
  bool canBring() const { return fresh() > 0; }
  // The ticked notebooks, in notebook order.
  QList<OneNoteBook> answer() const;

 private:
  int fresh() const;  // new pages of the ticked notebooks
  QList<OneNoteBook> list;
  std::map<QString, OneNotePagesHere> pages;
  std::set<QString> chosen;
};

}  // namespace plumwick
