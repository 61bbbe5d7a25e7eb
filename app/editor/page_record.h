#pragma once
// The editor's record of one shown page (a main page of the note or the side
// page of one): its manifest entry and files, its content history, its page
// text history, where the layout put it, and what was rendered for it.
#include <QBitArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/editor/observable.h"
#include "app/model/doc.h"
#include "app/model/note_files.h"
#include "app/model/page_entry.h"
#include "app/model/page_reach.h"
#include "app/model/styled.h"
#include "app/pages/text_value.h"
#include "app/pdf/pdf_types.h"

namespace plumwick {

class SerialQueue;

// Defined by the page text, text focus and canvas units of the editor.
class PageText;
class TextFocus;
class CanvasDoc;

// A snapshot of page content; history entries are compared by identity, so
// caches keyed on a snapshot wake only when it is replaced.
using DocRef = std::shared_ptr<const Doc>;

// A page of an open PDF document of the shared engine.
struct PdfPageRef {
  PdfHandle doc = 0;
  int index = 0;
  PdfPageInfo info;
};

class Pg {
 public:
  static constexpr double width = pageReach::pageWidth;
  static constexpr double blockAir = 16;

  explicit Pg(std::optional<PageEntry> entry = std::nullopt);
  Pg(const Pg&) = delete;
  Pg& operator=(const Pg&) = delete;

  std::optional<PageEntry> entry;
  std::optional<NoteFiles> files;
  bool inkDirty = false;
  bool textDirty = false;
  std::optional<QFuture<void>> saving;
  QList<DocRef> history{std::make_shared<const Doc>()};
  int at = 0;
  // The page text controller and its focus; made by the page text unit.
  std::shared_ptr<PageText> text;
  std::shared_ptr<TextFocus> focus;
  std::int64_t textSeen = 0;
  double textH = 0;
  // Each entry keeps the caret and selection too, so undo puts them back.
  QList<TextSnap> textHistory{TextSnap()};
  int textAt = 0;
  DocRef measuredDoc;
  double contentBottom = 0;
  double top = 0;
  double height = 0;
  double tailBlank = 0;
  bool worked = false;
  double liveBottom = 0;
  double fitH = 0;
  std::shared_ptr<CanvasDoc> canvas;
  TickCounter canvasTick;
  // The canvas page's writes, in order, and the last one's own future.
  std::shared_ptr<SerialQueue> canvasWrites;
  QFuture<void> canvasWrite;
  // The canvas file on disk could not be read: it is kept aside before the first write.
  bool canvasUnread = false;
  Pg* parent = nullptr;  // the main page owns its side page
  std::shared_ptr<Pg> side;
  double sideY = 0;
  double frameH = 0;
  TickCounter scrollTick;
  double left = 0;
  double marginW = 0;
  double liveRight = 0;
  double room = 0;
  double shownExtra = 0;
  DocRef measured;
  const BoxMeasure* measuredWith = nullptr;
  // How text boxes are measured for the page's bounds; the editor state sets
  // its own before each layout (a plain look stands in until then).
  const BoxMeasure* boxes = nullptr;
  double inkRoom = 0;
  double inkRight = 0;
  double inkLeft = 0;
  std::optional<PdfPageRef> pdfPage;
  std::optional<double> fixedH;
  bool near = false;
  QImage picture;
  int picturePx = 0;
  bool rendering = false;
  QImage tile;
  int pictureHl = 0;
  int tileHl = 0;
  QRectF tileRect;
  int tilePx = 0;
  int tileFailedPx = 0;
  TickCounter renderTick;
  bool hasLayer = false;
  QImage layer;
  QRectF layerRect;
  std::shared_ptr<const QBitArray> layerMask;
  int maskW = 0;
  int maskH = 0;
  bool layerLoading = false;
  TickCounter cutTick;
  QImage baked;
  std::optional<QList<Stroke>> bakedCuts;
  QImage thumb;
  bool thumbAsked = false;
  TickCounter thumbTick;
  std::shared_ptr<QList<std::weak_ptr<Pg>>> group;
  bool extrasAsked = false;
  QVector<PdfLink> pdfLinks;
  QVector<QRectF> pdfBoxes;
  QString pdfText;
  std::optional<std::pair<int, int>> selection;
  std::optional<std::uint32_t> selectionHl;
  TickCounter selectionTick;

  PageKind kind() const { return entry ? entry->kind : PageKind::flow; }
  bool isPdf() const { return kind() == PageKind::pdf; }
  bool isCanvas() const { return kind() == PageKind::canvas; }
  // The shown snapshot.
  const DocRef& doc() const { return history[at]; }

  // In the sheet layout when the sheet flag is on: main pages that are not canvases.
  bool inSheet(bool sheetFlag) const;
  bool marginOpen(bool sheetFlag);
  // Room right of the page, in units.
  double extra(bool sheetFlag);
  // Refreshes the ink extents when the shown snapshot changed.
  void measure();
  const BoxMeasure& boxMeasure() const;
  double usedLeft();
  double usedRight();
  // The part of the page that is on the paper: a side page shows its frame.
  double visibleH() const { return parent ? frameH : height; }
  // Refreshes the content bottom when the shown snapshot changed.
  double bottomOfContent();
  // Drops what only a near PDF page keeps: pictures, layer, text and links.
  void leaveNear();
  // Whether a disc of radius r at page point p touches ink of the raster
  // layer, by its coverage mask; errs on the side of touching.
  bool layerTouchedBy(QPointF p, double r) const;
};

using PgRef = std::shared_ptr<Pg>;

}  // namespace plumwick
