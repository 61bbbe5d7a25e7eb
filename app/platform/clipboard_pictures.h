#pragma once
// Pictures in and out of the system clipboard, in the two forms other
// programs exchange: PNG bytes under the format named "PNG" and a
// device-independent bitmap (a bitmap info header and its pixel rows, the BMP
// file without its 14-byte file header). The clipboard is reached through a
// small set of operations so that a clipboard held by another program, a
// failing set and the retries can be shown without a desktop; on this
// platform "PNG" is the MIME type image/png and the bitmap is image/bmp.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace plumwick {

// The standard format number of the device-independent bitmap.
inline constexpr std::uint32_t cfDib = 8;

// The clipboard operations the picture paths use. A format is a number; 0
// stands for none.
class ClipboardSystem {
 public:
  virtual ~ClipboardSystem() = default;
  // The number of a named format; 0 when it cannot be had.
  virtual std::uint32_t registerFormat(const QString& name) = 0;
  // Whether the clipboard offers the format; asked without opening it.
  virtual bool available(std::uint32_t format) = 0;
  // Takes the clipboard for this program; false while another holds it.
  virtual bool open() = 0;
  virtual void close() = 0;
  // The bytes under the format while open; none when there is no block.
  virtual std::optional<QByteArray> data(std::uint32_t format) = 0;
  // Drops what the clipboard holds and makes this program its owner.
  virtual void empty() = 0;
  // Places the bytes under the format while open; false when they could not be placed.
  virtual bool set(std::uint32_t format, const QByteArray& bytes) = 0;
};

// Runs `then` after `ms` milliseconds on the event loop.
using ClipboardWait = std::function<void(int ms, std::function<void()> then)>;

// What a bitmap gives: top row first, unpadded, red, green, blue, alpha.
struct RgbaPixels {
  QByteArray rgba;
  int width = 0;
  int height = 0;
};

// The pixels of a bitmap: headers of 40 bytes or more, 24 or 32 bits per
// pixel, no compression or bit fields (whose masks are skipped). None for
// anything else, and for a block shorter than its rows.
std::optional<RgbaPixels> dibToRgba(const QByteArray& dib);
// A 40-byte header and 32-bit rows bottom row first, each pixel opaque.
QByteArray rgbaToDib(const QByteArray& rgba, int width, int height);

// The clipboard's picture as PNG bytes: the "PNG" format as it is, else the
// bitmap encoded. None when there is neither, when the clipboard stays held
// for all 11 tries (20 ms apart), or when the bitmap cannot be read.
QFuture<std::optional<QByteArray>> readClipboardPicture(ClipboardSystem& clipboard, const ClipboardWait& wait);
// Puts the picture on the clipboard as a bitmap and as "PNG"; true when the
// bitmap was placed, false on any failure.
QFuture<bool> writeClipboardPicture(const QByteArray& png, ClipboardSystem& clipboard, const ClipboardWait& wait);

// The same on the desktop's clipboard, waiting on the event loop.
QFuture<std::optional<QByteArray>> readClipboardPicture();
QFuture<bool> writeClipboardPicture(const QByteArray& png);

// The desktop's clipboard. The bitmap it offers and takes is image/bmp
// without the BMP file header. A clipboard holding text this program put
// there offers no picture: that paste is the text's.
ClipboardSystem& desktopClipboard();
// The 14-byte BMP file header that makes a bitmap a BMP file.
QByteArray bmpFileHeader(const QByteArray& dib);

}  // namespace plumwick
