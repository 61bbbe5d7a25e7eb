#pragma once
// The home's Imported place: the OneNote notebooks on this computer with
// their sections and pages, what of them is already in the library, and the
// ways to bring one page or a section's new pages over and to choose the
// folder a section goes to. Nothing in OneNote changes.
//
// The state lives here, beside the launcher state that owns it, for as long
// as the program runs: what was read, the shown section, the unfolded
// notebooks and the find text stay when the pupil leaves the place. The
// rows the widget draws are plain records computed from it, so the rules of
// the lists are tested without a window.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/onenote/onenote_bookkeeping.h"
#include "app/onenote/onenote_desktop.h"

namespace plumwick {

class LauncherState;

// One row of the left pane.
struct ImportedRow {
  enum class Kind { heading, gap, notebook, section, nothing };
  Kind kind = Kind::section;
  QString key;    // element key; "" for headings, gaps and the nothing line
  QString title;  // the heading, the notebook's name or the section's path
  QString sub;    // a section's second line, or ""
  int fresh = 0;  // the new count at the right; 0 shows none
  int indent = 12;
  bool open = false;      // a notebook row: unfolded
  bool selected = false;  // a section row: the shown section
  QString label;          // accessible label
  QString book;           // the notebook's id
  int section = -1;       // a section row's index in its notebook
  friend bool operator==(const ImportedRow&, const ImportedRow&) = default;
};

// One page of the right pane.
struct ImportedPageRow {
  OneNotePageRef page;
  QString name;  // the shown name: "Untitled page" for a blank one
  bool fresh = false;
  std::optional<QDateTime> modified;  // local time, when it reads as one
};

// The right pane of the shown section.
struct ImportedPane {
  OneNoteBook book;
  int section = 0;
  QString header;
  int bring = 0;  // the count on the button that adds all new pages; 0: no button
  QString place;  // the path text of where the section goes
  std::vector<ImportedPageRow> pages;
};

class ImportedPlace : public QObject {
  Q_OBJECT
 public:
  static constexpr int recentFrom = 7;  // sections in all before "Changed lately" shows
  static constexpr int recentRows = 4;

  explicit ImportedPlace(LauncherState& state);

  // Reads the notebooks and what is here of them. It never fails: a failure
  // is kept and shown in the place.
  QFuture<void> readOneNote();
  void showSection(const QString& book, int section);
  void foldBook(const QString& book);
  void findInOneNote(const QString& text);
  // Brings these pages of the section over and reports what came.
  QFuture<void> bringPages(OneNoteBook book, int section, QList<OneNotePageRef> pages);
  // Asks for the folder the section goes to and remembers it.
  QFuture<void> chooseSectionPlace(OneNoteBook book, int section);

  const std::optional<QList<OneNoteBook>>& books() const { return oneNoteBooks; }
  const std::map<QString, OneNoteHere>& hereMap() const { return oneNoteHereMap; }
  const QString& findText() const { return oneNoteFind; }
  const std::optional<QString>& error() const { return oneNoteError; }
  const std::optional<std::pair<QString, int>>& shown() const { return shownSection; }
  bool isOpen(const OneNoteBook& book) const;

  // The status line in place of the panes, or none when the panes show.
  std::optional<QString> status() const;
  std::vector<ImportedRow> sectionsList() const;
  std::optional<ImportedPane> pagesList() const;
  int newIn(const OneNoteBook& book, const OneNoteSection& section) const;
  // The new pages of every notebook; 0 while none have been read.
  int importedNew() const;
  QString sectionPlace(const OneNoteBook& book, const OneNoteSection& section) const;

 private:
  bool isHere(const QString& book, const QString& page) const;
  ImportedRow sectionRow(const OneNoteBook& book, int section, int indent = 12, const QString& key = "section",
                         const QString& sub = {}) const;
  QString bookPlaceName(const OneNoteBook& book) const;
  void run(QFuture<void> action, const QString& what);

  LauncherState& state;
  std::optional<QList<OneNoteBook>> oneNoteBooks;
  std::map<QString, OneNoteHere> oneNoteHereMap;
  QString oneNoteFind;
  std::set<QString> openBooks;
  std::optional<QString> oneNoteError;
  std::optional<std::pair<QString, int>> shownSection;
};

// The latest time among the section's pages that read as one; none when no
// page's time does, which sorts before every time.
std::optional<QDateTime> changedAt(const OneNoteSection& section);
// OneNote's time text ("2024-04-01T09:00:00.000Z") as a local time, or none.
std::optional<QDateTime> oneNoteTime(const QString& text);

}  // namespace plumwick
