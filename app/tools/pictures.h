#pragma once
// Pictures on pages. A picture file's bytes are checked, kept unchanged as an
// asset of the note ("assets/<32 hex digits>.<ext>", written once, never
// rewritten or deleted) and placed on the page under work. A picture is
// selected by a tap (or by a press of a mouse that does not draw), moved by a
// drag, resized from the handle at its bottom-right corner and deleted, each
// one undo step. Pictures are decoded on the thread pool at the size they are
// shown, at most 2400 pixels wide, once per asset per editor; a picture that
// cannot be decoded (Qt's allocation limit included) stays a grey box.
// Coordinates are page units; "px" sizes are screen pixels over the view scale.
#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/editor/observable.h"
#include "app/model/doc.h"

class QPainter;

namespace plumwick {

class InkPageState;
class PageStack;
class Pg;
struct PointerEvent;

// Bytes that are not a picture we can show.
class NotAPicture : public std::runtime_error {
 public:
  explicit NotAPicture(const QString& why) : std::runtime_error(why.toStdString()) {}
};

// The extension of a chosen file: the text after the last "." of its name
// (never of a folder on its path), lower case; "png" when the name has none.
QString pictureExtension(const QString& path);
// The size in pixels from the encoded header alone; none when either side is
// not above 0 or the bytes are no picture the codecs know.
std::optional<QSize> imageSize(const QByteArray& bytes);
// The first frame decoded at `width` pixels (at most the picture's own), the
// height to keep its aspect; a null image on failure, with the reason in `why`.
QImage decodePicture(const QByteArray& bytes, int width, QString* why = nullptr);

class Pictures {
 public:
  static constexpr double handlePx = 22;
  static constexpr double frameLinePx = 2;
  static constexpr double knobPx = 14;
  static constexpr double smallest = 32;
  static constexpr double keepOn = 40;
  static constexpr int decodeWidth = 2400;
  // The copies made for drawing hold at most this many pixels together.
  static constexpr qint64 shownPixels = 16'000'000;
  // The widest a new picture is placed, one pixel a unit up to it.
  static constexpr double widestOnPdf = 360, widest = 672;

  // Installs the picture targets of the pointer routing on the state.
  explicit Pictures(InkPageState& state);
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;

  // The Picture command: a file from the picture chooser, placed on the page
  // under work; a failure is shown as a problem. Completes when done.
  QFuture<void> insertPicture();
  // A picture from the clipboard; true when one was placed.
  QFuture<bool> pastePicture();
  // Stores the bytes as an asset and places the picture; fails with
  // NotAPicture, or with the file error of the asset's write.
  QFuture<void> addPicture(const QByteArray& bytes, const QString& extension);

  // The topmost picture of the page under work at the point; rectangles are half-open.
  std::optional<Picture> picAt(QPointF point);
  void selectPic(std::optional<QString> id);
  // The selected picture when the page under work holds it.
  std::optional<Picture> selPic();
  void deletePic();
  bool picTap(QPointF point);
  bool picDown(const PointerEvent& e, QPointF point, bool draws);
  bool picMove(const PointerEvent& e);
  bool picUp(const PointerEvent& e);
  bool onPicHandle(QPointF point);

  // The pictures of a page that meet `visible` (page units), in list order.
  void picturesLayer(QPainter& painter, Pg& page, const QRectF& visible);
  void picFace(QPainter& painter, const Picture& picture, const QRectF& rect, bool selected);
  // The decoded picture of an asset, or a null image while it decodes or
  // when it cannot be; the first ask starts the decode.
  QImage picImage(const QString& path);
  // Has the stack paint the pictures layer.
  void paintInto(PageStack& stack);
  // Drops the decoded pictures; later decodes are not kept.
  void dispose();

  // Reads a picture from the clipboard as encoded bytes; the system
  // clipboard until a test swaps it.
  std::function<QFuture<std::optional<QByteArray>>()> readClipboard;

  Observable<std::optional<QString>> selPicId;
  Observable<std::optional<QRectF>> picShown;
  // Counts finished decodes.
  TickCounter picLoads;

 private:
  struct Drag {
    QRectF from;
    QString id;
    std::int64_t pointer;
    bool onHandle;
    QPointF at;
  };
  // The picture drawn from `image` at the device size it covers, made again
  // only when that size changes.
  struct Shown {
    QImage source;
    QImage scaled;
    std::uint64_t drawnAt = 0;
  };
  // Drops the copies drawn longest ago until the rest fit the budget.
  void trimShown(const QString& keep);
  void decode(const QString& path);
  void drawShown(QPainter& painter, const QString& id, const QImage& image, const QRectF& rect);
  double px() const;

  InkPageState& state;
  std::optional<Drag> picDrag;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  QHash<QString, Shown> shown;
  std::uint64_t draws = 0;
};

}  // namespace plumwick
