#pragma once
// The operations that change a note's page list: adding note and canvas
// pages, importing a PDF's pages, moving and deleting pages, and taking pages
// out or putting them back for undo and redo. Each operation is one rebuild,
// one journal step and one manifest write; new pages' files are left to the
// autosave, except the PDF copy, which the import makes itself.
#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>

#include "app/design/ds_menu.h"
#include "app/editor/page_record.h"
#include "app/pdf/pdf_types.h"

class QWidget;

namespace plumwick {

class InkPageState;
class PageText;
struct JournalStep;

class PageList {
 public:
  // The problem an import that failed shows.
  static inline const QString importTitle = QStringLiteral("Could not import the PDF");
  static inline const QString importMessage = QStringLiteral("Check that the file is a PDF and try again.");
  static inline const QString noPages = QStringLiteral("the PDF has no pages");

  explicit PageList(InkPageState& state);

  // `after` is an index into the pages; -1 adds before the first.
  void addPage(int after, bool show = true);
  void addMap(int after);
  // Asks for a PDF and adds its pages; the future ends when the import has
  // (also when nothing was chosen or it failed).
  QFuture<void> importPdf(int after);
  // Swaps the page with its neighbour delta (+1 or -1) away.
  void movePage(const PgRef& page, int delta, bool record = true);
  // Deletes the page when more than one is shown; its files stay.
  void deletePage(const PgRef& page);
  // Puts the page (or its whole import group unless `single`) back, or takes it out.
  void setPageIn(const PgRef& page, bool in, bool single = false);

  // The three add menu items; their keys start with `prefix`.
  QList<DsMenuItem> addItems(const QString& prefix, bool separator = false) const;
  // Runs the action of an add menu item's value.
  void addChosen(const QVariant& value);
  // A menu panel of the items: picking closes the editor's popup, then acts.
  QWidget* menu(const QList<DsMenuItem>& items, std::function<void()> closePopup);
  // The corner menu of page `index`, built from the state as it is now.
  QList<DsMenuItem> pageMenuItems(int index, const Pg& page) const;
  // Opens the corner menu of a page over `context`.
  void pageMenu(int index, const PgRef& page, QWidget* context);
  // Carries out a corner menu choice, when the page is still listed.
  void pageChosen(const PgRef& page, const QString& value);
  // The editable text of the page (default: the working page), or none.
  PageText* editable(Pg* page = nullptr) const;

  // Undoes or redoes one of the page list's journal steps.
  void step(const JournalStep& step, bool undo);
  // The index a page had when it was last taken out.
  std::optional<int> removedIndex(const Pg& page) const;

  // The delete with an offer to undo, once the pages panel installs it;
  // until then the corner menu deletes directly.
  std::function<void(const PgRef&, int)> deleteWithUndo;

 private:
  struct ImportJob;
  void importDone(const ImportJob& job, const QVector<std::optional<PdfPageInfo>>& infos);
  bool ready() const;
  int indexOf(const Pg& page) const;
  void record(const QString& kind, const PgRef& page);
  void finishEdit();
  void written();
  PgRef makeRecord(const PageEntry& entry);
  void importFailed(const QString& details);

  InkPageState& state;
  std::unordered_map<const Pg*, int> removedAt;
  // Records taken out stay alive for undo and redo, the whole group of an
  // import too, though the journal names only its first record.
  std::unordered_map<const Pg*, PgRef> takenOut;
};

}  // namespace plumwick
