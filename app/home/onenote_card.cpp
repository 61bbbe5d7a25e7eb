/*
 * Looks for OneNote, offers its notebooks on the home card, runs the import and words what the
 * card and the chooser say. chooseOneNote reads the notebooks, has the user tick some through
 * NotebookChoice, and passes the answer to bringOneNote, which starts the import. oneNoteProgress
 * is both the card's picture of a run and the lock against a second one, so it has to be cleared
 * before one step hands over to the next. Two counters in the device state, for a finished import
 * and for dismissals, decide whether the offer appears again.
 */
#include "app/home/onenote_card.h"

#include <QFutureWatcher>
#include <algorithm>
#include <memory>

#include "app/base/device_state.h"
#include "app/base/error_text.h"
#include "app/base/trace.h"
#include "app/home/launcher_parts.h"

namespace plumwick {

namespace {

const QString unreadTitle = QStringLiteral("OneNote could not be read");
const QString unreadMessage = QStringLiteral("Open OneNote once, then try again.");

// The plural of a kind of thing the import leaves out.
QString kindPlural(const QString& kind) {
  // These three cannot take a plain s at the end, as "audio or videos" would show. Other kinds get
  // one.
  if (kind == u"handwriting in a text block") return QStringLiteral("handwriting in text blocks");
  if (kind == u"audio or video") return QStringLiteral("audio or video files");
  if (kind == u"picture OneNote has not downloaded") return QStringLiteral("pictures OneNote has not downloaded");
  return kind + u's';
}

// With 11 failed pages, failedShown lists 8 and failedMore returns 3.
constexpr int failedListed = 8;

}  // namespace

OneNoteCard::OneNoteCard(LauncherState& s) : state(s) {}

OneNoteCard::~OneNoteCard() {
  // The run works on the library, which goes with the launcher state.
  if (importing) importing->cancel();
}

void OneNoteCard::act(QFuture<void> action, const QString& what) {
  state.act(std::move(action), what);
}

QFuture<void> OneNoteCard::lookForOneNote() {
  // Without a device state the question is not marked as asked, so a later call can still ask it.
  if (lookedFor || !state.deviceState()) co_return;
  // Set before the wait, so a second call during the question returns at once.
  lookedFor = true;
  asking = true;
  auto question = oneNoteAvailable();
  const bool there = co_await guard(this, question);
  asking = false;
  if (!there) co_return;
  oneNoteFound = true;
  emit state.changed();
}

// The tests run from strongest to weakest. A place below the top hides the card, then a run or its
// result shows it even if the offer was dismissed before, and after that the counters decide.
bool OneNoteCard::oneNoteShown() const {
  if (!state.trail().empty()) return false;
  if (oneNoteProgress || oneNoteResult) return true;
  if (!oneNoteFound || oneNoteDismissed) return false;
  const auto& device = state.deviceState();
  // A missing device state counts as an import already made, so the offer stays hidden when
  // nothing could remember a dismissal.
  if ((device ? device->counter(importedCounter) : 1) != 0) return false;
  // Two dismissals still let the offer appear in a later session, the third ends it.
  return (device ? device->counter(laterCounter) : 3) < 3;
}

void OneNoteCard::dismiss() {
  if (const auto& device = state.deviceState())
    act(device->setCounter(laterCounter, device->counter(laterCounter) + 1), "dismiss the OneNote offer");
  // Hides the offer for this session at once, whatever the counter says.
  oneNoteDismissed = true;
  emit state.changed();
}

void OneNoteCard::done() {
  oneNoteResult.reset();
  emit state.changed();
}

void OneNoteCard::progressed(int done, int total, const QString& next) {
  oneNoteProgress = OneNoteRunProgress{next, done, total};
  emit state.changed();
  // The notes written so far appear as the run goes on.
  if (done > 0 && done % 10 == 0) act(state.refresh(), "refresh");
}

void OneNoteCard::failed(const std::exception_ptr& error) {
  // Cleared first: progress left in place would keep the card busy and refuse another try.
  oneNoteProgress.reset();
  emit state.changed();
  const QString text = errorText(error);
  Trace::note("OneNote: " + text);
  state.problem(unreadTitle, unreadMessage, text);
}

QFuture<void> OneNoteCard::chooseOneNote() {
  // A run already going owns the card; a second one never starts beside it.
  if (oneNoteProgress) co_return;
  // Taken before the first wait, as the lock. Its total of 0 makes the card say that OneNote is
  // being asked.
  oneNoteProgress = OneNoteRunProgress{};
  emit state.changed();
  QList<OneNoteBook> books;
  try {
    auto reading = oneNoteNotebooks();
    books = co_await guard(this, reading);
  } catch (const Gone&) {
    throw;
  } catch (...) {
    failed(std::current_exception());
    co_return;
  }
  // The card is free while the user chooses. bringOneNote returns at once if progress is still
  // set, so without this line the chosen notebooks would not come over.
  oneNoteProgress.reset();
  emit state.changed();

  const std::shared_ptr<NoteLibrary> library = state.files->library;
  if (!library || !state.env.chooseNotebooks) co_return;
  auto counting = state.onWorker([library, books] { return oneNotePagesHere(*library, books); });
  const std::map<QString, OneNotePagesHere> pages = co_await guard(this, counting);
  auto asking = state.env.chooseNotebooks(NotebookChoice(books, pages));
  const std::optional<QList<OneNoteBook>> chosen = co_await guard(this, asking);
  // A cancelled chooser and one closed with nothing ticked both end here.
  if (!chosen || chosen->isEmpty()) co_return;
  auto bringing = bringOneNote(*chosen);
  co_await guard(this, bringing);
}

// An empty optional means that the notebooks are read here and passed on without a choice.
// Otherwise just the given ones are used.
QFuture<void> OneNoteCard::bringOneNote(std::optional<QList<OneNoteBook>> only) {
  const std::shared_ptr<NoteLibrary> library = state.files->library;
  if (!library || oneNoteProgress) co_return;
  oneNoteProgress = OneNoteRunProgress{};
  oneNoteResult.reset();
  oneNoteOnly = only;
  emit state.changed();
  try {
    QList<OneNoteBook> books;
    if (only) {
      books = *only;
    } else {
      auto reading = oneNoteNotebooks();
      books = co_await guard(this, reading);
    }
    const QPointer<OneNoteCard> self(this);
    // The run can go on after the card is gone, so its reports go through a guarded pointer.
    QFuture<OneNoteImportResult> run = importOneNote(*library, books, [self](int done, int total, const QString& next) {
      if (self) self->progressed(done, total, next);
    });
    // Held so the destructor can cancel the run. Both ways out of a run that concern a living card
    // reset it.
    importing = run;
    // The library stays while the run works on it, whoever goes first.
    auto* keep = new QFutureWatcher<OneNoteImportResult>;
    // The watcher has no parent and its lambda holds the library. When the run finishes, the
    // watcher deletes itself and that hold ends with it.
    QObject::connect(keep, &QFutureWatcherBase::finished, keep, [keep, library] { keep->deleteLater(); });
    keep->setFuture(run);
    OneNoteImportResult result = co_await guard(this, run);
    importing.reset();
    if (const std::shared_ptr<DeviceState> device = state.deviceState()) {
      // Ends the standing offer in oneNoteShown, even if some pages in the result failed.
      auto saving = device->setCounter(importedCounter, 1);
      co_await guard(this, saving);
    }
    oneNoteProgress.reset();
    oneNoteResult = std::move(result);
    emit state.changed();
    act(state.refresh(), "refresh");
    act(state.convertAll(), "convert folder notes");
  } catch (const Gone&) {
    throw;
  } catch (...) {
    importing.reset();
    failed(std::current_exception());
  }
}

// -- Texts

namespace oneNoteText {

// Adds an s for any number but 1: "1 page", "0 pages", "12 pages".
QString count(int n, const QString& word) {
  return QString::number(n) + u' ' + word + (n == 1 ? QString() : QStringLiteral("s"));
}

QString cardProgress(const OneNoteRunProgress& p) {
  if (p.total == 0) return QStringLiteral("Asking OneNote for your notebooks");
  QString line = QStringLiteral("%1 of %2 pages").arg(p.done).arg(p.total);
  if (!p.next.isEmpty()) line += ": " + p.next;
  return line;
}

QString placeProgress(const OneNoteRunProgress& p) {
  if (p.total <= 0) return QStringLiteral("Asking OneNote for your notebooks");
  // The last report comes after the last page: it names no page past the end.
  QString line = QStringLiteral("Bringing %1 of %2 over").arg(std::min(p.done + 1, p.total)).arg(p.total);
  if (!p.next.isEmpty()) line += ": " + p.next;
  return line;
}

QString resultMessage(const OneNoteImportResult& r) {
  return count(r.pages, "page") + " from " + count(r.notebooks, "notebook") + ", each notebook a subject.";
}

// Two skipped pictures and one table would read "Not brought over: 2 pictures, 1 table." Nothing
// skipped gives an empty string.
QString skippedLine(const OneNoteImportResult& r) {
  QStringList items;
  for (const auto& [kind, n] : r.skipped.entries())
    items << QString::number(n) + u' ' + (n == 1 ? kind : kindPlural(kind));
  if (items.isEmpty()) return {};
  return "Not brought over: " + items.join(", ") + ".";
}

QString failedHeading(const OneNoteImportResult& r) {
  if (r.failed <= 0) return {};
  if (r.failed == 1) return QStringLiteral("This page could not be read yet. OneNote may still be downloading it:");
  return QStringLiteral("These %1 pages could not be read yet. OneNote may still be downloading them:").arg(r.failed);
}

QStringList failedShown(const OneNoteImportResult& r) {
  return r.failedPages.mid(0, failedListed);
}

int failedMore(const OneNoteImportResult& r) {
  // The list is converted to int before the subtraction. With 3 failed pages this is 3 - 8 = -5,
  // which the maximum turns into 0.
  return std::max(0, int(r.failedPages.size()) - failedListed);
}

QString chooseLine(const OneNotePagesHere& p) {
  // Tested first, so a notebook without any pages reads "0 pages". With 3 fresh and 9 here the
  // last line gives "3 new pages, 9 pages already here".
  if (p.here == 0) return count(p.fresh, "page");
  if (p.fresh == 0) return "All " + count(p.here, "page") + " are here";
  const QString fresh = p.fresh == 1 ? QStringLiteral("1 new page") : QStringLiteral("%1 new pages").arg(p.fresh);
  return fresh + ", " + count(p.here, "page") + " already here";
}

}  // namespace oneNoteText

// -- The choice of notebooks

NotebookChoice::NotebookChoice(QList<OneNoteBook> books, std::map<QString, OneNotePagesHere> here)
    : list(std::move(books)), pages(std::move(here)) {
  // Ticks the notebooks that have something new. It walks list, since the books argument has been
  // moved from by now.
  for (const OneNoteBook& b : list)
    if (pagesOf(b.id).fresh > 0) chosen.insert(b.id);
}

OneNotePagesHere NotebookChoice::pagesOf(const QString& id) const {
  const auto it = pages.find(id);
  // A notebook that was not counted gets a default value instead of an error.
  return it == pages.end() ? OneNotePagesHere{} : it->second;
}

bool NotebookChoice::allHere() const {
  // Also true for an empty list, so intro() then says that everything is here.
  return std::all_of(list.begin(), list.end(), [&](const OneNoteBook& b) { return pagesOf(b.id).fresh == 0; });
}

void NotebookChoice::toggle(const QString& id) {
  if (!canTick(id)) return;
  // erase returns 0 when the id was not ticked, and in that case it is added.
  if (!chosen.erase(id)) chosen.insert(id);
}

QString NotebookChoice::intro() const {
  if (allHere())
    return QStringLiteral(
        "Everything from your OneNote notebooks is already here. New pages you add in OneNote can be brought over "
        "later.");
  return QStringLiteral("Only pages that are not here yet come over. Notes already brought over stay as they are.");
}

// Counts the new pages of ticked notebooks, which is the number on the button.
int NotebookChoice::fresh() const {
  int n = 0;
  for (const OneNoteBook& b : list)
    if (ticked(b.id)) n += pagesOf(b.id).fresh;
  return n;
}

QString NotebookChoice::bringLabel() const {
  const int n = fresh();
  if (n == 0) return QStringLiteral("Bring them over");
  return "Bring " + oneNoteText::count(n, "page") + " over";
}

// Follows the order of the list, not the order of ticking. An empty answer is taken by
// chooseOneNote as no choice.
QList<OneNoteBook> NotebookChoice::answer() const {
  QList<OneNoteBook> out;
  for (const OneNoteBook& b : list)
    if (ticked(b.id)) out.append(b);
  return out;
}

}  // namespace plumwick
