/*
 * Carries pictures between PNG bytes and a clipboard that also speaks device-independent bitmaps.
 * A read picks a format, opens the clipboard with retries, copies the bytes out, closes it and
 * converts afterwards; a write converts first, then opens, empties, sets both formats and closes.
 * Pending retries keep a reference to the ClipboardSystem, so it must live until the future
 * finishes. On the desktop, set() merely stages data and close() publishes it.
 */
#include "app/platform/clipboard_pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPromise>
#include <QTimer>
#include <cstring>
#include <memory>

namespace plumwick {
namespace {

constexpr int tries = 11;
constexpr int triesApartMs = 20;
constexpr qint64 fileHeaderSize = 14;

// Reads four bytes, lowest first: 28 00 00 00 in hex gives 40. The caller must have checked that
// they exist. The cast to an unsigned byte keeps values from 0x80 up from spreading their sign
// bit.
std::uint32_t u32(const QByteArray& b, qint64 at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
  return v;
}

std::int32_t i32(const QByteArray& b, qint64 at) {
  return std::int32_t(u32(b, at));
}

std::uint16_t u16(const QByteArray& b, qint64 at) {
  return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

void put32(QByteArray& b, qint64 at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void put16(QByteArray& b, qint64 at, std::uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}

// A bitmap's layout from its header. Every size is 64-bit: the header's
// fields are outside data, and width × bits or stride × height overflow 32
// bits long before a block could hold them.
struct DibLayout {
  qint64 width = 0, height = 0;  // height is |stored height|
  bool topDown = false;
  int bytesPerPixel = 0;
  qint64 pixelsAt = 0, stride = 0;
};

std::optional<DibLayout> layoutOf(const QByteArray& dib) {
  // The fixed fields read below end at byte 36, so this one check covers them.
  if (dib.size() < 40) return std::nullopt;
  const qint64 headerSize = u32(dib, 0);
  const std::int32_t width = i32(dib, 4), height = i32(dib, 8);
  const int bits = u16(dib, 14);
  const std::uint32_t compression = u32(dib, 16);
  const qint64 coloursUsed = u32(dib, 32);
  // Refusing a zero height here also keeps the division in the room check below valid.
  if (headerSize < 40 || width <= 0 || height == 0 || (bits != 24 && bits != 32) ||
      (compression != 0 && compression != 3))
    return std::nullopt;
  DibLayout l;
  l.width = width;
  // Widened before the sign changes, because the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  l.height = height < 0 ? -qint64(height) : qint64(height);
  l.topDown = height < 0;
  l.bytesPerPixel = bits / 8;
  // With compression 3, a 40-byte header is followed by three 4-byte masks, while longer headers
  // contain them. A colour table of 4 bytes per entry comes next. A 40-byte header with masks and
  // no colours puts the pixels at 52.
  l.pixelsAt = headerSize + (compression == 3 && headerSize == 40 ? 12 : 0) + 4 * coloursUsed;
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes for 9 bytes of colour.
  l.stride = (l.width * bits + 31) / 32 * 4;
  // The rows must lie inside the block: checked before anything is read or made.
  const qint64 room = qint64(dib.size()) - l.pixelsAt;
  // Divides instead of multiplying, since stride × height can pass even 64 bits with extreme
  // header values. The rounded-down quotient still refuses exactly the strides that do not fit.
  if (room < 0 || l.stride > room / l.height) return std::nullopt;
  // The output is at most 4/3 of the rows read, so it fits where they did.
  return l;
}

// Empty bytes mean failure, for a null image as well as a failed save; pngOfHeld() relies on that.
QByteArray encodePng(const QImage& image) {
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&out, "PNG")) return {};
  return png;
}

// A future that is already finished, for an answer known without waiting.
template <class T>
QFuture<T> readyFuture(T value) {
  QPromise<T> p;
  p.start();
  p.addResult(std::move(value));
  p.finish();
  return p.future();
}

// Tries to open the clipboard up to 11 times, waiting between tries, and
// hands `opened` whether it got it. The clipboard is never held across a wait.
void openWithTries(ClipboardSystem& clipboard, const ClipboardWait& wait, std::function<void(bool)> opened,
                   int tried = 0) {
  if (clipboard.open()) {
    opened(true);
    return;
  }
  // `tried` counts the failures before this one, so the value 10 marks the eleventh and last try.
  // That makes at most 10 waits, about 200 ms, and none after the last failure.
  if (tried + 1 >= tries) {
    opened(false);
    return;
  }
  // The wait function is copied into the callback, because the caller's may be gone by the time it
  // runs; the clipboard is held by reference.
  wait(triesApartMs,
       [&clipboard, wait, opened = std::move(opened), tried] { openWithTries(clipboard, wait, opened, tried + 1); });
}

struct Held {
  bool isPng = false;
  QByteArray bytes;
};

// The clipboard's "PNG" bytes or bitmap, as they are.
void readHeld(ClipboardSystem& clipboard, const ClipboardWait& wait, std::function<void(std::optional<Held>)> done) {
  // PNG comes first because it needs no conversion. Availability is asked before opening, so a
  // clipboard without a picture is never opened or retried.
  const std::uint32_t png = clipboard.registerFormat("PNG");
  std::uint32_t format = 0;
  if (png != 0 && clipboard.available(png))
    format = png;
  else if (clipboard.available(cfDib))
    format = cfDib;
  if (format == 0) {
    done(std::nullopt);
    return;
  }
  openWithTries(clipboard, wait, [&clipboard, format, png, done = std::move(done)](bool opened) {
    if (!opened) {
      done(std::nullopt);
      return;
    }
    std::optional<QByteArray> bytes;
    try {
      // The clipboard must be closed on the throwing path too, or it would stay held. On the
      // normal path it is closed before done() runs, so the conversion does not keep other
      // programs waiting.
      bytes = clipboard.data(format);
    } catch (...) {
      clipboard.close();
      throw;
    }
    clipboard.close();
    if (!bytes)
      done(std::nullopt);
    else
      done(Held{format == png, std::move(*bytes)});
  });
}

std::optional<QByteArray> pngOfHeld(const Held& held) {
  // PNG bytes are passed on without being decoded.
  if (held.isPng) return held.bytes;
  const std::optional<RgbaPixels> pixels = dibToRgba(held.bytes);
  if (!pixels) return std::nullopt;
  // This image borrows the pixel buffer without copying it, so `pixels` must stay alive until the
  // encoding is done.
  const QImage image(reinterpret_cast<const uchar*>(pixels->rgba.constData()), pixels->width, pixels->height,
                     qsizetype(pixels->width) * 4, QImage::Format_RGBA8888);
  QByteArray png = encodePng(image);
  if (png.isEmpty()) return std::nullopt;
  return png;
}

bool writeHeld(ClipboardSystem& clipboard, const QByteArray& png, const QByteArray& dib) {
  bool placed = false;
  try {
    // Must come before the sets: on the desktop it creates the staging object, without which set()
    // returns false.
    clipboard.empty();
    const std::uint32_t pngFormat = clipboard.registerFormat("PNG");
    placed = clipboard.set(cfDib, dib);
    // The PNG is a courtesy to programs that read it; the bitmap decides.
    if (pngFormat != 0) clipboard.set(pngFormat, png);
  } catch (...) {
    clipboard.close();
    throw;
  }
  clipboard.close();
  return placed;
}

void waitOnLoop(int ms, std::function<void()> then) {
  // Tied to the application object, so the callback runs on its thread and is dropped if the
  // application goes first.
  QTimer::singleShot(ms, QCoreApplication::instance(), std::move(then));
}

// The desktop clipboard. Qt's clipboard needs no opening, but a write is
// staged between empty and close so that one change carries both formats.
class DesktopClipboard final : public ClipboardSystem {
 public:
  std::uint32_t registerFormat(const QString& name) override { return name == "PNG" ? pngFormat : 0; }

  bool available(std::uint32_t format) override {
    const QMimeData* data = held();
    if (!data || heldTextOfOurs(data)) return false;
    if (format == pngFormat) return data->hasFormat("image/png");
    // Any other picture the platform can give counts as its bitmap.
    if (format == cfDib) return data->hasFormat("image/bmp") || data->hasImage();
    return false;
  }

  bool open() override { return clipboard() != nullptr; }
  void close() override {
    // Nothing is staged after a plain read, so closing then leaves the clipboard as it was. After
    // a write, setMimeData takes ownership of the released object.
    if (!staged) return;
    if (QClipboard* c = clipboard()) c->setMimeData(staged.release());
    staged.reset();
  }

  std::optional<QByteArray> data(std::uint32_t format) override {
    const QMimeData* data = held();
    if (!data) return std::nullopt;
    if (format == pngFormat) {
      QByteArray png = data->data("image/png");
      if (png.isEmpty()) return std::nullopt;
      return png;
    }
    if (format != cfDib) return std::nullopt;
    const QByteArray bmp = data->data("image/bmp");
    // A BMP file is a bitmap behind a 14-byte header, so cutting that off gives the block. Data
    // that is too short or lacks the "BM" mark falls through to the decoded image.
    if (bmp.size() > fileHeaderSize && bmp.startsWith("BM")) return bmp.mid(fileHeaderSize);
    const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull()) return std::nullopt;
    QByteArray rgba;
    rgba.reserve(qsizetype(qint64(image.width()) * image.height() * 4));
    for (int y = 0; y < image.height(); ++y)
      rgba.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    return rgbaToDib(rgba, image.width(), image.height());
  }

  // Touches only the staging object; the real clipboard keeps its contents until close().
  void empty() override { staged = std::make_unique<QMimeData>(); }

  bool set(std::uint32_t format, const QByteArray& bytes) override {
    if (!staged) return false;
    if (format == pngFormat)
      staged->setData("image/png", bytes);
    else if (format == cfDib)
      staged->setData("image/bmp", bmpFileHeader(bytes) + bytes);
    else
      return false;
    return true;
  }

 private:
  // Has to differ from 0, which means no format, and from cfDib, as available(), data() and set()
  // tell formats apart by number.
  static constexpr std::uint32_t pngFormat = 0xC000;
  static QClipboard* clipboard() {
    // Without a GUI application this gives null: open() then fails, and no format counts as
    // available.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
  }
  static const QMimeData* held() {
    const QClipboard* c = clipboard();
    return c ? c->mimeData() : nullptr;
  }
  // The in-process clipboards of the headless platforms hold only what this
  // program put there, and they never say they own it.
  static bool heldTextOfOurs(const QMimeData* data) {
    const QClipboard* c = clipboard();
    if (!c || !data->hasText()) return false;
    const QString platform = QGuiApplication::platformName();
    return c->ownsClipboard() || platform == "offscreen" || platform == "minimal";
  }
  std::unique_ptr<QMimeData> staged;
};

}  // namespace

std::optional<RgbaPixels> dibToRgba(const QByteArray& dib) {
  const std::optional<DibLayout> l = layoutOf(dib);
  if (!l) return std::nullopt;
  const char* at = dib.constData() + l->pixelsAt;
  const qint64 rowsBytes = l->stride * l->height;
  // Some 32-bit bitmaps leave the fourth byte unused at 0, which read as alpha would make the
  // whole picture invisible. One nonzero byte is enough to take the stored values as alpha;
  // otherwise, and for 24 bits, the pixels become opaque.
  bool alpha = false;
  if (l->bytesPerPixel == 4)
    for (qint64 i = 3; i < rowsBytes && !alpha; i += 4) alpha = at[i] != 0;
  RgbaPixels out;
  out.width = int(l->width);
  out.height = int(l->height);
  out.rgba = QByteArray(qsizetype(l->width * l->height * 4), Qt::Uninitialized);
  char* to = out.rgba.data();
  for (qint64 i = 0; i < l->height; ++i) {
    // A bottom-up bitmap stores its last row first: with height 3, output row 0 comes from stored
    // row 2.
    const qint64 row = l->topDown ? i : l->height - 1 - i;
    const char* from = at + row * l->stride;
    for (qint64 j = 0; j < l->width; ++j, from += l->bytesPerPixel, to += 4) {
      // Bitmap pixels are stored blue, green, red, so the outer two swap places.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = alpha ? from[3] : char(0xFF);
    }
  }
  return out;
}

QByteArray rgbaToDib(const QByteArray& rgba, int width, int height) {
  const qint64 pixels = qint64(width) * height;
  // Empty bytes are the answer to bad dimensions or a buffer too short for them.
  if (width <= 0 || height <= 0 || rgba.size() < pixels * 4) return {};
  // The zero fill already gives no compression and no colour table, so the pixels start at byte
  // 40. Rows of 4-byte pixels need no padding.
  QByteArray dib(qsizetype(40 + pixels * 4), '\0');
  put32(dib, 0, 40);
  put32(dib, 4, std::uint32_t(width));
  // A positive height declares rows stored bottom first, which the loop below must match.
  put32(dib, 8, std::uint32_t(height));
  put16(dib, 12, 1);
  put16(dib, 14, 32);
  const char* from = rgba.constData();
  char* to = dib.data() + 40;
  for (qint64 i = 0; i < height; ++i) {
    const char* row = from + (height - 1 - i) * qint64(width) * 4;
    for (qint64 j = 0; j < width; ++j, row += 4, to += 4) {
      to[0] = row[2];
      to[1] = row[1];
      to[2] = row[0];
      to[3] = char(0xFF);
    }
  }
  return dib;
}

QByteArray bmpFileHeader(const QByteArray& dib) {
  // Follows the same rule as layoutOf(), counted from the file's start when written: a plain
  // 40-byte header gives 14 + 40 = 54, and one with separate masks gives 66. A block too short for
  // a header is taken as 40.
  qint64 pixelsAt = 40;
  if (dib.size() >= 40) {
    const qint64 headerSize = u32(dib, 0);
    pixelsAt = headerSize + (u32(dib, 16) == 3 && headerSize == 40 ? 12 : 0) + 4 * qint64(u32(dib, 32));
  }
  QByteArray h(fileHeaderSize, '\0');
  h[0] = 'B';
  h[1] = 'M';
  put32(h, 2, std::uint32_t(fileHeaderSize + dib.size()));
  put32(h, 10, std::uint32_t(fileHeaderSize + pixelsAt));
  return h;
}

QFuture<std::optional<QByteArray>> readClipboardPicture(ClipboardSystem& clipboard, const ClipboardWait& wait) {
  // Shared, because a std::function must be copyable and a QPromise is not.
  auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
  promise->start();
  auto finish = [promise](std::optional<QByteArray> png) {
    promise->addResult(std::move(png));
    promise->finish();
  };
  try {
    readHeld(clipboard, wait, [finish](std::optional<Held> held) {
      // A conversion that throws, for instance for lack of memory, reads as no picture.
      try {
        finish(held ? pngOfHeld(*held) : std::nullopt);
      } catch (...) {
        finish(std::nullopt);
      }
    });
  } catch (...) {
    promise->setException(std::current_exception());
    promise->finish();
  }
  return promise->future();
}

QFuture<bool> writeClipboardPicture(const QByteArray& png, ClipboardSystem& clipboard, const ClipboardWait& wait) {
  // Decoding comes before the clipboard is touched, so unreadable bytes leave its contents in
  // place.
  const QImage image = QImage::fromData(png).convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return readyFuture(false);
  QByteArray rgba(qsizetype(qint64(image.width()) * image.height() * 4), Qt::Uninitialized);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(rgba.data() + qint64(y) * image.width() * 4, image.constScanLine(y), std::size_t(image.width()) * 4);
  const QByteArray dib = rgbaToDib(rgba, image.width(), image.height());
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  // Both byte arrays are captured by value, since a retry may run after this function has
  // returned.
  openWithTries(clipboard, wait, [&clipboard, promise, png, dib](bool opened) {
    bool placed = false;
    try {
      placed = opened && writeHeld(clipboard, png, dib);
    } catch (...) {
      placed = false;
    }
    promise->addResult(placed);
    promise->finish();
  });
  return promise->future();
}

QFuture<std::optional<QByteArray>> readClipboardPicture() {
  return readClipboardPicture(desktopClipboard(), waitOnLoop);
}

QFuture<bool> writeClipboardPicture(const QByteArray& png) {
  return writeClipboardPicture(png, desktopClipboard(), waitOnLoop);
}

ClipboardSystem& desktopClipboard() {
  // Lives until the program exits, so retries still waiting on the loop can keep their reference.
  static DesktopClipboard clipboard;
  return clipboard;
}

}  // namespace plumwick
