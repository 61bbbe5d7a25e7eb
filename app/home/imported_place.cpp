/*
 * Holds what was read from OneNote and turns it into plain rows for the view. readOneNote() fills
 * the notebook list and the map of what the library already has; the const methods compute rows,
 * counts and paths from these two plus the shown section, the unfolded notebooks and the find
 * text. Changes are announced through the launcher state's changed signal. The longer actions are
 * coroutines that look into the library through state.onWorker and store the answer in the members
 * only after the wait.
 */
#include "app/home/imported_place.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "app/base/error_text.h"
#include "app/base/trace.h"
#include "app/home/launcher_parts.h"
#include "app/home/onenote_card.h"

namespace plumwick {

namespace {

// Groups {"Year 1"} and the name "Maths" give "Year 1 / Maths" with the separator " / "; without
// groups it is the name alone.
QString sectionPath(const OneNoteSection& section, const QString& separator) {
  return (section.groups + QStringList{section.name}).join(separator);
}

// The result points into the given list, so it holds only while that list lives unchanged; null
// when no notebook has the id.
const OneNoteBook* bookById(const QList<OneNoteBook>& books, const QString& id) {
  for (const OneNoteBook& b : books)
    if (b.id == id) return &b;
  return nullptr;
}

ImportedRow plainRow(ImportedRow::Kind kind, const QString& title = {}) {
  ImportedRow row;
  row.kind = kind;
  row.title = title;
  return row;
}

}  // namespace

std::optional<QDateTime> oneNoteTime(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  // Empty or malformed text ends here as none. A readable "09:00:00.000Z" becomes 11:00 where
  // local time is two hours ahead of UTC.
  if (!t.isValid()) return std::nullopt;
  return t.toLocalTime();
}

std::optional<QDateTime> changedAt(const OneNoteSection& section) {
  std::optional<QDateTime> latest;
  for (const OneNotePageRef& page : section.pages)
    if (const auto t = oneNoteTime(page.modified); t && (!latest || *t > *latest)) latest = t;
  return latest;
}

ImportedPlace::ImportedPlace(LauncherState& s) : state(s) {}

void ImportedPlace::run(QFuture<void> action, const QString& what) {
  state.act(std::move(action), what);
}

bool ImportedPlace::isHere(const QString& book, const QString& page) const {
  const auto it = oneNoteHereMap.find(book);
  // A notebook missing from the map has nothing here, so all its pages count as new.
  return it != oneNoteHereMap.end() && it->second.here.count(page) > 0;
}

int ImportedPlace::newIn(const OneNoteBook& book, const OneNoteSection& section) const {
  return int(std::count_if(section.pages.begin(), section.pages.end(),
                           [&](const OneNotePageRef& p) { return !isHere(book.id, p.id); }));
}

int ImportedPlace::importedNew() const {
  int n = 0;
  if (oneNoteBooks)
    for (const OneNoteBook& b : *oneNoteBooks)
      for (const OneNoteSection& s : b.sections) n += newIn(b, s);
  return n;
}

bool ImportedPlace::isOpen(const OneNoteBook& book) const {
  // A lone notebook counts as open whatever the set holds, so its sections show without unfolding
  // it first.
  return openBooks.count(book.id) > 0 || (oneNoteBooks && oneNoteBooks->size() == 1);
}

QFuture<void> ImportedPlace::readOneNote() {
  // The old error goes before the wait, and the change is announced, so the place stops showing it
  // while the new reading runs.
  oneNoteError.reset();
  emit state.changed();
  try {
    auto reading = oneNoteNotebooks();
    QList<OneNoteBook> books = co_await guard(this, reading);
    std::map<QString, OneNoteHere> here;
    // The worker's lambda holds its own share of the library, which keeps it alive until the
    // look-up ends. Without a library the map stays empty and every page counts as new.
    if (const std::shared_ptr<NoteLibrary> library = state.files->library) {
      auto looking = state.onWorker([library, books] { return oneNoteHere(*library, books); });
      here = co_await guard(this, looking);
    }
    // Both are stored together, after both waits: a failure in either one leaves the earlier list
    // and map as a matching pair.
    oneNoteBooks = std::move(books);
    oneNoteHereMap = std::move(here);
    // A section already shown is kept on a later reading. Otherwise the first with new pages wins,
    // else the very first: with none new in A and three in B, B is shown. newIn() reads the map,
    // so the map must be stored before this.
    if (!shownSection) {
      std::optional<std::pair<QString, int>> first, withNew;
      for (const OneNoteBook& b : *oneNoteBooks)
        for (int i = 0; i < b.sections.size(); ++i) {
          if (!first) first = {b.id, i};
          if (!withNew && newIn(b, b.sections[i]) > 0) withNew = {b.id, i};
        }
      shownSection = withNew ? withNew : first;
    }
    if (shownSection) openBooks.insert(shownSection->first);
    emit state.changed();
  } catch (const Gone&) {
    // Passed on before the general handler can see it, since that one writes to members of this
    // object.
    throw;
  } catch (...) {
    oneNoteError = errorText(std::current_exception());
    Trace::note("OneNote: " + *oneNoteError);
    emit state.changed();
  }
}

void ImportedPlace::showSection(const QString& book, int section) {
  shownSection = {book, section};
  openBooks.insert(book);
  emit state.changed();
}

void ImportedPlace::foldBook(const QString& book) {
  // erase() returns how many it removed; 0 means the notebook was folded, so it is unfolded
  // instead.
  if (!openBooks.erase(book)) openBooks.insert(book);
  emit state.changed();
}

void ImportedPlace::findInOneNote(const QString& text) {
  oneNoteFind = text;
  emit state.changed();
}

std::optional<QString> ImportedPlace::status() const {
  // The error is checked first, so it also replaces the panes when an earlier reading left
  // notebooks behind.
  if (oneNoteError) return QStringLiteral("OneNote could not be read. Open OneNote once, then try again.");
  if (!oneNoteBooks) {
    // An empty text is not the same as none: the view then draws neither a status line nor the
    // panes.
    if (state.oneNote().running()) return QString();  // the progress line stands alone
    return QStringLiteral("Asking OneNote for your notebooks…");
  }
  if (oneNoteBooks->isEmpty()) return QStringLiteral("OneNote has no notebooks on this computer.");
  return std::nullopt;
}

ImportedRow ImportedPlace::sectionRow(const OneNoteBook& book, int index, int indent, const QString& key,
                                      const QString& sub) const {
  const OneNoteSection& section = book.sections[index];
  ImportedRow row;
  row.kind = ImportedRow::Kind::section;
  row.title = sectionPath(section, " / ");
  row.sub = sub;
  row.fresh = newIn(book, section);
  row.indent = indent;
  // A section can have two rows, one under "Changed lately" and one in its notebook; both are then
  // marked. The key's prefix, "recent" or "section", tells them apart.
  row.selected = shownSection && shownSection->first == book.id && shownSection->second == index;
  row.label = section.name + ", " + QString::number(row.fresh) + " new";
  row.key = key + ":" + book.name + "/" + section.name;
  row.book = book.id;
  row.section = index;
  return row;
}

std::vector<ImportedRow> ImportedPlace::sectionsList() const {
  std::vector<ImportedRow> rows;
  if (!oneNoteBooks) return rows;
  struct Entry {
    const OneNoteBook* book;
    int index;
  };
  std::vector<Entry> all;
  for (const OneNoteBook& b : *oneNoteBooks)
    for (int i = 0; i < b.sections.size(); ++i) all.push_back({&b, i});

  // A find text of blanks alone counts as no search.
  const QString find = oneNoteFind.trimmed().toLower();
  if (!find.isEmpty()) {
    for (const Entry& e : all) {
      const OneNoteSection& section = e.book->sections[e.index];
      // Each section gives at most one row. A matching page name is tried first, as the row can
      // then quote that page in its second line; only then do the notebook's name and the
      // section's path count.
      const auto page = std::find_if(section.pages.begin(), section.pages.end(),
                                     [&](const OneNotePageRef& p) { return p.name.toLower().contains(find); });
      if (page != section.pages.end())
        rows.push_back(
            sectionRow(*e.book, e.index, 12, "section", e.book->name + ", \u201C" + page->name.trimmed() + "\u201D"));
      else if (e.book->name.toLower().contains(find) || sectionPath(section, "/").toLower().contains(find))
        rows.push_back(sectionRow(*e.book, e.index, 12, "section", e.book->name));
    }
    if (rows.empty())
      rows.push_back(plainRow(ImportedRow::Kind::nothing, QStringLiteral("Nothing in OneNote is called that.")));
    return rows;
  }

  if (int(all.size()) >= recentFrom) {
    rows.push_back(plainRow(ImportedRow::Kind::heading, QStringLiteral("Changed lately")));
    // The times are worked out once per section here, not again at each comparison of the sort.
    std::vector<std::pair<Entry, std::optional<QDateTime>>> dated;
    for (const Entry& e : all) dated.push_back({e, changedAt(e.book->sections[e.index])});
    // Sections without a readable time sort after every dated one.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
      // Two sections without a time compare as equal, so the stable sort leaves them in notebook
      // order.
      if (!b.second) return bool(a.second);
      return a.second && *a.second > *b.second;
    });
    for (size_t i = 0; i < dated.size() && int(i) < recentRows; ++i)
      rows.push_back(sectionRow(*dated[i].first.book, dated[i].first.index, 12, "recent", dated[i].first.book->name));
    rows.push_back(plainRow(ImportedRow::Kind::gap));
    rows.push_back(plainRow(ImportedRow::Kind::heading, QStringLiteral("Notebooks")));
  }
  for (const OneNoteBook& b : *oneNoteBooks) {
    ImportedRow row;
    row.kind = ImportedRow::Kind::notebook;
    row.key = "notebook:" + b.name;
    row.title = b.name;
    row.open = isOpen(b);
    // A folded notebook carries the sum of its sections' new pages; an open one leaves it at 0, as
    // its section rows show their own.
    if (!row.open)
      for (const OneNoteSection& s : b.sections) row.fresh += newIn(b, s);
    row.label = b.name + (row.open ? ", open" : ", folded");
    row.book = b.id;
    rows.push_back(row);
    if (row.open)
      for (int i = 0; i < b.sections.size(); ++i) rows.push_back(sectionRow(b, i, 44));
  }
  return rows;
}

QString ImportedPlace::bookPlaceName(const OneNoteBook& book) const {
  const auto it = oneNoteHereMap.find(book.id);
  if (it != oneNoteHereMap.end() && it->second.folder) return QFileInfo(*it->second.folder).fileName();
  return book.name;
}

QString ImportedPlace::sectionPlace(const OneNoteBook& book, const OneNoteSection& section) const {
  // The remembered folder of the section comes first. Without one, the path is put together from
  // the notebook's place, the groups and the section's name.
  const auto it = oneNoteHereMap.find(book.id);
  if (it != oneNoteHereMap.end()) {
    const auto into = it->second.into.find(oneNoteSectionKey(section));
    if (into != it->second.into.end()) {
      const NoteLibrary* library = state.library();
      if (!library) return QFileInfo(into->second).fileName();
      // With the root /notes, the folder /notes/School/Biology reads "School / Biology".
      return QDir(library->root()).relativeFilePath(into->second).split(u'/', Qt::SkipEmptyParts).join(" / ");
    }
  }
  return (QStringList{bookPlaceName(book)} + section.groups + QStringList{section.name}).join(" / ");
}

std::optional<ImportedPane> ImportedPlace::pagesList() const {
  if (!oneNoteBooks || !shownSection) return std::nullopt;
  const OneNoteBook* book = bookById(*oneNoteBooks, shownSection->first);
  // The shown section outlives a new reading, so its notebook may be gone or its index past the
  // end by now.
  if (!book || shownSection->second < 0 || shownSection->second >= book->sections.size()) return std::nullopt;
  const OneNoteSection& section = book->sections[shownSection->second];
  ImportedPane pane;
  pane.book = *book;
  pane.section = shownSection->second;
  const int fresh = newIn(*book, section);
  pane.header = section.name + "  " + (fresh > 0 ? oneNoteText::count(fresh, "new page") : QStringLiteral("all here"));
  // A single new page has its own button in its row, so the button for all starts at two.
  pane.bring = fresh >= 2 ? fresh : 0;
  pane.place = sectionPlace(*book, section);
  // Two passes put the new pages first and keep OneNote's order within each group: with only the
  // second and fourth of four new, the order is 2, 4, 1, 3.
  for (const bool wantNew : {true, false})
    for (const OneNotePageRef& page : section.pages) {
      const bool isNew = !isHere(book->id, page.id);
      if (isNew != wantNew) continue;
      const QString name = page.name.trimmed().isEmpty() ? QStringLiteral("Untitled page") : page.name;
      pane.pages.push_back({page, name, isNew, oneNoteTime(page.modified)});
    }
  return pane;
}

QFuture<void> ImportedPlace::bringPages(OneNoteBook book, int index, QList<OneNotePageRef> pages) {
  // The arguments are taken by value because the coroutine still uses them after its waits, when
  // the caller's may be gone.
  if (index < 0 || index >= book.sections.size()) co_return;
  OneNoteSection only = book.sections[index];
  only.pages = pages;
  // The import is handed a notebook of one section that holds only the wanted pages.
  OneNoteBook copy{book.id, book.name, {only}};
  auto bringing = state.oneNote().bringOneNote(QList<OneNoteBook>{copy});
  co_await guard(this, bringing);

  // Copied before the next wait and before clearResult(), as the report below still needs it.
  const std::optional<OneNoteImportResult> result = state.oneNote().result();
  const std::shared_ptr<NoteLibrary> library = state.files->library;
  if (!oneNoteBooks || !library) co_return;
  const QList<OneNoteBook> books = *oneNoteBooks;
  // What is here now is read from the library again, not assumed from the pages asked for.
  auto looking = state.onWorker([library, books] { return oneNoteHere(*library, books); });
  std::map<QString, OneNoteHere> here = co_await guard(this, looking);
  oneNoteHereMap = std::move(here);
  state.oneNote().clearResult();
  emit state.changed();
  if (!result) co_return;
  // When even one page failed, only the failures are reported, with their names as the details.
  if (result->failed < 1) {
    if (state.env.done) state.env.done(oneNoteText::count(result->pages, "page") + " added to " + bookPlaceName(book));
  } else {
    state.problem(oneNoteText::count(result->failed, "page") + " could not be read yet",
                  "OneNote may still be downloading them. Try again in a moment.", result->failedPages.join("\n"));
  }
}

QFuture<void> ImportedPlace::chooseSectionPlace(OneNoteBook book, int index) {
  const std::shared_ptr<NoteLibrary> library = state.files->library;
  if (!library || !oneNoteBooks) co_return;
  if (index < 0 || index >= book.sections.size()) co_return;
  const OneNoteSection section = book.sections[index];
  // A place for something new, as when filing.
  auto choosing = state.chooseFolder(std::nullopt, true, "Put \u201C" + section.name + "\u201D in");
  const std::optional<QString> folder = co_await guard(this, choosing);
  // No folder was chosen, so nothing is stored and nothing changes.
  if (!folder) co_return;
  const QList<OneNoteBook> books = *oneNoteBooks;
  const QString id = book.id, chosen = *folder;
  // Storing the choice and looking again are one job in this order, so the new map already knows
  // the chosen folder.
  auto storing = state.onWorker([library, books, id, section, chosen] {
    chooseOneNotePlace(*library, id, section, chosen);
    return oneNoteHere(*library, books);
  });
  std::map<QString, OneNoteHere> here = co_await guard(this, storing);
  oneNoteHereMap = std::move(here);
  emit state.changed();
}

}  // namespace plumwick
