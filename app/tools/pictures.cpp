/*
 * Puts pictures on the editor's pages and lets the user select, drag, resize, delete and see them.
 * The constructor hangs the pointer handling on the editor state: a press opens a drag, moves
 * change just a preview rectangle, and the release commits one new document to the undo journal.
 * Reading, decoding and writing files run on a pool, and the results come back to the state's
 * thread, where a weak pointer tells whether this object still wants them. Painting takes images
 * from a cache on the state; a path seen for the first time gets an empty entry, drawn as a grey
 * box, and a decode in the background.
 */
#include "app/tools/pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineF>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <algorithm>
#include <cmath>

#include "app/base/file_slots.h"
#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/editor/undo_journal.h"
#include "app/model/ids.h"
#include "app/model/page_reach.h"
#include "app/platform/clipboard_pictures.h"

namespace plumwick {

namespace {

constexpr QRgb pendingGrey = 0xFFF3F5F7;
constexpr QRgb accentBlue = 0xFF4F7CF7;
// How far past either side of the page a picture may be dragged when the page lies in a sheet;
// marginReach is the smaller room to the right of a PDF page outside one.
constexpr double sheetReach = 26350;
constexpr double marginReach = 480;
// The smallest top a new picture may get, in page units.
constexpr double lowestTop = 16;
// Room kept under the page's content and its text for a new picture.
constexpr double belowContent = 8, belowText = 80;
// The right and bottom edges are outside, so a point on the border between two touching pictures
// hits one of them, and an empty rectangle holds no point.
bool halfOpen(const PageRect& r, QPointF p) {
  return r.left <= p.x() && p.x() < r.right && r.top <= p.y() && p.y() < r.bottom;
}

PageRect pageRect(const QRectF& r) {
  return PageRect{r.left(), r.top(), r.right(), r.bottom()};
}

// Finds the shared pointer that owns a page, among the main pages and the side page of each. Gives
// an empty one when the page is in neither place.
PgRef refOf(const InkPageState& s, const Pg& page) {
  for (const PgRef& p : s.pages) {
    if (p.get() == &page) return p;
    if (p->side.get() == &page) return p->side;
  }
  return {};
}

QFuture<void> done() {
  return QtFuture::makeReadyFuture();
}

QByteArray readWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw FileSystemError("The file could not be read: " + f.errorString(), path);
  QByteArray bytes = f.readAll();
  // readAll gives whatever it got before an error, so the error is asked for separately; a
  // half-read file would otherwise pass as a whole one.
  if (f.error() != QFileDevice::NoError) throw FileSystemError("The file could not be read: " + f.errorString(), path);
  return bytes;
}

// Written in place: the name is fresh, so no reader can see a half-written file of it.
void writeAsset(const QDir& folder, const QString& relative, const QByteArray& bytes) {
  const QString path = folder.filePath(relative);
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    throw FileSystemError("The folder for the picture could not be made", QFileInfo(path).absolutePath());
  QFile f(path);
  // NewOnly refuses a name that exists, and the flush brings a late write error, such as a full
  // disk, to light here, where it can still be thrown.
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush())
    throw FileSystemError("The picture could not be written: " + f.errorString(), path);
}

// The picture decoded for showing. A decode that fails on a picture whose
// full size is beyond the codec's allocation limit may fail for that alone:
// it is placed and stays a grey box. Any other failure means broken bytes.
QImage checkedDecode(const QByteArray& bytes, const QSize& size) {
  QString why;
  QImage image = decodePicture(bytes, std::min(size.width(), Pictures::decodeWidth), &why);
  if (!image.isNull()) return image;
  // Four bytes a pixel, in megabytes: 10000 by 8000 pixels make about 305. Under a limit of 256
  // the empty image is returned and the picture is still placed; under 512 the same failure
  // throws. A limit of 0 means there is none.
  const double megabytes = double(size.width()) * size.height() * 4 / (1024.0 * 1024.0);
  const int limit = QImageReader::allocationLimit();
  if (limit > 0 && megabytes > limit) return image;
  throw NotAPicture("not a picture: " + why);
}

}  // namespace

QString pictureExtension(const QString& path) {
  // The name after the last separator of either kind: a dot in a folder's
  // name is no extension.
  const qsizetype slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  const QString name = path.mid(slash + 1);
  // "C:\my.pics\scan" has the name "scan", with no dot, and counts as png; "a.b.JPG" gives "jpg".
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0) return "png";
  return name.mid(dot + 1).toLower();
}

// Asks the reader for the size without decoding the pixels. Bytes of an unknown format, or a
// format that can't tell its size up front, give none.
std::optional<QSize> imageSize(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!(size.width() > 0 && size.height() > 0)) return std::nullopt;
  return size;
}

QImage decodePicture(const QByteArray& bytes, int width, QString* why) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!(size.width() > 0 && size.height() > 0)) {
    if (why) *why = reader.errorString();
    return QImage();
  }
  // Read at the size shown: codecs that can scale while they read never
  // hold the picture at its full size.
  const int w = std::clamp(width, 1, size.width());
  // The height follows the aspect but stays at least 1: a 4000 by 1 strip read at width 1000 would
  // round to a height of 0, which is no size to read at.
  const int h = std::max(1, int(std::lround(double(w) * size.height() / size.width())));
  reader.setScaledSize(QSize(w, h));
  QImage image = reader.read();
  if (image.isNull() && why) *why = reader.errorString();
  return image;
}

// -- Pictures --

Pictures::Pictures(InkPageState& s) : readClipboard([] { return readClipboardPicture(); }), state(s) {
  // The hooks hold a bare this, so the targets must not call them once this object is gone.
  PointerTargets& t = state.targets;
  t.picAt = [this](QPointF p) { return picAt(p).has_value(); };
  t.picDown = [this](const PointerEvent& e, QPointF p, bool draws) { return picDown(e, p, draws); };
  t.picMove = [this](const PointerEvent& e) { return picMove(e); };
  t.picUp = [this](const PointerEvent& e) { return picUp(e); };
  t.picTap = [this](QPointF p) { return picTap(p); };
  t.deselectPic = [this] { selectPic(std::nullopt); };
  t.onPicHandle = [this](QPointF p) { return onPicHandle(p); };
  t.inSelectedPic = [this](QPointF p) {
    const std::optional<Picture> sel = selPic();
    return sel && halfOpen(sel->rect, p);
  };
}

// Page units per screen pixel: 0.5 at scale 2. A scale that is not set yet counts as 1, which
// avoids a division by zero.
double Pictures::px() const {
  return state.scale > 0 ? 1 / state.scale : 1;
}

// Chooses a file, reads it on the pool, then hands the bytes to addPicture. The unwraps join the
// inner futures to the outer one, so an exception from any of these steps reaches the one onFailed
// below, and the returned future ends when the picture is dealt with.
QFuture<void> Pictures::insertPicture() {
  std::weak_ptr<bool> life = alive;
  const FileChooser& choose = pickImageFile();
  if (!choose) return done();
  return choose()
      .then(&state,
            [this, life](std::optional<QString> path) -> QFuture<void> {
              // A cancelled chooser gives no path. The life is asked before the state, because the
              // state is reached through this, which may be gone by then.
              if (!path || life.expired() || !state.mounted()) return done();
              const QString extension = pictureExtension(*path);
              return poolRun([p = *path] { return readWhole(p); })
                  .then(&state,
                        [this, life, extension](const QByteArray& bytes) {
                          if (life.expired()) return done();
                          return addPicture(bytes, extension);
                        })
                  .unwrap();
            })
      .unwrap()
      .onFailed(&state, [this, life](const std::exception& e) {
        if (life.expired() || !state.mounted() || !state.hooks.problem) return;
        state.hooks.problem("This picture could not be opened", "Try a PNG or JPG picture.",
                            QString::fromUtf8(e.what()));
      });
}

QFuture<bool> Pictures::pastePicture() {
  if (!readClipboard || !state.mounted()) return QtFuture::makeReadyFuture(false);
  std::weak_ptr<bool> life = alive;
  // Shared because a QPromise can't be copied and both the success and the failure branch below
  // need to answer.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  auto answer = [promise](bool placed) {
    promise->addResult(placed);
    promise->finish();
  };
  // A paste that fails says nothing: the clipboard held no picture we can use.
  readClipboard()
      .then(QCoreApplication::instance(),
            [this, life, answer](const std::optional<QByteArray>& bytes) {
              if (life.expired() || !bytes || !state.mounted()) return answer(false);
              addPicture(*bytes, "png")
                  .then([life] { return !life.expired(); })
                  .onFailed([](const std::exception&) { return false; })
                  .then([answer](bool placed) { answer(placed); });
            })
      .onFailed([answer](const std::exception&) { answer(false); });
  return promise->future();
}

QFuture<void> Pictures::addPicture(const QByteArray& bytes, const QString& extension) {
  if (!state.dir) return done();
  // The folder, the bytes and the path are copied into the pool's work, which therefore never
  // touches the state from another thread.
  const QDir folder = *state.dir;
  // Weak, so a slow decode doesn't keep a page alive. The picture is placed only if this page
  // still exists and is still the current one when the work comes back.
  const std::weak_ptr<Pg> under = refOf(state, state.current());
  std::weak_ptr<bool> life = alive;
  const QString path = "assets/" + newId() + "." + extension;
  struct Checked {
    // The full size as stored; the image beside it may be scaled down or empty, so the layout
    // below goes by this size.
    QSize size;
    QImage image;
  };
  // Nothing is written for bytes that do not decode: a truncated file is no picture.
  return poolRun([bytes, folder, path] {
           const std::optional<QSize> size = imageSize(bytes);
           if (!size) throw NotAPicture("not a picture");
           Checked c{*size, checkedDecode(bytes, *size)};
           writeAsset(folder, path, bytes);
           return c;
         })
      .then(&state, [this, life, under, path](const Checked& c) {
        const PgRef page = under.lock();
        if (life.expired() || !state.mounted() || !page || &state.current() != page.get()) return;
        // Decoded once: a picture too big for the codec stays the grey box.
        state.picImages.insert(path, c.image);
        if (!c.image.isNull()) picLoads.bump();
        const double limit = page->isPdf() ? widestOnPdf : widest;
        // One pixel becomes one page unit until the limit: with a limit of 600, a 3000 by 1500
        // picture becomes 600 by 300, and a 200 by 100 one keeps its size.
        const double w = std::min<double>(c.size.width(), limit);
        const double h = c.size.height() * w / c.size.width();
        // The middle of the view on the page, and the lowest top the page's content leaves.
        const double middle = (state.viewport.height() / 2 - state.offset.y()) / state.scale - page->top + page->sideY;
        double top = middle - h / 2;
        if (!page->isPdf()) {
          // With contentBottom 300, textH 500 and tailBlank 100 the text bound is 480, so the top
          // may be at most 488 however far down the view is. The bound only pulls a picture up;
          // one in the middle of the content stays there.
          const double text = page->textH != 0 ? page->textH - page->tailBlank + belowText : 0;
          top = std::min(top, std::max(page->contentBottom, text) + belowContent);
        }
        // Applied last, so it wins over both rules above: a tall picture centred in a view near
        // the page's top would otherwise start above the page.
        top = std::max(lowestTop, top);
        const double left = (Pg::width - w) / 2;
        const Picture picture(path, PageRect{left, top, left + w, top + h});
        QList<Picture> list = page->doc()->pictures();
        list.append(picture);
        // The document is not changed in place: a copy with the longer list is committed as a new
        // one. The selection comes after, since selPic looks the id up in the current document.
        journal::commit(state, std::make_shared<const Doc>(page->doc()->withPictures(std::move(list))));
        state.work(*page);
        selectPic(picture.id);
      });
}

// Searches from the back of the list, because picturesLayer paints from the front and the last
// picture therefore lies on top.
std::optional<Picture> Pictures::picAt(QPointF point) {
  const QList<Picture>& list = state.doc()->pictures();
  for (auto p = list.crbegin(); p != list.crend(); ++p)
    if (halfOpen(p->rect, point)) return *p;
  return std::nullopt;
}

void Pictures::selectPic(std::optional<QString> id) {
  if (id == selPicId.value()) return;
  selPicId.set(id);
  // Delete, Backspace and Escape reach the pages area's keys.
  if (id && state.targets.focusKeys) state.targets.focusKeys();
  // The context actions follow the selection.
  emit state.rebuild();
}

// Only the id is kept, and the picture is looked up at each call, so the rectangle is the current
// one. An id that is no longer on the current page, after an undo for instance, gives none.
std::optional<Picture> Pictures::selPic() {
  const std::optional<QString>& id = selPicId.value();
  if (!id) return std::nullopt;
  for (const Picture& p : state.doc()->pictures())
    if (p.id == *id) return p;
  return std::nullopt;
}

void Pictures::deletePic() {
  const std::optional<Picture> sel = selPic();
  if (!sel) return;
  selectPic(std::nullopt);
  // The asset stays: undo shows the picture again.
  QList<Picture> list;
  for (const Picture& p : state.doc()->pictures())
    if (p.id != sel->id) list.append(p);
  journal::commit(state, std::make_shared<const Doc>(state.doc()->withPictures(std::move(list))));
}

bool Pictures::picTap(QPointF point) {
  // Boxes at the point win over a picture there, and the tap is left to others.
  if (!state.boxesAt(point).isEmpty()) return false;
  const std::optional<Picture> hit = picAt(point);
  if (!hit) return false;
  selectPic(hit->id);
  return true;
}

// The grip is a circle around the bottom right corner with a radius fixed in screen pixels, so it
// is as easy to hit at any zoom. It reaches outside the picture, which is why picDown asks for it
// besides the rectangle.
bool Pictures::onPicHandle(QPointF point) {
  const std::optional<Picture> sel = selPic();
  return sel && QLineF(point, QPointF(sel->rect.right, sel->rect.bottom)).length() < handlePx * px();
}

// The selected picture can be gripped by any pointer. An unselected one is taken only by a mouse
// that does not draw; for other pointers the press clears the selection and is not taken.
bool Pictures::picDown(const PointerEvent& e, QPointF point, bool draws) {
  const bool mouse = e.kind == PointerKind::mouse;
  std::optional<Picture> target = selPic();
  if (target && !halfOpen(target->rect, point) && !onPicHandle(point)) target.reset();
  if (!target && mouse && !draws) target = picAt(point);
  if (!target) {
    selectPic(std::nullopt);
    return false;
  }
  selectPic(target->id);
  // Asked after selectPic, since onPicHandle tests the corner of whichever picture is selected at
  // that moment.
  const bool onHandle = onPicHandle(point);
  const QRectF from = target->rect.toRectF();
  picDrag = Drag{from, target->id, e.pointer, onHandle, point};
  picShown.set(from);
  if (mouse) state.cursor.set(onHandle ? Qt::SizeFDiagCursor : Qt::ClosedHandCursor);
  return true;
}

bool Pictures::picMove(const PointerEvent& e) {
  if (!picDrag || picDrag->pointer != e.pointer) return false;
  // Measured from the press and not from the last move, so rounding doesn't add up and a picture
  // stopped at a limit follows again once the pointer is back in range.
  const QPointF d = state.toCanvas(e.position) - picDrag->at;
  const QRectF& r0 = picDrag->from;
  const double w = r0.width(), h = r0.height();
  if (picDrag->onHandle) {
    // The top-left corner and the aspect stay.
    const double a = h > 0 ? w / h : 1;
    // The direction that asks for the larger picture leads. At 200 by 100, a drag of (10, 30) asks
    // for widths 210 and (100 + 30) * 2 = 260, so the result is 260 by 130. The floor holds for
    // the width; the height follows from it.
    const double width = std::max({w + d.x(), (h + d.y()) * a, smallest});
    picShown.set(QRectF(r0.topLeft(), QSizeF(width, width / a)));
    return true;
  }
  QRectF r = r0.translated(d);
  const Pg& page = state.current();
  const bool inSheet = page.inSheet(state.sheet());
  const double lo = inSheet ? -sheetReach : 0;
  const double hi = Pg::width + (inSheet ? sheetReach : page.isPdf() ? marginReach : 0);
  double dx = 0;
  // At least keepOn units of the picture stay inside the range, so it can be gripped again. Were
  // keepOn 40 and lo 0, a picture 200 wide could go left to -160. The top stops at 0; downward
  // there is no limit here.
  if (r.left() < lo + keepOn - w) dx += lo + keepOn - w - r.left();
  if (r.left() > hi - keepOn) dx -= r.left() - (hi - keepOn);
  r.translate(dx, r.top() < 0 ? -r.top() : 0);
  picShown.set(r);
  return true;
}

bool Pictures::picUp(const PointerEvent& e) {
  if (!picDrag || picDrag->pointer != e.pointer) return false;
  // The drag and the preview are cleared before the commit, so a repaint it causes shows the
  // document's rectangle. A pointer that ends in any other phase than up drops the preview and
  // leaves the document as it was.
  const Drag drag = *std::exchange(picDrag, std::nullopt);
  const std::optional<QRectF> to = picShown.value();
  picShown.set(std::nullopt);
  const bool up = e.phase == PointerPhase::up;
  // A press that moved nothing makes no undo step.
  if (to && *to != drag.from && up) {
    QList<Picture> list;
    // The replacement keeps its id and its place in the list, so the selection and the stacking
    // order survive.
    for (const Picture& p : state.doc()->pictures())
      list.append(p.id == drag.id ? Picture(p.path, pageRect(*to), p.id) : p);
    journal::commit(state, std::make_shared<const Doc>(state.doc()->withPictures(std::move(list))));
    state.work(state.current());
  } else if (up && !state.draws(e)) {
    // A click: a next press soon after counts as its second.
    state.lastTap = InkPageState::Tap{e.timeUs, 1, e.position};
  }
  if (e.kind == PointerKind::mouse) state.cursor.set(drag.onHandle ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
  return true;
}

// -- Painting and decoding --

QImage Pictures::picImage(const QString& path) {
  const auto found = state.picImages.constFind(path);
  if (found != state.picImages.constEnd()) return *found;
  // Entered before the decode starts: the next paints find it and don't start a second decode of
  // the same path.
  state.picImages.insert(path, QImage());
  if (state.dir && state.mounted()) decode(path);
  return QImage();
}

void Pictures::decode(const QString& path) {
  // Resolved here, so the pool's work needs nothing but this string.
  const QString file = state.dir->filePath(path);
  std::weak_ptr<bool> life = alive;
  poolRun([file] {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&f);
    const QSize size = reader.size();
    if (!(size.width() > 0 && size.height() > 0)) return QImage();
    const int w = std::min(size.width(), Pictures::decodeWidth);
    reader.setScaledSize(QSize(w, std::max(1, int(std::lround(double(w) * size.height() / size.width())))));
    return reader.read();
  }).then(&state, [this, life, path](const QImage& image) {
    // A failed decode keeps its empty entry: the grey box stays, and no decode is tried again.
    if (life.expired() || image.isNull()) return;
    state.picImages.insert(path, image);
    picLoads.bump();
  });
}

void Pictures::drawShown(QPainter& p, const QString& id, const QImage& image, const QRectF& rect) {
  const QTransform t = p.deviceTransform();
  // Rounded outward to whole device pixels, which is the size the copy must have to be drawn
  // without resampling.
  const QRect device = t.mapRect(rect).toAlignedRect();
  const bool upright = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0;
  // A turned or mirrored picture, or one shown larger than its image, is drawn straight from the
  // image: a 1000 pixel wide image over 300 device pixels gets a copy, over 1200 it does not.
  if (!upright || device.isEmpty() || device.width() > image.width() || device.height() > image.height()) {
    p.drawImage(rect, image);
    return;
  }
  // Drawn 1:1 from a copy at the size it covers, so a frame only copies pixels.
  Shown& s = shown[id];
  s.drawnAt = ++draws;
  // The key changes when another image takes the path's place, and the copy made from the old one
  // is then stale even at the same size.
  const bool sameSource = s.source.cacheKey() == image.cacheKey();
  if (!sameSource || s.scaled.size() != device.size()) {
    // A zoom changes the size from frame to frame, and a smooth rescale for each would be slow.
    // The sharp copy is made by the first paint after zooming ends.
    if (sameSource && !s.scaled.isNull() && state.zooming) {
      p.drawImage(rect, s.scaled);  // stretched while the zoom moves
      return;
    }
    s.source = image;
    s.scaled = image.scaled(device.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    trimShown(id);
  }
  // Looked up again because trimShown may have erased entries, after which the reference above is
  // not relied on.
  const Shown& kept = shown[id];
  p.save();
  p.resetTransform();
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  QImage exact = kept.scaled;
  exact.setDevicePixelRatio(dpr);
  // With the transform reset, the painter counts in logical pixels. At a ratio of 2, device column
  // 301 is 150.5, which lands on the pixel again, and the copy's own ratio keeps it from being
  // drawn twice as large.
  p.drawImage(QPointF(device.topLeft()) / dpr, exact);
  p.restore();
}

// Drops the copies drawn longest ago until their pixels fit the budget. The one to keep is about
// to be painted and is passed over, so a single copy larger than the budget stays.
void Pictures::trimShown(const QString& keep) {
  qint64 total = 0;
  for (const Shown& s : std::as_const(shown)) total += qint64(s.scaled.width()) * s.scaled.height();
  while (total > shownPixels && shown.size() > 1) {
    auto oldest = shown.end();
    for (auto it = shown.begin(); it != shown.end(); ++it)
      if (it.key() != keep && (oldest == shown.end() || it->drawnAt < oldest->drawnAt)) oldest = it;
    if (oldest == shown.end()) break;
    total -= qint64(oldest->scaled.width()) * oldest->scaled.height();
    shown.erase(oldest);
  }
}

void Pictures::picFace(QPainter& p, const Picture& picture, const QRectF& rect, bool selected) {
  const QImage image = picImage(picture.path);
  if (image.isNull())
    p.fillRect(rect, QColor::fromRgba(pendingGrey));
  else
    drawShown(p, picture.id, image, rect);
  if (!selected) return;
  const double u = px();
  const QColor blue = QColor::fromRgba(accentBlue);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The line is centred on its path, so the frame is moved in by half its width and doesn't spill
  // over the picture's edge.
  const double half = frameLinePx * u / 2;
  p.setPen(QPen(blue, frameLinePx * u));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect.adjusted(half, half, -half, -half));
  // The knob's outer edge is 14 px across, its border inside that.
  const double r = (knobPx - frameLinePx) / 2 * u;
  p.setBrush(Qt::white);
  p.drawEllipse(rect.bottomRight(), r, r);
  p.restore();
}

void Pictures::picturesLayer(QPainter& p, Pg& page, const QRectF& visible) {
  // Selection, drag and hidden pictures belong to the current page; other pages in view are
  // painted plainly from their documents.
  const bool working = &page == &state.current();
  const std::optional<QString>& selected = selPicId.value();
  // The knob overhangs the corner.
  const double overhang = knobPx * px();
  for (const Picture& picture : page.doc()->pictures()) {
    // The lasso's overlay draws what it drags.
    if (working && state.hidden.contains(picture.id)) continue;
    QRectF rect = picture.rect.toRectF();
    // During a drag the document still holds the old rectangle, so the preview is painted in its
    // place.
    if (working && picDrag && picDrag->id == picture.id && picShown.value()) rect = *picShown.value();
    // Off screen nothing is drawn, decoded or copied.
    if (!rect.adjusted(-overhang, -overhang, overhang, overhang).intersects(visible)) continue;
    picFace(p, picture, rect, working && selected == picture.id);
  }
}

void Pictures::paintInto(PageStack& stack) {
  stack.paintPictures = [this](QPainter& p, Pg& page, const QRectF& visible) { picturesLayer(p, page, visible); };
}

void Pictures::dispose() {
  // Replacing the pointer expires the weak ones held by work under way, whose results are then
  // ignored. A fresh one is put in, so work begun later does not count as expired from the start.
  alive = std::make_shared<bool>(true);
  picDrag.reset();
  picShown.set(std::nullopt);
  state.picImages.clear();
  shown.clear();
}

}  // namespace plumwick
