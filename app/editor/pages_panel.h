#pragma once
// The pages side panel: a tile per page with a small picture of it, a press
// glides the view there, a drag from a tile's handle reorders the pages, the
// page number field jumps, and the tile's page menu deletes with an offer to
// undo. PDF pages get their pictures one render per frame, the newest request
// first, and only while the panel is open; closing releases them.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/editor/page_record.h"

class QScrollArea;
class QVariantAnimation;

namespace plumwick {

class InkPageState;
class ListGlide;
class PageJump;
class PagesPanel;
class StrokeOutlines;

// A tile's part as the accessibility tree and the tests see it: an invisible
// widget over the painted part, carrying its key and label. The list still
// paints and takes every pointer event.
class TileNode : public QWidget {
  Q_OBJECT
 public:
  explicit TileNode(QWidget* parent);
  std::function<void()> onActivate;
  // What a press of the part does, for assistive tools.
  Q_INVOKABLE void activate();
};

// The list of tiles, painted in one widget inside the panel's scroll area.
class PageTiles : public QWidget {
  Q_OBJECT
 public:
  static constexpr int listPad = 8;
  static constexpr int tilePadX = 8, tilePadY = 4, framePad = 8;
  static constexpr int handleW = 28, handleH = 44;
  static constexpr int thumbW = 132;
  static constexpr int menuSize = 32;

  PageTiles(PagesPanel& panel, InkPageState& state, QWidget* parent = nullptr);
  ~PageTiles() override;

  // Picture height of a page of that laid-out height: full width, at most the top 1080 units.
  static int thumbHeight(double pageHeight);
  // Height of a whole tile.
  static int tileHeight(double pageHeight);
  // Top of tile `index` in the list.
  int tileTop(int index) const;
  QRect tileRect(int index) const;
  QRect frameRect(int index) const;
  QRect handleRect(int index) const;
  QRect thumbRect(int index) const;
  QRect menuRect(int index) const;
  // The index a tile dropped with its top at y lands on.
  int dropIndex(double y, int from) const;
  int dragging() const { return dragFrom; }
  QSize sizeHint() const override;
  void relayout();
  // Forgets the stroke outlines built for the pictures (the panel closed).
  void dropOutlines();
  // The automation report of the tiles' parts: "element: <key>\t<x> <y> <w> <h>\t<label>".
  QStringList elementLines() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  struct Nodes {
    TileNode* tile = nullptr;
    TileNode* handle = nullptr;
    TileNode* thumb = nullptr;
    TileNode* menu = nullptr;
  };
  // Keeps one set of nodes per page over its painted tile.
  void placeNodes();
  void paintTile(QPainter& p, int index, const QRect& tile, bool current);
  void paintThumb(QPainter& p, const Pg& page, const QRect& box);
  int tileAt(QPoint p) const;
  void traceHandles() const;

  PagesPanel& panel;
  InkPageState& state;
  int hovered = -1;
  int pressed = -1;
  int dragFrom = -1;
  double dragGrab = 0;  // y of the grab within the tile
  double dragY = 0;     // top of the dragged tile now
  bool tracePosted = false;
  std::unique_ptr<StrokeOutlines> outlines;
  std::vector<Nodes> nodes;
};

class PagesPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int maxWidth = 280;
  static constexpr int headerH = 52, jumpRowH = 48;
  static constexpr int askBefore = 15, askAfter = 16;
  static constexpr int thumbPx = 280;
  static constexpr int followMs = 120;

  explicit PagesPanel(InkPageState& state, QWidget* parent = nullptr);
  ~PagesPanel() override;

  // Width of the panel for a window that wide (the safe-area inset is 0 here).
  static int widthFor(int windowWidth, bool compact);
  // Places the panel at the left of `area` while it is open; returns the part of
  // `area` the pages keep (all of it in the compact layout, which lays the panel over).
  QRect place(const QRect& area, bool compact);
  // Brings the panel in line with the editor's open flag: opening asks for the
  // pictures around the current page, closing releases every picture.
  void sync();

  // The picture of a PDF page, asked for when missing.
  const QImage* thumb(const Pg& page);
  // Asks for a page's picture (PDF pages with an open PDF page and no picture yet).
  void wantThumb(const PgRef& page);
  bool thumbsRunning() const { return running; }
  int queued() const { return int(queue.size()); }
  // Pages asked for and not yet rendered, oldest first.
  QList<PgRef> queuedPages() const;
  int thumbVersion(const Pg& page) const;

  // Moves the page at `from` to `to` one place at a time, each its own step.
  void reorder(int from, int to);
  // Deletes the page and offers to undo it for 8 s.
  void deleteWithUndo(const PgRef& page, int index);
  // Scrolls the list so that the tile shows.
  void follow(int index);

  PageTiles* tiles() const { return list; }
  QScrollArea* scroller() const { return scroll; }
  ListGlide* listGlide() const { return wheelGlide; }
  PageJump* jump() const { return jumper; }

 signals:
  // A page picture was stored.
  void thumbStored();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Thumb {
    std::weak_ptr<Pg> page;
    QImage image;
    bool asked = false;
    int version = 0;
  };
  void runThumbs();
  void nextThumb();
  void finishThumbs();
  void release();
  void listChanged();

  InkPageState& state;
  std::shared_ptr<int> life = std::make_shared<int>(0);
  PageTiles* list = nullptr;
  QScrollArea* scroll = nullptr;
  PageJump* jumper = nullptr;
  QVariantAnimation* scrollGlide = nullptr;
  ListGlide* wheelGlide = nullptr;
  std::unordered_map<const Pg*, Thumb> thumbs;
  QList<std::weak_ptr<Pg>> queue;
  bool running = false;
  bool shown = false;
};

}  // namespace plumwick
