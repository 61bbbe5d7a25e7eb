#pragma once
// Room beside a PDF page: a side page, a full note page that stands right of
// the PDF page and scrolls inside a frame as high as it, and a margin that
// widens the PDF page's paper. A detached side page keeps its record, so
// undo brings it back as it was, and its files stay in the folder, so adding
// it again later reads them back.
#include <QFuture>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

#include "app/design/ds_menu.h"
#include "app/editor/page_record.h"

namespace plumwick {

class InkPageState;
struct JournalStep;

// The margin tab of one PDF page.
struct MarginTab {
  bool open = false;
  bool enabled = true;
  QString key;
  QString label;
};

class SidePages {
 public:
  static constexpr double tabW = 30, tabH = 56;
  static constexpr double openedMargin = 240;

  explicit SidePages(InkPageState& state);

  // Creates the side page of a PDF page, or brings back its stored one.
  QFuture<void> addSide(const PgRef& page);
  // The runtime record of a side page with its loaded content and text.
  PgRef makeSide(Pg& page, const PageEntry& entry, const NoteFiles& files, const Doc& content, const QString& text);
  // Attaches `side` to the page, or detaches the present one when null.
  void putSide(Pg& page, const PgRef& side);
  // Detaches with an undo step; its files stay.
  void removeSide(const PgRef& side);
  // The side page under a point of the pages area, if any.
  Pg* sideAt(QPointF local) const;
  // Scroll bar of a side frame, when its content is taller than the frame:
  // the thumb in frame-local units.
  std::optional<QRectF> scrollThumb(const Pg& side) const;
  // The one item of a side page's corner menu.
  QList<DsMenuItem> sideMenuItems() const;
  void sideChosen(const PgRef& side, const QString& value);

  // The margin tab of a PDF page at `index`.
  MarginTab marginTab(int index, Pg& page) const;
  // A tap on a margin tab: opens 240 units, or closes the opened margin.
  void tapMargin(Pg& page);
  // Where the margin tabs stand, in pages-area pixels: paged mode only, for
  // each PDF page that is open and overlaps the view.
  struct TabPlace {
    PgRef page;
    int index = 0;
    QRectF rect;
  };
  QList<TabPlace> marginTabs() const;

  void step(const JournalStep& step, bool undo);

 private:
  PgRef refOf(const Pg& page) const;
  InkPageState& state;
};

}  // namespace plumwick
