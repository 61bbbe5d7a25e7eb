#pragma once
// The design-C folder content: folder-shaped tiles for the subjects or
// topics and card-shaped tiles for the notes, in a grid that wraps. A long
// press lifts a tile's note or folder and carries it (QDrag) onto a folder
// tile that the library lets it move into.
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "app/home/tile_grid.h"
#include "app/library/note_library.h"

namespace plumwick {

class DsPressable;
class DsTap;

// What the tiles do; the home fills it from the launcher state.
struct TileActions {
  std::function<void(const NoteInfo&)> open;
  std::function<void(const FolderInfo&)> enter;
  // A menu entry chosen for a note or a folder: the value, the entity, its name.
  std::function<void(const QString& value, const QString& entity, const QString& name, std::uint32_t colour)> menu;
  std::function<bool(const QString& item, const QString& folder)> canMove;
  std::function<void(const QString& item, const QString& folder)> moveInto;
};

// The drag's payload: the path of the lifted note or folder.
inline constexpr char entityMime[] = "application/x-plumwick-entity";
QMimeData* entityDrag(const QString& entity);
std::optional<QString> draggedEntity(const QMimeData* mime);
// The drag of a lifted note or folder from `source`: its payload and the
// card with its name that follows the pointer, held where it was pressed.
QDrag* liftDrag(QObject* source, const QString& entity, const QString& title, double dpr, QPoint heldAt);

// The name block under a tile: the menu trigger (name and caret) and the
// sub line.
class TileName : public QWidget {
  Q_OBJECT
 public:
  TileName(QString name, QString sub, QString menuKey, std::function<void(QWidget* trigger)> openMenu,
           QWidget* parent = nullptr);
  DsTap* trigger() const { return menuTrigger; }
  QString sub() const { return subLine; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QString name, subLine;
  DsTap* menuTrigger;
};

// One tile: its picture (a pressable) and the name block, and the long press.
class TileC : public QWidget {
  Q_OBJECT
 public:
  static constexpr int liftMs = 250;
  static constexpr int margin = 10;  // room for the shadow around the card
  TileC(QString entity, QString name, double width, QWidget* parent = nullptr);
  const QString& entity() const { return what; }
  DsPressable* picture() const { return pictureArea; }
  TileName* nameBlock() const { return names; }
  // The rectangle of the tile itself inside this widget.
  QRectF tileRect() const;
  bool dragging() const { return lifted; }
  // A press is held and lifts the tile when the timer ends.
  bool liftPending() const { return pressTimer.isActive(); }
  int liftAfterMs() const { return pressTimer.interval(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void setLifted(bool on);
  // Draws the picture from a cached image of it, made anew when the size or
  // the hover changes: a screen full of tiles then scrolls by copying.
  void paintCached(QPainter& p, const QRectF& r, bool hovered,
                   const std::function<void(QPainter&, const QRectF&, bool)>& draw);
  void dropCache() { cached = QImage(); }
  void place(DsPressable* picture, double pictureHeight, TileName* block);
  void startDrag();

  QString what, title;
  double w;
  DsPressable* pictureArea = nullptr;
  TileName* names = nullptr;
  QTimer pressTimer;
  QPoint pressAt;
  bool lifted = false;
  QImage cached;
  bool cachedHover = false;
};

class NoteTileC : public TileC {
  Q_OBJECT
 public:
  NoteTileC(NoteInfo note, double width, std::uint32_t colour, const TileActions& actions, QWidget* parent = nullptr);
  const NoteInfo& note() const { return info; }
  // The cover shown, or a null image while there is none.
  QImage cover() const { return coverImage; }

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void paintPreview(QPainter& p, const QRectF& r, bool hovered);
  NoteInfo info;
  std::uint32_t colour;
  QImage coverImage;
  bool asked = false;
};

class FolderTileC : public TileC {
  Q_OBJECT
 public:
  FolderTileC(FolderInfo folder, double width, std::uint32_t colour, QString coverName, const TileActions& actions,
              QWidget* parent = nullptr);
  const FolderInfo& folder() const { return info; }
  bool dropShown() const { return dropOn; }
  const QString& coverSeed() const { return coverName; }
  // "0 notes", "2 topics", "1 topic, 3 notes".
  static QString countLine(const FolderInfo& folder);

 protected:
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;

 private:
  bool accepts(const QMimeData* mime) const;
  void paintCover(QPainter& p, const QRectF& r, bool hovered);
  void showDrop(bool on);
  FolderInfo info;
  std::uint32_t colour;
  QString coverName;
  TileActions actions;
  bool dropOn = false;
  QWidget* ring = nullptr;
};

// The grid. Tiles are made only for the rows near the shown part (setView),
// so a folder of thousands of notes draws its first frame at once.
class TileGridC : public QWidget {
  Q_OBJECT
 public:
  struct Item {
    std::variant<FolderInfo, NoteInfo> what;
    std::uint32_t colour = 0;
    QString coverName;  // folders only
  };
  // With `entrance` (the milliseconds since the entrance began), the tiles
  // fade in and rise one after another.
  TileGridC(std::vector<Item> items, double width, TileActions actions, std::optional<qint64> entrance = std::nullopt,
            QWidget* parent = nullptr);
  const GridC& grid() const { return geometry; }
  const std::vector<QRectF>& rects() const { return places; }
  // The tile of item i, when it has been made.
  TileC* tile(std::size_t i) const { return i < made.size() ? made[i].data() : nullptr; }
  // The part of the grid in view, in its own coordinates; tiles are made for
  // it and a screen above and below.
  void setView(const QRect& view);
  int tilesMade() const { return count; }
  QSize sizeHint() const override;

 private:
  void makeTiles(const QRect& area);
  std::vector<Item> items;
  TileActions actions;
  GridC geometry;
  std::vector<QRectF> places;
  std::vector<QPointer<TileC>> made;
  double total = 0;
  int count = 0;
  std::optional<qint64> entrance;
};

// Lets a control enter: after the delay of its place it fades in from 0 and
// rises from 5 % of its height below its place (never with reduced motion).
// `elapsedMs` is how long ago the entrance began: a home built anew during
// the entrance takes it up where it stands.
void stagger(QWidget* control, int position, qint64 elapsedMs = 0);
// The same for a control that a layout places: it is drawn lower while it
// rises, and stays where the layout puts it.
void staggerInPlace(QWidget* control, int position, qint64 elapsedMs = 0);
// The drawn drop of a control entering in place, in pixels (0 when none).
double entranceDrop(const QWidget* control);

}  // namespace plumwick
