// The space switcher's picks and the making of spaces and semesters:
// members of LauncherState. Nothing is written before a dialog confirms.
#include <QDir>

#include "app/home/launcher_parts.h"

namespace plumwick {

// Does nothing unless a space and a semester are shown, since the switcher is given both. A choice
// is read in a fixed order: a space first, then a semester, then one of the two making actions.
QFuture<void> LauncherState::openSwitcher(QRectF anchor) {
  if (!env.switcher || !shownSpace || !shownSemester) co_return;
  auto asking = env.switcher(spaces, *shownSpace, *shownSemester, anchor);
  const std::optional<SwitcherChoice> choice = co_await guard(this, asking);
  if (!choice) co_return;
  if (choice->space) {
    // The current space too goes to its newest semester.
    const Space space = *choice->space;
    auto showing = show(space, space.current());
    co_await guard(this, showing);
  } else if (choice->semester && shownSpace) {
    // shownSpace is tested again above because it may have changed while the switcher was open.
    auto showing = show(*shownSpace, *choice->semester);
    co_await guard(this, showing);
  } else if (choice->action == "space") {
    auto making = newSpace();
    co_await guard(this, making);
  } else if (choice->action == "semester") {
    auto making = newSemester();
    co_await guard(this, making);
  }
}

QFuture<void> LauncherState::newSpace() {
  auto library = files->library;
  auto shelves = files->spaces;
  if (!library || !shelves || !env.askNewSpace) co_return;
  auto asking = env.askNewSpace();
  const std::optional<NewSpaceAnswer> answer = co_await guard(this, asking);
  if (!answer) co_return;
  const NewSpaceAnswer a = *answer;
  auto making = onWorker([shelves, a] { return shelves->newSpace(a.name, a.icon, a.usesSemesters); });
  const Space made = co_await guard(this, making);
  // The new space is passed on by its relative path, because showNew reads all spaces afresh and
  // finds it again in that list.
  auto showing = showNew(relOf(made));
  co_await guard(this, showing);
}

QFuture<void> LauncherState::newSemester() {
  auto library = files->library;
  auto shelves = files->spaces;
  if (!library || !shelves || !shownSpace || !env.askNewSemester) co_return;
  // A copy, so the question and the new semester concern the same space even if another one is
  // shown meanwhile.
  const Space space = *shownSpace;
  QStringList names;
  for (const Semester& s : space.semesters) names << s.name;
  const auto [proposed, before] =
      Spaces::termNames(env.localNow ? env.localNow() : QDateTime::currentDateTime(), names);
  const QString newest = space.current().dir;
  // The newest semester's folders become the subjects offered in the question. They are read on a
  // worker before the dialog opens.
  auto listing = onWorker([library, newest] { return library->scan(newest); });
  const Listing found = co_await guard(this, listing);
  NewSemesterQuestion q;
  // A current semester without a name is shown under the name termNames gives for the term before.
  q.leaving = space.current().name.isEmpty() ? before : space.current().name;
  q.proposed = proposed;
  for (const FolderInfo& f : found.folders)
    if (f.name != QStringLiteral("Unsorted")) q.subjects.push_back(f);
  auto asking = env.askNewSemester(q);
  const std::optional<NewSemesterAnswer> answer = co_await guard(this, asking);
  if (!answer) co_return;
  const NewSemesterAnswer a = *answer;
  // That same name goes to newSemester, so what is written agrees with what the question showed.
  const QString firstName = before;
  auto making =
      onWorker([shelves, space, a, firstName] { return shelves->newSemester(space, a.name, firstName, a.takeOver); });
  co_await guard(this, making);
  auto showing = showNew(relOf(space));
  co_await guard(this, showing);
}

// Reloads the spaces after one was made or extended and shows the one at this relative path, at
// its current semester.
QFuture<void> LauncherState::showNew(QString rel) {
  auto shelves = files->spaces;
  if (!shelves) co_return;
  auto reading = onWorker([shelves] { return shelves->read(); });
  std::vector<Space> read = co_await guard(this, reading);
  // An empty read leaves the list and the screen as they were.
  if (read.empty()) co_return;
  spaces = read;
  const auto it = std::find_if(spaces.begin(), spaces.end(), [&](const Space& s) { return relOf(s) == rel; });
  // Falls back to the first space when the path is not found; the check above guarantees there is
  // one. It is copied so that it does not depend on the list staying unchanged during the wait.
  const Space space = it != spaces.end() ? *it : spaces.front();
  auto showing = show(space, space.current());
  co_await guard(this, showing);
}

}  // namespace plumwick
