/*
 * Drives the reading, writing and conversion of clipboard pictures without a real system
 * clipboard, except in the last test, which uses the application's own through Qt. FakeClipboard
 * keeps the formats in a map and logs calls, and Waits runs each retry at once, so order, retries
 * and failures can be checked exactly. Bitmaps are built byte by byte by makeDib, decoded by
 * dibToRgba, and compared with the source pixels or with Qt's BMP reader as an independent judge.
 */
#include "app/platform/clipboard_pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <map>
#include <vector>

#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// A clipboard that another program may hold for a number of tries, whose
// formats and sets can fail, and that logs every call.
class FakeClipboard final : public ClipboardSystem {
 public:
  std::map<std::uint32_t, QByteArray> formats;
  // The number registerFormat hands out; a test sets it to 0 for a registration that fails.
  std::uint32_t pngFormat = 0xC0DE;
  int heldFor = 0;  // opens that fail before one succeeds; -1: always held
  // Formats that set() refuses; the attempt is still logged.
  std::vector<std::uint32_t> failingSets;
  // Makes data() give nothing while available() still reports the format, as when a format is
  // announced but its block can't be had.
  bool missingBlock = false;
  QStringList log;
  bool isOpen = false;

  std::uint32_t registerFormat(const QString& name) override {
    log << "register " + name;
    return pngFormat;
  }
  // Neither logged nor tied to isOpen: the formats may be asked for before the clipboard is
  // opened.
  bool available(std::uint32_t format) override { return formats.count(format) != 0; }
  // Failed tries are logged too, so the count of "open" is the count of tries. With heldFor = 3,
  // three calls fail and the fourth opens; a negative value is never counted down.
  bool open() override {
    log << "open";
    if (heldFor < 0) return false;
    if (heldFor > 0) {
      --heldFor;
      return false;
    }
    isOpen = true;
    return true;
  }
  void close() override {
    log << "close";
    isOpen = false;
  }
  std::optional<QByteArray> data(std::uint32_t format) override {
    EXPECT_TRUE(isOpen);
    if (missingBlock || !formats.count(format)) return std::nullopt;
    return formats[format];
  }
  // Drops every format, so anything set before this call would be lost.
  void empty() override {
    EXPECT_TRUE(isOpen);
    log << "empty";
    formats.clear();
  }
  bool set(std::uint32_t format, const QByteArray& bytes) override {
    EXPECT_TRUE(isOpen);
    log << "set " + QString::number(format);
    if (std::find(failingSets.begin(), failingSets.end(), format) != failingSets.end()) return false;
    formats[format] = bytes;
    return true;
  }
};

// A wait that records its length and goes on at once: no time passes in the test.
struct Waits {
  std::vector<int> ms;
  ClipboardWait wait() {
    // The callback keeps a pointer to this object, so a Waits must outlive the read or write it is
    // given to. The next try runs inside the call itself.
    return [this](int n, std::function<void()> then) {
      ms.push_back(n);
      then();
    };
  }
};

QByteArray pngOf(const QImage& image) {
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  return png;
}

// Writes the lowest byte first, the order of bitmap headers, whatever the byte order of the
// machine; b must already reach to at + 4.
void put32(QByteArray& b, int at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A bitmap of the given header over `pixels` (w × h, top row first, ARGB):
// rows stored in the height's order, padded to 4 bytes, after `gap` bytes of
// masks or colour table.
struct DibLayout {
  // The defaults describe the plainest case: a 40-byte header and 32-bit rows stored bottom up.
  // Compression 3 means bit fields.
  int headerSize = 40;
  int bits = 32;
  std::uint32_t compression = 0;
  bool topDown = false;
  std::uint32_t coloursUsed = 0;
  // Bytes between the header and the rows: 12 for three colour masks, 8 for a table of two 4-byte
  // colours.
  int gap = 0;
};

// The rows of `pixels` must be of one length, and there must be at least one. Colours come out
// whole only for 24 and 32 bits; a 16-bit bitmap from here serves only to be refused.
QByteArray makeDib(const DibLayout& s, const std::vector<std::vector<QRgb>>& pixels) {
  const int h = int(pixels.size()), w = int(pixels.front().size());
  // Rounds a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes of which 3 are padding.
  const int stride = (w * s.bits + 31) / 32 * 4;
  QByteArray dib(s.headerSize + s.gap, '\0');
  put32(dib, 0, std::uint32_t(s.headerSize));
  put32(dib, 4, std::uint32_t(w));
  // A negative height is how the format marks rows stored top down.
  put32(dib, 8, std::uint32_t(s.topDown ? -h : h));
  // The plane count, which the format fixes at 1. This field and the bit count are two bytes wide,
  // but the values used here fit in the low byte.
  dib[12] = 1;
  dib[14] = char(s.bits);
  put32(dib, 16, s.compression);
  put32(dib, 32, s.coloursUsed);
  if (s.compression == 3 && s.headerSize >= 52) {
    // The bit fields of the larger headers: the standard layout (with alpha).
    put32(dib, 40, 0x00FF0000);
    put32(dib, 44, 0x0000FF00);
    put32(dib, 48, 0x000000FF);
    if (s.headerSize >= 56) put32(dib, 52, 0xFF000000);
  } else if (s.compression == 3 && s.gap >= 12) {
    // After a 40-byte header the masks lie outside it, at the same offset 40, and take up the gap;
    // there is no fourth mask for alpha here.
    put32(dib, 40, 0x00FF0000);
    put32(dib, 44, 0x0000FF00);
    put32(dib, 48, 0x000000FF);
  }
  for (int i = 0; i < h; ++i) {
    // Bottom up, the first stored row is the last of the picture: with h = 2, i = 0 takes
    // pixels[1].
    const auto& row = pixels[s.topDown ? i : h - 1 - i];
    QByteArray r(stride, '\0');
    for (int j = 0; j < w; ++j) {
      const QRgb p = row[j];
      // Blue comes first in a stored pixel, while the decoded RgbaPixels start with red.
      r[j * s.bits / 8 + 0] = char(qBlue(p));
      r[j * s.bits / 8 + 1] = char(qGreen(p));
      r[j * s.bits / 8 + 2] = char(qRed(p));
      if (s.bits == 32) r[j * 4 + 3] = char(qAlpha(p));
    }
    dib += r;
  }
  return dib;
}

// Decoded rows have no padding, so in a picture 3 wide the pixel (2, 1) starts at byte (1 * 3 + 2)
// * 4 = 20.
QRgb rgbaAt(const RgbaPixels& p, int x, int y) {
  const auto* b = reinterpret_cast<const uchar*>(p.rgba.constData()) + (qint64(y) * p.width + x) * 4;
  return qRgba(b[0], b[1], b[2], b[3]);
}

// All alpha values are 0 on purpose: this is the case in which a 32-bit bitmap counts as opaque.
// Each pixel has its own colour, so a swapped row, column or channel shows.
const std::vector<std::vector<QRgb>> sample = {
    {qRgba(255, 0, 0, 0), qRgba(0, 255, 0, 0), qRgba(0, 0, 255, 0)},
    {qRgba(10, 20, 30, 0), qRgba(40, 50, 60, 0), qRgba(70, 80, 90, 0)},
};

}  // namespace

TEST(ClipboardPictures, BitmapsOfEveryTakenLayoutReadLikeTheBmpReader) {
  struct Case {
    const char* name;
    DibLayout layout;
    // Where the rows start within the bitmap: the header plus masks or colour table, such as 40 +
    // 12 = 52 or 40 + 2 * 4 = 48.
    int pixelsAt;
  };
  const Case cases[] = {
      {"40 bytes, 24 bits, bottom up", {40, 24, 0, false}, 40},
      {"40 bytes, 24 bits, top down", {40, 24, 0, true}, 40},
      {"40 bytes, 32 bits", {40, 32, 0, false}, 40},
      {"40 bytes, bit fields: masks after the header", {40, 32, 3, false, 0, 12}, 52},
      {"108 bytes, bit fields", {108, 32, 3, true}, 108},
      {"124 bytes, bit fields", {124, 32, 3, false}, 124},
      {"124 bytes, 24 bits", {124, 24, 0, false}, 124},
      {"a colour table of 2 skipped", {40, 24, 0, false, 2, 8}, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray dib = makeDib(c.layout, sample);
    const std::optional<RgbaPixels> got = dibToRgba(dib);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 3);
    EXPECT_EQ(got->height, 2);
    EXPECT_EQ(got->rgba.size(), 3 * 2 * 4);
    // Qt's BMP reader is the reference for where the pixels are.
    const QByteArray file = bmpFileHeader(dib) + dib;
    QByteArray rowsAt(4, '\0');
    // The offset in the file header counts from the start of the file, so its own 14 bytes are
    // added: 52 becomes 66.
    put32(rowsAt, 0, std::uint32_t(14 + c.pixelsAt));
    EXPECT_EQ(file.mid(10, 4), rowsAt) << "the file header points at the rows";
    const QImage reference = QImage::fromData(file, "BMP");
    ASSERT_FALSE(reference.isNull());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(qRed(rgbaAt(*got, x, y)), qRed(reference.pixel(x, y))) << x << "," << y;
        EXPECT_EQ(qGreen(rgbaAt(*got, x, y)), qGreen(reference.pixel(x, y))) << x << "," << y;
        EXPECT_EQ(qBlue(rgbaAt(*got, x, y)), qBlue(reference.pixel(x, y))) << x << "," << y;
        // Every alpha byte is 0: the bitmap is opaque.
        EXPECT_EQ(qAlpha(rgbaAt(*got, x, y)), 255);
      }
  }
}

TEST(ClipboardPictures, OneAlphaByteKeepsEveryPixelsOwnAlpha) {
  auto pixels = sample;
  // A single alpha other than 0 is enough to make the whole channel count, so the pixels with
  // alpha 0 now stay transparent instead of turning opaque.
  pixels[1][2] = qRgba(70, 80, 90, 128);
  const std::optional<RgbaPixels> got = dibToRgba(makeDib({40, 32, 0, true}, pixels));
  ASSERT_TRUE(got);
  EXPECT_EQ(rgbaAt(*got, 2, 1), qRgba(70, 80, 90, 128));
  EXPECT_EQ(qAlpha(rgbaAt(*got, 0, 0)), 0);
  // 24 bits have no alpha at all.
  EXPECT_EQ(qAlpha(rgbaAt(*dibToRgba(makeDib({40, 24, 0, false}, pixels)), 2, 1)), 255);
}

TEST(ClipboardPictures, RowsOfThreeTwentyFourBitPixelsArePaddedToTwelveBytes) {
  const QByteArray dib = makeDib({40, 24, 0, false}, sample);
  EXPECT_EQ(dib.size(), 40 + 2 * 12);
  // One byte short of the last row's padding is too short.
  EXPECT_FALSE(dibToRgba(dib.left(dib.size() - 1)));
}

TEST(ClipboardPictures, MalformedBitmapsAreRefused) {
  // 40 bytes of header and 2 rows of 12 make 64 bytes, and this bitmap is valid; each case below
  // spoils it in its own way.
  const QByteArray good = makeDib({40, 32, 0, false}, sample);
  // Gives a changed copy and leaves `good` alone. A width of 2 is for the bit count at offset 14,
  // a two-byte field.
  auto with = [&good](int at, std::uint32_t v, int width = 4) {
    QByteArray b = good;
    for (int i = 0; i < width; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
    return b;
  };
  struct Case {
    const char* name;
    QByteArray dib;
  };
  // The large values are picked to wrap in 32-bit arithmetic: 0x40000000 table colours of 4 bytes
  // make 2^32, which becomes 0, and so does a row of 0x40000000 pixels of 4 bytes. A size check
  // done in 32 bits would let these tiny blocks through and read beyond them.
  const Case cases[] = {
      {"shorter than a header", good.left(39)},
      {"the old 12-byte core header", with(0, 12)},
      {"width 0", with(4, 0)},
      {"negative width", with(4, std::uint32_t(-3))},
      {"height 0", with(8, 0)},
      {"16 bits per pixel", with(14, 16, 2)},
      {"8 bits per pixel", with(14, 8, 2)},
      {"run-length compression", with(16, 1)},
      {"PNG compression", with(16, 5)},
      {"truncated rows", good.left(good.size() - 4)},
      {"a header larger than the block", with(0, 0xFFFFFFF0u)},
      {"a colour table beyond the block", with(32, 0x40000000u)},
      // Width × bits and stride × height overflow 32 bits; the block is tiny.
      {"width near 2^31", with(4, 0x7FFFFFFFu)},
      {"height of -2^31", with(8, 0x80000000u)},
      {"both huge", with(8, 0x7FFFFFFFu).replace(4, 4, QByteArray("\xff\xff\xff\x7f", 4))},
      {"stride times height wraps to a small number", with(4, 0x40000000u).replace(8, 4, QByteArray("\x04\0\0\0", 4))},
  };
  for (const Case& c : cases) EXPECT_FALSE(dibToRgba(c.dib)) << c.name;
}

TEST(ClipboardPictures, WrittenBitmapReadsBackOpaqueInTheSameRowOrder) {
  // The four pixels have alpha 255, 10, 0 and 255, yet all must read back as 255 with their
  // colours unchanged, even the one that was fully transparent.
  QByteArray rgba;
  for (QRgb p : {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 10), qRgba(0, 0, 255, 0), qRgba(9, 8, 7, 255)})
    for (int v : {qRed(p), qGreen(p), qBlue(p), qAlpha(p)}) rgba += char(v);
  const QByteArray dib = rgbaToDib(rgba, 2, 2);
  ASSERT_EQ(dib.size(), 40 + 16);
  EXPECT_EQ(dib[14], 32);
  // Bottom row first: the last source row comes right after the header.
  EXPECT_EQ(std::uint8_t(dib[40 + 2]), 0);
  // The second pixel of the bottom row is (9, 8, 7), and its first stored byte is the blue 7.
  EXPECT_EQ(std::uint8_t(dib[40 + 4]), 7);
  const std::optional<RgbaPixels> back = dibToRgba(dib);
  ASSERT_TRUE(back);
  EXPECT_EQ(rgbaAt(*back, 0, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(rgbaAt(*back, 1, 0), qRgba(0, 255, 0, 255));
  EXPECT_EQ(rgbaAt(*back, 0, 1), qRgba(0, 0, 255, 255));
  EXPECT_EQ(rgbaAt(*back, 1, 1), qRgba(9, 8, 7, 255));
  // Only the colours are compared; the mask drops the alpha byte on both sides.
  const QImage reference = QImage::fromData(bmpFileHeader(dib) + dib, "BMP");
  EXPECT_EQ(reference.pixel(1, 1) & 0xFFFFFF, qRgb(9, 8, 7) & 0xFFFFFF);
}

TEST(ClipboardPictures, ReadingPrefersThePngAndConvertsABitmap) {
  FakeClipboard board;
  Waits waits;
  // Nothing there: none, and the clipboard is never opened.
  EXPECT_FALSE(test::await(readClipboardPicture(board, waits.wait())));
  EXPECT_FALSE(board.log.contains("open"));

  // The extra bytes after the picture show whether the PNG is passed on untouched: decoding and
  // encoding it again would lose them.
  const QByteArray png = pngOf(QImage(4, 3, QImage::Format_RGB32)) + "tail";
  board.formats[board.pngFormat] = png;
  board.formats[cfDib] = makeDib({40, 24, 0, false}, sample);
  EXPECT_EQ(test::await(readClipboardPicture(board, waits.wait())), png) << "given as it is, tail and all";
  EXPECT_FALSE(board.isOpen);

  // With the PNG gone the bitmap is next in line, and the result is still a PNG, made from the
  // decoded pixels.
  board.formats.erase(board.pngFormat);
  const std::optional<QByteArray> converted = test::await(readClipboardPicture(board, waits.wait()));
  ASSERT_TRUE(converted);
  const QImage image = QImage::fromData(*converted, "PNG");
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(2, 1), qRgb(70, 80, 90));

  // A bitmap of a kind that dibToRgba refuses gives no picture, rather than an error.
  board.formats[cfDib] = makeDib({40, 16, 0, false}, sample);
  EXPECT_FALSE(test::await(readClipboardPicture(board, waits.wait())));
  board.formats[cfDib] = makeDib({40, 24, 0, false}, sample);
  // The format is still announced, so the clipboard does get opened, and the failure comes only
  // when the block is asked for.
  board.missingBlock = true;
  EXPECT_FALSE(test::await(readClipboardPicture(board, waits.wait())));
  EXPECT_FALSE(board.isOpen) << "closed after a missing block";
  // The clipboard was never held in this test, so no read had to wait.
  EXPECT_TRUE(waits.ms.empty());
}

TEST(ClipboardPictures, AClipboardHeldElsewhereIsTriedElevenTimes) {
  struct Case {
    int heldFor;
    bool gets;
    std::size_t waits;
  };
  // Held for good, all 11 tries fail with 10 waits between them; held for 10, the last try just
  // succeeds; held for 3, the fourth does and no more follow.
  for (const Case c : {Case{-1, false, 10}, Case{10, true, 10}, Case{3, true, 3}}) {
    SCOPED_TRACE(c.heldFor);
    FakeClipboard board;
    board.formats[cfDib] = makeDib({40, 24, 0, false}, sample);
    board.heldFor = c.heldFor;
    Waits waits;
    EXPECT_EQ(test::await(readClipboardPicture(board, waits.wait())).has_value(), c.gets);
    // Each wait is 20 ms, so a read gives up after 200 ms of waiting at most.
    EXPECT_EQ(waits.ms, std::vector<int>(c.waits, 20));
    EXPECT_EQ(board.log.count("open"), qsizetype(c.waits + 1));

    // Writing keeps to the same limits. It gets a board of its own, as the reads have already
    // counted down heldFor on the first.
    FakeClipboard target;
    target.heldFor = c.heldFor;
    Waits writeWaits;
    EXPECT_EQ(test::await(writeClipboardPicture(pngOf(QImage(2, 2, QImage::Format_RGB32)), target, writeWaits.wait())),
              c.gets);
    EXPECT_EQ(writeWaits.ms, std::vector<int>(c.waits, 20));
    EXPECT_FALSE(target.isOpen);
  }
}

TEST(ClipboardPictures, WritingPlacesTheBitmapAndThePng) {
  QImage image(2, 2, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(255, 0, 0, 255));
  image.setPixel(1, 0, qRgba(0, 255, 0, 255));
  image.setPixel(0, 1, qRgba(0, 0, 255, 255));
  image.setPixel(1, 1, qRgba(1, 2, 3, 0));
  const QByteArray png = pngOf(image);
  Waits waits;
  {
    FakeClipboard board;
    // Stands for what was on the clipboard before; writing must clear it, or old and new content
    // would be offered together.
    board.formats[99] = "old";
    EXPECT_TRUE(test::await(writeClipboardPicture(png, board, waits.wait())));
    // The order matters: emptying has to come before the sets, since it clears every format, and
    // the bitmap (format 8) is placed before the PNG.
    EXPECT_EQ(board.log,
              QStringList({"open", "empty", "register PNG", "set 8", "set " + QString::number(0xC0DE), "close"}));
    EXPECT_FALSE(board.formats.count(99));
    EXPECT_EQ(board.formats[board.pngFormat], png);
    const std::optional<RgbaPixels> back = dibToRgba(board.formats[cfDib]);
    ASSERT_TRUE(back);
    EXPECT_EQ(rgbaAt(*back, 1, 0), qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(rgbaAt(*back, 1, 1)), 255) << "transparent pixels become opaque";
  }
  struct Case {
    const char* name;
    std::vector<std::uint32_t> failing;
    std::uint32_t pngFormat;
    bool placed;
  };
  // The bitmap decides the result: without it the write reports failure, while a PNG that can't be
  // set or registered is let go.
  const Case cases[] = {
      {"the bitmap fails", {cfDib}, 0xC0DE, false},
      {"only the PNG fails", {0xC0DE}, 0xC0DE, true},
      {"no PNG format", {}, 0, true},
  };
  for (const Case& c : cases) {
    FakeClipboard board;
    board.failingSets = c.failing;
    board.pngFormat = c.pngFormat;
    EXPECT_EQ(test::await(writeClipboardPicture(png, board, waits.wait())), c.placed) << c.name;
    // The clipboard is closed on failure as well; left open, it would stay blocked for other
    // programs.
    EXPECT_EQ(board.log.back(), "close") << c.name;
  }
  FakeClipboard board;
  EXPECT_FALSE(test::await(writeClipboardPicture("not a picture", board, waits.wait())));
  EXPECT_TRUE(board.log.isEmpty()) << "an undecodable PNG never opens the clipboard";
}

TEST(ClipboardPictures, TheDesktopClipboardCarriesPngAndAHeaderlessBmp) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(12, 34, 56));
  const QByteArray png = pngOf(image);
  // Without a board and a wait as arguments, the functions work on the desktop clipboard.
  ASSERT_TRUE(test::await(writeClipboardPicture(png)));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->data("image/png"), png);
  const QByteArray bmp = data->data("image/bmp");
  ASSERT_TRUE(bmp.startsWith("BM"));
  EXPECT_EQ(QImage::fromData(bmp, "BMP").pixel(2, 1), qRgb(12, 34, 56));
  EXPECT_EQ(test::await(readClipboardPicture()), png);

  // Another program's bitmap alone is read from the BMP without its file header.
  auto* bmpOnly = new QMimeData;
  bmpOnly->setData("image/bmp", bmp);
  // The clipboard takes ownership of the object, so the test must not delete it. Replacing the
  // content can also end the life of `data`, which is why the bytes in `bmp` were copied out
  // before.
  QGuiApplication::clipboard()->setMimeData(bmpOnly);
  const std::optional<QByteArray> converted = test::await(readClipboardPicture());
  ASSERT_TRUE(converted);
  EXPECT_EQ(QImage::fromData(*converted, "PNG").pixel(0, 0), qRgb(12, 34, 56));

  // A picture in another form is read as the platform's bitmap.
  auto* imageOnly = new QMimeData;
  // Its size of 2 × 3 differs from the 3 × 2 picture before, so a result left over from the
  // earlier step can't pass.
  QImage green(2, 3, QImage::Format_RGB32);
  green.fill(qRgb(0, 200, 0));
  imageOnly->setImageData(green);
  QGuiApplication::clipboard()->setMimeData(imageOnly);
  const std::optional<QByteArray> fromImage = test::await(readClipboardPicture());
  ASSERT_TRUE(fromImage);
  EXPECT_EQ(QImage::fromData(*fromImage, "PNG").size(), QSize(2, 3));
  EXPECT_EQ(QImage::fromData(*fromImage, "PNG").pixel(1, 2), qRgb(0, 200, 0));

  // Text that this program put there is the text's paste, not a picture.
  auto* ours = new QMimeData;
  // The PNG is there and readable, but the text beside it makes the read give nothing.
  ours->setText("a formula");
  ours->setData("image/png", png);
  QGuiApplication::clipboard()->setMimeData(ours);
  EXPECT_FALSE(test::await(readClipboardPicture()));
}
